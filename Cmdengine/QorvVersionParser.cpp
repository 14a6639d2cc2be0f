#include "Cmdengine/QorvVersionParser.h"

#include "Cmdengine/QorvText.h"
#include "Devstore/routerdata.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

using cmdengine::ReadLeadingNumber;
using cmdengine::TrimBlanks;

namespace {

constexpr int kGroupTFirst = 400;
constexpr int kGroupTLast = 499;

struct NumberedModel {
    int number;
    const char* name;
};
constexpr NumberedModel kTemplateModels[] = {
    {810, "WN-H"}, {820, "WN-J"}, {830, "WN-K"}, {840, "WN-L"}, {850, "WN-M"},
    {860, "WN-N"}, {870, "WN-P"}, {880, "WN-Q"}, {890, "WN-R"}, {900, "WN-S"},
};
constexpr std::string_view kTemplatePrefix = "WN-";

// The tokens of a version text, cut at blanks, points and parentheses.
std::vector<std::string_view> VersionTokens(std::string_view text)
{
    std::vector<std::string_view> tokens;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool cut = i == text.size() || text[i] == ' ' || text[i] == '.' || text[i] == '(' || text[i] == ')';
        if (!cut)
            continue;
        if (i > start)
            tokens.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    return tokens;
}

bool AllDigits(std::string_view t)
{
    if (t.empty())
        return false;
    for (char c : t)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The model part of a processor line ("Kolvex 1600 (68360) processor ..."): the text between the
// maker's name and the first "("; false when the line holds neither.
bool PrintedModel(std::string_view line, std::string* printed)
{
    size_t name = line.find("olvex");
    if (name == std::string_view::npos)
        name = line.find("OLVEX");
    if (name == std::string_view::npos)
        return false;
    const size_t paren = line.find('(');
    if (paren == std::string_view::npos)
        return false;
    const size_t from = name + 5;
    *printed = paren > from ? std::string(line.substr(from, paren - from)) : std::string();
    return true;
}

bool EndsWithAny(std::string_view text, std::initializer_list<std::string_view> ends)
{
    for (const std::string_view end : ends)
        if (text.size() >= end.size() && text.substr(text.size() - end.size()) == end)
            return true;
    return false;
}

// text cut to its first limit characters, every character outside printable ASCII dropped.
std::string Printable(std::string_view text, size_t limit)
{
    std::string out;
    for (char c : text.substr(0, limit))
        if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f)
            out += c;
    return out;
}

} // namespace

CString CQorvVersionParser::ModelName(const char* printed)
{
    std::string model(TrimBlanks(printed ? printed : ""));
    size_t at = model.find("PYXA");
    if (at == std::string::npos)
        at = model.find("pyxa");
    if (at != std::string::npos) {
        std::string_view rest = TrimBlanks(std::string_view(model).substr(at));
        const size_t blank = rest.find_first_of(" \t");
        int number = 0;
        if (blank != std::string_view::npos && ReadLeadingNumber(rest.substr(blank), &number) &&
            number >= kGroupTFirst && number <= kGroupTLast)
            model = "WN-T";
    }
    at = model.find(kTemplatePrefix);
    if (at != std::string::npos) {
        std::string_view rest = std::string_view(model).substr(at + kTemplatePrefix.size());
        int number = 0;
        // the model's letter, then its number right behind it
        if (rest.size() >= 2 && rest[1] >= '0' && rest[1] <= '9' && ReadLeadingNumber(rest.substr(1), &number)) {
            for (const auto& m : kTemplateModels)
                if (m.number == number) {
                    model = m.name;
                    break;
                }
        }
    }
    return CString(model);
}

HRESULT CQorvVersionParser::Parse(const char* output, CRouterData* routerData)
{
    if (!output || !routerData)
        return E_POINTER;
    const std::string_view text(output);
    const size_t v = text.find("Version ");
    if (v == std::string_view::npos)
        return E_UNEXPECTED;
    std::string_view version = text.substr(v + 8);
    const size_t close = version.find(')');
    version = close == std::string_view::npos ? std::string_view() : version.substr(0, close + 1);
    if (version.size() > 100)
        version = version.substr(0, 100);

    const std::vector<std::string_view> tokens = VersionTokens(version);
    int major = 0, minor = 0;
    if (tokens.size() >= 2 && ReadLeadingNumber(tokens[0], &major) && ReadLeadingNumber(tokens[1], &minor) &&
        major >= 0 && minor >= 0) {
        m_major = major;
        m_minor = minor;
        int shown = 99;
        if (tokens.size() >= 3 && tokens[2].size() <= 3 && AllDigits(tokens[2])) {
            m_release = cmdengine::ReadDecimal(tokens[2]);
            shown = m_release;
        }
        CString text2;
        text2.Format("%d.%d (%d)", m_major, m_minor, shown);
        const HRESULT hr = routerData->SetQorvVersion(text2);
        if (FAILED(hr))
            return hr;
    }

    const CString line = GetLine(output, "processor", 1);
    std::string printed;
    if (line.IsEmpty() || !PrintedModel(line.View(), &printed))
        return E_UNEXPECTED;
    const CString model = ModelName(printed.c_str());
    return routerData->SetRouterModel(model);
}

std::string CQorvVersionParser::RouterIdentity(const char* output)
{
    constexpr size_t kLongestPart = 100;
    constexpr int kMostInterfaceLines = 16;
    if (!output)
        return {};
    std::string printed;
    const CString line = GetLine(output, "processor", 1);
    if (line.IsEmpty() || !PrintedModel(line.View(), &printed))
        return {};
    std::string identity = "model " + Printable(TrimBlanks(printed), kLongestPart) + "\n";
    bool found = false;
    const CString board = GetLine(output, "Processor board ID", 1);
    const std::string_view serial = cmdengine::ValueAfter(board.View(), "Processor board ID", ",", &found);
    if (found && !TrimBlanks(serial).empty())
        identity += "serial " + Printable(TrimBlanks(serial), kLongestPart) + "\n";
    const std::string_view text(output);
    int interfaces = 0;
    for (size_t start = 0; start < text.size() && interfaces < kMostInterfaceLines;) {
        const std::string_view l = TrimBlanks(cmdengine::LineFrom(text, start));
        int count = 0;
        if (ReadLeadingNumber(l, &count) && EndsWithAny(l, {"interface(s)", "interfaces", "interface"})) {
            identity += Printable(l, kLongestPart) + "\n";
            ++interfaces;
        }
        const size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos)
            break;
        start = lf + 1;
    }
    return identity;
}

HRESULT CQorvVersionParser::GetVersion(DWORD* major, DWORD* minor, DWORD* release)
{
    if (!major || !minor || !release)
        return E_POINTER;
    *major = static_cast<DWORD>(m_major);
    *minor = static_cast<DWORD>(m_minor);
    *release = static_cast<DWORD>(m_release);
    return S_OK;
}
