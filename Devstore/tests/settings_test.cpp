/*
 * Tests the settings objects kept beside the router model: GUI settings, router messages, main
 * board, neighbourhood, current connection, provisioning, service selection and skipped dialogs.
 * The usual path is to set values, save them to an ini file or pass them through RoundTrip, load
 * them into a fresh object and compare. The message listener is cleared just before a step whose
 * change messages are counted. Several tests also fix which values are deliberately not carried
 * over, such as unreported readings, a reboot count of zero or pages that were not visited.
 */
#include "DevstoreTestSupport.h"

#include "Devstore/CurrentConnection.h"
#include "Devstore/DataMessages.h"
#include "Devstore/GUISetting.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/RouterMBoard.h"
#include "Devstore/RouterMessage.h"
#include "Devstore/RouterNeighborhood.h"
#include "Devstore/ServiceSelection.h"
#include "Devstore/SkippedDialogs.h"
#include "Localsys/IniFile.h"

#include <cstring>

using namespace devstore_test;

namespace {

// Starting from def keeps the result defined even if the read writes nothing. Callers pass a
// default that differs from the value they expect, such as 9 where 0 or -1 should be found, so a
// missing entry cannot pass for a stored one.
int IniInt(const CIniFile& file, const char* section, const char* key, int def)
{
    int value = def;
    file.ReadInt(&value, section, key, def);
    return value;
}

class SettingsTest : public ModelTest {
protected:
    // Writes one object to a memory archive and loads it into another of the same class. The casts
    // select the streaming operators of CArchiveObject. A load that is refused throws before
    // m_lastArchive is updated.
    template <class T>
    void RoundTrip(T& from, T& into)
    {
        CArchiver out;
        ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
        out << static_cast<CArchiveObject&>(from);
        CArchiver in;
        ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
        in >> static_cast<CArchiveObject&>(into);
        m_lastArchive.assign(out.GetBytes().begin(), out.GetBytes().end());
    }
    // File and Path resolve a name in the same directory, so a test can write raw text and read it
    // through CIniFile, or the other way round.
    CIniFile File(const char* name = "model.cfg") { return CIniFile((Cwd() + "/" + name).c_str()); }
    std::string Path(const char* name = "model.cfg") { return Cwd() + "/" + name; }
    // Raw bytes of the last successful round trip, kept after the archive itself is gone so that
    // tests can search them for clear text or damage them on purpose.
    std::string m_lastArchive;
};

// ---- GUI settings ----

TEST_F(SettingsTest, GuiSettingTextsFillTheCallersBuffer)
{
    CGUISetting setting(Root());
    EXPECT_EQ(setting.SetValue(""), E_INVALIDARG);
    ASSERT_EQ(setting.SetValue("abcdef"), S_OK);
    // One byte more than the size passed below. The x left in the last place shows that exactly
    // three characters are copied and that no terminator is added when the text does not fit.
    char three[4] = {'x', 'x', 'x', 'x'};
    ASSERT_EQ(setting.GetValue(three, 3), S_OK);
    EXPECT_EQ(std::string(three, 4), "abcx");
    char eight[8];
    // With room to spare the rest is filled with zeros: six characters and two nulls replace all
    // eight x marks.
    std::memset(eight, 'x', sizeof eight);
    ASSERT_EQ(setting.GetValue(eight, 8), S_OK);
    EXPECT_EQ(std::string(eight, 8), std::string("abcdef\0\0", 8));

    m_listener->Clear();
    ASSERT_EQ(setting.SetValue("abcdef"), S_OK);
    EXPECT_EQ(m_listener->Total(), 0);
    // Values are compared with regard to case, so this counts as a change.
    ASSERT_EQ(setting.SetValue("ABCDEF"), S_OK);
    EXPECT_EQ(m_listener->Count(MT_DATA_GUI_SETTING_VALUE_CHANGED), 1);
}

TEST_F(SettingsTest, GuiSettingEqualityAndPersistence)
{
    CGUISetting a(Root()), b(Root());
    a.SetKey("K");
    a.SetValue("V");
    b.SetKey("K");
    b.SetValue("V");
    // The same key and value are not enough for equality. The copy made below does compare equal,
    // so it must take over something more than the texts.
    EXPECT_FALSE(a == b);
    CGUISetting copy(a);
    EXPECT_TRUE(copy == a);

    CIniFile file = File();
    ASSERT_EQ(a.SaveConfigFile(file, "CGUISetting(0)"), S_OK);
    CGUISetting read(Root());
    read.SetKey("Old");
    CFG_TYPE kind = CFG_ROUTER_DATA;
    ASSERT_EQ(read.ReadConfigFile(file, "CGUISetting(0)", kind), S_OK);
    EXPECT_TRUE(read == a);
    // A section that does not exist is no error and leaves the loaded key alone.
    ASSERT_EQ(read.ReadConfigFile(file, "Missing", kind), S_OK);
    EXPECT_EQ(read.KeyText(), "K");

    CGUISetting restored(Root());
    RoundTrip(a, restored);
    EXPECT_TRUE(restored == a);
}

// A key or value is one line of at most 127 characters: the configuration file carries it back
// whole, blanks included; what it could not carry is refused by the setters and in an archive.
TEST_F(SettingsTest, GuiSettingTextsAreWhatTheFileCarries)
{
    CGUISetting setting(Root());
    ASSERT_EQ(setting.SetKey("InstalledInterfaceCard"), S_OK);
    ASSERT_EQ(setting.SetValue("Serial"), S_OK);
    // The lengths 0, 7, 9, 4 and 128 all differ, so the trace is enough to identify the failing
    // text. The last one is a single character over the limit.
    for (const std::string& bad : {std::string(), std::string("Se\rrial"), std::string("two\nlines"),
                                   std::string("end\r"), std::string(128, 'v')}) {
        SCOPED_TRACE(bad.size());
        EXPECT_EQ(setting.SetValue(bad.c_str()), E_INVALIDARG);
        EXPECT_EQ(setting.SetKey(bad.c_str()), E_INVALIDARG);
        CGUISetting* added = nullptr;
        EXPECT_EQ(m_root->AddGUISetting(bad.c_str(), &added), E_INVALIDARG);
        EXPECT_EQ(added, nullptr);
    }
    int count = -1;
    // The refused additions must not have left half-made entries in the list.
    m_root->GetNumberOfGUISettings(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(setting.KeyText(), "InstalledInterfaceCard");

    // 1 + 125 + 1 = 127 characters, the longest text allowed. The blanks sit at both ends because
    // that is where reading an ini file tends to trim; the service selection test below shows
    // leading blanks being dropped.
    const std::string longest = " " + std::string(125, 'v') + " ";
    ASSERT_EQ(setting.SetValue(longest.c_str()), S_OK);
    CIniFile file = File();
    ASSERT_EQ(setting.SaveConfigFile(file, "CGUISetting(0)"), S_OK);
    CGUISetting read(Root());
    CFG_TYPE kind = CFG_ROUTER_DATA;
    ASSERT_EQ(read.ReadConfigFile(file, "CGUISetting(0)", kind), S_OK);
    char value[160] = {};
    // One byte is held back because the getter adds no terminator when a text fills the buffer;
    // the last zero then still ends the string.
    read.GetValue(value, sizeof value - 1);
    EXPECT_EQ(std::string(value), longest);

    // An archived value with a line break in it is refused.
    ASSERT_EQ(setting.SetValue("Se-rial"), S_OK);
    CGUISetting copy(Root());
    RoundTrip(setting, copy);
    std::string damaged = m_lastArchive;
    // Seven characters are exchanged for seven, so lengths recorded in the archive stay right and
    // the refusal can be put down to the line break alone.
    damaged.replace(damaged.find("Se-rial"), 7, "Se\rrial");
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(damaged.data(), damaged.size()), S_OK);
    EXPECT_THROW(in >> static_cast<CArchiveObject&>(copy), CArchiveException);
}

// ---- router messages ----

TEST_F(SettingsTest, RouterMessageDefaultsAndLimits)
{
    // The constructor stamps the message with the current time. Taking the clock before and after
    // gives bounds that hold even if a second passes in between.
    CTime before = CTime::GetCurrentTime();
    CRouterMessage message(Root());
    CTime after = CTime::GetCurrentTime();
    CTime time;
    int type = 0;
    // Preset to a different status, so the default of 1 must be written by the getter.
    MESSAGE_STATUS status = MESSAGE_STATUS_3;
    message.GetMessageTime(&time);
    message.GetMessageType(&type);
    message.GetMessageStatus(&status);
    EXPECT_GE(time.GetTime(), before.GetTime());
    EXPECT_LE(time.GetTime(), after.GetTime());
    EXPECT_EQ(type, -1);
    EXPECT_EQ(status, 1);
    // 0 and 4 lie just outside the statuses used here, which run from 1 to 3.
    EXPECT_EQ(message.SetMessageStatus(static_cast<MESSAGE_STATUS>(0)), E_INVALIDARG);
    EXPECT_EQ(message.SetMessageStatus(static_cast<MESSAGE_STATUS>(4)), E_INVALIDARG);
    m_listener->Clear();
    message.SetMessageType(3);
    message.SetMessageType(3);
    EXPECT_EQ(m_listener->Count(MT_DATA_ROUTER_MESSAGE_MESSAGE_TYPE_CHANGED), 1);
}

TEST_F(SettingsTest, RouterMessageRoundTripsToTheSecond)
{
    CRouterMessage message(Root());
    // The parts all differ, so month and day, or minute and second, cannot be swapped without the
    // comparison noticing.
    message.SetMessageTime(CTime(2024, 3, 9, 17, 45, 31));
    message.SetMessageType(12);
    message.SetMessageStatus(MESSAGE_STATUS_2);
    CIniFile file = File();
    ASSERT_EQ(message.SaveConfigFile(file, "RouterMessage(0)"), S_OK);
    std::string text = ReadFile(Path());
    // The time is stored as one entry per part, which is what lets the comparison below be exact
    // to the second.
    EXPECT_NE(text.find("Time_Year=2024"), std::string::npos);
    EXPECT_NE(text.find("Time_Second=31"), std::string::npos);
    CRouterMessage read(Root());
    CFG_TYPE kind = CFG_ROUTER_DATA;
    ASSERT_EQ(read.ReadConfigFile(file, "RouterMessage(0)", kind), S_OK);
    EXPECT_TRUE(read == message);

    CRouterMessage restored(Root());
    RoundTrip(message, restored);
    EXPECT_TRUE(restored == message);

    // A section without a date keeps the message's time.
    CTime kept;
    read.GetMessageTime(&kept);
    ASSERT_EQ(read.ReadConfigFile(file, "Nothing", kind), S_OK);
    CTime now;
    read.GetMessageTime(&now);
    EXPECT_EQ(now.GetTime(), kept.GetTime());
}

// ---- main board ----

TEST_F(SettingsTest, MainBoardRefusesUnreportedValues)
{
    CRouterMBoard board(Root());
    // -1 is the mark of a value not yet reported and cannot be set, whereas 0 is a genuine
    // reading.
    EXPECT_EQ(board.SetCPU5Sec(-1), E_INVALIDARG);
    EXPECT_EQ(board.SetCPU5Sec(0), S_OK);
    board.SetMemoryTotal(4096);

    CRouterMBoard blank(Root());
    long blankID = 0;
    blank.GetUniqueID(&blankID);
    m_listener->Clear();
    // The blank board's readings are all unreported, so none replaces the 4096 and no message is
    // sent. What the base class holds is still taken over, which is why the base comparison below
    // succeeds while the full one fails.
    board = blank;
    EXPECT_EQ(m_listener->Total(), 0);
    int total = 0;
    board.GetMemoryTotal(&total);
    EXPECT_EQ(total, 4096);
    EXPECT_TRUE(board.CUniqueListMember::operator==(blank));
    EXPECT_FALSE(board == blank);
}

TEST_F(SettingsTest, MainBoardFileAndArchive)
{
    CRouterMBoard board(Root());
    // Six different numbers, so two entries mixed up in the file or the archive would make the
    // comparison fail.
    board.SetCPU5Sec(5);
    board.SetCPU1Min(6);
    board.SetCPU5Min(7);
    board.SetMemoryTotal(100);
    board.SetMemoryFree(40);
    board.SetMemoryUsed(60);
    CIniFile file = File();
    ASSERT_EQ(board.SaveConfigFile(file), S_OK);
    CRouterMBoard read(Root());
    CFG_TYPE kind = CFG_BOTH;
    ASSERT_EQ(read.ReadConfigFile(file, kind), S_OK);
    EXPECT_TRUE(read == board);

    // Nothing has been written to this file. The reader must return S_OK, keep the free memory of
    // 1 that was set, and leave the unset CPU value at -1.
    CIniFile empty = File("empty.cfg");
    CRouterMBoard untouched(Root());
    untouched.SetMemoryFree(1);
    ASSERT_EQ(untouched.ReadConfigFile(empty, kind), S_OK);
    int value = 0;
    untouched.GetMemoryFree(&value);
    EXPECT_EQ(value, 1);
    untouched.GetCPU5Min(&value);
    EXPECT_EQ(value, -1);

    CRouterMBoard restored(Root());
    RoundTrip(board, restored);
    EXPECT_TRUE(restored == board);
}

// ---- neighbourhood ----

TEST_F(SettingsTest, NeighbourhoodListAndEquality)
{
    CRouterNeighborhood hood(Root());
    int count = -1;
    hood.GetNumberOfRouters(&count);
    EXPECT_EQ(count, 0);
    char buffer[32];
    // With an empty list even index 0 is out of range.
    EXPECT_EQ(hood.GetRouterName(0, buffer, sizeof buffer), E_INVALIDARG);
    EXPECT_EQ(hood.GetRouterName(-1, buffer, sizeof buffer), E_INVALIDARG);
    // One null text is enough to refuse the entry; the count of 3 below shows that nothing was
    // added for it.
    EXPECT_EQ(hood.AddRouter("a", nullptr, "b"), E_POINTER);
    ASSERT_EQ(hood.AddRouter("Branch1", "10.0.0.1", "CBX-A"), S_OK);
    // An identical entry is accepted again: the list does not remove duplicates, so the count is 3
    // and not 2.
    ASSERT_EQ(hood.AddRouter("Branch1", "10.0.0.1", "CBX-A"), S_OK);
    ASSERT_EQ(hood.AddRouter("Branch2", "192.168.100.200", "CBX-B"), S_OK);
    hood.GetNumberOfRouters(&count);
    EXPECT_EQ(count, 3);

    // The address has exactly 15 characters. Passing 15 fills the buffer without a terminator, and
    // the x in the sixteenth byte proves that nothing was written past the given size.
    char address[16];
    std::memset(address, 'x', sizeof address);
    ASSERT_EQ(hood.GetRouterIPAddress(2, address, 15), S_OK);
    EXPECT_EQ(std::string(address, 15), "192.168.100.200");
    EXPECT_EQ(address[15], 'x');

    // Every entry of this object found in the other; the counts are not compared.
    CRouterNeighborhood other(Root());
    // Copies the base class part alone, without the list. The comparison below then depends on the
    // entries, which are added in another order.
    other.CUniqueListMember::operator=(hood);
    other.AddRouter("Branch2", "192.168.100.200", "CBX-B");
    other.AddRouter("Branch1", "10.0.0.1", "CBX-A");
    other.AddRouter("Extra", "1.1.1.1", "X");
    // Order and duplicates do not matter: both Branch1 entries of hood are met by the one in
    // other. The reverse fails because Extra is missing from hood, so this comparison is not
    // symmetric and the operands cannot be exchanged freely.
    EXPECT_TRUE(hood == other);
    EXPECT_FALSE(other == hood);

    CRouterNeighborhood assigned(Root());
    assigned = hood;
    assigned.GetNumberOfRouters(&count);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(hood.ClearListOfRouters(), S_OK);
    hood.GetNumberOfRouters(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(hood.GetRouterSVT(0, buffer, sizeof buffer), E_INVALIDARG);
}

// ---- current connection ----

TEST_F(SettingsTest, CurrentConnectionDefaultsAndPorts)
{
    CCurrentConnection cc(Root());
    // Preset to a real type, so that the unknown default must come from the getter.
    CONNECTION_C_TYPE type = CONNECTION_C_FILE;
    cc.GetDesiredConnectionType(&type);
    EXPECT_EQ(type, CONNECTION_C_UNKNOWN);
    cc.GetCurrentConnectionType(&type);
    EXPECT_EQ(type, CONNECTION_C_UNKNOWN);
    int port = 0;
    cc.get_COMPortNumber(&port);
    EXPECT_EQ(port, -1);
    cc.get_TelnetPortNumber(&port);
    EXPECT_EQ(port, 23);
    // A marker that is not dereferenced: the getter has to replace it with null even while it
    // reports E_UNEXPECTED.
    CInterface* itf = reinterpret_cast<CInterface*>(0x1);
    EXPECT_EQ(cc.GetConnectedInterface(&itf), E_UNEXPECTED);
    EXPECT_EQ(itf, nullptr);

    // Port 0 reads back as -1, and the telnet port -5 further down as 23, the values that were in
    // place before the calls.
    cc.set_COMPortNumber(0);
    cc.get_COMPortNumber(&port);
    EXPECT_EQ(port, -1);
    cc.set_TelnetPortNumber(-5);
    cc.get_TelnetPortNumber(&port);
    EXPECT_EQ(port, 23);
    cc.set_TelnetPortNumber(2323);
    cc.get_TelnetPortNumber(&port);
    EXPECT_EQ(port, 2323);
    EXPECT_EQ(cc.SetDesiredConnectionType(static_cast<CONNECTION_C_TYPE>(6)), E_INVALIDARG);
    EXPECT_EQ(cc.SetDesiredConnectionType(static_cast<CONNECTION_C_TYPE>(0)), E_INVALIDARG);
}

TEST_F(SettingsTest, CurrentConnectionSettersAndLoginState)
{
    CCurrentConnection cc(Root());
    m_listener->Clear();
    cc.SetUserName("admin");
    cc.SetUserName("admin");
    EXPECT_EQ(m_listener->Count(MT_DATA_CURRENT_CONNECTION_USER_NAME_CHANGED), 1);
    EXPECT_EQ(cc.SetUserName(""), E_INVALIDARG);
    // A line break or a pipe is refused in both passwords, as is the empty user name above.
    EXPECT_EQ(cc.SetPassword("pw\nreload"), E_INVALIDARG);
    EXPECT_EQ(cc.SetEnablePassword("a|b"), E_INVALIDARG);

    m_listener->Clear();
    // A null BSTR stands for an empty string. Here it empties the user name and sends no message,
    // although the narrow setter refuses an empty text. The desired address below treats null as
    // an error instead.
    ASSERT_EQ(cc.set_UserName(nullptr), S_OK);
    char name[16] = "x";
    cc.GetUserNameA(name, sizeof name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(m_listener->Total(), 0);
    BSTR bad = platform::AllocBstrFromUtf8("pw\r\nx");
    EXPECT_EQ(cc.set_Password(bad), E_INVALIDARG);
    // The test allocated this BSTR and has to free it itself, even though the setter refused it.
    SysFreeString(bad);
    EXPECT_EQ(cc.set_DesiredIPAddress(nullptr), E_POINTER);

    cc.SetLoggedIn(1);
    int logged = 0;
    cc.GetLoggedIn(&logged);
    EXPECT_EQ(logged, 1);
    // Losing the connection also ends the login. Connecting again over telnet does not bring it
    // back, so SetLoggedIn has to be called anew after each connection.
    cc.SetCurrentConnectionType(CONNECTION_C_NOT_CONNECTED);
    cc.GetLoggedIn(&logged);
    EXPECT_EQ(logged, 0);
    cc.SetCurrentConnectionType(CONNECTION_C_TELNET);
    cc.GetLoggedIn(&logged);
    EXPECT_EQ(logged, 0);

    m_listener->Clear();
    cc.SetDesiredIPAddress("10.1.1.1");
    cc.BlankDesiredIPAddress();
    cc.BlankDesiredIPAddress();
    // One message comes from setting the address and one from blanking it; the second blanking
    // changes nothing and is silent.
    EXPECT_EQ(m_listener->Count(MT_DATA_CURRENT_CONNECTION_DESIRED_IP_ADDRESS_CHANGED), 2);
}

TEST_F(SettingsTest, CurrentConnectionCopyAndConnectedInterface)
{
    CCurrentConnection source(Root()), target(Root());
    source.SetUserName("user");
    target.SetPassword("keepme");
    // The source has no password, and that lack does not wipe the target's own. Assignment
    // therefore merges: the user name is taken over, keepme stays, and the two objects do not
    // compare equal.
    target = source;
    char buffer[16];
    target.GetPassword(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "keepme");
    target.GetUserNameA(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "user");
    EXPECT_FALSE(target == source);

    CInterface* itf = nullptr;
    ASSERT_EQ(m_root->AddInterface(INTERFACE_ETHERNET, &itf), S_OK);
    ASSERT_EQ(source.SetConnectedInterface(itf), S_OK);
    // The copy refers to the same interface object, not to a duplicate of it, as the pointer
    // comparison below shows.
    CCurrentConnection copy(source);
    CInterface* found = nullptr;
    ASSERT_EQ(copy.GetConnectedInterface(&found), S_OK);
    EXPECT_EQ(found, itf);
    EXPECT_TRUE(copy == source);
}

TEST_F(SettingsTest, CurrentConnectionFileAndArchive)
{
    CCurrentConnection cc(Root());
    cc.SetDesiredConnectionType(CONNECTION_C_FILE);
    cc.SetPassword("ConnPw1");
    cc.SetEnablePassword("ConnPw2");
    cc.SetUserName("who");
    CIniFile file = File();
    ASSERT_EQ(cc.SaveConfigFile(file), S_OK);
    CCurrentConnection read(Root());
    // Reading as CFG_ROUTER_DATA succeeds but leaves the desired type unknown, so S_OK does not
    // mean that the type was loaded.
    CFG_TYPE model = CFG_ROUTER_DATA;
    ASSERT_EQ(read.ReadConfigFile(file, model), S_OK);
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    read.GetDesiredConnectionType(&type);
    EXPECT_EQ(type, CONNECTION_C_UNKNOWN);
    // Despite its name, this variable holds CFG_2_3_FORMAT. With that kind the type is read, but
    // the saved file connection comes back as telnet.
    CFG_TYPE both = CFG_2_3_FORMAT;
    ASSERT_EQ(read.ReadConfigFile(file, both), S_OK);
    read.GetDesiredConnectionType(&type);
    EXPECT_EQ(type, CONNECTION_C_TELNET);

    CCurrentConnection restored(Root());
    RoundTrip(cc, restored);
    // The passwords must not be readable in the archive bytes, yet the reads below get them back
    // whole.
    EXPECT_EQ(m_lastArchive.find("ConnPw1"), std::string::npos);
    EXPECT_EQ(m_lastArchive.find("ConnPw2"), std::string::npos);
    char buffer[16];
    restored.GetPassword(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "ConnPw1");
    restored.GetEnablePassword(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "ConnPw2");
    restored.GetDesiredConnectionType(&type);
    // Unlike the configuration file, the archive keeps the file connection type.
    EXPECT_EQ(type, CONNECTION_C_FILE);
}

// ---- provider provisioning ----

TEST_F(SettingsTest, ProvisioningSectionAndRebootCount)
{
    COstraSystemService ostra(Root());
    // Starts at a value that is neither default, so the getter has to overwrite it.
    int value = 7;
    ostra.GetEnableOstraSystemSupport(value);
    EXPECT_EQ(value, 0);
    ostra.GetRebootCount(value);
    EXPECT_EQ(value, -1);
    CIniFile file = File();
    // The section name passed in has no effect: the values go to a fixed section, and the null
    // passed further down works as well.
    ASSERT_EQ(ostra.SaveConfigFile(file, "Whatever"), S_OK);
    EXPECT_EQ(IniInt(file, "Ostra Systems", "SetOstraSystemSupport", 9), 0);
    EXPECT_EQ(IniInt(file, "Ostra Systems", "RebootCount", 9), -1);

    ostra.SetEnableOstraSystemSupport(1);
    ostra.SetISPSetupURL("http://isp.example/setup");
    ASSERT_EQ(ostra.SaveConfigFile(file, nullptr), S_OK);
    // With support switched on, the count of -1 has become 1 by the time of the save, in the file
    // and, as checked next, in the object.
    EXPECT_EQ(IniInt(file, "Ostra Systems", "RebootCount", 9), 1);
    ostra.GetRebootCount(value);
    EXPECT_EQ(value, 1);

    WriteFile(Path("service.cfg"), "[Ostra Systems]\nRebootCount=0\nISPLocalURL=http://isp.example/home\n");
    CIniFile service = File("service.cfg");
    COstraSystemService read(Root());
    // The file holds a count of 0, which must not replace this 5. The URL from the same section is
    // taken, so the section was read.
    read.SetRebootCount(5);
    CFG_TYPE kind = CFG_2_3_FORMAT;
    ASSERT_EQ(read.ReadConfigFile(service, "x", kind), S_OK);
    read.GetRebootCount(value);
    EXPECT_EQ(value, 5);
    CString url;
    read.GetISPLocalURL(url);
    EXPECT_STREQ(url, "http://isp.example/home");

    COstraSystemService a(Root());
    COstraSystemService b(a);
    // This counter is left out of the comparison, so the copy still equals its source after the
    // change.
    b.SetRebootIPStackStateCount(3);
    EXPECT_TRUE(a == b);

    COstraSystemService restored(Root());
    RoundTrip(ostra, restored);
    restored.GetISPSetupURL(url);
    EXPECT_STREQ(url, "http://isp.example/setup");
}

TEST_F(SettingsTest, ProvisioningDefaultsAreSettings)
{
    // Written before the object is built. No setter or read follows, so both URLs must come from
    // these settings.
    WriteAdmin("DefaultISPSetupURL=http://maker.example/product\nDefaultISPLocalURL=http://maker.example/\n");
    COstraSystemService ostra(Root());
    CString url;
    ostra.GetISPSetupURL(url);
    EXPECT_STREQ(url, "http://maker.example/product");
    ostra.GetISPLocalURL(url);
    EXPECT_STREQ(url, "http://maker.example/");
}

// ---- service selection ----

TEST_F(SettingsTest, ServiceSelectionSection)
{
    CServiceSelection selection(Root());
    CIniFile file = File();
    ASSERT_EQ(selection.SaveConfigFile(file, "ignored"), S_OK);
    EXPECT_EQ(IniInt(file, "Service Selection", "ShowTestConnectionButton", 0), 1);
    EXPECT_EQ(IniInt(file, "Service Selection", "ShowTechSupportInfoButton", 0), 1);
    // This text was not set, yet its entry is written, so a saved file shows the key.
    EXPECT_NE(ReadFile(Path()).find("ISPSuccessText4="), std::string::npos);

    // Holds one entry with two leading blanks. The blanks are dropped on reading, and the first
    // text, which has no entry here, keeps the value the object already had.
    WriteFile(Path("only4.cfg"), "[Service Selection]\nISPSuccessText4=  Done, thanks!\n");
    CServiceSelection read(Root());
    read.SetISPSuccessText1("one");
    CFG_TYPE kind = CFG_BOTH;
    CIniFile only4 = File("only4.cfg");
    ASSERT_EQ(read.ReadConfigFile(only4, nullptr, kind), S_OK);
    CString text;
    read.GetISPSuccessText1(text);
    EXPECT_STREQ(text, "one");
    read.GetISPSuccessText4(text);
    EXPECT_STREQ(text, "Done, thanks!");

    // The support flag is not written to the file, so this save must match the first one byte for
    // byte. Copying does carry the flag, as the copy below shows.
    selection.SetServiceSelectionSupport(0);
    CIniFile second = File("second.cfg");
    ASSERT_EQ(selection.SaveConfigFile(second, nullptr), S_OK);
    EXPECT_EQ(ReadFile(Path("second.cfg")), ReadFile(Path()));
    CServiceSelection copy(selection);
    int support = 1;
    copy.GetServiceSelectionSupport(support);
    EXPECT_EQ(support, 0);
    EXPECT_TRUE(copy == selection);

    CServiceSelection restored(Root());
    RoundTrip(read, restored);
    restored.GetISPSuccessText4(text);
    EXPECT_STREQ(text, "Done, thanks!");
}

// ---- skipped dialogs ----

TEST_F(SettingsTest, SkippedDialogsAreReadLazilyFromTheirFile)
{
    WriteFile(Path("skip.cfg"), "[Skipped Dialogs]\nLANPage=1\n");
    CIniFile file = File("skip.cfg");
    CSkippedDialogs skipped(Root());
    CFG_TYPE kind = CFG_2_3_FORMAT;
    ASSERT_EQ(skipped.ReadConfigFile(file, kind), S_OK);
    // Reading the file creates no entries; a name enters the list when it is first asked for.
    int count = -1;
    skipped.GetNumberOfSkippedDialogs(&count);
    EXPECT_EQ(count, 0);
    int value = -1;
    ASSERT_EQ(skipped.GetDialogSkipped("LANPage", &value), S_OK);
    EXPECT_EQ(value, 1);
    // The second question is answered from the entry, not the file.
    WriteFile(Path("skip.cfg"), "[Skipped Dialogs]\nLANPage=0\n");
    ASSERT_EQ(skipped.GetDialogSkipped("LANPage", &value), S_OK);
    EXPECT_EQ(value, 1);
    skipped.GetNumberOfSkippedDialogs(&count);
    EXPECT_EQ(count, 1);
    // A name found neither in the list nor in the file counts as not skipped, and asking for it is
    // no error.
    ASSERT_EQ(skipped.GetDialogSkipped("Unknown", &value), S_OK);
    EXPECT_EQ(value, 0);

    // Reading refreshes known names and keeps their visited flags.
    char lan[] = "LANPage";
    skipped.SetSkippableStateVisited(lan, 1);
    // The file now says 0. Unlike a repeated question, an explicit read replaces the stored 1, but
    // it leaves the visited flag set above alone.
    ASSERT_EQ(skipped.ReadConfigFile(file, kind), S_OK);
    ASSERT_EQ(skipped.GetDialogSkipped("LANPage", &value), S_OK);
    EXPECT_EQ(value, 0);
    int visited = 0;
    ASSERT_EQ(skipped.GetDialogVisited("LANPage", &visited), S_OK);
    EXPECT_EQ(visited, 1);
}

TEST_F(SettingsTest, OnlyVisitedPagesAreWritten)
{
    CSkippedDialogs skipped(Root());
    ASSERT_EQ(skipped.SetDialogSkipped("WANPage", 1), S_OK);
    CIniFile file = File("out.cfg");
    ASSERT_EQ(skipped.SaveConfigFile(file), S_OK);
    // The default of -1 can only mean that the entry is absent, since skipped values here are 0 or
    // 1.
    EXPECT_EQ(IniInt(file, "Skipped Dialogs", "WANPage", -1), -1);
    char wan[] = "WANPage";
    // Setting the flag to 0 is no visit, so the page still stays out of the file.
    skipped.SetSkippableStateVisited(wan, 0);
    ASSERT_EQ(skipped.SaveConfigFile(file), S_OK);
    EXPECT_EQ(IniInt(file, "Skipped Dialogs", "WANPage", -1), -1);
    skipped.SetSkippableStateVisited(wan, 1);
    ASSERT_EQ(skipped.SaveConfigFile(file), S_OK);
    EXPECT_EQ(IniInt(file, "Skipped Dialogs", "WANPage", -1), 1);

    // A name that would break the file's form is not written.
    ASSERT_EQ(skipped.SetDialogSkipped("Bad=Name", 1), S_OK);
    char bad[] = "Bad=Name";
    skipped.SetSkippableStateVisited(bad, 1);
    // Both conditions for writing are met here, skipped and visited. The equals sign alone keeps
    // the name out, because it separates name and value in an ini line; the save still returns
    // S_OK.
    ASSERT_EQ(skipped.SaveConfigFile(file), S_OK);
    EXPECT_EQ(ReadFile(Path("out.cfg")).find("Bad"), std::string::npos);
}

TEST_F(SettingsTest, SkippedDialogsArchiveKeepsOrderAndFlags)
{
    CSkippedDialogs skipped(Root());
    // B goes in before A, so a list sorted by name would fail the index check below.
    skipped.SetDialogSkipped("B", 1);
    skipped.SetDialogSkipped("A", 0);
    char b[] = "B";
    skipped.SetSkippableStateVisited(b, 1);
    CSkippedDialogs restored(Root());
    // An entry of its own, which loading has to replace rather than add to.
    restored.SetDialogSkipped("Z", 1);
    RoundTrip(skipped, restored);
    EXPECT_TRUE(restored == skipped);
    // The call takes no buffer length, so the buffer must have the size the class declares.
    char name[CSkippedDialogs::kNameSize];
    int value = -1;
    ASSERT_EQ(restored.GetDialogSkippedByIndex(name, &value, 0), S_OK);
    EXPECT_STREQ(name, "B");
    EXPECT_EQ(value, 1);
    int visited = 0;
    restored.GetDialogVisited("B", &visited);
    EXPECT_EQ(visited, 1);
    // Two entries make index 2 the first one out of range, which also confirms that Z is gone.
    EXPECT_EQ(restored.GetDialogSkippedByIndex(name, &value, 2), E_INVALIDARG);
}

}  // namespace
