// The router configuration file: layers, layout, kinds, passwords, damaged files, safe saving.
#include "Devstore/Encrypt.h"
#include "FullModelSupport.h"
#include "Platform/Profile.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/GUISetting.h"
#include "Devstore/RouterMBoard.h"
#include "Devstore/RouterNeighborhood.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/ServiceSelection.h"
#include "Devstore/Line.h"
#include "Devstore/SecurityServerService.h"
#include "Devstore/IPPoolService.h"
#include "Devstore/DNSService.h"
#include "Devstore/DHCPService.h"
#include "Devstore/DHCPPool.h"
#include "Devstore/ModelUtil.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>

namespace {

using full_model::FullModelTest;
namespace fs = std::filesystem;

// Fixture for the configuration-file tests. Each case starts with m_root already filled by
// BuildModel, writes or damages files through Path(), and reads them back either into m_root or
// into a separate CRouterData. Models made inside a test get their own CMessageTarget group, so
// they do not share m_root's.
class ConfigFileTest : public FullModelTest {
protected:
    // The base set-up has to run before BuildModel, which fills the m_root the fixture inherits.
    void SetUp() override
    {
        FullModelTest::SetUp();
        BuildModel(*m_root);
    }
    // Saves with no file given, so SaveConfigFile takes the name from the model: router name
    // Branch-7 gives Branch-7.CFG. It uses EXPECT because ASSERT can't be used in a function that
    // returns a value. A failed save is therefore reported, but the caller goes on with whatever
    // text the file has.
    std::string SaveDefault()
    {
        EXPECT_EQ(m_root->SaveConfigFile(nullptr), S_OK);
        return FileText("Branch-7.CFG");
    }
    // The stream is a temporary, destroyed at the end of the statement, so the text is flushed and
    // the file closed before the next statement opens it. An existing file of that name is
    // replaced.
    void Write(const std::string& name, const std::string& text) { std::ofstream(Path(name)) << text; }
    std::string Ini(const std::string& name, const char* section, const char* key)
    {
        char value[1024] = {};
        GetPrivateProfileString(section, key, "<none>", value, sizeof value, Path(name).c_str());
        return value;
    }
    // The start value of -1 shows through if the getter fails without writing anything.
    long Counter(CRouterData& root)
    {
        long c = -1;
        root.GetUniqueIDCounter(&c);
        return c;
    }
};

// Checks the raw text of a saved file: which layer stands where, what was removed, and that no
// password shows in it.
TEST_F(ConfigFileTest, SavedFileHasTemplateLayerBannerAndModelLayer)
{
    std::string text = SaveDefault();
    size_t banner = text.find("; The flags below this line are private to Kolvex Trellan. Please do not modify them.");
    size_t model = text.find("[RouterData]");
    ASSERT_NE(banner, std::string::npos);
    ASSERT_NE(model, std::string::npos);
    EXPECT_LT(banner, model);
    // The banner's frame is checked byte for byte: a line of 78 stars above the text, one of 68
    // below it, then exactly one blank line before the model layer starts.
    EXPECT_NE(text.find("\r\n; " + std::string(78, '*') + "\r\n; The flags below"), std::string::npos);
    EXPECT_NE(text.find("them.\r\n; " + std::string(68, '*') + "\r\n\r\n[RouterData]"), std::string::npos);

    // Template sections stand above the banner, in the heading's order.
    size_t security = text.find("[Router Security]");
    size_t skipped = text.find("[Skipped Dialogs]");
    size_t support = text.find("[TechSupportInfoDetail]");
    EXPECT_LT(security, skipped);
    EXPECT_LT(skipped, support);
    EXPECT_LT(support, banner);
    // Written by nobody: gone with their placeholders.
    EXPECT_EQ(text.find("[Firewall]"), std::string::npos);
    EXPECT_EQ(text.find("[Backup Remote Connection]"), std::string::npos);
    // The heading first fills its keys with -2, and none of them may survive a save. The line
    // break in the search text keeps longer values such as -20 from matching.
    EXPECT_EQ(text.find("=-2\r\n"), std::string::npos);
    // Every section after the first is preceded by a blank line.
    for (size_t at = text.find("\n["); at != std::string::npos; at = text.find("\n[", at + 1))
        EXPECT_EQ(text.compare(at - 2, 3, "\n\r\n"), 0) << text.substr(at - 10, 30);

    // None of the three secrets BuildModel sets may be found in clear text anywhere in the file,
    // in either layer.
    EXPECT_EQ(text.find("Login-Pw-1"), std::string::npos);
    EXPECT_EQ(text.find("Enable-Pw-2"), std::string::npos);
    EXPECT_EQ(text.find("Isp-Secret-7"), std::string::npos);
    // Saving under the default name also writes a second file with the same content.
    EXPECT_EQ(FileText("Trellan.cfg"), text);

    CIniFile file(Path("Branch-7.CFG").c_str());
    CFG_TYPE kind = CFG_NONE;
    // SetCFGType classifies the file by its content. One with both the template and the model
    // layer must come out as CFG_BOTH, the kind that later reads rely on.
    EXPECT_EQ(m_root->SetCFGType(file, kind), S_OK);
    EXPECT_EQ(kind, CFG_BOTH);
}

// A model read back from its file compares equal to the one saved. The ISDN line shares its
// interface's section and so its identity, which is why this model has no ISDN interface.
TEST_F(ConfigFileTest, ReadsBackEqual)
{
    CRouterData source(CMessageTarget::NewGroup());
    // The false argument leaves the ISDN interface out, for the reason given above the test.
    BuildModel(source, false);
    CIniFile file(Path("plain.cfg").c_str());
    ASSERT_EQ(source.SaveConfigFile(&file), S_OK);
    CRouterData fresh(CMessageTarget::NewGroup());
    ASSERT_EQ(fresh.ReadConfigFile(&file), S_OK);
    // Equality is asked from both sides, because the operator belongs to the left-hand model and
    // could in principle miss something only the right-hand one has.
    EXPECT_EQ(fresh == source, 1);
    EXPECT_EQ(source == fresh, 1);

    // Passwords are stored protected, so they are also compared in clear text after the read.
    char text[64] = {};
    fresh.GetPassword(text, sizeof text);
    EXPECT_STREQ(text, "Login-Pw-1");
    fresh.GetEnablePassword(text, sizeof text);
    EXPECT_STREQ(text, "Enable-Pw-2");
    int value = 0;
    fresh.GetFromCfgFile(&value);
    EXPECT_EQ(value, 1);
    fresh.GetStartMonitorOnExit(&value);
    EXPECT_EQ(value, 1);
    fresh.GetSkipAllTests(&value);
    EXPECT_EQ(value, 1);
    CString commands;
    fresh.GetAdditionalCommandsToRouter(commands);
    // The held form ends each command with a line break and a bar, so two commands give two such
    // endings, including one after the last.
    EXPECT_STREQ(commands.GetString(), "ip host a 10.0.0.9\r\n|no ip domain-lookup\r\n|");
    // Greater or equal rather than equal: reading may raise the counter, but must not lower it, or
    // new objects could be given identities already in use.
    EXPECT_GE(Counter(fresh), Counter(source));

    // The full model: everything but the ISDN interface compares equal too.
    SaveDefault();
    // The second half compares the full model part by part, since the whole-model comparison would
    // trip over the ISDN interface.
    CRouterData full(CMessageTarget::NewGroup());
    CIniFile def(Path("Branch-7.CFG").c_str());
    ASSERT_EQ(full.ReadConfigFile(&def), S_OK);
    CKVTSettings* mine = nullptr;
    CKVTSettings* theirs = nullptr;
    m_root->GetKVTSettings(&mine);
    full.GetKVTSettings(&theirs);
    EXPECT_EQ(*mine == *theirs, 1);
    int count = 0;
    m_root->GetNumberOfInterfaces(&count);
    for (int i = 0; i < count; ++i) {
        CInterface* a = nullptr;
        CInterface* b = nullptr;
        m_root->GetInterface(i, &a);
        full.GetInterface(i, &b);
        INTERFACE_TYPE type = INTERFACE_NONE;
        a->GetType(&type);
        // The interfaces are paired by index, so this also relies on the file keeping their order.
        // Only the BRI type is passed over.
        if (type != INTERFACE_BRI) {
            EXPECT_EQ(*a == *b, 1) << i;
        }
    }
}

// Every address the model takes, by its setters and from a file whose addresses carry leading
// zeros, is held without them, so the file and the commands written from it have none.
TEST_F(ConfigFileTest, AddressesAreHeldWithoutLeadingZerosHoweverTheyCome)
{
    CRouterData source(CMessageTarget::NewGroup());
    BuildModel(source, false);
    AddRecords(source);
    // Fetches the first service of a type. A failure is reported here and gives null, which the
    // dynamic_cast at the call turns into a null pointer as well.
    auto service = [&](SERVICE_TYPE type) {
        CService* found = nullptr;
        EXPECT_EQ(source.GetService(&found, type, 0), S_OK);
        return found;
    };
    // Each setter given a padded address; the file written from them shows what they hold.
    auto* nat = dynamic_cast<CNATService*>(service(SERVICE_NAT));
    ASSERT_EQ(nat->SetPoolStart("200.002.002.010"), S_OK);
    ASSERT_EQ(nat->SetPoolEnd("200.002.002.020"), S_OK);
    ASSERT_EQ(nat->SetSubnetMask("255.255.255.000"), S_OK);
    auto* pool = dynamic_cast<CIPPoolService*>(service(SERVICE_IP_POOL));
    ASSERT_EQ(pool->SetPoolStart("10.000.000.050"), S_OK);
    ASSERT_EQ(pool->SetPoolEnd("10.000.000.060"), S_OK);
    auto* dhcp = dynamic_cast<CDHCPServerService*>(service(SERVICE_DHCPSERVER));
    CDHCPPool* lease = nullptr;
    ASSERT_EQ(dhcp->GetDHCPPool(0, &lease), S_OK);
    using PoolSetter = HRESULT (CDHCPPool::*)(const char*);
    // One padded address is sent through five setters of the same signature by member pointer, so
    // a setter that skips the clean-up shows up as a padded line in the saved file.
    for (PoolSetter set : {&CDHCPPool::SetPoolNetworkAddress, &CDHCPPool::SetPrimaryWINS, &CDHCPPool::SetSecondaryWINS,
                           &CDHCPPool::SetPrimaryGateway, &CDHCPPool::SetSecondaryGateway})
        ASSERT_EQ((lease->*set)("192.168.001.000"), S_OK);
    ASSERT_EQ(lease->SetPoolSubnetMask("255.255.255.000"), S_OK);
    // The file's template layer gives the DNS service the pool's servers.
    ASSERT_EQ(lease->SetPrimaryDNS("008.008.004.004"), S_OK);
    ASSERT_EQ(lease->SetSecondaryDNS("008.008.008.008"), S_OK);
    ASSERT_EQ(dhcp->AddExcludedAddressRange("192.168.001.030", "192.168.001.039"), S_OK);
    ASSERT_EQ(dynamic_cast<CDHCPService*>(service(SERVICE_DHCP))->SetDHCPServer("010.009.009.009"), S_OK);
    auto* dns = dynamic_cast<CDNSService*>(service(SERVICE_DNS));
    // These are the same two servers as the lease pool's. The shared template section and the DNS
    // service then agree, and the second save can match the first line for line.
    ASSERT_EQ(dns->SetDNSServer("008.008.004.004", -1), S_OK);
    ASSERT_EQ(dns->SetDNSServer("008.008.008.008", -1), S_OK);
    auto* routing = dynamic_cast<CIPRoutingService*>(service(SERVICE_IPROUTING));
    ASSERT_EQ(routing->SetDefaultGateway("172.016.000.001"), S_OK);
    auto* security = dynamic_cast<CSecurityServerService*>(service(SERVICE_SECURITY));
    ASSERT_EQ(security->SetPrimaryServerAddress("192.168.001.005"), S_OK);
    ASSERT_EQ(security->SetSecondaryServerAddress("192.168.001.006"), S_OK);
    CInterface* lan = nullptr;
    ASSERT_EQ(source.GetInterface(&lan, INTERFACE_ETHERNET, 0, -1), S_OK);
    ASSERT_EQ(dynamic_cast<CInetServerService*>(service(SERVICE_INETSERVER))
                  ->AddServer(SERVER_PROTOCOL_HTTP, "172.016.000.080", 80, "192.168.001.080", 80, &lan),
              S_OK);
    // The interface's own address sits two levels down: the first layer-2 node of the Ethernet,
    // then the IP node under it. It is set there because this path has its own setter.
    CLayer2Node* node = nullptr;
    CLayer3Node* leaf = nullptr;
    ASSERT_EQ(lan->GetLayer2Node(0, &node), S_OK);
    ASSERT_EQ(node->GetLayer3Node(&leaf, LAYER_3_IP), S_OK);
    ASSERT_EQ(dynamic_cast<CIPNode*>(leaf)->SetIPNetwork("192.168.001.001", "255.255.255.000"), S_OK);
    CKVTSettings* flags = nullptr;
    ASSERT_EQ(source.GetKVTSettings(&flags), S_OK);
    ASSERT_EQ(flags->SetRemoteDHCPServerAddress("010.009.009.009"), S_OK);
    CCurrentConnection* session = nullptr;
    ASSERT_EQ(source.GetCurrentConnection(&session), S_OK);
    ASSERT_EQ(session->SetDesiredIPAddress("192.168.001.001"), S_OK);
    // The session's address is not written to the file, so it is the one value that must be
    // checked directly through its getter.
    char desired[32] = {};
    session->GetDesiredIPAddress(desired, sizeof desired);
    EXPECT_STREQ(desired, "192.168.1.1");
    session->BlankDesiredIPAddress();  // the file leaves the session out

    // Saved: no address with a leading zero.
    const std::string path = Path("padded.cfg");
    {
        // The inner block ends the life of this CIniFile before the file is read as text and then
        // overwritten.
        CIniFile file(path.c_str());
        ASSERT_EQ(source.SaveConfigFile(&file), S_OK);
    }
    // The lines whose value is an address, and the file with each of them written with three digits
    // to a number.
    const std::regex quad(R"((\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3}))");
    // Does two jobs in one pass. It returns the "key=address" lines in file order, and, if widened
    // is given, also builds the whole text again with those addresses padded. Lines that hold no
    // address are copied unchanged.
    auto addresses = [&](const std::string& text, std::string* widened) {
        std::vector<std::string> found;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const size_t eq = line.find('=');
            const bool cr = !line.empty() && line.back() == '\r';
            const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1, line.size() - eq - 1 - cr);
            std::smatch m;
            // regex_match needs the whole value to be an address. A value that only contains one,
            // such as a command line, is therefore neither collected nor padded.
            if (!value.empty() && std::regex_match(value, m, quad)) {
                found.push_back(line.substr(0, eq + 1) + value);
                char wide[32];
                std::snprintf(wide, sizeof wide, "%03d.%03d.%03d.%03d", std::stoi(m[1]), std::stoi(m[2]),
                              std::stoi(m[3]), std::stoi(m[4]));
                line = line.substr(0, eq + 1) + wide + (cr ? "\r" : "");
            }
            if (widened)
                *widened += line + "\n";
        }
        return found;
    };
    std::string widened;
    const std::vector<std::string> saved = addresses(FileText("padded.cfg"), &widened);
    // Guards the loop below, which would pass without checking anything if the pattern stopped
    // matching the file's lines.
    EXPECT_GT(saved.size(), 30u);
    for (const std::string& line : saved)
        EXPECT_FALSE(std::regex_search(line, std::regex(R"((=|\.)0\d)"))) << line;
    // Replaces the saved file with its padded twin, so the read below meets leading zeros on each
    // address line.
    Write("padded.cfg", widened);
    // Read back: the model holds the addresses as the setters made them, and writes them so.
    CRouterData back(CMessageTarget::NewGroup());
    CIniFile file(path.c_str());
    ASSERT_EQ(back.ReadConfigFile(&file), S_OK);
    CIniFile again(Path("again.cfg").c_str());
    ASSERT_EQ(back.SaveConfigFile(&again), S_OK);
    // Keys, values and order must all match the first save, which shows that the padded file gave
    // the same addresses as the setters did.
    EXPECT_EQ(addresses(FileText("again.cfg"), nullptr), saved);
}

// New objects take their identity from the counter, so after a read it must stand above the
// identities loaded from the file. Otherwise a later object could share one with an existing
// object.
TEST_F(ConfigFileTest, ReadingRaisesTheCounterAboveEveryIdentity)
{
    SaveDefault();
    // A file whose counter is behind its objects' identities.
    WritePrivateProfileString("RouterData", "UniqueIDCounter", "0", Path("Branch-7.CFG").c_str());
    CRouterData fresh(CMessageTarget::NewGroup());
    CIniFile file(Path("Branch-7.CFG").c_str());
    ASSERT_EQ(fresh.ReadConfigFile(&file), S_OK);
    long counter = Counter(fresh);
    int count = 0;
    fresh.GetNumberOfInterfaces(&count);
    for (int i = 0; i < count; ++i) {
        CInterface* itf = nullptr;
        fresh.GetInterface(i, &itf);
        // Strictly less, because the counter's own value may be the next identity handed out.
        EXPECT_LT(ID(itf), counter);
        CLayer2Node* node = nullptr;
        // An interface may have no layer-2 node, so both the result and the pointer are tested
        // before the identity is read.
        if (SUCCEEDED(itf->GetLayer2Node(0, &node)) && node) {
            EXPECT_LT(ID(node), counter);
        }
    }
    // Shows the effect that matters: an object added after the read gets an identity at or above
    // the counter seen before, so it can't collide with the loaded ones.
    CRouterMessage* added = nullptr;
    fresh.AddRouterMessage(&added);
    EXPECT_GE(ID(added), counter);
}

// Kinds of file: each has its own source for the router name and passwords.
TEST_F(ConfigFileTest, KindsOfFile)
{
    // The scrambled form is made at run time, so the case holds whatever form the scrambler gives
    // this text.
    std::string seal = CEncrypt::EncryptStr(CString("Scrambled-1")).GetString();
    // All three reads return E_FAIL, yet they differ in what they change. The file with no known
    // section leaves name and password alone. The model-only file takes both from RouterData and
    // ignores the name in Router Security. The template-only file takes both from Router Security.
    struct Case {
        const char* name;
        std::string text;
        HRESULT result;
        const char* routerName;
        const char* password;
    } cases[] = {
        {"none.cfg", "[Other]\r\nKey=1\r\n", E_FAIL, "Branch-7", "Login-Pw-1"},
        {"model.cfg",
         "[RouterData]\r\nRouterModel=QX-9\r\nRouterName=FromData\r\nPassword=" + seal +
             "\r\nInterfaceCount=0\r\n[Router Security]\r\nRouterName=NotRead\r\n[KVT]\r\nUniqueID=1\r\n",
         E_FAIL, "FromData", "Scrambled-1"},
        {"template.cfg",
         "[Skipped Dialogs]\r\nSkipToSetupandTest=0\r\n[Router Security]\r\nRouterName=Tmpl\r\n"
         "ReadonlyPassword=Plain-Pw\r\n",
         E_FAIL, "Tmpl", "Plain-Pw"},
    };
    // The cases run in order on the same m_root, so each one starts from the name and password the
    // one before left behind.
    for (const Case& c : cases) {
        Write(c.name, c.text);
        CIniFile file(Path(c.name).c_str());
        EXPECT_EQ(m_root->ReadConfigFile(&file), c.result) << c.name;
        char text[64] = {};
        m_root->GetRouterName(text, sizeof text);
        EXPECT_STREQ(text, c.routerName) << c.name;
        m_root->GetPassword(text, sizeof text);
        EXPECT_STREQ(text, c.password) << c.name;
        // Refused reads keep the lists.
        int count = 0;
        m_root->GetNumberOfInterfaces(&count);
        // The model-only file says InterfaceCount=0, but the five interfaces from BuildModel must
        // still be there: a refused read may change name and password, not the lists.
        EXPECT_EQ(count, 5) << c.name;
    }
}

// Damaged files end in an error, never in a crash, and leave a usable model.
TEST_F(ConfigFileTest, DamagedFilesGiveErrors)
{
    std::string good = SaveDefault();
    // The first cut is measured from here, so it lands a third of the way into the model layer,
    // with the template layer complete. The binary case is built with an explicit length of 16,
    // because it holds a zero byte that would otherwise end the text early.
    size_t model = good.find("[RouterData]");
    std::vector<std::pair<std::string, std::string>> cases = {
        {"cut-in-model", good.substr(0, model + (good.size() - model) / 3)},
        {"cut-late", good.substr(0, good.size() * 9 / 10)},
        {"bogus-item", "[Skipped Dialogs]\r\nSkipToSetupandTest=0\r\n[RouterData]\r\nRouterModel=X\r\n"
                       "InterfaceCount=1\r\nInterfaceListItem(0)=Bogus(0)\r\n"},
        {"huge-count", "[RouterData]\r\nRouterModel=X\r\nInterfaceCount=2147483647\r\n"},
        {"missing-member", "[RouterData]\r\nRouterModel=X\r\nInterfaceCount=1\r\nSupportedService=3\r\n"
                           "ServiceSupportedMember(0)=13\r\n"},
        {"messages-without-sections",
         "[RouterData]\r\nRouterModel=X\r\nInterfaceCount=1\r\nInterfaceListItem(0)=Ethernet interface(0)\r\n"
         "RouterMessageCount=100000000\r\n"},
        {"binary", std::string("\x01\xff[\x00=]\n[[[==\r\n\xfe\xfe", 16)},
    };
    for (const auto& [name, text] : cases) {
        Write(name, text);
        CIniFile file(Path(name).c_str());
        // All cases read into the same model, so damage left by one file would be carried into the
        // next.
        HRESULT hr = m_root->ReadConfigFile(&file);
        EXPECT_NE(hr, S_OK) << name;
        // S_FALSE counts as success for the SUCCEEDED macro, so callers must compare with S_OK.
        // Both codes are accepted here because the cases fail at different stages of the read.
        EXPECT_TRUE(hr == S_FALSE || hr == E_FAIL) << name;
    }
    // After all the failed reads the model must still accept a change and save itself.
    m_root->SetRouterName("After");
    EXPECT_EQ(m_root->SaveConfigFile(nullptr), S_OK);
}

// A model read from a good file keeps all it has when it then reads a damaged one.
TEST_F(ConfigFileTest, DamagedFileLeavesTheModelAsItWas)
{
    AddRecords(*m_root);
    std::string good = SaveDefault();
    CIniFile def(Path("Branch-7.CFG").c_str());
    // The model first reads its own save, so the state compared later is one that came from a file
    // and not only from setters.
    ASSERT_EQ(m_root->ReadConfigFile(&def), S_OK);
    EXPECT_EQ(NotOn(*m_root), std::vector<std::string>{});
    // The model as its own save shows it (protected values are sealed afresh on every save).
    auto saved = [&] {
        // Saves the current model to a scratch file and returns its text, which compares far more
        // than single getters do. Protected values are cut back to their prefix, up to the end of
        // the line, as their text differs from save to save.
        CIniFile now(Path("now.cfg").c_str());
        EXPECT_EQ(m_root->SaveConfigFile(&now), S_OK);
        return std::regex_replace(FileText("now.cfg"), std::regex("PROT1:[^\r]*"), "PROT1:");
    };
    // Taken before any damage is read; each case below must reproduce this text exactly.
    const std::string before = saved();
    auto count = [&](HRESULT (CRouterData::*get)(int*)) { return Count(*m_root, get); };
    const int interfaces = count(&CRouterData::GetNumberOfInterfaces);
    const int lines = count(&CRouterData::GetNumberOfLines);
    int services = 0;
    m_root->GetNumberOfServices(&services, SERVICE_UNKNOWN);

    // One row describes one or two edits in profile API terms, where a null key deletes the
    // section and a null value deletes the key. The second key is optional, so most rows stop
    // after four values.
    struct Damage {
        const char* name;
        const char* section;
        const char* key;    // null: the section goes
        const char* value;  // null: the key goes
        const char* key2 = nullptr;  // and another key of the section
        const char* value2 = nullptr;
    };
    // Each row breaks one relation in an otherwise good file. For example, InterfaceListItem(4)
    // set to "Serial interface(3)" leaves the count at five but names the fourth interface twice.
    // The rows with a blank or tab at the end do the same with a name that is not equal as text.
    const Damage cases[] = {
        {"interface section missing", "Serial interface(3)", nullptr, nullptr},
        {"service without identity", "SERVICE_DNS(3)", "UniqueID", nullptr},
        {"layer-2 node without parent", "LAYER_2_PPP(0)Serial interface(3)", "ParentID", nullptr},
        {"layer-2 node of another parent", "LAYER_2_PPP(0)Serial interface(3)", "ParentID", "1"},
        {"interface without number", "Serial interface(3)", "InterfaceNumber", nullptr},
        {"service of another type", "SERVICE_DNS(3)", "Type", "6"},
        {"record key missing", "SERVICE_IPROUTING(7)", "StaticRouteMember(0)", nullptr},
        {"records counted but absent", "SERVICE_DHCPSERVER(5)", "DHCPPoolListCnt", "3"},
        {"servers counted but absent", "SERVICE_DNS(3)", "DNSServerCnt", "2"},
        {"an interface listed twice", "RouterData", "InterfaceListItem(4)", "Serial interface(3)"},
        {"an interface listed twice in another case", "RouterData", "InterfaceListItem(4)", "SERIAL INTERFACE(3)"},
        {"a service listed twice", "RouterData", "ServiceListItem(4)", "SERVICE_DNS(3)"},
        // Written in quotes, the names keep the blank or tab the INI layer drops when it finds them.
        {"an interface listed twice, with a blank", "RouterData", "InterfaceListItem(4)", "Serial interface(3) "},
        {"an interface listed twice, with a tab", "RouterData", "InterfaceListItem(4)", "Serial interface(3)\t"},
        {"a service listed twice, with a blank", "RouterData", "ServiceListItem(4)", "SERVICE_DNS(3) "},
        {"a layer-3 node listed twice, with a blank", "LAYER_2_PPP(0)Serial interface(3)", "Layer 3 Node List Count",
         "2", "Layer 3 Node List Item(1)", "IP Node(0)LAYER_2_PPP(0)Serial interface(3) "},
        {"a layer-2 node listed twice, with a blank", "Serial interface(3)", "Layer2NodeListCount", "2",
         "Layer2NodeListItem(1)", "LAYER_2_PPP(0)Serial interface(3) "},
        {"a channel listed twice, with a blank", "BRI interface(2)", "ChannelMember(1)",
         "Channel(0)BRI interface(2) "},
        {"a record listed twice, with a blank", "SERVICE_DHCPSERVER(5)", "DHCPPoolListCnt", "2", "DHCPPoolMember(1)",
         "DHCP Pool(0)SERVICE_DHCPSERVER(5) "},
    };
    int n = 0;
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        std::string name = "damaged-" + std::to_string(n++) + ".cfg";
        // Each case starts again from the good text, so one case's damage does not add to the next
        // one's.
        Write(name, good);
        // The edit itself is asserted. Without that, a failed write would leave a good file and
        // the case would fail for the wrong reason.
        ASSERT_TRUE(WritePrivateProfileString(d.section, d.key, d.value, Path(name).c_str()));
        if (d.key2 != nullptr) {
            ASSERT_TRUE(WritePrivateProfileString(d.section, d.key2, d.value2, Path(name).c_str()));
        }
        CIniFile file(Path(name).c_str());
        // S_FALSE is the answer for a file whose kind is accepted but whose objects don't fit
        // together.
        EXPECT_EQ(m_root->ReadConfigFile(&file), S_FALSE);
        char text[64] = {};
        m_root->GetRouterName(text, sizeof text);
        EXPECT_STREQ(text, "Branch-7");
        m_root->GetPassword(text, sizeof text);
        EXPECT_STREQ(text, "Login-Pw-1");
        EXPECT_EQ(count(&CRouterData::GetNumberOfInterfaces), interfaces);
        EXPECT_EQ(count(&CRouterData::GetNumberOfLines), lines);
        int now = 0;
        m_root->GetNumberOfServices(&now, SERVICE_UNKNOWN);
        EXPECT_EQ(now, services);
        // Matching counts could hide a changed object, so the full saved text is compared as well.
        EXPECT_EQ(saved(), before);
    }
    // Still whole: it saves and reads back.
    ASSERT_EQ(m_root->SaveConfigFile(nullptr), S_OK);
    // def still names Branch-7.CFG, which the line before has just written again, so this reads
    // the model's newest save.
    ASSERT_EQ(m_root->ReadConfigFile(&def), S_OK);
}

// Counts of records read from a service's section are bounded; a huge one ends the read at once.
TEST_F(ConfigFileTest, HugeRecordCountsAreRefused)
{
    std::string good = SaveDefault();
    const std::pair<const char*, const char*> cases[] = {
        {"SERVICE_IPROUTING(7)", "StaticRouteListCnt"},
        {"SERVICE_DNS(3)", "DNSServerCnt"},
        {"SERVICE_IPROUTING(7)", "RoutingLayer2NodeListCnt"},
        {"SERVICE_FIREWALL(13)", "InspectedProtocolListCnt"},
    };
    int n = 0;
    for (const auto& [section, key] : cases) {
        SCOPED_TRACE(key);
        std::string name = "huge-" + std::to_string(n++) + ".cfg";
        Write(name, good);
        // This is the largest 32-bit int. A reader that trusted it would loop or allocate for two
        // billion records, and adding one to it would overflow.
        ASSERT_TRUE(WritePrivateProfileString(section, key, "2147483647", Path(name).c_str()));
        CIniFile file(Path(name).c_str());
        EXPECT_EQ(m_root->ReadConfigFile(&file), S_FALSE);
    }
}

// A file of two Ethernets, the second with an address, written by this program; nothing after them.
const char* const kTwoEthernets =
    "[RouterData]\r\n"
    "SupportedService=0\r\n"
    "RouterModel=\r\n"
    "QorvVersion=\r\n"
    "UserName=\r\n"
    "SkipAllTests=0\r\n"
    "FirewallGenned=0\r\n"
    "InterfaceCount=2\r\n"
    "InterfaceListItem(0)=Ethernet interface(0)\r\n"
    "InterfaceListItem(1)=Ethernet interface(1)\r\n"
    "LineListCount=0\r\n"
    "ServiceCount=0\r\n"
    "RouterMessageCount=0\r\n"
    "GUISettingCount=0\r\n"
    "\r\n"
    "CPU 5 Seconds=-1\r\n"
    "CPU 1 Minute=-1\r\n"
    "CPU 5 Minutes=-1\r\n"
    "Memory Total=-1\r\n"
    "Memory Free=-1\r\n"
    "Memory Used=-1\r\n"
    "UniqueID=2\r\n"
    "\r\n"
    "[KVT]\r\n"
    "UniqueID=1\r\n"
    "\r\n"
    "[CurrentConnection]\r\n"
    "UniqueID=0\r\n"
    "\r\n"
    "[Ethernet interface(0)]\r\n"
    "Type=4\r\n"
    "InterfaceNumber=0\r\n"
    "Layer2NodeListCount=0\r\n"
    "UniqueID=30\r\n"
    "\r\n"
    "[Ethernet interface(1)]\r\n"
    "Type=4\r\n"
    "InterfaceNumber=1\r\n"
    "SlotNumber=-1\r\n"
    "ShutdownFlag=0\r\n"
    "SkipTestFlag=0\r\n"
    "KeepAliveFlag=0\r\n"
    "ProtectedFlag=0\r\n"
    "Layer2NodeListCount=1\r\n"
    "Layer2NodeListItem(0)=LAYER_2_ETHERNET(0)Ethernet interface(1)\r\n"
    "UniqueID=10\r\n"
    "\r\n"
    "[LAYER_2_ETHERNET(0)Ethernet interface(1)]\r\n"
    "MACAddress=\r\n"
    "BackupID=0\r\n"
    "ParentID=10\r\n"
    "Type=5\r\n"
    "Destination Name=\r\n"
    "Delay Backup Down=60\r\n"
    "Delay Backup Up=5\r\n"
    "Sub Interface Number=-1\r\n"
    "Destination Type=1\r\n"
    "RCN Type=3\r\n"
    "Node Number=-1\r\n"
    "SkipTest=0\r\n"
    "Layer2Valid=1\r\n"
    "Dunno Encaps=0\r\n"
    "Layer 3 Node List Count=1\r\n"
    "Layer 3 Node List Item(0)=IP Node(0)LAYER_2_ETHERNET(0)Ethernet interface(1)\r\n"
    "UniqueID=11\r\n"
    "\r\n"
    "[IP Node(0)LAYER_2_ETHERNET(0)Ethernet interface(1)]\r\n"
    "IPUnnumberedInterfaceType=2\r\n"
    "IPUnnumberedInterfaceNumber=-1\r\n"
    "IPPoolEnabled=0\r\n"
    "AddressSource=3\r\n"
    "Type=2\r\n"
    "UniqueID=12\r\n";

// A router with two Ethernets and nothing after them: the second one's template section is
// written after every object's, and the file still reads back (it carries no identity by design).
TEST_F(ConfigFileTest, ASecondEthernetWrittenLastReadsBack)
{
    Write("e1.cfg", kTwoEthernets);
    CRouterData first(CMessageTarget::NewGroup());
    CIniFile in(Path("e1.cfg").c_str());
    // The input is a fixed text, not a save made by this test, so the section layout it begins
    // with can't drift.
    ASSERT_EQ(first.ReadConfigFile(&in), S_OK);
    CIniFile saved(Path("e1-saved.cfg").c_str());
    ASSERT_EQ(first.SaveConfigFile(&saved), S_OK);
    const std::string text = FileText("e1-saved.cfg");
    // Searches from the end, since the claim is about the section's last place in the file.
    const size_t e1 = text.rfind("[Local LAN Ethernet1 Settings]");
    ASSERT_NE(e1, std::string::npos);
    // Checks the test's own premise. If another section came to follow this one, the read below
    // would no longer cover the case of a template section after all objects.
    EXPECT_EQ(text.find("\n[", e1 + 1), std::string::npos) << "the second Ethernet's section is no longer last";
    CRouterData second(CMessageTarget::NewGroup());
    EXPECT_EQ(second.ReadConfigFile(&saved), S_OK) << text;
    EXPECT_EQ(first == second, 1);

    // An Ethernet numbered beyond the shared sections' two could not be saved: refused.
    std::string third = FileText("e1.cfg");
    // The searched text is 17 characters long and first occurs in the second Ethernet's section;
    // the first one has InterfaceNumber=0 and the address node has -1. Only that interface's
    // number changes to 2.
    third.replace(third.find("InterfaceNumber=1"), 17, "InterfaceNumber=2");
    Write("e2.cfg", third);
    CIniFile e2(Path("e2.cfg").c_str());
    EXPECT_EQ(second.ReadConfigFile(&e2), S_FALSE);

    // A file cut short inside an object's section is still refused.
    Write("e1-cut.cfg", text.substr(0, text.find("UniqueID=12")));
    CIniFile cut(Path("e1-cut.cfg").c_str());
    EXPECT_EQ(second.ReadConfigFile(&cut), S_FALSE);
}

// An Ethernet's addresses are read from the place its section names and saved at its place in the
// list: a file whose names give other places than the list does is refused whole, as a file that
// would be saved into one that is refused.
TEST_F(ConfigFileTest, EthernetsNamedForOtherPlacesThanTheirsAreRefusedWhole)
{
    // Applies the edits in order, each to all its occurrences. The search resumes after the
    // inserted text, so a replacement that contains the searched text can't be replaced again
    // without end.
    auto edited = [](std::vector<std::pair<std::string, std::string>> edits) {
        std::string text = kTwoEthernets;
        for (const auto& [from, to] : edits)
            for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        return text;
    };
    // The first case ends with item 0 naming interface(1) and item 1 naming interface(0); X only
    // marks the first item between steps. The second renames the address node in its parent's list
    // and in its own heading alike, so the link still resolves, but the name says Ethernet 0 while
    // the node hangs under Ethernet 1.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"the Ethernets listed out of order",
         edited({{"InterfaceListItem(0)=Ethernet interface(0)", "InterfaceListItem(0)=Ethernet interface(X)"},
                 {"InterfaceListItem(1)=Ethernet interface(1)", "InterfaceListItem(1)=Ethernet interface(0)"},
                 {"InterfaceListItem(0)=Ethernet interface(X)", "InterfaceListItem(0)=Ethernet interface(1)"}})},
        {"an address node named for the other Ethernet",
         edited({{"IP Node(0)LAYER_2_ETHERNET(0)Ethernet interface(1)",
                  "IP Node(0)LAYER_2_ETHERNET(0)Ethernet interface(0)"}})},
    };
    Write("e1.cfg", kTwoEthernets);
    CIniFile good(Path("e1.cfg").c_str());
    CRouterData model(CMessageTarget::NewGroup());
    ASSERT_EQ(model.ReadConfigFile(&good), S_OK);
    // A copy of the good state, to prove afterwards that a refused read changed nothing.
    CRouterData before(model);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "placed-" + std::to_string(n++) + ".cfg";
        Write(name, c.text);
        CIniFile file(Path(name).c_str());
        const HRESULT hr = model.ReadConfigFile(&file);
        // Runs only if the file was accepted. It then reports whether the model's own save would
        // be refused, and reads the good file again so the next case starts clean. The check after
        // the block fails in that situation anyway.
        if (hr == S_OK) {
            // Taken, it would have to be saved so that it reads back.
            CIniFile saved(Path("re-" + name).c_str());
            ASSERT_EQ(model.SaveConfigFile(&saved), S_OK);
            CRouterData again(CMessageTarget::NewGroup());
            EXPECT_EQ(again.ReadConfigFile(&saved), S_OK) << "its save is refused";
            ASSERT_EQ(model.ReadConfigFile(&good), S_OK);
        }
        EXPECT_EQ(hr, S_FALSE);
        EXPECT_EQ(model == before, 1);
    }
}

// The template layer's shared sections are where people edit a file this program wrote: a value
// edited there is read back as edited by the objects whose value it showed (the published
// servers' addresses, the NAT range, the switch type and SPIDs); an object whose own value it did
// not show (a second server of the kind) keeps its own.
TEST_F(ConfigFileTest, ValuesEditedInTheTemplateLayerOfAFileWithBothLayersHold)
{
    CService* service = nullptr;
    m_root->GetService(&service, SERVICE_INETSERVER, 0);
    auto* inet = dynamic_cast<CInetServerService*>(service);
    ASSERT_NE(inet, nullptr);
    CInterface* lan = nullptr;
    ASSERT_EQ(m_root->GetInterface(&lan, INTERFACE_ETHERNET, 0, -1), S_OK);
    // The order of the three servers matters. The two HTTP servers compete for one place in the
    // template section, and the expected list below has the later one shown there; the SMTP server
    // uses other keys, which are not edited.
    ASSERT_EQ(inet->AddServer(SERVER_PROTOCOL_SMTP, "192.0.2.25", 25, "10.0.0.25", 25, &lan), S_OK);
    ASSERT_EQ(inet->AddServer(SERVER_PROTOCOL_HTTP, "192.0.2.10", 80, "10.0.0.5", 80, &lan), S_OK);
    ASSERT_EQ(inet->AddServer(SERVER_PROTOCOL_HTTP, "192.0.2.11", 80, "10.0.0.6", 80, &lan), S_OK);
    // A NAT and a PAT service (one per provider connection) with one range, as the NAT page sets it.
    for (SERVICE_TYPE type : {SERVICE_NAT, SERVICE_PAT}) {
        m_root->GetService(&service, type, 0);
        auto* nat = dynamic_cast<CNATService*>(service);
        ASSERT_NE(nat, nullptr);
        // Both services get the same range because the template has a single NAT section for the
        // two, and an edit there is expected to reach both.
        ASSERT_EQ(nat->SetPoolStart("198.51.100.10"), S_OK);
        ASSERT_EQ(nat->SetPoolEnd("198.51.100.20"), S_OK);
        ASSERT_EQ(nat->SetSubnetMask("255.255.255.0"), S_OK);
    }
    CInterface* itf = nullptr;
    ASSERT_EQ(m_root->GetInterface(&itf, INTERFACE_BRI, 0, -1), S_OK);
    CBRILine* line = nullptr;
    // Switch type and SPID are not held by the interface itself: the path goes from the BRI
    // interface to its line, then to the line's switch and first channel.
    dynamic_cast<CBRIInterface*>(itf)->GetBRILine(&line);
    CSwitch* sw = nullptr;
    line->GetSwitch(&sw);
    ASSERT_EQ(sw->SetSwitchType(SWITCH_NI1), S_OK);
    CChannel* channel1 = nullptr;
    line->GetChannel1(&channel1);
    ASSERT_EQ(channel1->SetSPID("5551234001"), S_OK);
    SaveDefault();

    // The edits touch template sections only. The model layer of the same file still has the old
    // values, so the two layers disagree and the read has to choose the edited one.
    const struct {
        const char *section, *key, *value;
    } edits[] = {
        {"Local Internet Servers", "LocalWebServerAddress", "10.0.0.9"},
        {"Local Internet Servers", "ISPWebServerAddress", "192.0.2.99"},
        {"NAT Settings", "FirstAddress", "203.0.113.10"},
        {"NAT Settings", "LastAddress", "203.0.113.20"},
        {"ISDN Settings", "SwitchType", "3"},
        {"ISDN Settings", "SPID1", "5559990001"},
    };
    for (const auto& e : edits)
        ASSERT_TRUE(WritePrivateProfileString(e.section, e.key, e.value, Path("Branch-7.CFG").c_str())) << e.key;
    // What the model holds of those values, each as "what: value".
    const auto shared = [](CRouterData& model) {
        std::vector<std::string> out;
        CService* service = nullptr;
        model.GetService(&service, SERVICE_INETSERVER, 0);
        auto* servers = dynamic_cast<CInetServerService*>(service);
        int count = 0;
        if (servers != nullptr)
            servers->GetNumberOfServers(&count);
        for (int i = 0; i < count; ++i) {
            CInetServer* server = nullptr;
            servers->GetServer(i, &server);
            // Inside address first, then outside; the expected lines below use the same order.
            out.push_back("server: " + std::string(server->InsideIPAddress.GetText().Str()) + " / " +
                          server->OutsideIPAddress.GetText().Str());
        }
        for (SERVICE_TYPE type : {SERVICE_NAT, SERVICE_PAT}) {
            model.GetService(&service, type, 0);
            auto* nat = dynamic_cast<CNATService*>(service);
            char first[64] = "-", last[64] = "-", mask[64] = "-";
            if (nat != nullptr) {
                nat->GetPoolStart(first, sizeof first);
                nat->GetPoolEnd(last, sizeof last);
                nat->GetSubnetMask(mask, sizeof mask);
            }
            out.push_back("range: " + std::string(first) + " - " + last + " / " + mask);
        }
        CInterface* bri = nullptr;
        CBRILine* line = nullptr;
        CSwitch* sw = nullptr;
        CChannel* channel = nullptr;
        SWITCH_TYPE type = SWITCH_UNKNOWN;
        char spid[64] = "-";
        // A model without an ISDN interface skips the walk and keeps the start values for type and
        // SPID.
        if (SUCCEEDED(model.GetInterface(&bri, INTERFACE_BRI, 0, -1)) && bri != nullptr) {
            dynamic_cast<CBRIInterface*>(bri)->GetBRILine(&line);
            line->GetSwitch(&sw);
            sw->GetSwitchType(&type);
            line->GetChannel1(&channel);
            channel->GetSPID(spid, sizeof spid);
        }
        out.push_back("switch: " + std::to_string(type) + ", SPID1 " + spid);
        return out;
    };
    const std::vector<std::string> expected = {
        "server: 10.0.0.25 / 192.0.2.25",
        "server: 10.0.0.5 / 192.0.2.10",
        "server: 10.0.0.9 / 192.0.2.99",
        "range: 203.0.113.10 - 203.0.113.20 / 255.255.255.0",
        "range: 203.0.113.10 - 203.0.113.20 / 255.255.255.0",
        "switch: 3, SPID1 5559990001",
    };
    CRouterData edited(CMessageTarget::NewGroup());
    CIniFile file(Path("Branch-7.CFG").c_str());
    ASSERT_EQ(edited.ReadConfigFile(&file), S_OK);
    EXPECT_EQ(shared(edited), expected);

    // Saved, the edited values are the model's own and read back as such.
    CIniFile again(Path("again.cfg").c_str());
    // The second round trip shows that the edits reached the model itself: the new file is written
    // from it, so both layers now carry the edited values.
    ASSERT_EQ(edited.SaveConfigFile(&again), S_OK);
    CRouterData back(CMessageTarget::NewGroup());
    ASSERT_EQ(back.ReadConfigFile(&again), S_OK);
    EXPECT_EQ(shared(back), expected);
}

// A save that can't protect its secrets must leave both the named file and its copy exactly as
// they were.
TEST_F(ConfigFileTest, FailedSaveKeepsThePreviousFile)
{
    std::string before = SaveDefault();
    // A key file that cannot be made: the passwords cannot be protected, so nothing is written.
    Write("plain", "x");
    // "plain" is an ordinary file, so no path below it can be created and making the key fails.
    platform::UseKeyFile(Path("plain/user.key").c_str());
    // The changed model makes a stray write visible, since the saved text would no longer equal
    // the earlier one.
    m_root->SetRouterModel("Changed");
    EXPECT_EQ(m_root->SaveConfigFile(nullptr), S_FALSE);
    EXPECT_EQ(FileText("Branch-7.CFG"), before);
    EXPECT_EQ(FileText("Trellan.cfg"), before);
    // The key path is set through a free function and not on the model, so the working one is put
    // back before going on.
    platform::UseKeyFile(Path("user.key").c_str());

    // No file and no router name: nothing happens.
    CRouterData unnamed(CMessageTarget::NewGroup());
    // With an empty router name no default file name can be formed, so both saving and reading
    // without a file return S_FALSE.
    unnamed.SetRouterName("");
    EXPECT_EQ(unnamed.SaveConfigFile(nullptr), S_FALSE);
    EXPECT_EQ(unnamed.ReadConfigFile(nullptr), S_FALSE);
}

// A run that writes a file writes nothing on the router: the router's own file keeps the record
// of written lines it holds, whichever record (or none) the model carries; a router run's model
// writes its own.
TEST_F(ConfigFileTest, AFileRunLeavesTheRecordOfTheRoutersOwnFile)
{
    // Adds one record of a written line to a model. The ASSERTs inside leave only this lambda, not
    // the test.
    const auto note = [](CRouterData& root, const char* value) {
        CGUISetting* setting = nullptr;
        ASSERT_EQ(root.AddGUISetting("Written line 1", &setting), S_OK);
        ASSERT_EQ(setting->SetValue(value), S_OK);
    };
    // The first save puts this record into the file, where the later steps look for it.
    note(*m_root, "|ip route 192.168.50.0 255.255.255.0 10.30.0.254");
    EXPECT_NE(SaveDefault().find("192.168.50.0"), std::string::npos);
    CCurrentConnection* cc = nullptr;
    ASSERT_EQ(m_root->GetCurrentConnection(&cc), S_OK);
    ASSERT_EQ(cc->SetDesiredConnectionType(CONNECTION_C_FILE), S_OK);
    // The model now has no record at all, but a save for a file connection must still carry over
    // the one that stands in the file.
    ASSERT_EQ(m_root->ReleaseGUISetting("Written line 1"), S_OK);
    std::string text = SaveDefault();
    EXPECT_NE(text.find("Written line 1"), std::string::npos) << text;
    EXPECT_NE(text.find("192.168.50.0"), std::string::npos) << text;
    // Now the model has a different record. During a file run the one on disk still wins, and the
    // model's must not appear.
    note(*m_root, "|ip route 10.9.9.0 255.255.255.0 10.30.0.1");
    text = SaveDefault();
    EXPECT_NE(text.find("192.168.50.0"), std::string::npos) << text;
    EXPECT_EQ(text.find("10.9.9.0"), std::string::npos) << text;

    // With a router connection the rule turns round: the model's record replaces the one in the
    // file, and the old one is gone.
    ASSERT_EQ(cc->SetDesiredConnectionType(CONNECTION_C_TELNET), S_OK);
    text = SaveDefault();
    EXPECT_NE(text.find("10.9.9.0"), std::string::npos) << text;
    EXPECT_EQ(text.find("192.168.50.0"), std::string::npos) << text;
}

TEST_F(ConfigFileTest, CopyIsAlwaysOfTheDefaultNamedFile)
{
    CIniFile other(Path("elsewhere.cfg").c_str());
    // Saving to a file given by the caller makes no copy, so Trellan.cfg does not exist yet.
    ASSERT_EQ(m_root->SaveConfigFile(&other), S_OK);
    EXPECT_FALSE(fs::exists(Path("Trellan.cfg")));
    std::string def = SaveDefault();
    m_root->SetRouterModel("Changed");
    // Even when a copy exists, a save to another file leaves it alone. The changed router model
    // makes sure the two texts differ, which the last check confirms.
    ASSERT_EQ(m_root->SaveConfigFile(&other), S_OK);
    EXPECT_EQ(FileText("Trellan.cfg"), def);
    EXPECT_NE(FileText("elsewhere.cfg"), def);
}

TEST_F(ConfigFileTest, StoredPasswordForms)
{
    SaveDefault();
    std::string name = "Branch-7.CFG";
    // The read recognises the stored form by itself: clear text, the scrambled form and the sealed
    // form all have to give the clear password.
    struct Case {
        std::string stored;
        const char* expected;
    } cases[] = {
        {"Clear-Pw", "Clear-Pw"},
        {CEncrypt::EncryptStr(CString("Scram-Pw")).GetString(), "Scram-Pw"},
        {platform::ProtectSecret("Sealed-Pw"), "Sealed-Pw"},
        {"Bad\x01Pw", "Login-Pw-1"},  // refused by the password rule: the old value stays
    };
    for (const Case& c : cases) {
        // Only the template layer's password is replaced. The model layer keeps its own, so the
        // results also show which layer counts when a file has both.
        WritePrivateProfileString("Router Security", "ReadonlyPassword", c.stored.c_str(), Path(name).c_str());
        CIniFile file(Path(name).c_str());
        // Resets the password before each read. The case that expects a refusal then ends with
        // this value, and the others can't pass on one left from the case before.
        m_root->SetPassword("Login-Pw-1");
        // A single refused password does not fail the read; the rest of the file is still taken.
        ASSERT_EQ(m_root->ReadConfigFile(&file), S_OK);
        char text[64] = {};
        m_root->GetPassword(text, sizeof text);
        EXPECT_STREQ(text, c.expected);
    }
}

// A secret the file can carry (127 characters) saves and reads back whole; a longer one is refused
// by the setters, so a model never holds what its next read would drop.
TEST_F(ConfigFileTest, PasswordsAreAsLongAsTheFileCarries)
{
    // The limit is tested from both sides: 127 characters are accepted, 128 are refused.
    const std::string fits(127, 'p'), longer(128, 'p');
    for (auto set : {&CRouterData::SetPassword, &CRouterData::SetEnablePassword}) {
        // The refusal comes first, so the following set also shows that a refused call does not
        // block the next one.
        EXPECT_EQ(((*m_root).*set)(longer.c_str()), E_INVALIDARG);
        ASSERT_EQ(((*m_root).*set)(fits.c_str()), S_OK);
    }
    SaveDefault();
    CRouterData again(CMessageTarget::NewGroup());
    CIniFile file(Path("Branch-7.CFG").c_str());
    ASSERT_EQ(again.ReadConfigFile(&file), S_OK);
    for (auto get : {&CRouterData::GetPassword, &CRouterData::GetEnablePassword}) {
        // The buffer is twice what the password needs, so a short result would come from the file
        // or the model and not from this buffer.
        char text[256] = {};
        ASSERT_EQ((again.*get)(text, sizeof text), S_OK);
        EXPECT_EQ(text, fits);
    }
}

// A file whose values were sealed under another user's key: they read as empty, the model names
// them, and the pages that ask for them are not passed over by the file's skipped marks.
TEST_F(ConfigFileTest, ValuesSealedForAnotherUserAreNamedAndTheirPagesAreNotSkipped)
{
    SaveDefault();
    const std::string name = Path("Branch-7.CFG");
    // The mark says the page was skipped. It is set by hand so that the test can see whether
    // unreadable secrets override it.
    ASSERT_TRUE(WritePrivateProfileString("Skipped Dialogs", "PPPUserNameAndPasswordISP", "1", name.c_str()));
    char mark[] = "PPPUserNameAndPasswordISP";
    // The same file is read under a foreign key and then under the key that sealed it. The second
    // round shows that the effects come from the key, and it also ends with the fixture's usual
    // key file in use.
    for (bool otherUser : {true, false}) {
        SCOPED_TRACE(otherUser ? "another user" : "the user who sealed them");
        fs::create_directories(Path("other"));
        platform::UseKeyFile(Path(otherUser ? "other/user.key" : "user.key").c_str());
        CRouterData fresh(CMessageTarget::NewGroup());
        CIniFile file(name.c_str());
        // Values that can't be unsealed do not fail the read; they are reported separately through
        // GetUnreadableSecrets.
        ASSERT_EQ(fresh.ReadConfigFile(&file), S_OK);
        char text[64] = {};
        fresh.GetPassword(text, sizeof text);
        EXPECT_STREQ(text, otherUser ? "" : "Login-Pw-1");
        std::vector<devstore::UnreadableSecret> unreadable;
        ASSERT_EQ(fresh.GetUnreadableSecrets(&unreadable), S_OK);
        std::vector<std::string> labels;
        for (const auto& secret : unreadable)
            labels.push_back(secret.label);
        // The labels are compared as an ordered list, so both their wording and the order in which
        // the model collects them are fixed here.
        const std::vector<std::string> expected{"Read-only password", "Read/write (enable) password",
                                                "PPP password (ISDN backup)", "PPP password (connection to the ISP)"};
        EXPECT_EQ(labels, otherUser ? expected : std::vector<std::string>{});
        int skipped = -1;
        fresh.GetSkippedDialogSetting(mark, &skipped);
        // Under the foreign key the mark of 1 reads as 0, so the page that asks for the password
        // is shown again. Under the right key the mark holds.
        EXPECT_EQ(skipped, otherUser ? 0 : 1);
        // A copy of the model (the pages' saved data) keeps knowing it.
        CRouterData copy(fresh);
        // The copy is not read from any file, so it can know the unreadable values only by having
        // copied them from fresh.
        ASSERT_EQ(copy.GetUnreadableSecrets(&unreadable), S_OK);
        EXPECT_EQ(unreadable.size(), labels.size());
    }
    EXPECT_EQ(m_root->GetUnreadableSecrets(nullptr), E_POINTER);
}

TEST_F(ConfigFileTest, AdditionalCommandsSplitOnBreaks)
{
    // Mixes both separators. "one|two" is split at the bar, the others at the line break, and the
    // empty piece at the end must not become a command.
    m_root->SetAdditionalCommandsToRouter(CString("one|two\r\nthree\r\n|"));
    CIniFile file(Path("cmds.cfg").c_str());
    ASSERT_EQ(m_root->SaveAdditionalCommands(&file), S_OK);
    EXPECT_EQ(Ini("cmds.cfg", "Additional Qorv Commands", "Cmd1"), "one");
    EXPECT_EQ(Ini("cmds.cfg", "Additional Qorv Commands", "Cmd3"), "three");
    EXPECT_EQ(Ini("cmds.cfg", "Additional Qorv Commands", "Cmd4"), "<none>");
    ASSERT_EQ(m_root->ReadAdditionalCommands(&file), S_OK);
    CString back;
    m_root->GetAdditionalCommandsToRouter(back);
    // Reading gives back one uniform form, in which each command ends with a line break and a bar.
    // It is therefore not the text that was set, though the commands are the same.
    EXPECT_STREQ(back.GetString(), "one\r\n|two\r\n|three\r\n|");
    EXPECT_EQ(m_root->SaveAdditionalCommands(nullptr), S_FALSE);
}

TEST_F(ConfigFileTest, LayoutIsDoneOnceAndOnlyWithAModelLayer)
{
    // The value "[1]" looks like a section heading but does not start a line, so the layout must
    // not put a blank line or a break there.
    Write("a.cfg", "[PC Settings]\r\nX=[1]\r\n[RouterData]\r\nRouterModel=M\r\n[Next]\r\nK=v\r\n");
    CIniFile a(Path("a.cfg").c_str());
    ASSERT_EQ(m_root->CFGFileAllignment(a), S_OK);
    std::string once = FileText("a.cfg");
    // The second run must find the layout already done. Since a file may pass through it
    // repeatedly, banners or blank lines would otherwise pile up.
    ASSERT_EQ(m_root->CFGFileAllignment(a), S_OK);
    EXPECT_EQ(FileText("a.cfg"), once);
    EXPECT_NE(once.find("X=[1]\r\n\r\n; *"), std::string::npos);
    EXPECT_NE(once.find("M\r\n\r\n[Next]"), std::string::npos);
    // rfind with position 0 tests whether the text starts with the section: nothing is inserted
    // before the first one.
    EXPECT_EQ(once.rfind("[PC Settings]", 0), 0u);

    std::string plain = "[PC Settings]\r\nX=1\r\n[Other]\r\nK=v\r\n";
    Write("b.cfg", plain);
    CIniFile b(Path("b.cfg").c_str());
    // Without a RouterData section there is no model layer to set apart, so the call succeeds and
    // leaves the file byte for byte as it was.
    ASSERT_EQ(m_root->CFGFileAllignment(b), S_OK);
    EXPECT_EQ(FileText("b.cfg"), plain);
}

TEST_F(ConfigFileTest, PlaceholderRemovalKeepsOtherKeys)
{
    Write("p.cfg", "");
    CIniFile file(Path("p.cfg").c_str());
    // Writes the template sections with placeholder values into the empty file; the removal below
    // then has something to remove.
    ASSERT_EQ(m_root->Write23HeadingInCFG(file), S_OK);
    WritePrivateProfileString("PC Settings", "Other", "1", Path("p.cfg").c_str());
    // A key set to -2 by hand is treated like an untouched placeholder, whoever wrote it.
    WritePrivateProfileString("NAT Settings", "HidePAT", "-2", Path("p.cfg").c_str());
    ASSERT_EQ(m_root->RemoveUnWantedFlagsFromCFGFile(file), S_OK);
    EXPECT_EQ(Ini("p.cfg", "PC Settings", "UsePCGatewayAsRouterLANIP"), "<none>");
    EXPECT_EQ(Ini("p.cfg", "PC Settings", "Other"), "1");
    EXPECT_EQ(Ini("p.cfg", "NAT Settings", "HidePAT"), "<none>");
    // This key is an exception: its -2 survives the removal.
    EXPECT_EQ(Ini("p.cfg", "Skipped Dialogs", "SkipToSetupandTest"), "-2");
    // A section left without keys disappears together with its heading.
    EXPECT_EQ(FileText("p.cfg").find("[Firewall]"), std::string::npos);
}

// The Ethernet's place that a section name gives; only the form the writer writes counts.
TEST(SectionNames, TheEthernetsPlaceIsReadOnlyFromItsWrittenForm)
{
    // The place is the number in brackets after "Ethernet interface"; numbers of enclosing names
    // are ignored, so the layer-3 name with (0)(0)(1) gives 1. An empty, unclosed, mixed or very
    // large number gives -1, as does a name of another interface.
    const struct {
        const char* section;
        int place;
    } cases[] = {{"Ethernet interface(0)", 0},
                 {"LAYER_3_IP(0)LAYER_2_ETHERNET(0)Ethernet interface(1)", 1},
                 {"Ethernet interface(12)", 12},
                 {"Ethernet interface()", -1},
                 {"Ethernet interface(1x)", -1},
                 {"Ethernet interface(1", -1},
                 {"Ethernet interface(9999999)", -1},
                 {"Serial interface(0)", -1},
                 {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(devstore::EthernetPlaceIn(c.section), c.place) << c.section;
    EXPECT_EQ(devstore::EthernetPlaceIn(nullptr), -1);
}

// ---- the scrambler ----

TEST(Scrambler, RoundTripsEveryLength)
{
    // Goes through all lengths from empty to the longest the scrambler takes, so errors at block
    // or padding limits can't hide. The characters run from 1 to 127 and are never 0, which would
    // end the text early. With len 80 and i 3, (111 + 80) % 127 is 64, which gives character 65.
    for (int len = 0; len <= CEncrypt::kMaxChars; ++len) {
        std::string text;
        for (int i = 0; i < len; ++i)
            text += static_cast<char>(1 + (i * 37 + len) % 127);
        std::string form = CEncrypt::EncryptStr(CString(text)).GetString();
        ASSERT_FALSE(form.empty());
        // char may be signed, so the first byte is converted before it is compared with the
        // marker.
        EXPECT_EQ(static_cast<unsigned char>(form[0]), CEncrypt::kMarker);
        // After the marker only letters from b to s may appear, so the form is plain printable
        // text that fits in a profile file.
        for (size_t i = 1; i < form.size(); ++i)
            ASSERT_TRUE(form[i] >= 'b' && form[i] <= 's') << len;
        EXPECT_EQ(CEncrypt::DecryptStr(CString(form)).GetString(), text) << len;
    }
    // 79 characters made only of the highest and lowest values used above, to catch carries or
    // sign errors that mixed text may not reach.
    std::string extremes = std::string(40, '\x7f') + std::string(39, '\x01');
    EXPECT_EQ(CEncrypt::DecryptStr(CEncrypt::EncryptStr(CString(extremes))).GetString(), extremes);
}

TEST(Scrambler, OtherTextPassesAndOddFormsDoNotCrash)
{
    // Text without the marker is not a scrambled form and comes back unchanged, so clear passwords
    // can go through the same call.
    EXPECT_STREQ(CEncrypt::DecryptStr(CString("plain")).GetString(), "plain");
    EXPECT_STREQ(CEncrypt::DecryptStr(CString("")).GetString(), "");
    std::string empty = CEncrypt::EncryptStr(CString("")).GetString();
    EXPECT_EQ(std::count(empty.begin(), empty.end(), 'b'), 1);
    std::string marker(1, static_cast<char>(CEncrypt::kMarker));
    // Malformed bodies after a valid marker: far too long, made only of the first or last letter,
    // or with characters outside b to s. The results are not compared, since only surviving the
    // call matters.
    for (const std::string& body : {std::string(300, 'b'), std::string(300, 's'), std::string("sssb") + "zz\xff",
                                    std::string(25, 'b') + "cdef"})
        CEncrypt::DecryptStr(CString(marker + body));  // any answer, no crash
    // Here the letters after the b add nothing to the result, which is empty.
    EXPECT_EQ(CEncrypt::DecryptStr(CString(marker + "b" + "qqq")).GetString(), std::string());
}

}  // namespace
