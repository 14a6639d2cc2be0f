/*
 * Cuts a help text in place into zero-terminated strings and joins them again into one RTF
 * document per section. The header, footer and section pointers all point into m_document, so that
 * buffer must not be resized while they are in use. SetString notes the section text and starts
 * the control's stream-in; the control calls back through EditStreamCallback into Stream, which
 * composes the document and hands it over.
 */
#include "Widgetry/RtfBufferManager.h"

#include "Platform/Files.h"
#include "Platform/ShippedFiles.h"
#include "Window/RichEditCtrl.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The first occurrence of word at or after from, searching as far as the text's zero; npos when
// none or when from lies beyond the end.
size_t Find(const std::vector<char>& doc, size_t from, const char* word)
{
    // The vector must hold at least its terminating zero, or this subtraction wraps round;
    // LoadBytes appends the zero before its first search.
    const size_t end = doc.size() - 1;  // the terminating zero
    if (from > end)
        return std::string::npos;
    const char* hit = std::strstr(doc.data() + from, word);
    return hit ? static_cast<size_t>(hit - doc.data()) : std::string::npos;
}

}  // namespace

CRtfBufferManager::~CRtfBufferManager()
{
    FreeSections();
}

void CRtfBufferManager::FreeSections()
{
    while (m_pSections) {
        _RTF_SECTION* next = m_pSections->next;
        delete m_pSections;
        m_pSections = next;
    }
}

BOOL CRtfBufferManager::Load(const char* fileName)
{
    m_strFileName = "";
    FreeSections();
    m_pszSection = m_pszHeader = m_pszFooter = nullptr;
    m_document.assign(1, '\0');
    std::string bytes;
    // The help text ships with the program: a relative name is read from the shipped folder.
    if (!fileName || !platform::ReadWholeFile(platform::ShippedFile(fileName), bytes))
        return FALSE;
    return LoadBytes(bytes, fileName);
}

BOOL CRtfBufferManager::LoadBytes(std::string_view bytes, const char* fileName)
{
    m_strFileName = "";
    FreeSections();
    m_pszSection = m_pszHeader = m_pszFooter = nullptr;
    // The text ends at the first zero byte, as every search of it does.
    bytes = bytes.substr(0, ::strnlen(bytes.data(), bytes.size()));
    m_document.assign(bytes.begin(), bytes.end());
    m_document.push_back('\0');
    char* doc = m_document.data();
    const size_t end = m_document.size() - 1;

    bool ok = true;
    const size_t firstSection = Find(m_document, 0, "RTFID_");
    if (firstSection != std::string::npos) {
        struct Block {
            const char* open;
            const char* close;
            char** text;
        };
        const Block blocks[] = {{"COMMENTS", "/COMMENTS", nullptr},
                                {"HEADER", "/HEADER", &m_pszHeader},
                                {"FOOTER", "/FOOTER", &m_pszFooter}};
        // All three openings are located before the first zero is written: a search from 0 ends at
        // the first cut, so a HEADER behind a cut COMMENTS would no longer be found.
        size_t starts[3];
        for (int i = 0; i < 3; ++i)
            starts[i] = Find(m_document, 0, blocks[i].open);
        for (int i = 0; i < 3; ++i) {
            if (starts[i] == std::string::npos || starts[i] >= firstSection)
                continue;
            doc[starts[i]] = '\0';
            const size_t text = starts[i] + std::strlen(blocks[i].open);
            if (blocks[i].text)
                *blocks[i].text = doc + text;
            const size_t close = Find(m_document, text, blocks[i].close);
            if (close == std::string::npos) {
                ok = false;
                continue;
            }
            // In "HEADER abc/HEADER" at offset 0 the text starts at 6 and this zero lands on the
            // slash at 10, which leaves " abc".
            doc[close] = '\0';
        }
    }

    // tail is the link to fill next, so sections stay in file order and GetText returns the first
    // of a repeated id.
    _RTF_SECTION** tail = &m_pSections;
    size_t marker = firstSection;
    while (ok && marker != std::string::npos) {
        // This zero also ends the text of the section before.
        doc[marker] = '\0';
        const size_t number = marker + 6;
        size_t stop = number;
        while (stop < end && doc[stop] != ' ' && doc[stop] != '\r' && doc[stop] != '\n' && doc[stop] != '\0')
            ++stop;
        if (stop >= end || doc[stop] == '\0') {
            ok = false;
            break;
        }
        doc[stop] = '\0';
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // fail a good number.
        errno = 0;
        char* after = nullptr;
        const long long value = std::strtoll(doc + number, &after, 10);
        // Text without digits gives 0 and fails. A negative number passes and is stored converted
        // to UINT.
        if (value == 0 || errno == ERANGE || value > INT_MAX || value < INT_MIN) {
            ok = false;
            break;
        }
        // For "RTFID_12", CR, LF, "\par Hello" at offset 0, stop is 8, the search starts at 10
        // behind the line end, and the text begins at 15.
        const size_t par = Find(m_document, stop + 2, "\\par");
        if (par == std::string::npos) {
            ok = false;
            break;
        }
        size_t text = par + 4;
        while (text < end && (doc[text] == ' ' || doc[text] == '\r' || doc[text] == '\n' || doc[text] == '\t'))
            ++text;
        *tail = new _RTF_SECTION{static_cast<UINT>(static_cast<int>(value)), doc + text, nullptr};
        tail = &(*tail)->next;
        marker = Find(m_document, text, "RTFID_");
    }
    m_strFileName = fileName ? fileName : "";
    return ok ? TRUE : FALSE;
}

HRESULT CRtfBufferManager::GetText(UINT id, char** text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    for (_RTF_SECTION* s = m_pSections; s; s = s->next) {
        if (s->id == id) {
            *text = s->text;
            return S_OK;
        }
    }
    return E_FAIL;
}

std::string CRtfBufferManager::Compose(const char* sectionText) const
{
    const char* prologue = m_document.empty() ? "" : m_document.data();
    std::string out = prologue;
    if (m_pszHeader)
        out += m_pszHeader;
    out += sectionText ? sectionText : "";
    if (m_pszFooter)
        out += m_pszFooter;
    // Only the prologue is counted, so header, section and footer must balance their own braces. A
    // prologue of "{\rtf1{\fonttbl}" opens two and closes one, which adds one brace at the end.
    long open = 0;
    for (const char* p = prologue; *p; ++p)
        open += *p == '{' ? 1 : *p == '}' ? -1 : 0;
    if (open > 0)
        out.append(static_cast<size_t>(open), '}');
    return out;
}

HRESULT CRtfBufferManager::SetString(CRichEditCtrl* control, char* sectionText)
{
    if (!control)
        return E_POINTER;
    m_pszSection = sectionText;
    if (sectionText && *sectionText) {
        // Must be cleared before StreamIn, which calls Stream; a flag left from the last section
        // would end the stream with nothing delivered.
        m_bDelivered = false;
        EDITSTREAM es{reinterpret_cast<DWORD_PTR>(this), 0, &CRtfBufferManager::EditStreamCallback};
        control->StreamIn(SF_RTF, es);
    } else {
        control->SetSel(0, -1);
        control->ReplaceSel("");
    }
    return S_OK;
}

DWORD CRtfBufferManager::EditStreamCallback(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* delivered)
{
    auto* self = reinterpret_cast<CRtfBufferManager*>(cookie);
    if (!self || !delivered)
        return 1;
    return self->Stream(buffer, size, delivered);
}

DWORD CRtfBufferManager::Stream(LPBYTE buffer, LONG size, LONG* delivered)
{
    *delivered = 0;
    // The whole document goes in one piece; afterwards there is nothing more to read.
    if (m_bDelivered)
        return 0;
    const std::string doc = Compose(m_pszSection);
    // A nonzero answer makes the control stop reading. One byte beyond the document is demanded,
    // so 4095 bytes need a size of at least 4096.
    if (!buffer || size <= 0 || doc.size() + 1 > static_cast<size_t>(size))
        return 1;
    std::memcpy(buffer, doc.data(), doc.size());
    *delivered = static_cast<LONG>(doc.size());
    m_bDelivered = true;
    return 0;
}
