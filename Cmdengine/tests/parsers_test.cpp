// The readers of the router's show output and the line finder.
#include "Cmdengine/QorvCPUParser.h"
#include "Cmdengine/QorvInterfaceNumberParser.h"
#include "Cmdengine/QorvInventoryParser.h"
#include "Cmdengine/QorvMemoryParser.h"
#include "Cmdengine/QorvNBXNeighborParser.h"
#include "Cmdengine/QorvParserFactory.h"
#include "Cmdengine/QorvVersionParser.h"
#include "Devstore/Interface.h"
#include "Devstore/RouterMBoard.h"
#include "Devstore/RouterNeighborhood.h"
#include "QorvTestSupport.h"

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

using qorv_test::ModelFixture;

namespace {

// One row of the GetLine table. The occurrence counts matching lines from 1, and -1 asks for the
// last one; line is the expected result without its line end, or "" where no line is to be found.
struct LineCase {
    const char* text;
    const char* key;
    int occurrence;
    const char* line;
};

// In the three-line text, key x with occurrence 2 gives "b x x", and -1 gives the same "c x" as 3.
// An occurrence of 0 or 4, a key that is absent and an empty key give an empty result, not an
// error.
TEST(GetLine, FindsTheLineOfAnOccurrence)
{
    const char* three = "a x\r\nb x x\r\nc x\r\n";
    const LineCase cases[] = {
        {three, "x", 1, "a x"},
        {three, "x", 2, "b x x"},
        {three, "x", 3, "c x"},  // a line holding the key twice counts once
        {three, "x", -1, "c x"},
        {three, "x", 4, ""},
        {three, "y", -1, ""},
        {three, "x", 0, ""},
        {three, "", 1, ""},
        {"first\r\nlast key", "key", 1, "last key"},  // no line end: to the end of the text
        {"lf only key\nnext\n", "key", 1, "lf only key"},
        {"", "x", 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(CQorvParser::GetLine(c.text, c.key, c.occurrence)), c.line)
            << "key " << c.key << " occurrence " << c.occurrence;
    // Null text is answered like text without a match.
    EXPECT_EQ(std::string(CQorvParser::GetLine(nullptr, "x", 1)), "");
}

// Kinds are plain ints, so this table pins the numbering 0 to 5. Renumbering a parser in the
// factory would hand callers a parser for other output, and the compiler would not notice.
TEST(ParserFactory, MakesEachKindAndRefusesOthers)
{
    const std::pair<int, const std::type_info*> kinds[] = {
        {0, &typeid(CQorvVersionParser)},       {1, &typeid(CQorvInventoryParser)},
        {2, &typeid(CQorvMemoryParser)},        {3, &typeid(CQorvCPUParser)},
        {4, &typeid(CQorvInterfaceNumberParser)}, {5, &typeid(CQorvNBXNeighborParser)},
    };
    for (const auto& [kind, type] : kinds) {
        CQorvParser* p = nullptr;
        // ASSERT, not EXPECT: the lines below dereference p, so a failed Create has to end the
        // test here.
        ASSERT_EQ(CQorvParserFactory::Create(kind, "12.0 (3)", &p), S_OK);
        // The caller owns what Create returns. It is deleted through a CQorvParser pointer, so
        // that class needs its virtual destructor; typeid(*p) likewise needs a virtual method to
        // give the real class.
        std::unique_ptr<CQorvParser> owned(p);
        EXPECT_EQ(typeid(*p), *type) << kind;
    }
    // 6 and -1 are the nearest numbers outside the range 0 to 5.
    for (int kind : {6, -1}) {
        // The pointer starts as a non-null dummy that is not dereferenced, so the null seen
        // afterwards must have been written by the refusing Create.
        CQorvParser* p = reinterpret_cast<CQorvParser*>(1);
        EXPECT_EQ(CQorvParserFactory::Create(kind, "", &p), E_FAIL);
        EXPECT_EQ(p, nullptr);
    }
    EXPECT_EQ(CQorvParserFactory::Create(0, "", nullptr), E_POINTER);
}

// Parsers write into the tree under m_root and return only an HRESULT, so these helpers read the
// stored values back. The text buffers start empty: a value that was not stored reads as "".
class Parsers : public ModelFixture {
protected:
    std::string Version()
    {
        char b[64] = "";
        m_root->GetQorvVersion(b, sizeof b);
        return b;
    }
    std::string Model()
    {
        char b[256] = "";
        m_root->GetRouterModel(b, sizeof b);
        return b;
    }
    // The board stays with the root; tests use the pointer without deleting it.
    CRouterMBoard* Board()
    {
        CRouterMBoard* b = nullptr;
        m_root->GetRouterMBoard(&b);
        return b;
    }
    // EXPECT does not stop the test, so a failed AddInterface is reported and the pointer is still
    // returned, null if nothing was set.
    CInterface* Add(INTERFACE_TYPE type)
    {
        CInterface* i = nullptr;
        EXPECT_EQ(m_root->AddInterface(type, &i), S_OK);
        return i;
    }
    // Gives the kinds in index order, so a comparison checks the order in which a parser added the
    // interfaces as well as their number.
    std::vector<INTERFACE_TYPE> Types()
    {
        int n = 0;
        m_root->GetNumberOfInterfaces(&n);
        std::vector<INTERFACE_TYPE> t;
        for (int i = 0; i < n; ++i) {
            CInterface* itf = nullptr;
            m_root->GetInterface(i, &itf);
            // Reset for each interface, so a GetType that writes nothing cannot pass with the kind
            // of the one before.
            INTERFACE_TYPE type = INTERFACE_NONE;
            itf->GetType(&type);
            t.push_back(type);
        }
        return t;
    }
    // The interface number comes first and the slot second. A slot of -1 stands for a name without
    // a slot part, as in Ethernet0.
    static std::pair<int, int> NumberAndSlot(CInterface* i)
    {
        int n = 0, s = 0;
        i->GetInterfaceNumber(&n);
        i->GetSlotNumber(&s);
        return {n, s};
    }
};

// Builds a listing around the two lines that vary, from the echoed command to a prompt without a
// line end. The fixed lines carry the serial number 1234 and one interface line, which
// RouterIdentity reads. The banner also starts with the maker's name but has no "(", so tests
// using this listing also check that it is not taken for the processor line.
std::string ShowVersion(const std::string& versionLine, const std::string& processorLine)
{
    return "show version\r\nKolvex Internetwork Operating System Software \r\n" + versionLine +
           "\r\nCopyright (c) 1986-1999 by Kolvex Systems, Inc.\r\n\r\n" + processorLine +
           "\r\nProcessor board ID 1234\r\n1 Ethernet/IEEE 802.3 interface(s)\r\nRouter#";
}

// One Parse has two results: the version text and model go into the root, while the three numbers
// stay in the parser for GetVersion. The version is kept even when the processor line is refused,
// so a caller can get E_UNEXPECTED and still find "12.0 (7)" stored. The stored text has a blank
// before the bracket that the router does not print.
TEST_F(Parsers, VersionReadsNumbersTextAndModel)
{
    // The model is not simply the words before the "(": PYXA 450 is stored as WN-T and WN-H810
    // ISDN as WN-H, while WN-H 12 is kept whole. The maker's name is accepted in capitals too.
    struct Case {
        std::string output;
        HRESULT result;
        const char* text;   // stored version text ("" none stored)
        DWORD numbers[3];
        const char* model;  // "" none stored
    } cases[] = {
        {ShowVersion("Qorv (tm) 1600 Software (C1600-Y-L), Version 12.0(3), RELEASE SOFTWARE (fc1)",
                     "Kolvex 1600 (68360) processor (revision C) with 7680K/1024K bytes of memory."),
         S_OK, "12.0 (3)", {12, 0, 3}, "1600"},
        // a third part with a letter does not count: 99 in the text, 0 from GetVersion
        {ShowVersion("Qorv (tm) Software, Version 11.3(9T), RELEASE", "Kolvex  2503  (68030) processor"), S_OK,
         "11.3 (99)", {11, 3, 0}, "2503"},
        {ShowVersion("Qorv Software, Version 12.1(5)", "KOLVEX PYXA 450 (R4700) processor"), S_OK, "12.1 (5)", {12, 1, 5}, "WN-T"},
        {ShowVersion("Qorv Software, Version 12.1(5)", "Kolvex WN-H810 ISDN (MPC860) processor"), S_OK, "12.1 (5)", {12, 1, 5}, "WN-H"},
        {ShowVersion("Qorv Software, Version 12.1(5)", "Kolvex WN-H 12 (MPC860) processor"), S_OK, "12.1 (5)", {12, 1, 5}, "WN-H 12"},
        // no ")" after the version: no version text, the model is still read
        {"Qorv Software, Version 12.2\r\nKolvex 1720 (MPC860 processor\r\n", S_OK, "", {0, 0, 0}, "1720"},
        // a line that does not start with the maker's name is no processor line
        {ShowVersion("Qorv Software, Version 12.0(7)", "Board (x) Kolvex processor"), E_UNEXPECTED, "12.0 (7)", {12, 0, 7}, ""},
        // nor is one without a model before the "("
        {ShowVersion("Qorv Software, Version 12.0(7)", "Kolvex (x) processor"), E_UNEXPECTED, "12.0 (7)", {12, 0, 7}, ""},
    };
    for (const auto& c : cases) {
        // A new root and parser for each row, so that a row expecting "" or 0 cannot see values
        // left by the row before.
        CRouterData root(m_group);
        CQorvVersionParser p;
        EXPECT_EQ(p.Parse(c.output.c_str(), &root), c.result) << c.output;
        // The nines show that GetVersion writes all three numbers. In the 12.2 row, where no
        // version is read, they must become 0, 0, 0 and the call still returns S_OK.
        DWORD n[3] = {9, 9, 9};
        ASSERT_EQ(p.GetVersion(&n[0], &n[1], &n[2]), S_OK);
        char text[64] = "", model[256] = "";
        root.GetQorvVersion(text, sizeof text);
        root.GetRouterModel(model, sizeof model);
        EXPECT_EQ(std::string(text), c.text) << c.output;
        // Comparing whole vectors makes a failure print all three numbers together.
        EXPECT_EQ((std::vector<DWORD>{n[0], n[1], n[2]}), (std::vector<DWORD>{c.numbers[0], c.numbers[1], c.numbers[2]}));
        EXPECT_EQ(std::string(model), c.model) << c.output;
    }
}

TEST_F(Parsers, VersionRefusesOutputThatIsNoListing)
{
    // A model set beforehand shows whether a refused listing overwrites it.
    m_root->SetRouterModel("before");
    CQorvVersionParser p;
    EXPECT_EQ(p.Parse("% Invalid input detected at '^' marker.\r\nRouter#", m_root.get()), E_UNEXPECTED);
    EXPECT_EQ(Model(), "before");
    // These three outputs have a good version but each lacks something in the processor line: the
    // maker's name and a model, the right maker, or the "(" after the model.
    EXPECT_EQ(p.Parse("Version 12.0(3)\r\nno processor here\r\n", m_root.get()), E_UNEXPECTED);
    EXPECT_EQ(p.Parse("Version 12.0(3)\r\nAcme 1600 (x) processor\r\n", m_root.get()), E_UNEXPECTED);
    EXPECT_EQ(p.Parse("Version 12.0(3)\r\nKolvex 1600 processor\r\n", m_root.get()), E_UNEXPECTED);
    EXPECT_EQ(Model(), "before");
    EXPECT_EQ(p.Parse(nullptr, m_root.get()), E_POINTER);
    EXPECT_EQ(p.Parse("x", nullptr), E_POINTER);
    DWORD a = 0;
    // One null among the three pointers is enough for refusal, even if the other two are good.
    EXPECT_EQ(p.GetVersion(&a, &a, nullptr), E_POINTER);
}

// The identity is plain text: a model line, a serial line, then the interface lines as the router
// prints them, each ended by a single line feed whatever the input used. Two listings are taken as
// the same router when these texts are equal.
TEST(VersionIdentity, ModelSerialNumberAndInterfacesTellRoutersApart)
{
    const std::string listing =
        ShowVersion("Qorv (tm) 1600 Software (C1600-Y-L), Version 12.0(3), RELEASE SOFTWARE (fc1)",
                    "Kolvex 1600 (68360) processor (revision C) with 7680K/1024K bytes of memory.") ;
    const std::string identity = CQorvVersionParser::RouterIdentity(listing.c_str());
    EXPECT_EQ(identity, "model 1600\nserial 1234\n1 Ethernet/IEEE 802.3 interface(s)\n");
    // another OS version, another uptime: the same router
    std::string upgraded = listing;
    // 7 is the length of "12.0(3)". If that text were missing from the listing, find would return
    // npos and replace would throw, so the test cannot pass on an unchanged copy.
    upgraded.replace(upgraded.find("12.0(3)"), 7, "12.3(1)");
    EXPECT_EQ(CQorvVersionParser::RouterIdentity(upgraded.c_str()), identity);
    // Each row changes one thing only: the model, the serial number, the count of an interface
    // kind, or the set of kinds. Each change alone has to give another identity.
    const struct {
        const char* from;
        const char* to;
    } others[] = {
        {"Kolvex 1600", "Kolvex 2503"},
        {"board ID 1234", "board ID 1235"},
        {"1 Ethernet", "2 Ethernet"},
        {"interface(s)\r\n", "interface(s)\r\n1 ISDN Basic Rate interface(s)\r\n"},
    };
    for (const auto& other : others) {
        std::string text = listing;
        // A row whose "from" text is no longer in the listing throws here instead of comparing the
        // listing with itself.
        text.replace(text.find(other.from), std::strlen(other.from), other.to);
        EXPECT_NE(CQorvVersionParser::RouterIdentity(text.c_str()), identity) << other.to;
    }
    // no serial number told: model and interfaces alone; nothing outside printable text is kept
    EXPECT_EQ(CQorvVersionParser::RouterIdentity("Kolvex 1720 (MPC860) processor\r\n2 Serial\x01 network interface(s)\r\n"),
              "model 1720\n2 Serial network interface(s)\n");
    // no model: nothing that could identify a router
    EXPECT_EQ(CQorvVersionParser::RouterIdentity("% Invalid input detected at '^' marker.\r\nRouter#"), "");
    // Null gives the same empty identity as output without a model. Empty means unknown, so two
    // empty identities do not show that two routers are the same.
    EXPECT_EQ(CQorvVersionParser::RouterIdentity(nullptr), "");
}

// Each field comes from the line whose shape carries it, whatever other lines say: a host name
// or a restart reason holding "processor", the flash's "processor board" line, a notice before the
// processor line; the version from the software line.
TEST_F(Parsers, VersionFieldsComeFromTheLinesThatCarryThem)
{
    const std::string plain =
        ShowVersion("Qorv (tm) 1600 Software (C1600-Y-L), Version 12.0(3), RELEASE SOFTWARE (fc1)",
                    "Kolvex 1600 (68360) processor (revision C) with 7680K/1024K bytes of memory.");
    std::string worded = plain;
    // These lines land between the software line and the processor line. Taking the last "Version"
    // would give 11.1, taking the first "processor" would give the host name, and the notice has
    // the maker's name, a "(" and "processor" but no model.
    worded.insert(worded.find("\r\nKolvex 1600"),
                  "\r\nROM: System Bootstrap, Version 11.1(12)XA, EARLY DEPLOYMENT RELEASE SOFTWARE (fc1)"
                  "\r\n\r\nprocessor-lab uptime is 1 week, 2 days, 3 hours, 4 minutes"
                  "\r\nSystem returned to ROM by processor memory parity error at PC 0x60312AB4, address 0x0"
                  "\r\nSystem image file is \"flash:c1600-y-l\"\r\n"
                  "\r\nKolvex (tm) processor boards hold features whose use is governed by law.");
    // The flash line goes after the real processor line, just before the prompt, so a search from
    // the end would be misled as well.
    worded.insert(worded.find("Router#"), "4096K bytes of processor board PCMCIA flash (Read/Write)\r\n\r\n");
    const std::string identity = CQorvVersionParser::RouterIdentity(plain.c_str());
    EXPECT_EQ(CQorvVersionParser::RouterIdentity(worded.c_str()), identity) << worded;
    CRouterData root(m_group);
    CQorvVersionParser p;
    // Parse is checked on the same text as RouterIdentity because both have to pick the same
    // processor line.
    EXPECT_EQ(p.Parse(worded.c_str(), &root), S_OK);
    char text[64] = "", model[256] = "";
    root.GetQorvVersion(text, sizeof text);
    root.GetRouterModel(model, sizeof model);
    EXPECT_STREQ(text, "12.0 (3)");
    EXPECT_STREQ(model, "1600");
}

TEST_F(Parsers, InventoryAddsTheListedInterfacesAndLines)
{
    // Subsets are taken out of the totals: of 2 ISDN interfaces 1 is leased, which leaves 1 plain
    // BRI. Of the 3 serial network interfaces one becomes the T1, and the 2 low-speed ones become
    // the two INTERFACE_SERIAL entries.
    const char* out = "show version\r\n"
                      "Kolvex 1600 (68360) processor\r\n"
                      "2 Ethernet/IEEE 802.3 interface(s)\r\n"
                      "2 ISDN Basic Rate interface(s)\r\n"
                      "1 Leased line BRI\r\n"
                      "3 Serial network interface(s)\r\n"
                      "2 Low-speed serial(sync/async) network interface(s)\r\n"
                      "WIC T1-DSU on Serial0\r\nRouter#";
    CQorvInventoryParser p;
    // The leased BRI comes before the plain one in the result, although its line follows the ISDN
    // line in the output.
    ASSERT_EQ(p.Parse(out, m_root.get()), S_OK);
    // one T1, then neither E1 nor 56k: the other two serial-network interfaces are not added
    EXPECT_EQ(Types(), (std::vector<INTERFACE_TYPE>{INTERFACE_ETHERNET, INTERFACE_ETHERNET, INTERFACE_BRI_LEASED,
                                                     INTERFACE_BRI, INTERFACE_T1, INTERFACE_SERIAL, INTERFACE_SERIAL}));
    // Lines are counted apart from interfaces: seven interfaces, two lines.
    int lines = 0;
    m_root->GetNumberOfLines(&lines);
    EXPECT_EQ(lines, 2);
}

TEST_F(Parsers, InventorySerialKindsAndRefusedCounts)
{
    CQorvInventoryParser e1;
    ASSERT_EQ(e1.Parse("2 Serial network interface(s)\r\nE1 on Serial0\r\n", m_root.get()), S_OK);
    EXPECT_EQ(Types(), (std::vector<INTERFACE_TYPE>{INTERFACE_E1}));  // one E1 at most

    // Run by hand to get an empty root in mid-test; otherwise the E1 from above would still be in
    // the list. SetUp has to follow, because the framework calls TearDown once more at the end.
    ModelFixture::TearDown();
    ModelFixture::SetUp();
    CQorvInventoryParser many;
    // A count of 65 is refused, but the Ethernet interface already added stays. A failed Parse is
    // not rolled back, so a caller must not take E_FAIL to mean an unchanged model.
    EXPECT_EQ(many.Parse("1 Ethernet/IEEE\r\n65 Cable Modem network interface(s)\r\n", m_root.get()), E_FAIL);
    EXPECT_EQ(Types(), (std::vector<INTERFACE_TYPE>{INTERFACE_ETHERNET}));
    CQorvInventoryParser noBlank;
    // The count must be followed by a blank; "3Ethernet" is refused, not read as 3.
    EXPECT_EQ(noBlank.Parse("3Ethernet/IEEE\r\n", m_root.get()), E_FAIL);
}

// Both parsers write to the same board object, each to its own figures, and a later Parse replaces
// the earlier ones.
TEST_F(Parsers, MemoryAndCPUFillTheMainBoard)
{
    CQorvMemoryParser mem;
    ASSERT_EQ(mem.Parse("show process mem\r\nTotal: 3741048, Used: 1733960, Free: 2007088\r\n PID TTY\r\n", m_root.get()), S_OK);
    int total = 0, used = 0, free = 0;
    Board()->GetMemoryTotal(&total);
    Board()->GetMemoryUsed(&used);
    Board()->GetMemoryFree(&free);
    EXPECT_EQ((std::vector<int>{total, used, free}), (std::vector<int>{3741048, 1733960, 2007088}));
    // no "Total": read from the start; a last number without its delimiter reads 0
    ASSERT_EQ(mem.Parse("Used: 5, Free: 6", m_root.get()), S_OK);
    Board()->GetMemoryUsed(&used);
    Board()->GetMemoryFree(&free);
    // The 5 ends at its comma and is read, while the 6 runs into the end of the text. The variable
    // held 2007088 before, so the 0 does come from the second Parse.
    EXPECT_EQ(used, 5);
    EXPECT_EQ(free, 0);

    CQorvCPUParser cpu;
    // Of the pair "12%/3%" the first figure is stored as the five-second load; the 3 appears in
    // none of the three values.
    ASSERT_EQ(cpu.Parse("show process cpu\r\nCPU utilization for five seconds: 12%/3%; one minute: 8%; five minutes: 5%\r\n",
                        m_root.get()),
              S_OK);
    int c5 = 0, c1 = 0, c5m = 0;
    Board()->GetCPU5Sec(&c5);
    Board()->GetCPU1Min(&c1);
    Board()->GetCPU5Min(&c5m);
    EXPECT_EQ((std::vector<int>{c5, c1, c5m}), (std::vector<int>{12, 8, 5}));
    // Refused output leaves the figures of the last good reading in place, so the board still
    // shows 12.
    EXPECT_EQ(cpu.Parse("% Invalid input\r\n", m_root.get()), E_UNEXPECTED);
    Board()->GetCPU5Sec(&c5);
    EXPECT_EQ(c5, 12);
}

TEST_F(Parsers, InterfaceNumbersFollowTheRoutersList)
{
    CInterface* eth = Add(INTERFACE_ETHERNET);
    CInterface* ser = Add(INTERFACE_SERIAL);
    CInterface* bri0 = Add(INTERFACE_BRI);
    CInterface* bri1 = Add(INTERFACE_BRI);
    // A second Ethernet where the router lists just one. Parse still returns S_OK.
    CInterface* extra = Add(INTERFACE_ETHERNET);
    const char* out = "show protocols\r\nGlobal values:\r\n"
                      "Ethernet0 is up, line protocol is up\r\n"
                      "Serial0/1 is down, line protocol is down\r\n"
                      "BRI0 is up, line protocol is up\r\n"
                      "BRI0:1 is down, line protocol is down\r\n"
                      "BRI0:2 is down, line protocol is down\r\n"
                      "BRI1 is up, line protocol is up\r\nRouter#";
    CQorvInterfaceNumberParser p;
    ASSERT_EQ(p.Parse(out, m_root.get()), S_OK);
    EXPECT_EQ(NumberAndSlot(eth), std::make_pair(0, -1));
    // Serial0/1 is read as number 0 and slot 1.
    EXPECT_EQ(NumberAndSlot(ser), std::make_pair(0, 1));
    EXPECT_EQ(NumberAndSlot(bri0), std::make_pair(0, -1));
    EXPECT_EQ(NumberAndSlot(bri1), std::make_pair(1, -1));  // its own line, the fourth "BRI"
    EXPECT_EQ(NumberAndSlot(extra), std::make_pair(0, -1)); // beyond the list: 0, no slot
}

// The parser goes through the model's interfaces in order and stops at a kind it cannot number.
// The two BRI interfaces before the loopback keep their numbers, while the Ethernet behind it is
// not reached, although Ethernet0 is in the output.
TEST_F(Parsers, InterfaceNumbersBuiltInInterfaceAndUnknownKind)
{
    m_root->SetRouterModel("HN-C");
    CInterface* bri0 = Add(INTERFACE_BRI);
    CInterface* bri1 = Add(INTERFACE_BRI);
    CInterface* loop = Add(INTERFACE_LOOPBACK);
    CInterface* after = Add(INTERFACE_ETHERNET);
    const char* out = "BRI0 is up\r\nBRI0:1 is down\r\nBRI0:2 is down\r\nBRI1 is up\r\nBRI1:1\r\nBRI1:2\r\nEthernet0 is up\r\n";
    CQorvInterfaceNumberParser p;
    EXPECT_EQ(p.Parse(out, m_root.get()), E_FAIL);
    EXPECT_EQ(NumberAndSlot(bri0).first, 0);
    EXPECT_EQ(NumberAndSlot(bri1).first, 1);  // numbered from the fourth "BRI" line
    // -1 means not numbered, as distinct from the 0 given to an interface beyond the router's
    // list.
    EXPECT_EQ(NumberAndSlot(loop).first, -1);
    EXPECT_EQ(NumberAndSlot(after).first, -1);
}

TEST_F(Parsers, NeighboursAreReadRecordByRecord)
{
    // Dashes separate the records. The second has an address part above 255 and no platform line,
    // so a search running past the next dashes would wrongly give Edge the platform 1600 of Far.
    const char* out = "show nbx neighbor\r\n-----\r\nDevice ID: Core\r\nEntry address(es): \r\n  IP address: 10.0.0.254\r\n"
                      "Platform: WN-T\r\n\r\n-----\r\nDevice ID: Edge\r\n  IP address: 10.0.0.999\r\n\r\n"
                      "-----\r\nDevice ID: Far\r\n  IP address: 10.1.1.1\r\nPlatform: 1600\r\nRouter#";
    CQorvNBXNeighborParser p;
    ASSERT_EQ(p.Parse(out, m_root.get()), S_OK);
    // The neighbourhood belongs to the root, so the same pointer is still good after the second
    // Parse below.
    CRouterNeighborhood* n = nullptr;
    m_root->GetRouterNeighborhood(&n);
    int count = 0;
    n->GetNumberOfRouters(&count);
    ASSERT_EQ(count, 3);
    // The getters are given one byte less than the buffer, so the zero from the initialiser stays
    // at the end even if a getter fills all it was given.
    auto row = [&](int i) {
        char name[64] = "", address[64] = "", platform[64] = "";
        n->GetRouterName(i, name, sizeof name - 1);
        n->GetRouterIPAddress(i, address, sizeof address - 1);
        n->GetRouterSVT(i, platform, sizeof platform - 1);
        return std::vector<std::string>{name, address, platform};
    };
    EXPECT_EQ(row(0), (std::vector<std::string>{"Core", "10.0.0.254", "WN-T"}));
    // an unreadable address is empty, not made up; a missing platform is not the next record's
    EXPECT_EQ(row(1), (std::vector<std::string>{"Edge", "", ""}));
    EXPECT_EQ(row(2), (std::vector<std::string>{"Far", "10.1.1.1", "1600"}));

    CQorvNBXNeighborParser none;
    // Output without any record is a good answer, not an error. It adds nothing and does not clear
    // the three neighbours already stored.
    EXPECT_EQ(none.Parse("show nbx neighbor\r\nRouter#", m_root.get()), S_OK);
    n->GetNumberOfRouters(&count);
    EXPECT_EQ(count, 3);
}

} // namespace
