// The model database reader and the router data built from one of its models.
#include "Stagekind/ModelBuild.h"
#include "Stagekind/ModelDB.h"

#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks the reader of the comma-separated model database and the step that turns one of its
// entries into router data. The reader tests parse a text against a list of wanted models and look
// at the resulting table; the build tests parse a single line for a model named "M", build from it
// and compare the interfaces in order. Both halves also check that refused input leaves the
// earlier contents in place. The list below mixes commas, a space and a tab because all of them
// separate model names.
constexpr const char* kModels = "WN-A,WN-B WN-C\tWN-H";

TEST(ModelDB, ReadsTheListedModelsFieldByField)
{
    CModelDB db;
    // The unlisted line has only two fields and still does no harm, since the length rule is for
    // listed models. In the WN-B line the empty fields drop out before counting: x is field 1, the
    // five "no" are fields 2 to 6, POTS is 7, autospid 8, ISDN BRI 9, then 2 Ethernets and 1 slot.
    const std::string text =
        "WN-A,any,firewall,NAT,no,IPX,DHCP,no,no,none,1,1,ISDN BRI,Serial\n"
        "unlisted,whatever it holds\n"
        "WN-B,,x,,no,no,no,no,no,POTS,autospid,ISDN BRI,,2,1,ISDN BRI\r\n"  // empty fields vanish
        "WN-C,y, firewall,nat,PAT,no,no,no,no,Serial,two,3, A card\n";
    ASSERT_TRUE(db.Parse(text, kModels));
    ASSERT_EQ(db.Models().size(), 3u);
    const _MODEL_DB_INFO* a = db.Find("WN-A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::vector<int>({a->bFirewall, a->bNAT, a->bPAT, a->bIPX, a->bDHCP, a->bPOTS, a->bAutoSPID}),
              std::vector<int>({1, 1, 0, 1, 1, 0, 0}));
    EXPECT_EQ(a->strOnboardWAN, "none");
    EXPECT_EQ(a->nEthernets, 1);
    EXPECT_EQ(a->nCardSlots, 1);
    EXPECT_EQ(a->strCards[0], "ISDN BRI");
    EXPECT_EQ(a->strCards[1], "Serial");
    EXPECT_EQ(a->strCards[2], "");
    const _MODEL_DB_INFO* b = db.Find("WN-B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->bPOTS, 1);
    EXPECT_EQ(b->bAutoSPID, 1);
    EXPECT_EQ(b->strOnboardWAN, "ISDN BRI");
    EXPECT_EQ(b->nEthernets, 2);
    EXPECT_EQ(b->strCards[0], "ISDN BRI");  // the carriage return is not part of the name
    const _MODEL_DB_INFO* c = db.Find("WN-C");
    ASSERT_NE(c, nullptr);
    // Flag words are compared exactly; a number that is not one reads 0; spaces stay.
    EXPECT_EQ(c->bFirewall, 0);
    EXPECT_EQ(c->bNAT, 0);
    EXPECT_EQ(c->bPAT, 1);
    EXPECT_EQ(c->nEthernets, 0);
    EXPECT_EQ(c->strCards[0], " A card");
    // Model names are matched with their case, like the flag words.
    EXPECT_EQ(db.Find("wn-a"), nullptr);
}

TEST(ModelDB, DuplicatesManyCardsAndLongLinesStayBounded)
{
    CModelDB db;
    std::string cards;
    for (int i = 0; i < 14; ++i)
        cards += ",card" + std::to_string(i);
    const std::string longTail(5000, 'x');
    const std::string text = "WN-A,first,no,no,no,no,no,no,no,none,1,1" + cards + "\n" +
                             "WN-A,second,firewall,no,no,no,no,no,no,none,9,0\n" +
                             "WN-B,z,no,no,no,no,no,no,no,none,99999999999,-3,Serial" + longTail + ",cut\n";
    ASSERT_TRUE(db.Parse(text, kModels));
    ASSERT_EQ(db.Models().size(), 2u);
    const _MODEL_DB_INFO* a = db.Find("WN-A");
    EXPECT_EQ(a->strUnused, "first");
    EXPECT_EQ(a->bFirewall, 0);
    EXPECT_EQ(a->strCards[9], "card9");
    const _MODEL_DB_INFO* b = db.Find("WN-B");
    // Counts are brought into range instead of refusing the line: 99999999999, too big for a
    // 32-bit int, gives 64, and the slot count of -3 gives 0.
    EXPECT_EQ(b->nEthernets, 64);
    EXPECT_EQ(b->nCardSlots, 0);
    // The line is cut: the field after the long one is gone and the long one is bounded.
    EXPECT_EQ(b->strCards[1], "");
    EXPECT_LT(b->strCards[0].size(), CModelDB::kMaxLineLength);
}

TEST(ModelDB, RefusedTextsKeepTheTable)
{
    // One bad line refuses the whole text, even between good ones, as the empty line case shows.
    // The short line stops at field 10, the Ethernet count, so the slot count is missing. A line
    // of commas has no fields left once the empty ones are dropped.
    const struct {
        const char* name;
        std::string text;
        const char* models;
    } cases[] = {
        {"empty line", "WN-A,a,no,no,no,no,no,no,no,none,1,0\n\nWN-B,b,no,no,no,no,no,no,no,none,1,0\n", kModels},
        {"commas only", ",,,\n", kModels},
        {"model line too short", "WN-B,a,no,no,no,no,no,no,no,none,1\n", kModels},
        {"carriage return inside a card name", "WN-B,a,no,no,no,no,no,no,no,none,1,1,Se\rrial\r\n", kModels},
        {"carriage return inside a field", "WN-B,a\r,no,no,no,no,no,no,no,none,1,1,Serial\n", kModels},
        {"no model list", "WN-A,a,no,no,no,no,no,no,no,none,1,0\n", " ,\t"},
        {"too large", std::string(CModelDB::kMaxFileSize + 1, 'a'), kModels},
    };
    for (const auto& c : cases) {
        CModelDB db;
        // This fills the table first, so that a refusal can be seen to keep it. The line has no
        // line end and no cards, which is allowed with 0 slots.
        ASSERT_TRUE(db.Parse("WN-C,kept,no,no,no,no,no,no,no,none,1,0", kModels));
        EXPECT_FALSE(db.Parse(c.text, c.models)) << c.name;
        ASSERT_EQ(db.Models().size(), 1u) << c.name;
        EXPECT_EQ(db.Models()[0].strUnused, "kept") << c.name;
    }
    CModelDB db;
    EXPECT_FALSE(db.Read("/nonexistent/ModelDB.txt", kModels));
}

TEST(ModelDB, ReadsAFile)
{
    const std::string path = (std::filesystem::temp_directory_path() / "modeldb-test.txt").string();
    // The unnamed stream closes at the end of this statement, so the text is on disk before Read
    // opens the file.
    std::ofstream(path) << "WN-A,any,firewall,NAT,no,IPX,DHCP,no,no,none,1,1,ISDN BRI,Serial\n";
    CModelDB db;
    EXPECT_TRUE(db.Read(path, kModels));
    EXPECT_NE(db.Find("WN-A"), nullptr);
    std::remove(path.c_str());
}

TEST(ModelDB, CardNamesAndTemplateOnlyModels)
{
    // Names must match exactly: "Serial" has a type, "serial" has none.
    const std::pair<const char*, INTERFACE_TYPE> cards[] = {
        {"ISDN BRI", INTERFACE_BRI},       {"Serial", INTERFACE_SERIAL},
        {"T1 DSU/CSU", INTERFACE_T1},      {"56k DSU/CSU", INTERFACE_CSUDSU},
        {"ISDN BRI (Leased)", INTERFACE_BRI_LEASED}, {"serial", INTERFACE_NONE},
        {"none", INTERFACE_NONE},
    };
    for (const auto& [name, type] : cards)
        EXPECT_EQ(CModelDB::GetCardInterfaceType(name), type) << name;
    for (const char* m : {"WN-H", "WN-S", "WN-T"})
        EXPECT_TRUE(CModelDB::IsTemplateOnly(m)) << m;
    // WN-T1 is here because it begins with the template-only name WN-T; the whole name has to
    // match, not its start.
    for (const char* m : {"WN-A", "WN-G", "WN-U", "WN-T1", "HN-A"})
        EXPECT_FALSE(CModelDB::IsTemplateOnly(m)) << m;
}

// ---- building the router data ----

struct Shape {
    INTERFACE_TYPE type;
    int number;
    // Lets EXPECT_EQ compare whole vectors, so a wrong order fails as well as a wrong type or
    // number.
    bool operator==(const Shape&) const = default;
};

std::vector<Shape> Interfaces(CRouterData& data)
{
    std::vector<Shape> out;
    int n = 0;
    data.GetNumberOfInterfaces(&n);
    for (int i = 0; i < n; ++i) {
        CInterface* itf = nullptr;
        data.GetInterface(i, &itf);
        // These values remain if a getter sets nothing. The refusal test expects -1 for its cable
        // interface, which was never given a number.
        Shape s{INTERFACE_UNKNOWN, -1};
        itf->GetType(&s.type);
        itf->GetInterfaceNumber(&s.number);
        out.push_back(s);
    }
    return out;
}

bool Supported(CRouterData& data, SERVICE_TYPE type)
{
    int on = 0;
    data.GetServiceSupported(type, &on);
    return on != 0;
}

// The line must begin with "M,", the only model asked for. The entry is returned by value because
// the database is gone when the function ends. A refused line records a failure and gives an empty
// entry.
_MODEL_DB_INFO Entry(const std::string& line)
{
    CModelDB db;
    EXPECT_TRUE(db.Parse(line, "M"));
    return db.Models().empty() ? _MODEL_DB_INFO{} : db.Models()[0];
}

TEST(ModelBuild, InterfacesAndServicesPerModel)
{
    // Numbers run on within a kind: a built-in ISDN BRI is 0 and the same card in the slot is 1.
    // Each slot gets the chosen card, so two slots with Serial give 0 and 1 although the line also
    // names T1 DSU/CSU. With no card chosen, only the Ethernets and the built-in interface are
    // made.
    const struct {
        const char* line;
        const char* card;
        std::vector<Shape> expected;
    } cases[] = {
        {"M,w,firewall,NAT,no,IPX,DHCP,no,no,none,1,1,ISDN BRI,Serial", "ISDN BRI",
         {{INTERFACE_ETHERNET, 0}, {INTERFACE_BRI, 0}}},
        {"M,w,no,no,no,no,no,no,no,ISDN BRI,1,1,ISDN BRI", "ISDN BRI",
         {{INTERFACE_ETHERNET, 0}, {INTERFACE_BRI, 0}, {INTERFACE_BRI, 1}}},
        {"M,w,no,no,no,no,no,no,no,Serial,2,1,ISDN BRI", "",
         {{INTERFACE_ETHERNET, 0}, {INTERFACE_ETHERNET, 1}, {INTERFACE_SERIAL, 0}}},
        {"M,w,no,no,no,no,no,no,no,none,1,2,Serial,T1 DSU/CSU", "Serial",
         {{INTERFACE_ETHERNET, 0}, {INTERFACE_SERIAL, 0}, {INTERFACE_SERIAL, 1}}},
    };
    for (const auto& c : cases) {
        CRouterData data(0);
        CInterface* old = nullptr;
        // Old contents that a successful build must replace: neither the cable interface nor PAT
        // may be left afterwards.
        data.AddInterface(INTERFACE_CABLE, &old);
        data.AddSupportedService(SERVICE_PAT);
        ModelOptions options;
        // The options decide these services, not the line's flags: three of the lines say "no" to
        // firewall and NAT and still get both, while the first line allows IPX and does not get
        // it.
        options.firewall = 1;
        options.nat = 1;
        ASSERT_EQ(BuildRouterFromModel(data, Entry(c.line), c.card, options), S_OK) << c.line;
        EXPECT_EQ(Interfaces(data), c.expected) << c.line;
        EXPECT_TRUE(Supported(data, SERVICE_IPROUTING));
        EXPECT_TRUE(Supported(data, SERVICE_NETBIOSACCESSLIST));
        EXPECT_TRUE(Supported(data, SERVICE_FIREWALL));
        EXPECT_TRUE(Supported(data, SERVICE_NAT));
        EXPECT_FALSE(Supported(data, SERVICE_PAT));
        EXPECT_FALSE(Supported(data, SERVICE_IPXROUTING));
    }
}

TEST(ModelBuild, ARefusedEntryLeavesTheRouterDataAsItWas)
{
    // A line must name at least as many cards as it has slots: 2 slots with only Serial is
    // refused, while 2 slots with Serial and T1 DSU/CSU build in the test above. The third line
    // has 11 slots for ten names, a to j.
    const struct {
        const char* line;
        const char* card;
    } cases[] = {
        {"M,w,no,no,no,no,no,no,no,Token Ring,1,0", "Serial"},  // built-in name of no type
        {"M,w,no,no,no,no,no,no,no,none,1,2,Serial", "Serial"},  // a slot without a card
        {"M,w,no,no,no,no,no,no,no,none,1,11,a,b,c,d,e,f,g,h,i,j", "Serial"},
        {"M,w,no,no,no,no,no,no,no,none,1,1,Serial,PS", "PS"},  // a chosen card of no type
        // no interface at all: none built in, no slot, or no card for the only slot
        {"M,w,no,no,no,no,no,no,no,none,0,1,PS", "PS"},
        {"M,w,no,no,no,no,no,no,no,none,0,0,Serial", "Serial"},
        {"M,w,no,no,no,no,no,no,no,none,0,1,Serial", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " / " + c.card);
        CRouterData data(0);
        CInterface* old = nullptr;
        data.AddInterface(INTERFACE_CABLE, &old);
        data.AddSupportedService(SERVICE_PAT);
        EXPECT_EQ(BuildRouterFromModel(data, Entry(c.line), c.card, ModelOptions{}), E_FAIL);
        // The old interface and service must survive, so a refusal has to come before anything is
        // cleared or be undone completely.
        EXPECT_EQ(Interfaces(data), (std::vector<Shape>{{INTERFACE_CABLE, -1}}));
        EXPECT_TRUE(Supported(data, SERVICE_PAT));
    }
}

}  // namespace
