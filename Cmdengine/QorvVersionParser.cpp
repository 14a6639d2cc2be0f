#include "Cmdengine/QorvVersionParser.h"

#include "Cmdengine/QorvText.h"
#include "Devstore/routerdata.h"
#include "Platform/Path.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

using cmdengine::ForEachLine;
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

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether word stands in text at or after from as a word of its own (blanks, parentheses or an
// end beside it).
bool HasWord(std::string_view text, std::string_view word, size_t from)
{
    for (size_t at = text.find(word, from); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const size_t end = at + word.size();
        const bool starts = at == 0 || IsBlank(text[at - 1]) || text[at - 1] == ')';
        const bool ends = end == text.size() || IsBlank(text[end]) || text[end] == '(' || text[end] == '.';
        if (starts && ends)
            return true;
    }
    return false;
}

// The model part of a processor line ("Kolvex 1600 (68360) processor (revision C) with
// 7680K/1024K bytes of memory."): the maker's name as the line's first word, the model up to the
// first "(", then the word "processor". False for a line of any other shape (an uptime line whose
// host name holds "processor", a restart "by processor memory parity error", the flash's
// "processor board" line).
bool PrintedModel(std::string_view line, std::string* printed)
{
    line = TrimBlanks(line);
    size_t first = 0;
    while (first < line.size() && !IsBlank(line[first]) && line[first] != '(')
        ++first;
    if (!platform::EqualNoCase(line.substr(0, first), "kolvex"))
        return false;
    const size_t paren = line.find('(', first);
    if (paren == std::string_view::npos || !HasWord(line, "processor", paren + 1))
        return false;
    const std::string_view model = TrimBlanks(line.substr(first, paren - first));
    if (model.empty())
        return false;
    *printed = std::string(model);
    return true;
}

// The first processor line's model part (PrintedModel); false when the output has none.
bool ProcessorModel(std::string_view text, std::string* printed)
{
    bool found = false;
    ForEachLine(text, [&](std::string_view line) {
        found = PrintedModel(line, printed);
        return !found;
    });
    return found;
}

// The software line ("Qorv (tm) 1600 Software (C1600-Y-L), Version 12.0(3), RELEASE SOFTWARE"):
// the first line holding "Software" and after it "Version "; the text after that "Version ".
bool SoftwareVersion(std::string_view text, std::string_view* version)
{
    bool found = false;
    ForEachLine(text, [&](std::string_view line) {
        const size_t software = line.find("Software");
        const size_t at = software == std::string_view::npos ? software : line.find("Version ", software);
        if (at != std::string_view::npos) {
            *version = line.substr(at + 8);
            found = true;
        }
        return !found;
    });
    return found;
}

// The serial number of the line that starts with "Processor board ID", up to a ","; empty when
// none.
std::string_view BoardSerial(std::string_view text)
{
    constexpr std::string_view kBoard = "Processor board ID";
    std::string_view serial;
    ForEachLine(text, [&](std::string_view line) {
        line = TrimBlanks(line);
        if (line.substr(0, kBoard.size()) != kBoard)
            return true;
        const std::string_view rest = line.substr(kBoard.size());
        serial = TrimBlanks(rest.substr(0, rest.find(',')));
        return false;
    });
    return serial;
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
    std::string_view version;
    if (!SoftwareVersion(text, &version))
        return E_UNEXPECTED;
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

    std::string printed;
    if (!ProcessorModel(text, &printed))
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
    const std::string_view text(output);
    std::string printed;
    if (!ProcessorModel(text, &printed))
        return {};
    std::string identity = "model " + Printable(TrimBlanks(printed), kLongestPart) + "\n";
    const std::string_view serial = BoardSerial(text);
    if (!serial.empty())
        identity += "serial " + Printable(serial, kLongestPart) + "\n";
    int interfaces = 0;
    ForEachLine(text, [&](std::string_view line) {
        const std::string_view l = TrimBlanks(line);
        int count = 0;
        if (ReadLeadingNumber(l, &count) && EndsWithAny(l, {"interface(s)", "interfaces", "interface"})) {
            identity += Printable(l, kLongestPart) + "\n";
            ++interfaces;
        }
        return interfaces < kMostInterfaceLines;
    });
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
