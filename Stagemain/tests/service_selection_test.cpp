// The ISP selection and service provider pages and states in the real host, on a temporary
// "ServiceProvider" tree and "Country.dat": the countries and services offered, adding service
// files, the checks of a chosen configuration file and the hand-over to the setup root.
#include "Hubcore/tests/IsolatedTestSupport.h"
#include "Stagemain/CountryNames.h"
#include "Stagemain/ProviderStates.h"
#include "Stagemain/ServiceFiles.h"
#include "Stagemain/tests/StagemainHarness.h"
#include "Widgetry/WizardNavBar.h"
#include "Window/DC.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Hubcore/Model.h"
#include "Localsys/IniFile.h"
#include "Localsys/NetworkLookup.h"
#include "Localsys/RegistryAccess.h"
#include "Hubcore/TemplateFileParser.h"
#include "Testing/RouterSim.h"
#include "Wizcore/StateTypes.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

using stagemain_test::kBoth;
using stagemain_test::kHeron;
using stagemain_test::kWren;

std::string SourceFile(const char* name)
{
    return hub_test::ReadFile(std::string(TRELLAN_SOURCE_DIR) + "/Devstore/fuzz/corpus/configfile/" + name);
}

// A router configuration to be reached as the connection type says.
std::string Configuration(int connectionType, const char* base = "lan.cfg")
{
    // The two sections stand before the base file's text, so a test sets the connection type
    // without touching the corpus file. A text cut after 300 characters therefore still begins
    // with a readable connection type.
    return "[Skipped Dialogs]\r\nSkipToSetupandTest=0\r\n[PC to Router Connection]\r\nConnectionType=" +
           std::to_string(connectionType) + "\r\n" + SourceFile(base);
}

// A router with a basic-rate interface on a 5ESS switch (North America only).
std::string BasicRateConfiguration()
{
    std::string text = SourceFile("full.cfg");
    // "SwitchType=" is 11 characters long, so at + 11 is the first character of the value, and
    // that one character becomes 3. The length of the text does not change, and the search goes on
    // one character further, so every interface in the file is changed.
    for (size_t at = text.find("SwitchType="); at != std::string::npos; at = text.find("SwitchType=", at + 1))
        text.replace(at + 11, 1, "3");
    return "[Skipped Dialogs]\r\nSkipToSetupandTest=0\r\n[PC to Router Connection]\r\nConnectionType=2\r\n" + text;
}

// The same text is also written under a .cfg name further down, where it still has to be taken as
// a template.
const char* kTemplate = "! Kolvex Trellan Template\r\nhostname <Host,\"Router name\",String,\"General\">\r\n";

// A one-Ethernet router's configuration with the service types it supports, its analog phone
// services, whether its Ethernet serves DHCP and whether the provider's provisioning is on.
struct RouterText {
    // The case tables below fill these fields by position, so a new field belongs at the end. The
    // defaults describe a router with two service types, no phone services and both switches off.
    std::vector<int> supported{SERVICE_DHCPSERVER, SERVICE_IPROUTING};
    int pots = 0;
    bool lanDhcp = false;
    bool provisioning = false;
};

// Starts from lan.cfg, replaces its two service lists, puts the router's sections in front and
// appends a section for each phone service. With DHCP and routing supported and pots = 2, the
// services are SERVICE_DHCPSERVER(0), SERVICE_IPROUTING(1), SERVICE_POTS(2) and SERVICE_POTS(3),
// so ServiceCount is 4 and the phone sections carry the UniqueIDs 72 and 73.
std::string RouterConfiguration(const RouterText& r)
{
    std::string text = SourceFile("lan.cfg");
    // The block to replace must match the corpus file to the byte, line ends included. If lan.cfg
    // changes, the test fails here and names the missing block, instead of going on unnoticed with
    // the old list.
    auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    std::string list = "SupportedService=" + std::to_string(r.supported.size()) + "\r\n";
    for (size_t i = 0; i < r.supported.size(); ++i)
        list += "ServiceSupportedMember(" + std::to_string(i) + ")=" + std::to_string(r.supported[i]) + "\r\n";
    replace("SupportedService=2\r\nServiceSupportedMember(0)=7\r\nServiceSupportedMember(1)=9\r\n", list);
    // A service of a type the router does not support makes the file unreadable.
    std::vector<std::string> items;
    if (std::find(r.supported.begin(), r.supported.end(), SERVICE_DHCPSERVER) != r.supported.end())
        items.push_back("SERVICE_DHCPSERVER(0)");
    // Routing is listed whatever r.supported says, so by the rule above a caller has to include
    // SERVICE_IPROUTING for the file to be readable. Its number stays 1 when the DHCP server is
    // left out, because the number is part of the service's name and not its place in the list.
    items.push_back("SERVICE_IPROUTING(1)");
    std::string sections;
    // Numbers 0 and 1 belong to the two services above, so phone services start at 2. Each name is
    // used twice, in the list and as the header of its section, and the two must agree.
    for (int k = 2; k < 2 + r.pots; ++k) {
        items.push_back("SERVICE_POTS(" + std::to_string(k) + ")");
        sections += "\r\n[" + items.back() +
                    "]\r\nBRIID=0\r\nPhoneNumber1=\r\nPhoneNumber2=\r\nCountryType=102\r\nType=19\r\nSkipTestFlag=0\r\n"
                    "ServiceEnabled=1\r\nUniqueID=" +
                    std::to_string(70 + k) + "\r\n";
    }
    std::string services = "ServiceCount=" + std::to_string(items.size()) + "\r\n";
    for (size_t i = 0; i < items.size(); ++i)
        services += "ServiceListItem(" + std::to_string(i) + ")=" + items[i] + "\r\n";
    replace("ServiceCount=2\r\nServiceListItem(0)=SERVICE_DHCPSERVER(0)\r\nServiceListItem(1)=SERVICE_IPROUTING(1)\r\n",
            services);
    // Router and file texts alike carry the name Edge-2. Tests read that name back from the model
    // to tell whether a file was taken.
    return "[Router Security]\r\nRouterName=Edge-2\r\n[Skipped Dialogs]\r\nSkipToSetupandTest=0\r\n"
           "[PC to Router Connection]\r\nConnectionType=2\r\n[DHCP Server in Router]\r\nSetRouterAsDHCPServerOnE0=" +
           std::to_string(r.lanDhcp ? 1 : 0) + "\r\n[Ostra Systems]\r\nSetOstraSystemSupport=" +
           std::to_string(r.provisioning ? 1 : 0) + "\r\n" + text + sections;
}

// Returns the types in ascending order, so a comparison does not depend on the order in which the
// model keeps them. Expected lists have to be written in ascending order too. An entry the model
// cannot give is left out, which makes the list shorter than expected.
std::vector<int> Supported(CRouterData& data)
{
    std::vector<int> out;
    int count = 0;
    data.GetNumberOfSupportedServices(&count);
    for (int i = 0; i < count; ++i) {
        SERVICE_TYPE* type = nullptr;
        if (SUCCEEDED(data.GetServiceSupported(i, &type)) && type)
            out.push_back(*type);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Counts the phone services the model holds, which is not the same as supporting the type: a
// router may list SERVICE_POTS as supported and hold no such service.
int PotsServices(CRouterData& data)
{
    int count = 0;
    data.GetNumberOfServices(&count, SERVICE_POTS);
    return count;
}

// Ethernet 0's IP node serves DHCP (-1 without one).
int EthernetServesDhcp(CRouterData& data)
{
    // Goes from the interface to its layer 2 node and from there to the IP node, each step only if
    // the one before succeeded. When one is missing the result stays -1, which differs from both
    // values a test expects, so a lost interface is not mistaken for DHCP turned off.
    CInterface* ethernet = nullptr;
    CLayer2Node* node = nullptr;
    CLayer3Node* layer3 = nullptr;
    int on = -1;
    if (SUCCEEDED(data.GetInterface(&ethernet, INTERFACE_ETHERNET, 0, -1)) && ethernet &&
        SUCCEEDED(ethernet->GetLayer2Node(0, &node)) && node && SUCCEEDED(node->GetLayer3Node(&layer3, LAYER_3_IP)))
        if (auto* ip = dynamic_cast<CIPNode*>(layer3))
            ip->GetDHCPServerEnabled(&on);
    return on;
}

// The PC's network card takes its address from DHCP or not, as the host object reads it.
void PcTakesDhcp(bool dhcp)
{
    // The setting takes two entries: the card list names the service El90x1, and the Tcpip
    // parameters of that service hold EnableDHCP. A failed ASSERT ends only this helper and not
    // the test that called it; that test reads the setting back through CHostPC.
    CRegistryAccess registry(HKEY_LOCAL_MACHINE);
    int done = 0;
    registry.WriteString((std::string(localsys::kNetworkCardsKey) + "\\1").c_str(), "ServiceName", "El90x1", &done);
    ASSERT_EQ(done, 1);
    registry.WriteDWORD("SYSTEM\\CurrentControlSet\\Services\\El90x1\\Parameters\\Tcpip", "EnableDHCP", dhcp ? 1 : 0,
                        &done);
    ASSERT_EQ(done, 1);
}

class ServiceSelectionTest : public stagemain_test::StagemainTest {
protected:
    void Provider(const std::string& country, const std::string& file, const std::string& text)
    {
        hub_test::WriteFile(Cwd("ServiceProvider/" + country + "/" + file), text);
    }
    // A directory with the file's name does not count, which matters where a test puts a directory
    // in a file's way.
    bool Has(const std::string& country, const std::string& file)
    {
        return std::filesystem::is_regular_file(Cwd("ServiceProvider/" + country + "/" + file));
    }
    // Shares its name with the function that writes a service file; without arguments it finds the
    // page shown now. The result is null while another kind of page is shown, for example after
    // Next, so the readers below test it first.
    CProviderTopic* Provider() { return dynamic_cast<CProviderTopic*>(Page()); }
    std::vector<std::string> Countries()
    {
        std::vector<std::string> out;
        if (CProviderTopic* page = Provider())
            for (int i = 0; i < page->Countries().GetCount(); ++i) {
                CString text;
                page->Countries().GetLBText(i, text);
                out.push_back(text.Str());
            }
        return out;
    }
    std::string Country()
    {
        CProviderTopic* page = Provider();
        CString text;
        // The selection index is negative when nothing is chosen. The text then stays empty, so a
        // missing page and a missing selection both read as "".
        if (page && page->Countries().GetCurSel() >= 0)
            page->Countries().GetLBText(page->Countries().GetCurSel(), text);
        return text.Str();
    }
    std::vector<std::string> Services()
    {
        std::vector<std::string> out;
        if (CProviderTopic* page = Provider())
            for (int i = 0; i < page->Services().GetCount(); ++i) {
                CString text;
                page->Services().GetText(i, text);
                out.push_back(text.Str());
            }
        return out;
    }
    std::string Chosen()
    {
        CProviderTopic* page = Provider();
        CString text;
        if (page && page->Services().GetCurSel() >= 0)
            page->Services().GetText(page->Services().GetCurSel(), text);
        return text.Str();
    }
    bool ChooseCountry(const std::string& shown)
    {
        // The choice goes through the control as a user would make it, so the page reacts to it:
        // after a country is chosen the service list holds that country's files.
        return window::ScriptedUser(Provider()).SelectText(CProviderTopic::kCountryId, shown);
    }
    bool ChooseService(const std::string& shown)
    {
        return window::ScriptedUser(Provider()).SelectText(CProviderTopic::kServicesId, shown);
    }
    bool Unlisted() { return window::ScriptedUser(Provider()).Click(CProviderTopic::kUnlistedId); }
    // The add button with the file dialog answered by path.
    bool Add(const std::string& path)
    {
        // The click opens the file dialog and needs its answer at once, so the answer is queued
        // first.
        session.backend.PushFileAnswer(path);
        return window::ScriptedUser(Provider()).Click(CProviderTopic::kAddId);
    }
    std::string Help()
    {
        // The id of the help text shown, as a string, so that a page without help to ask for can
        // be told apart as "".
        auto* page = dynamic_cast<CWizardTopic*>(Page());
        return page ? std::to_string(page->ShownRtfID()) : "";
    }

    // The most characters of a name that fit the service list (without the ISP page's margin).
    size_t FittingLength()
    {
        // Measures in average characters: a list 200 pixels wide with an average of 7 gives 28,
        // rounded down. Without a page or usable metrics the result is 0, which callers must not
        // take for a width.
        CProviderTopic* page = Provider();
        if (!page)
            return 0;
        CRect client;
        page->Services().GetClientRect(&client);
        CClientDC dc(&page->Services());
        TEXTMETRIC metrics{};
        if (!dc.GetTextMetrics(&metrics) || metrics.tmAveCharWidth <= 0)
            return 0;
        return static_cast<size_t>(client.Width() / metrics.tmAveCharWidth);
    }

    // A model connected to a router on the simulator, or (without one) to a configuration file;
    // published as the setup root's model.
    std::unique_ptr<CModel> ConnectedModel(ITLState* root, routersim::Simulator* sim,
                                           const routersim::Profile& profile)
    {
        // Takes the model through the same steps as a real set-up: router information, login data,
        // start of the connection and the wait for it. The caller owns the model, while the setup
        // root only gets its bare address. EndModel therefore has to run before the model goes out
        // of scope, or the root would keep a dangling pointer.
        auto model = std::make_unique<CModel>(CMessageTarget::NewGroup(), 11, 2, 9, nullptr);
        RTR_INFO info;
        std::strcpy(info.szRouterName, "Branch");
        info.pPackage = stagemain::Package(0);
        if (sim) {
            std::strcpy(info.szIPAddress, "127.0.0.1");
            info.dwConnectionType = CONNECTION_C_TELNET;
            info.nTelnetPortNumber = sim->StartTelnet();
        } else {
            info.dwTargetKind = RTR_TARGET_FILE;
            info.strFileName = Cwd("Branch.cfg").c_str();
        }
        // Checks in here are EXPECT because gtest's ASSERT needs a function that returns void. The
        // model comes back even when a step failed, so callers check IsConnected once more before
        // they use it.
        EXPECT_EQ(model->NewRouter(&info, FALSE), S_OK);
        CRouterData* data = nullptr;
        CCurrentConnection* connection = nullptr;
        model->GetRouterData(&data);
        data->GetCurrentConnection(&connection);
        connection->SetUserName(profile.loginUser.c_str());
        connection->SetPassword(profile.loginPassword.c_str());
        connection->SetEnablePassword(profile.enablePassword.c_str());
        // E_PENDING means the connection was only started; it is finished later, which the loop
        // below waits for.
        EXPECT_EQ(model->EstablishConnection(), E_PENDING);
        // The router answers in real time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The deadline keeps a router that never answers from hanging the test run. It is measured
        // on the steady clock, so a change of the system time neither shortens nor lengthens it.
        while (model->IsConnected() != S_OK && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(model->IsConnected(), S_OK);
        EXPECT_EQ(root->SetData(STATE_DATA_MODEL, reinterpret_cast<DWORD_PTR>(model.get())), S_OK);
        return model;
    }
    // The connected router's model as the configuration says, reached over its Ethernet 0.
    void RouterIs(CModel& model, const RouterText& router)
    {
        // Reads a configuration straight into the connected model, so one simulated router can
        // stand for many. The connection and the interface are fetched after the read, so they are
        // the ones the read left behind. The desired type and the connected interface are then set
        // again, because a test later checks that applying a service file leaves both in place.
        CRouterData* data = nullptr;
        ASSERT_EQ(model.GetRouterData(&data), S_OK);
        hub_test::WriteFile(Cwd("router.cfg"), RouterConfiguration(router));
        CIniFile ini(Cwd("router.cfg").c_str());
        ASSERT_EQ(data->ReadConfigFile(&ini), S_OK);
        CCurrentConnection* connection = nullptr;
        CInterface* ethernet = nullptr;
        ASSERT_EQ(data->GetCurrentConnection(&connection), S_OK);
        ASSERT_EQ(data->GetInterface(&ethernet, INTERFACE_ETHERNET, 0, -1), S_OK);
        connection->SetDesiredConnectionType(CONNECTION_C_TELNET);
        connection->SetConnectedInterface(ethernet);
    }
    void EndModel(ITLState* root, std::unique_ptr<CModel>& model)
    {
        // The order matters: the root lets go of the address first, then the model is destroyed,
        // and the messages left over run last. The reference leaves the caller's pointer empty, so
        // nothing destroys the model a second time.
        root->SetData(STATE_DATA_MODEL, 0);
        model.reset();
        // The model's messages from its workers wait for the host's loop.
        m_loop.RunPending();
    }

    // A single Wren package with service files for Germany: Next from the welcome page shows the
    // ISP selection page.
    void StartAtIspSelection()
    {
        // Callers put at least one service file for Germany in place beforehand, so the page has
        // something to list and choose. With Wren as the only package, Next skips the router
        // selection. A failed ASSERT in here ends the helper alone, and the caller then fails at
        // its first use of the page.
        hub_test::WriteFile(Cwd("Country.dat"), "Country=Germany\r\n");
        Packages(kWren);
        ASSERT_EQ(StartHost(), S_OK);
        ASSERT_EQ(Current(), "SplashState");
        ASSERT_TRUE(Next());
        ASSERT_EQ(Current(), "ISPSelectionState");
    }
};

// Lookups return 0 when the name is found and 1 when it is not. In the second case they also empty
// the output, so a caller never goes on with the name of an earlier lookup.
TEST_F(ServiceSelectionTest, CountryNamesMatchTheirShownNamesExactly)
{
    Packages(kWren);
    ASSERT_EQ(StartHost(), S_OK);
    // The first two names differ between the English and the shown form, so they prove the
    // direction of each lookup. The other three map to themselves and cover longer names and an
    // apostrophe.
    const struct {
        const char* english;
        const char* shown;
    } pairs[] = {{"United States", "United States of America"}, {"U.A.E.", "United Arab Emirates"},
                 {"Peru", "Peru"}, {"People's Republic of China", "People's Republic of China"},
                 {"Islamic Republic of Pakistan", "Islamic Republic of Pakistan"}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.english);
        CString out;
        EXPECT_EQ(stagemain::LookupCountryDisplayName(p.english, &out), 0);
        EXPECT_EQ(out, p.shown);
        EXPECT_EQ(stagemain::LookupCountryEnglishName(p.shown, &out), 0);
        EXPECT_EQ(out, p.english);
    }
    for (const char* none : {"united states", "United States ", "USA", "", "Atlantis"}) {
        SCOPED_TRACE(none);
        // The output starts as "x" so that a lookup which fails without touching it is noticed.
        CString out = "x";
        EXPECT_EQ(stagemain::LookupCountryDisplayName(none, &out), 1);
        EXPECT_EQ(out, "");
    }
    // An English name that is not shown as such is no shown name.
    CString out = "x";
    EXPECT_EQ(stagemain::LookupCountryEnglishName("United States", &out), 1);
    EXPECT_EQ(out, "");
}

TEST_F(ServiceSelectionTest, WithoutShownNamesInThePackageThePagesShowTheEnglishNames)
{
    Packages(kHeron);
    ASSERT_EQ(StartHost(), S_OK);
    CString out;
    // With the Wren package the same call gives "United States of America". Here there is no table
    // of shown names, so the English name comes back in both directions.
    EXPECT_EQ(stagemain::LookupCountryDisplayName("United States", &out), 0);
    EXPECT_EQ(out, "United States");
    EXPECT_EQ(stagemain::LookupCountryEnglishName("U.A.E.", &out), 0);
    EXPECT_EQ(out, "U.A.E.");
    // The fallback does not stretch to an empty name, which still counts as not found.
    EXPECT_EQ(stagemain::LookupCountryEnglishName("", &out), 1);
    EXPECT_EQ(out, "");
}

TEST_F(ServiceSelectionTest, TheHostTableTakesEveryCountryOfThePagesWithoutTheLocale)
{
    Packages(kWren);
    ASSERT_EQ(StartHost(), S_OK);
    // The system's country is set to one fixed value. If the table did not know a row's name and
    // the locale were used in its place, the result would point to Japan and not to the row.
    sys.SetCountryName("Japan");
    for (int row = 0; row < stagemain::kCountryCount; ++row) {
        const char* english = stagemain::CountryEnglishName(row);
        SCOPED_TRACE(english);
        CCountryType type = COUNTRY_FIRST;
        EXPECT_TRUE(CCountry::TypeOfChosenName(english, &type));
        // GetType works from this static name. Finding the name unchanged afterwards shows that it
        // was accepted as it stands and not replaced by the system's country.
        CCountry::m_strCountryName = english;
        CCountry().GetType(&type);
        EXPECT_EQ(CCountry::m_strCountryName, english);
        if (std::string(english) != "Japan") {
            EXPECT_NE(type, 45);
        }
    }
    // The name is static and outlives the test, so it is emptied for the tests that run after this
    // one.
    CCountry::m_strCountryName.Empty();
}

TEST_F(ServiceSelectionTest, ThePageOffersCountriesWithServiceFilesAndListsTheirFiles)
{
    // The folders cover one case each. Spain holds no .cfg or .tpl file and is not offered;
    // "italy" is no country name in that spelling and is not offered either, although its file is
    // good. The United States appear under their shown name, while Country.dat and the folder use
    // the English one.
    Provider("Germany", "Acme.cfg", Configuration(2));
    Provider("Germany", "acme.TPL", kTemplate);
    Provider("Germany", "Zeta.tpl", kTemplate);
    Provider("Germany", "readme.txt", "not a service");
    Provider("France", "Only.tpl", kTemplate);
    Provider("Spain", "notes.txt", "no service here");
    Provider("italy", "Lower.cfg", Configuration(2));
    Provider("United States", "Star.cfg", Configuration(2));
    hub_test::WriteFile(Cwd("Country.dat"), "Country=United States\r\n");
    Packages(kWren);
    ASSERT_EQ(StartHost(), S_OK);
    ASSERT_TRUE(Next());
    ASSERT_EQ(Current(), "ISPSelectionState");
    EXPECT_EQ(Title(), "Service Selection");
    EXPECT_EQ(Countries(), (std::vector<std::string>{"France", "Germany", "United States of America"}));
    EXPECT_EQ(Country(), "United States of America");
    EXPECT_EQ(Services(), std::vector<std::string>{"Star"});
    EXPECT_EQ(Chosen(), "Star");

    ASSERT_TRUE(ChooseCountry("Germany"));
    // Acme.cfg and acme.TPL have the same name apart from the letters' case, so the template gets
    // "_tpl" added to tell the two apart. Zeta.tpl stands alone and needs no addition. The order
    // ignores case as well, or "Zeta" would come before "acme_tpl".
    EXPECT_EQ(Services(), (std::vector<std::string>{"Acme", "acme_tpl", "Zeta"}));
    EXPECT_EQ(Chosen(), "Acme");
    auto* page = dynamic_cast<ISPSelectionDlg*>(Provider());
    ASSERT_NE(page, nullptr);
    const struct {
        const char* shown;
        const char* file;
    } choices[] = {{"Acme", "Acme.cfg"}, {"acme_tpl", "acme.TPL"}, {"Zeta", "Zeta.tpl"}};
    for (const auto& c : choices) {
        SCOPED_TRACE(c.shown);
        ASSERT_TRUE(ChooseService(c.shown));
        // The file name read after saving is the one on disk, with its own letters and extension,
        // and not the text in the list: "acme_tpl" has to give acme.TPL, or the file would not be
        // found later.
        page->SaveSelection();
        CString file, country;
        page->GetServiceFile(file);
        page->GetCountryName(country);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(country, "Germany");
    }
}

// A blank after the "=" names the same country, not an empty selection.
TEST_F(ServiceSelectionTest, ACountryFileWithABlankAfterTheEqualsSignOffersThatCountrysFiles)
{
    Provider("Germany", "Acme.cfg", Configuration(2));
    hub_test::WriteFile(Cwd("Country.dat"), "Country= Germany\r\n");
    Packages(kWren);
    ASSERT_EQ(StartHost(), S_OK);
    ASSERT_TRUE(Next());
    ASSERT_EQ(Current(), "ISPSelectionState");
    EXPECT_EQ(Country(), "Germany");
    EXPECT_EQ(Services(), std::vector<std::string>{"Acme"});
}

TEST_F(ServiceSelectionTest, ANameThatFitsOnlyWithoutTheMarginIsShortenedOnTheIspPageAlone)
{
    Provider("Germany", "Acme.cfg", Configuration(2));
    StartAtIspSelection();
    auto* isp = dynamic_cast<ISPSelectionDlg*>(Provider());
    ASSERT_NE(isp, nullptr);
    const size_t n = FittingLength();
    // FittingLength gives 0 when it cannot measure, and n - 4 below is unsigned and would wrap for
    // small values. A width too small to shorten sensibly ends the test here.
    ASSERT_GT(n, 8u);
    std::string stem(n, 'w');
    Provider("Germany", stem + ".cfg", Configuration(2));
    // The long name is written after the page was shown, because its length depends on the page's
    // list. The refresh reads the folder again.
    isp->RefreshPage();
    // The shortened text is one character less than what fits: with n = 40 it has 36 letters and
    // three dots, 39 in all.
    EXPECT_EQ(Services(), (std::vector<std::string>{"Acme", stem.substr(0, n - 4) + "..."}));

    ServiceProviderDlg provider(Frame());
    // This page is made directly and not by its state, so the country has to be given before the
    // refresh can list its files.
    provider.SetCountryName("Germany");
    provider.RefreshPage();
    ASSERT_EQ(provider.Services().GetCount(), 2);
    CString shown;
    provider.Services().GetText(1, shown);
    EXPECT_EQ(shown, stem);
}

TEST_F(ServiceSelectionTest, TheFileReplacedIsFoundByItsNameNotByItsShortenedText)
{
    Provider("Germany", "Zeta.cfg", Configuration(2));
    StartAtIspSelection();
    // Two characters more than fit, so both names are shortened. They differ only in the last
    // character, which is among those cut off.
    const size_t n = FittingLength() + 2;
    const std::string first = std::string(n - 1, 'w') + "A", second = std::string(n - 1, 'w') + "B";
    Provider("Germany", first + ".cfg", Configuration(2));
    Provider("Germany", second + ".cfg", Configuration(2));
    hub_test::WriteFile(Cwd("outside/" + second + ".tpl"), kTemplate);
    Provider()->RefreshPage();
    // Both names show the same shortened text.
    ASSERT_EQ(Services().size(), 3u);
    // The list is sorted without regard to case, so the two names in "w" stand before "Zeta" at 0
    // and 1. If their texts differed, the rest of the test would prove nothing.
    ASSERT_EQ(Services()[0], Services()[1]);
    ASSERT_TRUE(Add(Cwd("outside/" + second + ".tpl")));
    // A search by the shown text would stop at the first of the two equal entries and remove the
    // wrong file. Only the .cfg with the added template's full name may go.
    EXPECT_TRUE(Has("Germany", first + ".cfg"));
    EXPECT_FALSE(Has("Germany", second + ".cfg"));
    EXPECT_TRUE(Has("Germany", second + ".tpl"));
}

TEST_F(ServiceSelectionTest, CountryFileLinesAreReadWithoutTheBlanksAroundTheName)
{
    // Only the first line counts. The name is what follows the first "=", or the whole line
    // without one, and the word before the "=" is not checked. "A=B=C" gives "B=C", since later
    // signs belong to the name. Blanks and tabs around the name are dropped, so a line with
    // nothing but blanks gives "".
    const struct {
        const char* bytes;
        const char* country;
    } cases[] = {{"Any=United States\r\nSecond=Germany", "United States"},
                 {"United States", "United States"},
                 {"Country= United States\n", "United States"},
                 {"Country=\tFrance \r\n", "France"},
                 {"Country=   \r\n", ""},
                 {"A=B=C\r", "B=C"},
                 {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(stagemain::ParseCountryLine(c.bytes), c.country);
    }
    // A name that is a path is no country folder.
    for (const char* hostile : {"../Germany", "Germany/..", "a\\b", ""})
        EXPECT_EQ(stagemain::CountryFolder(hostile), "") << hostile;
}

TEST_F(ServiceSelectionTest, AddingAFileCopiesItInAndReplacesTheServiceOfTheSameName)
{
    Provider("Germany", "Acme.cfg", Configuration(2));
    Provider("Germany", "Beta.tpl", kTemplate);
    hub_test::WriteFile(Cwd("outside/Acme.tpl"), kTemplate);
    hub_test::WriteFile(Cwd("outside/New.cfg"), Configuration(2));
    // One line longer than the other template, so the content shows whether the overwrite took
    // place.
    hub_test::WriteFile(Cwd("outside/ACME.TPL"), std::string(kTemplate) + "second\r\n");
    hub_test::WriteFile(Cwd("outside/notes.txt"), "text");
    hub_test::WriteFile(Cwd("outside/Beta.cfg"), Configuration(2));
    StartAtIspSelection();

    // A new name is listed and chosen.
    ASSERT_TRUE(Add(Cwd("outside/New.cfg")));
    EXPECT_TRUE(Has("Germany", "New.cfg"));
    EXPECT_EQ(Services(), (std::vector<std::string>{"Acme", "Beta", "New"}));
    EXPECT_EQ(Chosen(), "New");
    ASSERT_EQ(session.backend.fileDialogs.size(), 1u);
    EXPECT_EQ(session.backend.fileDialogs[0].filter, "All Trellan Files (*.cfg;*.tpl)|*.cfg; *.tpl|All Files (*.*)|*.*|");

    // A template of a listed configuration's name replaces it; the older file goes only after the copy.
    ASSERT_TRUE(Add(Cwd("outside/Acme.tpl")));
    EXPECT_TRUE(Has("Germany", "Acme.tpl"));
    EXPECT_FALSE(Has("Germany", "Acme.cfg"));
    EXPECT_EQ(Services(), (std::vector<std::string>{"Acme", "Beta", "New"}));
    EXPECT_EQ(Chosen(), "Acme");

    // The same name in other letters is the same file: it is overwritten, never deleted.
    ASSERT_TRUE(Add(Cwd("outside/ACME.TPL")));
    EXPECT_TRUE(Has("Germany", "Acme.tpl"));
    EXPECT_EQ(hub_test::ReadFile(Cwd("ServiceProvider/Germany/Acme.tpl")), std::string(kTemplate) + "second\r\n");

    // The file onto itself: nothing changes, its entry is chosen, nothing is told.
    ASSERT_TRUE(ChooseService("New"));
    ASSERT_TRUE(Add(Cwd("ServiceProvider/Germany/Beta.tpl")));
    EXPECT_EQ(Chosen(), "Beta");
    EXPECT_TRUE(Has("Germany", "Beta.tpl"));
    EXPECT_TRUE(session.backend.messageBoxes.empty());

    // Another kind of file is refused and told; nothing is copied or deleted.
    ASSERT_TRUE(Add(Cwd("outside/notes.txt")));
    EXPECT_FALSE(Has("Germany", "notes.txt"));
    ASSERT_EQ(session.backend.messageBoxes.size(), 1u);
    EXPECT_NE(session.backend.messageBoxes[0].text.find("notes.txt"), std::string::npos);

    // A copy that cannot be put in place keeps the service it would replace.
    std::filesystem::create_directories(Cwd("ServiceProvider/Germany/Beta.cfg"));
    // A directory now bears the name the copy needs, so the file cannot be put there. Beta.tpl may
    // only be removed once the copy is in place, and so it has to survive this.
    ASSERT_TRUE(Add(Cwd("outside/Beta.cfg")));
    EXPECT_TRUE(Has("Germany", "Beta.tpl"));
    // The boxes are not cleared in this test: the first is from notes.txt, the second from the
    // copy that failed. The directory is no service file, so the list stays the same.
    EXPECT_EQ(session.backend.messageBoxes.size(), 2u);
    EXPECT_EQ(Services(), (std::vector<std::string>{"Acme", "Beta", "New"}));
}

TEST_F(ServiceSelectionTest, TheUnlistedChoiceLeavesWithoutAHandOver)
{
    Provider("Germany", "Acme.cfg", Configuration(2));
    StartAtIspSelection();
    ASSERT_TRUE(Unlisted());
    ASSERT_TRUE(Next());
    // Without a file there is nothing to hand over, so no setup root is made. The flag is set,
    // both names are emptied and the wizard goes on to the router selection, where a router can be
    // chosen by hand.
    EXPECT_EQ(log->created, 0);
    EXPECT_EQ(CHostPC::bWrenUnListed, 1);
    EXPECT_EQ(CHostPC::strCountryName, "");
    EXPECT_EQ(CHostPC::strCFG_FileName, "");
    EXPECT_EQ(Current(), "SelectRouterState");
}

TEST_F(ServiceSelectionTest, AChosenServiceFileHandsOverAsItsConnectionSays)
{
    Provider("Germany", "Telnet.cfg", Configuration(2));
    Provider("Germany", "Console.cfg", Configuration(3));
    Provider("Germany", "File.cfg", Configuration(4));
    Provider("Germany", "Plan.tpl", kTemplate);
    StartAtIspSelection();
    // The connection type in the file decides: 2 gives a new router, 3 a router that does not
    // count as new, and 4 a file target, whose name is the router name with ".CFG" added. A
    // template has no connection type and is handed over like type 2.
    const struct {
        const char* shown;
        DWORD kind;
        int newRouter;
        const char* fileName;
    } cases[] = {{"Telnet", RTR_TARGET_ROUTER, 1, ""},
                 {"Console", RTR_TARGET_ROUTER, 0, ""},
                 {"File", RTR_TARGET_FILE, 1, "Wren Router.CFG"},
                 {"Plan", RTR_TARGET_ROUTER, 1, ""}};
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        ASSERT_EQ(Machine().GotoStateEx(State("ISPSelectionState"), TRANSITION_JUMP), S_OK);
        ASSERT_TRUE(ChooseService(c.shown));
        ASSERT_TRUE(Next());
        EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
        // Each new file makes a root of its own and removes the one before: after the third case
        // three were made and two destroyed, and the machine holds one.
        EXPECT_EQ(log->created, ++made);
        EXPECT_EQ(log->destroyed, made - 1);  // the earlier root went first
        EXPECT_EQ(log->targetKind, c.kind);
        EXPECT_EQ(log->newRouter, c.newRouter);
        EXPECT_STREQ(log->fileName, c.fileName);
        EXPECT_STREQ(log->routerName, "Wren Router");
        EXPECT_EQ(CHostPC::strCountryName, "Germany");
        // Plan is the only template among the cases and the only name that starts with P, hence
        // the test on the first letter.
        EXPECT_EQ(CHostPC::strCFG_FileName, std::string(c.shown) + (c.shown[0] == 'P' ? ".tpl" : ".cfg"));
        EXPECT_EQ(Count("HeronSetup\\HeronSState"), 1);
    }
    // The same choice again keeps its setup root.
    ASSERT_EQ(Machine().GotoStateEx(State("ISPSelectionState"), TRANSITION_JUMP), S_OK);
    // No service is chosen here: the page comes back with Plan still selected, and an unchanged
    // choice must not cost the user the answers given in the setup root.
    ASSERT_TRUE(Next());
    EXPECT_EQ(log->created, made);
    EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
}

TEST_F(ServiceSelectionTest, AServiceFileThatCannotBeUsedKeepsTheUserOnThePageAndSaysWhich)
{
    Provider("Germany", "Broken.cfg", "not a configuration");
    // The first 300 characters are a valid beginning, so the reader gets some way in before the
    // text ends. Having read a part is not enough.
    Provider("Germany", "Short.cfg", Configuration(2).substr(0, 300));
    // The counts promise far more entries than the text has. Such a file has to end in a plain
    // refusal like the others.
    Provider("Germany", "Huge.cfg",
             "[RouterData]\r\nRouterName=x\r\nInterfaceCount=2000000000\r\nInterfaceListItem(0)=Ethernet interface(0)\r\n"
             "ServiceCount=99999999\r\n");
    Provider("Germany", "Isdn.cfg", BasicRateConfiguration());
    Provider("United States", "Isdn.cfg", BasicRateConfiguration());
    StartAtIspSelection();
    for (const char* shown : {"Broken", "Huge", "Isdn", "Short"}) {
        SCOPED_TRACE(shown);
        // Cleared in each pass, so that exactly one message belongs to the file at hand.
        session.backend.messageBoxes.clear();
        ASSERT_TRUE(ChooseService(shown));
        ASSERT_TRUE(Next());
        EXPECT_EQ(Current(), "ISPSelectionState");
        // No setup root may be made before the file has passed its checks, or the user would leave
        // the page with a router nobody can set up from it.
        EXPECT_EQ(log->created, 0);
        EXPECT_EQ(Help(), "7007");
        ASSERT_EQ(session.backend.messageBoxes.size(), 1u);
        EXPECT_NE(session.backend.messageBoxes[0].text.find(std::string(shown) + ".cfg"), std::string::npos)
            << session.backend.messageBoxes[0].text;
    }
    // The country's switch types decide: the 5ESS line is one of the United States'.
    ASSERT_TRUE(ChooseCountry("United States of America"));
    ASSERT_TRUE(ChooseService("Isdn"));
    ASSERT_TRUE(Next());
    EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
    EXPECT_EQ(CHostPC::strCountryName, "United States");
}

TEST_F(ServiceSelectionTest, NamesThatAreNotPlainNameNoServiceFile)
{
    // Names from the pages or the archive become paths under the program's folder only when plain.
    Provider("Germany", "Acme.cfg", Configuration(2));
    // This readable file lies just where the first two names lead: two folders up from Germany,
    // and one up from ServiceProvider. They are thus refused for their form, not because nothing
    // is found.
    hub_test::WriteFile(Cwd("autoload.cfg"), Configuration(2));
    const struct {
        const char* country;
        const char* file;
    } hostile[] = {{"Germany", "../../autoload.cfg"}, {"..", "autoload.cfg"}, {"Germany/..", "Acme.cfg"},
                   {"Germany", "sub\\Acme.cfg"}, {"", "Acme.cfg"}, {"Germany", ""}};
    for (const auto& h : hostile) {
        SCOPED_TRACE(std::string(h.country) + " | " + h.file);
        // The path comes back empty, and reading gives no file but a reason that can be shown.
        EXPECT_EQ(stagemain::ServiceFilePath(h.country, h.file), "");
        stagemain::ServiceFileFacts facts;
        std::string why;
        EXPECT_EQ(stagemain::ReadServiceFile(h.country, h.file, facts, why), nullptr);
        EXPECT_FALSE(why.empty());
    }
    stagemain::ServiceFileFacts facts;
    std::string why;
    // The same function reads the plain name without trouble, so the refusals above do not come
    // from a folder it cannot reach.
    EXPECT_NE(stagemain::ReadServiceFile("Germany", "Acme.cfg", facts, why), nullptr) << why;
    EXPECT_TRUE(facts.allRead);
    EXPECT_EQ(facts.connectionType, 2u);
}

TEST_F(ServiceSelectionTest, TheChoiceAndTheHandOverAreKeptInTheArchive)
{
    Provider("Germany", "Acme.cfg", Configuration(3));
    Provider("Germany", "Beta.cfg", Configuration(2));
    StartAtIspSelection();
    ASSERT_TRUE(ChooseService("Beta"));
    ASSERT_TRUE(Next());
    ASSERT_EQ(Current(), "HeronSetup\\HeronSState");
    // Has to be set before the exit message, since the question whether to keep the archive is
    // answered while that message is handled.
    KeepArchive(true);
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_EXIT, 0, 0);
    // These names are static and survive the restart of the host in the same process. If they were
    // not emptied, the checks below would pass even with nothing read from the archive.
    CHostPC::strCountryName.Empty();
    CHostPC::strCFG_FileName.Empty();
    ASSERT_EQ(RestartHost(), S_OK);
    EXPECT_EQ(CHostPC::strCountryName, "Germany");
    EXPECT_EQ(CHostPC::strCFG_FileName, "Beta.cfg");
    auto* state = dynamic_cast<CISPSelectionState*>(State("ISPSelectionState"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->SetupStateName(), "HeronSetup\\HeronSState");
    EXPECT_STREQ(state->RouterInfo().szRouterName, "Wren Router");
    EXPECT_EQ(state->RouterInfo().nTelnetPortNumber, 23);
    ASSERT_EQ(Machine().GotoStateEx(State("ISPSelectionState"), TRANSITION_JUMP), S_OK);
    // Acme comes first in the list and would be chosen by default, so Beta can only come from the
    // saved choice.
    EXPECT_EQ(Chosen(), "Beta");
}

TEST_F(ServiceSelectionTest, TheIspStateClaimsTheConnectStatesReturnsUnlessAnUnlistedChoiceStands)
{
    Provider("Germany", "Acme.cfg", Configuration(2));
    StartAtIspSelection();
    ITLState* isp = State("ISPSelectionState");
    ASSERT_NE(isp, nullptr);
    // An answer of 0 with the claimer filled in means the state takes the return; 1 with an empty
    // claimer leaves it to others. With an unlisted choice there is no provider file to correct,
    // so the version return is passed on. The wish for another provider is claimed in either case,
    // since this page is the place for it.
    const struct {
        DWORD msg;
        int unlisted;
        HRESULT answer;
        bool claimed;
        const char* help;
    } cases[] = {{MT_CONNECT_VERSION_TOO_OLD, 0, 0, true, "2105"},
                 {MT_CONNECT_MODEL_NOT_SUPPORTED, 0, 0, true, "2103"},
                 {MT_CONNECT_VERSION_TOO_OLD, 1, 1, false, nullptr},
                 {MT_CONNECT_RETRY_PROVIDER, 1, 0, true, "7007"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg);
        // The user went on (the unlisted choice shows the router selection) ...
        ASSERT_TRUE(Unlisted());
        ASSERT_TRUE(Next());
        ASSERT_EQ(Current(), "SelectRouterState");
        // Next with the unlisted choice has just set this flag, so each case puts its own value in
        // before the message is sent.
        CHostPC::bWrenUnListed = c.unlisted;
        ITLState* claimer = nullptr;
        // The claimer's address travels in the LPARAM, and the state writes its own pointer there
        // to claim.
        EXPECT_EQ(isp->ProcessMessage(0, c.msg, reinterpret_cast<LPARAM>(&claimer), 0), c.answer);
        EXPECT_EQ(claimer, c.claimed ? isp : nullptr);
        if (c.help) {
            // ... and the claim's help shows when the connect state sends the user back.
            ASSERT_EQ(Machine().GotoStateEx(isp, TRANSITION_JUMP), S_OK);
            EXPECT_EQ(Help(), c.help);
        } else {
            // The jump is needed here too: the next pass begins with a click on this page.
            ASSERT_EQ(Machine().GotoStateEx(isp, TRANSITION_JUMP), S_OK);
        }
    }
}

TEST_F(ServiceSelectionTest, TheSameFileForAConnectedRouterIsAppliedWholeOrAsTemplateOrNotAtAll)
{
    Provider("Germany", "Office.cfg", Configuration(2));
    StartAtIspSelection();
    ASSERT_TRUE(ChooseService("Office"));
    ASSERT_TRUE(Next());
    ITLState* root = State("HeronSetup\\HeronSState");
    ASSERT_NE(root, nullptr);

    // The setup root's model, connected to a router on the simulator.
    routersim::Profile profile;
    profile.hostname = "Branch";
    profile.model = "WN-H 12";
    routersim::Simulator sim(profile);
    const uint16_t port = sim.StartTelnet();
    auto model = std::make_unique<CModel>(CMessageTarget::NewGroup(), 11, 2, 9, nullptr);
    RTR_INFO info;
    std::strcpy(info.szRouterName, "Branch");
    std::strcpy(info.szIPAddress, "127.0.0.1");
    info.dwConnectionType = CONNECTION_C_TELNET;
    info.nTelnetPortNumber = port;
    info.pPackage = stagemain::Package(0);
    ASSERT_EQ(model->NewRouter(&info, FALSE), S_OK);
    CRouterData* data = nullptr;
    ASSERT_EQ(model->GetRouterData(&data), S_OK);
    CCurrentConnection* connection = nullptr;
    ASSERT_EQ(data->GetCurrentConnection(&connection), S_OK);
    connection->SetUserName(profile.loginUser.c_str());
    connection->SetPassword(profile.loginPassword.c_str());
    connection->SetEnablePassword(profile.enablePassword.c_str());
    ASSERT_EQ(model->EstablishConnection(), E_PENDING);
    // The router answers in real time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (model->IsConnected() != S_OK && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(model->IsConnected(), S_OK);
    ASSERT_EQ(root->SetData(STATE_DATA_MODEL, reinterpret_cast<DWORD_PTR>(model.get())), S_OK);
    int interfaces = 0;
    data->GetNumberOfInterfaces(&interfaces);

    // The same file, now a template: the model takes it as its template and the wizard goes on.
    hub_test::WriteFile(Cwd("ServiceProvider/Germany/Office.cfg"), kTemplate);
    ASSERT_EQ(Machine().GotoStateEx(State("ISPSelectionState"), TRANSITION_JUMP), S_OK);
    ASSERT_TRUE(Next());
    EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
    CTemplateFileParser* parser = nullptr;
    model->GetTFP(&parser);
    ASSERT_NE(parser, nullptr);
    CString output;
    parser->GetOutputFileName(output);
    EXPECT_EQ(output, "Template.out");

    // A configuration of the router's own interfaces is taken whole, the template dropped; the
    // way to the router stays.
    CInterface* ethernet = nullptr;
    // A configuration is taken whole only if the model has the interfaces and service types it
    // lists. The simulated router is given those of lan.cfg here; without them the file would be
    // refused as in the last step of this test.
    ASSERT_EQ(data->AddInterface(INTERFACE_ETHERNET, &ethernet), S_OK);
    // The router offers the service types the file lists.
    ASSERT_EQ(data->AddSupportedService(SERVICE_DHCPSERVER), S_OK);
    ASSERT_EQ(data->AddSupportedService(SERVICE_IPROUTING), S_OK);
    hub_test::WriteFile(Cwd("ServiceProvider/Germany/Office.cfg"),
                        "[Router Security]\r\nRouterName=Edge-2\r\n" + Configuration(4));
    ASSERT_EQ(Machine().GotoStateEx(State("ISPSelectionState"), TRANSITION_JUMP), S_OK);
    ASSERT_TRUE(Next());
    EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
    char routerName[64] = {};
    data->GetRouterName(routerName, sizeof routerName);
    EXPECT_STREQ(routerName, "Edge-2");
    // Starts with the value the check rules out, so a getter that wrote nothing would fail it. The
    // file itself asks for connection type 4, a file target, and that must not replace the live
    // connection.
    CONNECTION_C_TYPE desired = CONNECTION_C_FILE;
    connection = nullptr;
    ASSERT_EQ(data->GetCurrentConnection(&connection), S_OK);
    connection->GetDesiredConnectionType(&desired);
    EXPECT_NE(desired, CONNECTION_C_FILE);
    model->GetTFP(&parser);
    EXPECT_EQ(parser, nullptr);
    // Counted again because the file was just applied; the refusal below is measured against this
    // state.
    data->GetNumberOfInterfaces(&interfaces);

    // A configuration of other interfaces that is no template either: refused and told, the
    // model as it was.
    hub_test::WriteFile(Cwd("ServiceProvider/Germany/Office.cfg"), Configuration(2, "full.cfg"));
    ASSERT_EQ(Machine().GotoStateEx(State("ISPSelectionState"), TRANSITION_JUMP), S_OK);
    session.backend.messageBoxes.clear();
    ASSERT_TRUE(Next());
    EXPECT_EQ(Current(), "ISPSelectionState");
    EXPECT_EQ(Help(), "7007");
    ASSERT_EQ(session.backend.messageBoxes.size(), 1u);
    EXPECT_NE(session.backend.messageBoxes[0].text.find("Office.cfg"), std::string::npos);
    int after = 0;
    data->GetNumberOfInterfaces(&after);
    EXPECT_EQ(after, interfaces);
    // Emptied first, so the name read before the refusal cannot satisfy the check.
    routerName[0] = '\0';
    data->GetRouterName(routerName, sizeof routerName);
    EXPECT_STREQ(routerName, "Edge-2");
    // One root served all three files, as the service's name never changed.
    EXPECT_EQ(log->created, 1);
    // The root has to give up the address before the model is destroyed.
    root->SetData(STATE_DATA_MODEL, 0);
    model.reset();
    // The model's messages from its workers wait for the host's loop.
    m_loop.RunPending();
}

TEST_F(ServiceSelectionTest, AFileForAConnectedRouterMustFitItsServicesAndKeepsItsPhonePortsAndDhcpServer)
{
    Provider("Germany", "Office.cfg", Configuration(2));
    StartAtIspSelection();
    ASSERT_TRUE(ChooseService("Office"));
    ASSERT_TRUE(Next());
    ITLState* root = State("HeronSetup\\HeronSState");
    ASSERT_NE(root, nullptr);
    routersim::Profile profile;
    profile.hostname = "Branch";
    profile.model = "WN-H 12";
    routersim::Simulator sim(profile);
    auto model = ConnectedModel(root, &sim, profile);
    ASSERT_EQ(model->IsConnected(), S_OK);
    CRouterData* data = nullptr;
    ASSERT_EQ(model->GetRouterData(&data), S_OK);

    const int kDhcp = SERVICE_DHCPSERVER, kRouting = SERVICE_IPROUTING, kPots = SERVICE_POTS, kNat = SERVICE_NAT;
    // Each row gives the model before, the file and the model after. In the third, the router has
    // a DHCP server and the file lists only routing but has provisioning on: the server stays
    // supported and Ethernet 0 serves addresses. In the fourth the router has no such server, so
    // the list becomes the file's. Phone services are an exception to the comparison: the second
    // file lists them, the router does not, and it is still taken without them.
    const struct {
        const char* what;
        RouterText router, file;
        bool taken;
        std::vector<int> supported;  // the model's afterwards
        int pots;                    // phone services afterwards
        int ethernetDhcp;            // Ethernet 0 serves DHCP afterwards
    } cases[] = {
        {"phone ports the file leaves out stay supported", {{kDhcp, kRouting, kPots}, 1}, {{kDhcp, kRouting}, 0},
         true, {kDhcp, kRouting, kPots}, 0, 0},
        {"phone services for a router without ports are dropped", {{kDhcp, kRouting}, 0}, {{kDhcp, kRouting, kPots}, 2},
         true, {kDhcp, kRouting}, 0, 0},
        {"provisioning keeps the router's DHCP server, on the PC's side", {{kDhcp, kRouting}}, {{kRouting}, 0, false, true},
         true, {kDhcp, kRouting}, 0, 1},
        {"provisioning adds no DHCP server the router lacks", {{kRouting, kNat}}, {{kRouting}, 0, false, true},
         true, {kRouting}, 0, 1},
        {"a DHCP server without provisioning adds no mark", {{kDhcp, kRouting}}, {{kRouting}, 0, true, false},
         true, {kRouting}, 0, 1},
        {"a service type the router lacks", {{kDhcp, kRouting}}, {{kRouting, kNat}}, false, {kDhcp, kRouting}, 0, 0},
        {"more service types than the router has", {{kRouting}}, {{kDhcp, kRouting}}, false, {kRouting}, 0, 0},
        {"the router's phone services stay when the file is refused", {{kRouting, kPots}, 1}, {{kDhcp, kRouting}},
         false, {kRouting, kPots}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Loads the router anew in each pass, so what an earlier file left in the model does not
        // decide a later case.
        RouterIs(*model, c.router);
        // Router and file both carry the name Edge-2, so the name is changed in between. It reads
        // Edge-2 again only if the file was applied.
        data->SetRouterName("Before");
        hub_test::WriteFile(Cwd("ServiceProvider/Germany/Office.cfg"), RouterConfiguration(c.file));
        ASSERT_EQ(Machine().GotoStateEx(State("ISPSelectionState"), TRANSITION_JUMP), S_OK);
        session.backend.messageBoxes.clear();
        ASSERT_TRUE(Next());
        char name[64] = {};
        data->GetRouterName(name, sizeof name);
        EXPECT_STREQ(name, c.taken ? "Edge-2" : "Before");
        EXPECT_EQ(Current(), c.taken ? "HeronSetup\\HeronSState" : "ISPSelectionState");
        EXPECT_EQ(session.backend.messageBoxes.size(), c.taken ? 0u : 1u);
        // A refused file must leave these lists as the router had them; the checks are the same
        // for both outcomes and only the expected values differ.
        EXPECT_EQ(Supported(*data), c.supported);
        EXPECT_EQ(PotsServices(*data), c.pots);
        EXPECT_EQ(EthernetServesDhcp(*data), c.ethernetDhcp);
        // The way to the router stays.
        CCurrentConnection* connection = nullptr;
        CInterface* connected = nullptr;
        CONNECTION_C_TYPE desired = CONNECTION_C_UNKNOWN;
        ASSERT_EQ(data->GetCurrentConnection(&connection), S_OK);
        connection->GetDesiredConnectionType(&desired);
        EXPECT_EQ(desired, CONNECTION_C_TELNET);
        EXPECT_EQ(connection->GetConnectedInterface(&connected), S_OK);
        // Taking a file changes the interfaces in the model, so the link to the connected one has
        // to be there again afterwards.
        EXPECT_NE(connected, nullptr);
        if (!c.taken) {
            // A refusal counts as a new choice until the user goes back.
            ASSERT_TRUE(Back());
        }
    }
    // All eight cases used the same service name, so the first root is still the only one.
    EXPECT_EQ(log->created, 1);
    EndModel(root, model);
}

TEST_F(ServiceSelectionTest, AConfigurationFileTargetTakesAnyReadableFileAndMarksItsDhcpServer)
{
    Provider("Germany", "Office.cfg", Configuration(2));
    StartAtIspSelection();
    ASSERT_TRUE(ChooseService("Office"));
    ASSERT_TRUE(Next());
    ITLState* root = State("HeronSetup\\HeronSState");
    ASSERT_NE(root, nullptr);
    // Without a simulator the target is a configuration file, and there is no live router to
    // compare with.
    auto model = ConnectedModel(root, nullptr, routersim::Profile());
    ASSERT_EQ(model->IsConnected(), S_OK);
    CRouterData* data = nullptr;
    ASSERT_EQ(model->GetRouterData(&data), S_OK);
    DWORD device = 0;
    ASSERT_EQ(model->GetDeviceType(&device), S_OK);
    // What follows holds only for a file target, so the kind of device is made certain first.
    ASSERT_EQ(device, 2u);

    // Nothing is compared for a file; a LAN that serves DHCP marks the service.
    RouterText file;
    // The list leaves the DHCP server out while the Ethernet serves DHCP. The model ends up with
    // four types, the three from here and SERVICE_DHCPSERVER. A connected router in the same
    // position gets no such mark, as the fifth case of the table above shows.
    file.supported = {SERVICE_IPROUTING, SERVICE_NAT, SERVICE_POTS};
    file.pots = 1;
    file.lanDhcp = true;
    hub_test::WriteFile(Cwd("ServiceProvider/Germany/Office.cfg"), RouterConfiguration(file));
    ASSERT_EQ(Machine().GotoStateEx(State("ISPSelectionState"), TRANSITION_JUMP), S_OK);
    ASSERT_TRUE(Next());
    EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
    EXPECT_EQ(Supported(*data), (std::vector<int>{SERVICE_DHCPSERVER, SERVICE_IPROUTING, SERVICE_NAT, SERVICE_POTS}));
    EXPECT_EQ(PotsServices(*data), 1);

    // A file cut short is refused whole: neither its name nor its lists are taken.
    hub_test::WriteFile(Cwd("ServiceProvider/Germany/Office.cfg"),
                        "[Router Security]\r\nRouterName=Cut\r\n" + Configuration(2).substr(0, 300));
    ASSERT_EQ(Machine().GotoStateEx(State("ISPSelectionState"), TRANSITION_JUMP), S_OK);
    ASSERT_TRUE(Next());
    EXPECT_EQ(Current(), "ISPSelectionState");
    EXPECT_EQ(Help(), "7007");
    char name[64] = {};
    data->GetRouterName(name, sizeof name);
    EXPECT_STREQ(name, "Edge-2");
    EXPECT_EQ(PotsServices(*data), 1);
    EndModel(root, model);
}

TEST_F(ServiceSelectionTest, ThePcRenewsItsLeaseOnlyAsADhcpClientOfTheFilesOneServingLan)
{
    // The lease is renewed only if the PC is a DHCP client, the file's LAN serves DHCP and
    // provisioning is off. Each of the other rows changes exactly one of these against the first,
    // so each condition is tested by itself.
    const struct {
        const char* file;
        bool pcDhcp, lanDhcp, provisioning;
        int renew;
    } cases[] = {{"Renew", true, true, false, 1},
                 {"StaticPc", false, true, false, 0},
                 {"NoServer", true, false, false, 0},
                 {"Provisioned", true, true, true, 0}};
    for (const auto& c : cases) {
        RouterText text;
        text.lanDhcp = c.lanDhcp;
        text.provisioning = c.provisioning;
        Provider("Germany", std::string(c.file) + ".cfg", RouterConfiguration(text));
    }
    StartAtIspSelection();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Changes the registry between passes while the host object lives on. The lines below make
        // sure that it reads the new value, or the expected result would rest on the PC of the
        // pass before.
        PcTakesDhcp(c.pcDhcp);
        CHostPC* host = nullptr;
        int dhcp = -1;
        ASSERT_EQ(CHostPC::Instance(&host), S_OK);
        ASSERT_EQ(host->IsDHCPEnabled(&dhcp), S_OK);
        ASSERT_EQ(dhcp, c.pcDhcp ? 1 : 0);
        // The flag is static, and the first case sets it; without this the later cases would see
        // that 1.
        CHostPC::bRenewDHCPLease = 0;
        ASSERT_EQ(Machine().GotoStateEx(State("ISPSelectionState"), TRANSITION_JUMP), S_OK);
        ASSERT_TRUE(ChooseService(c.file));
        ASSERT_TRUE(Next());
        EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
        EXPECT_EQ(CHostPC::bRenewDHCPLease, c.renew);
    }
}

// Runs the same helpers on the service provider page. Both pages share the base class that
// Provider() casts to, so lists, choices and the add button are reached alike.
class ServiceProviderTest : public ServiceSelectionTest {
protected:
    void StartAtServiceProvider()
    {
        hub_test::WriteFile(Cwd("Country.dat"), "Country=Germany\r\n");
        // Two packages make the wizard ask for the router first. Only a Wren router chosen there
        // leads to the service provider page.
        Packages(kBoth);
        ASSERT_EQ(StartHost(), S_OK);
        ASSERT_TRUE(Next());
        ASSERT_EQ(Current(), "SelectRouterState");
        ASSERT_TRUE(Choose("Add a New Wren Router"));
        ASSERT_TRUE(Next());
        ASSERT_EQ(Current(), "ServiceProviderState");
    }
};

TEST_F(ServiceProviderTest, TheProviderPageHandsOverTheChosenRouterAlsoForTheUnlistedChoice)
{
    Provider("Germany", "Console.cfg", Configuration(3));
    Provider("Germany", "Telnet.cfg", Configuration(2));
    StartAtServiceProvider();
    EXPECT_EQ(Country(), "Germany");

    // A console configuration for a new router turns the hand-over into a console connection.
    ASSERT_TRUE(ChooseService("Console"));
    ASSERT_TRUE(Next());
    EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
    // The user asked for a new router, but connection type 3 in the file outweighs that.
    EXPECT_EQ(log->newRouter, 0);
    EXPECT_STREQ(log->packageName, "Wren Router");
    EXPECT_EQ(SelectionSetupRootName, "HeronSetup\\HeronSState");
    EXPECT_EQ(CHostPC::strCFG_FileName, "Console.cfg");

    // The unlisted choice also hands over, with the names emptied.
    ASSERT_EQ(Machine().GotoStateEx(State("ServiceProviderState"), TRANSITION_JUMP), S_OK);
    ASSERT_TRUE(Unlisted());
    ASSERT_TRUE(Next());
    // Unlike the ISP page, this one already knows the router from the selection before it, so even
    // the unlisted choice makes a setup root. It is a new router again, because no console file
    // stands behind it now.
    EXPECT_EQ(log->created, 2);
    EXPECT_EQ(log->newRouter, 1);
    EXPECT_EQ(CHostPC::bWren_HeronUnListed, 1);
    EXPECT_EQ(CHostPC::strCountryName, "");
    EXPECT_EQ(CHostPC::strCFG_FileName, "");
    EXPECT_EQ(Count("HeronSetup\\HeronSState"), 1);
}

// A resumed hand-over of the service provider page is no new choice: Back reaches the page with
// its choice, and the same choices again keep the restored setup root and its answers.
TEST_F(ServiceProviderTest, AResumedChoiceKeepsItsSetupRoot)
{
    Provider("Germany", "Telnet.cfg", Configuration(2));
    hub_test::WriteFile(Cwd("Country.dat"), "Country=Germany\r\n");
    Packages(kBoth);
    ASSERT_EQ(StartHost(), S_OK);
    ASSERT_TRUE(Next());
    ASSERT_TRUE(Choose("Create File for Wren Router"));
    ASSERT_TRUE(Next());
    ASSERT_EQ(Current(), "ServiceProviderState");
    ASSERT_TRUE(ChooseService("Telnet"));
    ASSERT_TRUE(Next());
    ASSERT_EQ(Current(), "HeronSetup\\HeronSState");
    KeepArchive(true);
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_EXIT, 0, 0);
    // These values are static and would outlast the restart. They are emptied so that the page's
    // choice and the comparison with the earlier one can only come from the archive.
    CHostPC::strCountryName.Empty();
    CHostPC::strCFG_FileName.Empty();
    SelectedRouterInfo = RTR_INFO{};
    SelectionSetupRootName.Empty();

    ASSERT_EQ(RestartHost(), S_OK);
    ASSERT_EQ(Current(), "HeronSetup\\HeronSState");
    // The root wrote the name itself and read it back, so its own part of the archive has arrived
    // as well.
    EXPECT_STREQ(log->restoredName, "Wren Router");
    ASSERT_TRUE(Back());
    ASSERT_EQ(Current(), "ServiceProviderState");
    EXPECT_EQ(Chosen(), "Telnet");
    ASSERT_TRUE(Back());
    ASSERT_EQ(Current(), "SelectRouterState");
    // The same router has to be picked again, since the choice is the router and the service
    // together; a different one would call for a new root.
    ASSERT_TRUE(Choose("Create File for Wren Router"));
    ASSERT_TRUE(Next());
    ASSERT_EQ(Current(), "ServiceProviderState");
    EXPECT_EQ(Count("HeronSetup\\HeronSState"), 1);
    ASSERT_TRUE(Next());
    EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
    EXPECT_EQ(log->created, 1);  // the restored root alone
    // A root that got router information again would have its restored name overwritten. None was
    // sent, so its answers stand.
    EXPECT_EQ(log->routerInfos, 0);
    EXPECT_EQ(log->destroyed, 0);
}

TEST_F(ServiceProviderTest, TheProviderStateOnlyNotesTheVersionAndModelReturns)
{
    Provider("Germany", "Telnet.cfg", Configuration(2));
    StartAtServiceProvider();
    ITLState* state = State("ServiceProviderState");
    ASSERT_NE(state, nullptr);
    ITLState* claimer = nullptr;
    // This state answers 1 and leaves the claimer empty, where the ISP state claims the message
    // with 0.
    EXPECT_EQ(state->ProcessMessage(0, MT_CONNECT_MODEL_NOT_SUPPORTED, reinterpret_cast<LPARAM>(&claimer), 0), 1);
    EXPECT_EQ(claimer, nullptr);
    // For this message it fills in the claimer but still answers 1, so the answer alone does not
    // tell whether the return was claimed.
    EXPECT_EQ(state->ProcessMessage(0, MT_CONNECT_RETRY_PROVIDER, reinterpret_cast<LPARAM>(&claimer), 0), 1);
    EXPECT_EQ(claimer, state);
    EXPECT_EQ(dynamic_cast<CProviderStateBase*>(state)->ReturnReason(), MT_CONNECT_RETRY_PROVIDER);
    // After a noted return the same choice counts as new: a second root replaces the first.
    ASSERT_TRUE(ChooseService("Telnet"));
    ASSERT_TRUE(Next());
    EXPECT_EQ(log->created, 1);
    ASSERT_EQ(Machine().GotoStateEx(state, TRANSITION_JUMP), S_OK);
    // Sent without a place for a claimer, which the state has to accept; it still notes the
    // return. That is why the unchanged choice below makes a second root.
    state->ProcessMessage(0, MT_CONNECT_VERSION_TOO_OLD, 0, 0);
    ASSERT_TRUE(Next());
    EXPECT_EQ(log->created, 2);
    EXPECT_EQ(Count("HeronSetup\\HeronSState"), 1);
}

TEST_F(ServiceProviderTest, AHeronRouterPassesThePageOver)
{
    Provider("Germany", "Telnet.cfg", Configuration(2));
    hub_test::WriteFile(Cwd("Country.dat"), "Country=Germany\r\n");
    Packages(kBoth);
    ASSERT_EQ(StartHost(), S_OK);
    ASSERT_TRUE(Next());
    ASSERT_TRUE(Choose("Add a New Heron Router"));
    ASSERT_TRUE(Next());
    // The provider page concerns Wren routers only, so the wizard goes from the selection straight
    // to the setup root.
    EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
    auto* state = dynamic_cast<CProviderStateBase*>(State("ServiceProviderState"));
    ASSERT_NE(state, nullptr);
    BSTR text = nullptr;
    int current = 0, completed = 0;
    // A state that was passed over gives no entry for the task list and says so with E_FAIL.
    EXPECT_EQ(state->get_TaskListDlg(&text, &current, &completed), E_FAIL);
}

TEST_F(ServiceProviderTest, TheProviderStateKeepsAllButTheFirstPhoneServiceTheModelTookFromTheFile)
{
    Provider("Germany", "Telnet.cfg", Configuration(2));
    StartAtServiceProvider();
    ASSERT_TRUE(ChooseService("Telnet"));
    ASSERT_TRUE(Next());
    ITLState* root = State("HeronSetup\\HeronSState");
    ASSERT_NE(root, nullptr);
    routersim::Profile profile;
    profile.hostname = "Branch";
    profile.model = "WN-H 12";
    routersim::Simulator sim(profile);
    auto model = ConnectedModel(root, &sim, profile);
    ASSERT_EQ(model->IsConnected(), S_OK);
    CRouterData* data = nullptr;
    ASSERT_EQ(model->GetRouterData(&data), S_OK);
    // A router with DHCP server and routing but no phone ports, the default of RouterText.
    RouterIs(*model, RouterText{});
    RouterText file;
    file.supported = {SERVICE_DHCPSERVER, SERVICE_IPROUTING, SERVICE_POTS};
    file.pots = 2;
    hub_test::WriteFile(Cwd("ServiceProvider/Germany/Telnet.cfg"), RouterConfiguration(file));
    ASSERT_EQ(Machine().GotoStateEx(State("ServiceProviderState"), TRANSITION_JUMP), S_OK);
    ASSERT_TRUE(Next());
    EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
    EXPECT_EQ(log->created, 1);
    // The router has no phone ports, so the type is not kept as supported. Of the two phone
    // services in the file one is left in the model, whereas the ISP page's state leaves none in
    // the same case. Both results are expected, so a change to shared code must keep them apart.
    EXPECT_EQ(Supported(*data), (std::vector<int>{SERVICE_DHCPSERVER, SERVICE_IPROUTING}));
    EXPECT_EQ(PotsServices(*data), 1);
    EndModel(root, model);
}

}  // namespace
