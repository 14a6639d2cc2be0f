/*
 * Keeps one long text and carries it between callers, configuration files and archives. SetInfo,
 * ReadConfigFile and OnRestoreFromArchive pass the text through RedactSecrets before storing it,
 * and assignment goes through SetInfo. For a configuration file the text is cut into parts and
 * escaped, and reading reverses both steps. The CService part follows the text when saving and
 * when restoring; an archive depends on that, being read in the order it was written.
 */
#include "Devstore/TechSupportInfoService.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/SecretRedaction.h"
#include "Devstore/ServiceListOps.h"

using namespace devstore;

namespace {

// Characters of the text per file value; escaped, a part stays below the reader's limit.
constexpr size_t kPartChars = 500;
// Characters compared by the comparison.
constexpr size_t kComparedChars = 63;

}  // namespace

CTechSupportInfoService::CTechSupportInfoService(CRouterData** root) : CService(root) {}

// Copies the text directly and not through SetInfo, so an empty text is taken over too.
CTechSupportInfoService::CTechSupportInfoService(CTechSupportInfoService& source) : CService(source)
{
    source.Locked([&] {
        m_strInfo = source.m_strInfo;
        return S_OK;
    });
}

CTechSupportInfoService::~CTechSupportInfoService() = default;

HRESULT CTechSupportInfoService::GetInfoSize(int* size)
{
    if (size == nullptr)
        return E_POINTER;
    return Locked([&] {
        *size = static_cast<int>(m_strInfo.size());
        return S_OK;
    });
}

HRESULT CTechSupportInfoService::GetInfo(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] { return CopyCut(m_strInfo, buffer, size); });
}

HRESULT CTechSupportInfoService::SetInfo(const char* info)
{
    if (info == nullptr)
        return E_POINTER;
    if (*info == '\0')
        return E_INVALIDARG;
    return SetField(m_strInfo, RedactSecrets(info), MT_DATA_TECH_SUPPORT_INFO_SERVICE_INFO_CHANGED);
}

// The text is copied out under the source's lock and then set on this object. SetInfo refuses an
// empty text and its result is not used here, so an empty source leaves this text alone while the
// CService part is still copied.
CService& CTechSupportInfoService::operator=(CService& source)
{
    if (&source == this)
        return *this;
    if (auto* other = dynamic_cast<CTechSupportInfoService*>(&source)) {
        std::string info;
        other->Locked([&] {
            info = other->m_strInfo;
            return S_OK;
        });
        SetInfo(info.c_str());
    }
    CService::operator=(source);
    return *this;
}

int CTechSupportInfoService::operator==(CService& other)
{
    if (!CService::operator==(other))
        return 0;
    auto* o = dynamic_cast<CTechSupportInfoService*>(&other);
    if (o == nullptr)
        return 0;
    if (o == this)
        return 1;
    // Texts that first differ at character 64 or later count as equal. A shorter text is taken
    // whole, since substr stops at the end.
    auto head = [](CTechSupportInfoService* s) {
        std::string text;
        s->Locked([&] {
            text = s->m_strInfo.substr(0, kComparedChars);
            return S_OK;
        });
        return text;
    };
    return head(this) == head(o) ? 1 : 0;
}

// The backslash itself must be escaped: otherwise a text holding a backslash followed by the
// letter n would come back from Unescape as a line break.
std::string CTechSupportInfoService::Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string CTechSupportInfoService::Unescape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A backslash at the very end has no partner and is kept as it stands.
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        // Both characters of a pair are consumed together, so two backslashes and an n give one
        // backslash and an n, not a line break.
        char next = text[++i];
        switch (next) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        default:
            // An unknown pair is kept unchanged, both characters of it.
            out += '\\';
            out += next;
            break;
        }
    }
    return out;
}

long CTechSupportInfoService::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        std::string info;
        Locked([&] {
            info = m_strInfo;
            return S_OK;
        });
        // Cutting comes before escaping, so no two-character escape is split between parts. A text
        // of 1200 characters gives parts of 500, 500 and 200: the first goes to Info, InfoMoreCnt
        // is 2 and the others become items 0 and 1.
        std::vector<std::string> parts;
        // The file keeps blanks at either end of a part (it quotes such a value itself).
        for (size_t at = 0; at < info.size(); at += kPartChars)
            parts.push_back(Escape(info.substr(at, kPartChars)));
        if (!WriteIniString(file, section, "Info", parts.empty() ? "" : parts[0].c_str()))
            return E_FAIL;
        // The count bounds the reading, so items left in the section by an earlier, longer text
        // are not read back.
        int more = parts.empty() ? 0 : static_cast<int>(parts.size()) - 1;
        if (!WriteIniInt(file, section, "InfoMoreCnt", more))
            return E_FAIL;
        for (int i = 0; i < more; ++i)
            if (!WriteIniString(file, section, ItemKey("InfoMore", i).c_str(), parts[static_cast<size_t>(i) + 1].c_str()))
                return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
    return CService::SaveConfigFile(file, section);
}

long CTechSupportInfoService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // Default that marks a missing key. Without Info the stored text is kept and the service
        // keys are still read.
        const std::string absent = "\x01";
        std::string first = ReadIniString(file, section, "Info", absent, CIniFile::kMaxText);
        if (first == absent)
            return S_OK;
        // The parts are joined before redaction, so a secret lying across a cut is seen whole. A
        // counted part that is missing fails the read before m_strInfo is touched.
        std::string info = Unescape(first);
        int more = 0;
        if (!ReadIniCount(file, section, "InfoMoreCnt", &more))
            return E_FAIL;
        for (int i = 0; i < more; ++i) {
            std::string key = ItemKey("InfoMore", i);
            if (!IniHasKey(file, section, key.c_str()))
                return E_FAIL;
            info += Unescape(ReadIniString(file, section, key.c_str(), std::string(), CIniFile::kMaxText));
        }
        // A file written before the secrets were kept out may still hold them.
        m_strInfo = RedactSecrets(info);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CService::ReadConfigFile(file, section, kind);
}

long CTechSupportInfoService::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        ar << m_strInfo;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CService::OnSaveToArchive(ar);
}

long CTechSupportInfoService::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        // Read into a local text first, so an archive that fails here leaves the stored text
        // unchanged.
        std::string info;
        ar >> info;
        info = RedactSecrets(info);
        Locked([&] {
            m_strInfo = info;
            return S_OK;
        });
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnRestoreFromArchive(ar);
}
