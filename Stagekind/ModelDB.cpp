/*
 * Reads a text with one router model per line, its fields separated by commas, into a table that
 * can be searched by model name. Read loads the file and passes its text to Parse, which keeps the
 * lines of supported models and replaces the table only once the whole text is accepted. Find
 * searches whatever table the last successful parse left. The card and template lookups use fixed
 * lists and need no parsed data.
 */
#include "Stagekind/ModelDB.h"

#include "Platform/ShippedFiles.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Most interfaces or slots a line can ask for; larger numbers read as this.
constexpr int kMaxCount = 64;

// Runs of separators give no empty names, and a null list gives none at all. A name cannot contain
// a space, as that ends it.
std::vector<std::string> SplitNames(const char* list)
{
    std::vector<std::string> names;
    std::string current;
    for (const char* p = list; p != nullptr && *p != '\0'; ++p) {
        if (*p == ',' || *p == ' ' || *p == '\t') {
            if (!current.empty())
                names.push_back(std::move(current));
            // A moved-from string has no defined content, so it is emptied before the next name.
            current.clear();
        } else {
            current.push_back(*p);
        }
        if (static_cast<int>(names.size()) == CModelDB::kMaxNames)
            return names;
    }
    if (!current.empty() && static_cast<int>(names.size()) < CModelDB::kMaxNames)
        names.push_back(std::move(current));
    return names;
}

// Fields at commas; empty fields vanish, spaces stay.
std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= line.size() && static_cast<int>(fields.size()) < CModelDB::kMaxFields) {
        size_t end = line.find(',', start);
        if (end == std::string::npos)
            end = line.size();
        // Dropping empty fields shifts the later ones: "a,,b" gives a and b as fields 0 and 1. An
        // option a model lacks therefore needs some other text in its place.
        if (end > start)
            fields.push_back(line.substr(start, end - start));
        // Without a further comma end is the line's length, so start passes it and the loop ends.
        start = end + 1;
    }
    return fields;
}

// Leading decimal digits (an optional sign first), bounded; no digits read 0.
int Number(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Bounding inside the loop keeps long digit strings from overflowing: "999" goes 9, 99 cut
        // to 64, then 649 cut to 64.
        if (value > kMaxCount)
            value = kMaxCount;
    }
    // A negative number reads 0, so "-3" asks for no interfaces.
    return negative ? 0 : static_cast<int>(value);
}

}  // namespace

bool CModelDB::Parse(const std::string& text, const char* supportedTypes)
{
    const std::vector<std::string> names = SplitNames(supportedTypes);
    if (names.empty() || text.size() > kMaxFileSize)
        return false;
    std::vector<_MODEL_DB_INFO> table;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        // An overlong line is cut, but pos moves on from its real end, so the rest is not taken
        // for another line.
        std::string line = text.substr(pos, std::min(end - pos, kMaxLineLength));
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> fields = SplitFields(line);
        // A blank line, or one of commas only, fails the whole text. A newline at the very end
        // does no harm, as the loop stops there.
        if (fields.empty())
            return false;
        bool listed = false;
        for (const std::string& name : names)
            listed = listed || fields[0] == name;
        // Lines of other models are skipped before the field count is checked, so they may have
        // any number of fields.
        if (!listed)
            continue;
        // A carriage return left inside (only the line's last one ends it) could not be kept in
        // the router data's texts.
        if (fields.size() < 12 || line.find('\r') != std::string::npos)
            return false;
        bool known = false;
        for (const _MODEL_DB_INFO& m : table)
            known = known || m.strModel == fields[0];
        // The first line of a model wins; a repeated one is skipped, though it had to pass the
        // checks above.
        if (known || table.size() >= names.size())
            continue;
        _MODEL_DB_INFO info;
        info.strModel = fields[0];
        info.strUnused = fields[1];
        // The flags need the exact word, case included; any other text reads as off.
        info.bFirewall = fields[2] == "firewall";
        info.bNAT = fields[3] == "NAT";
        info.bPAT = fields[4] == "PAT";
        info.bIPX = fields[5] == "IPX";
        info.bDHCP = fields[6] == "DHCP";
        info.bPOTS = fields[7] == "POTS";
        info.bAutoSPID = fields[8] == "autospid";
        info.strOnboardWAN = fields[9];
        info.nEthernets = Number(fields[10]);
        info.nCardSlots = Number(fields[11]);
        // Field 12 becomes strCards[0], and cards beyond kMaxCards are dropped. The number of
        // cards is not compared with nCardSlots here; BuildRouterFromModel does that.
        for (size_t i = 12; i < fields.size() && i - 12 < _MODEL_DB_INFO::kMaxCards; ++i)
            info.strCards[i - 12] = fields[i];
        table.push_back(std::move(info));
    }
    // Each failure returns before this point, so a refused text leaves the earlier table in place.
    m_models = std::move(table);
    return true;
}

bool CModelDB::Read(const std::string& path, const char* supportedTypes)
{
    // The database ships with the program: a relative path is taken in the shipped folder.
    std::ifstream in(platform::ShippedFile(path), std::ios::binary);
    if (!in)
        return false;
    std::string text;
    char buffer[4096];
    // The last, shorter block makes read fail, so gcount has to tell that there is still data to
    // append.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        // Checked after each block, so a file that is too large is given up early instead of being
        // read whole.
        if (text.size() > kMaxFileSize)
            return false;
    }
    return Parse(text, supportedTypes);
}

// The pointer leads into the table, so the next successful Parse makes it invalid. Null means the
// model is not in the table.
const _MODEL_DB_INFO* CModelDB::Find(const std::string& model) const
{
    for (const _MODEL_DB_INFO& m : m_models)
        if (m.strModel == model)
            return &m;
    return nullptr;
}

// The name must match exactly. "none", an empty name and an unknown one all give INTERFACE_NONE,
// so a caller who needs the difference must check the name itself.
INTERFACE_TYPE CModelDB::GetCardInterfaceType(const std::string& name)
{
    static const struct {
        const char* name;
        INTERFACE_TYPE type;
    } kCards[] = {
        {"ISDN BRI", INTERFACE_BRI},
        {"Serial", INTERFACE_SERIAL},
        {"T1 DSU/CSU", INTERFACE_T1},
        {"56k DSU/CSU", INTERFACE_CSUDSU},
        {"ISDN BRI (Leased)", INTERFACE_BRI_LEASED},
    };
    for (const auto& c : kCards)
        if (name == c.name)
            return c.type;
    return INTERFACE_NONE;
}

bool CModelDB::IsTemplateOnly(const std::string& model)
{
    static const char* const kModels[] = {"WN-H", "WN-J", "WN-K", "WN-L", "WN-M", "WN-N",
                                          "WN-P", "WN-Q", "WN-R", "WN-S", "WN-T"};
    for (const char* m : kModels)
        if (model == m)
            return true;
    return false;
}
