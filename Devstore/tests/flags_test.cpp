// Wizard flags (derived getters, template flag lines, time windows, file keys) and the error
// notification settings.
#include "Devstore/DataMessages.h"
#include "Devstore/ErrorNotification.h"
#include "Devstore/KVTSettings.h"
#include "NodeTestSupport.h"
#include "Parcelo/Archiver.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Works on the settings object that belongs to the model root. Tests that need a second object for
// a copy or an archive build it themselves on the same root.
class FlagsTest : public node_test::ModelTest {
protected:
    void SetUp() override
    {
        // The base has to run first, because the next line goes through the root it sets up.
        ModelTest::SetUp();
        m_root->GetKVTSettings(&m_flags);
    }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the test goes on to read it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(Path(name)) << text; }
    // Takes the getter as a member pointer so that one helper serves every flag. The start value
    // -1 shows up if a getter succeeds without writing, since flags read 0 or 1.
    int Flag(HRESULT (CKVTSettings::*get)(int*))
    {
        int v = -1;
        EXPECT_EQ((m_flags->*get)(&v), S_OK);
        return v;
    }
    // The buffer starts zeroed, so a getter that writes nothing gives an empty text. The result
    // code is not looked at.
    std::string Text(HRESULT (CKVTSettings::*get)(char*, unsigned long))
    {
        char text[256] = {};
        (m_flags->*get)(text, sizeof text);
        return text;
    }
    CKVTSettings* m_flags = nullptr;
};

TEST_F(FlagsTest, ForcedStaticAddressDefaultsAreStored)
{
    CString address, mask;
    EXPECT_EQ(m_flags->GetForceStaticIPAddress(&address), S_OK);
    EXPECT_EQ(m_flags->GetForceStaticIPMask(&mask), S_OK);
    EXPECT_STREQ(address.GetString(), "10.0.0.2");
    EXPECT_STREQ(mask.GetString(), "255.0.0.0");
    // The getters do not agree on a null pointer: this one fails, while the next returns S_FALSE,
    // which the SUCCEEDED macro counts as success.
    EXPECT_EQ(m_flags->GetForceStaticIPAddress(nullptr), E_FAIL);
    EXPECT_EQ(m_flags->GetAOCShortHoldTime(nullptr), S_FALSE);
    // Stored now: the archive carries them.
    CArchiver out;
    out.CreateForMemoryOut(1);
    out << static_cast<CArchiveObject&>(*m_flags);
    CKVTSettings other(&m_pRoot);
    CArchiver in;
    in.OpenForMemoryIn(out.GetBytes());
    in >> static_cast<CArchiveObject&>(other);
    // The other object never had its address getters called, so it can match only if the defaults
    // came through the archive.
    EXPECT_EQ(other == *m_flags, 1);
}

TEST_F(FlagsTest, DerivedGetters)
{
    // The want columns hold what the getters report, which may differ from what was stored. In the
    // first row the PC gateway flag is stored as 0 but reads 1, and the two flags stored as 1 read
    // 0, because the automatic change is on.
    struct Case {
        int automatic, force, pcGateway, routerGateway, forceStatic, dhcp;
        int wantPCGateway, wantRouterGateway, wantForceStatic;
    } cases[] = {
        {1, 0, 0, 1, 1, 1, 1, 0, 0},  // automatic change hides force-static and router-as-gateway
        {1, 1, 0, 0, 0, 0, 0, 1, 0},  // force router LAN address as gateway wins
        {0, 0, 0, 1, 1, 0, 0, 1, 1},
        {0, 0, 1, 1, 0, 0, 1, 0, 0},  // PC gateway as router address excludes the other way
    };
    // All rows share one settings object, so each row writes every flag the getters depend on; one
    // left out would carry over from the row before.
    for (const Case& c : cases) {
        m_flags->SetAutomaticStackChangeByTrellan(c.automatic);
        m_flags->SetForceRouterLanIPAsGateway(c.force);
        m_flags->SetPCGatewayAsRouterLANIP(c.pcGateway);
        m_flags->SetRouterLANIPAsPCGateway(c.routerGateway);
        m_flags->SetForceStaticOnPC(c.forceStatic);
        EXPECT_EQ(Flag(&CKVTSettings::GetPCGatewayAsRouterLANIP), c.wantPCGateway);
        EXPECT_EQ(Flag(&CKVTSettings::GetRouterLANIPAsPCGateway), c.wantRouterGateway);
        EXPECT_EQ(Flag(&CKVTSettings::GetForceStaticOnPC), c.wantForceStatic);
    }
    EXPECT_EQ(m_flags->GetPCGatewayAsRouterLANIP(nullptr), E_FAIL);
    EXPECT_EQ(m_flags->GetHidePAT(nullptr), E_POINTER);
}

TEST_F(FlagsTest, TimeWindowChecks)
{
    // One or two digits are enough on each side, but both sides must be there. Hours run from 0 to
    // 23 and minutes from 0 to 59. The last case does not fit a 32-bit integer and must be
    // refused, not wrapped into range.
    struct Case {
        const char* text;
        int valid;
    } cases[] = {{"7:5", 1}, {"07:05", 1}, {"23:59", 1}, {"0:0", 1}, {"24:00", 0}, {":30", 0},
                 {"12:", 0}, {"12:3a", 0}, {"12:60", 0}, {"1:2:3", 0}, {"", 0}, {"-1:10", 0},
                 {"99999999999:1", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CKVTSettings::IsTimeValid(c.text), c.valid) << c.text;
    EXPECT_EQ(m_flags->SetStartTime(""), E_INVALIDARG);
    // The setter refuses an empty text but does not check the time format, so "abc" is stored as
    // given. The format matters when a file is read, where a bad time is replaced.
    EXPECT_EQ(m_flags->SetStartTime("abc"), S_OK);
    EXPECT_EQ(Text(&CKVTSettings::GetStartTime), "abc");
    // Unlike the start time, the relay address may be empty, which clears it.
    EXPECT_EQ(m_flags->SetRemoteDHCPServerAddress(""), S_OK);
    EXPECT_EQ(m_flags->SetRemoteDHCPServerAddress("10.0.0.1\nenable"), E_INVALIDARG);
}

TEST_F(FlagsTest, TemplateFlagLines)
{
    // Flag lines begin with "!", leading blanks allowed, and blanks around a value are dropped. A
    // line of spaces does not end the reading, so the second mask is still taken; the truly empty
    // line does end it, so the last flag is never reached.
    Write("t.cfg",
          "; template\n"
          "  !SetForceStaticAddressOnPCAlways=1\n"
          "!ForceStaticIPAddress= 192.168.5.9 \n"
          "!ForceStaticIPMask=255.255.255.0\n"
          "SetRouterToDefaultConfig=1\n"
          "   \n"
          "!ForceStaticIPMask=255.255.0.0\n"
          "\n"
          "!SetForcePCAsDHCPClientAlways=1\n");
    // Set to 1 beforehand so that the reset is visible: reading a template puts back to 0 a flag
    // that has no "!" line.
    m_flags->SetSetDefaultOnRouter(1);
    ASSERT_EQ(m_flags->ReadTemplateFileForCFGFlags(Path("t.cfg").c_str()), S_OK);
    // With the automatic change on, the getter for the forced static address would report 0
    // whatever the template says.
    m_flags->SetAutomaticStackChangeByTrellan(0);
    EXPECT_EQ(Flag(&CKVTSettings::GetForceStaticOnPC), 1);
    EXPECT_EQ(Flag(&CKVTSettings::GetChgIPStackOnConsole), 1);
    EXPECT_EQ(Flag(&CKVTSettings::GetPCAsDHCPClient), 0);  // after the empty line
    EXPECT_EQ(Flag(&CKVTSettings::GetSetDefaultOnRouter), 0);  // no "!" line for it
    CString address, mask;
    m_flags->GetForceStaticIPAddress(&address);
    m_flags->GetForceStaticIPMask(&mask);
    EXPECT_STREQ(address.GetString(), "192.168.5.9");
    EXPECT_STREQ(mask.GetString(), "255.255.0.0");  // a later line wins

    // A forced address that is no address is not taken; a missing file changes nothing.
    Write("bad.cfg", "!ForceStaticIPAddress=10.0.0.1;reload\n!ForceStaticIPMask=255.0.0.0\n");
    // The read succeeds even though the address is refused, and the address from the first
    // template stays.
    ASSERT_EQ(m_flags->ReadTemplateFileForCFGFlags(Path("bad.cfg").c_str()), S_OK);
    m_flags->GetForceStaticIPAddress(&address);
    EXPECT_STREQ(address.GetString(), "192.168.5.9");
    // S_FALSE is a success code, so a caller who needs to know that the file was missing must
    // compare with it directly.
    EXPECT_EQ(m_flags->ReadTemplateFileForCFGFlags(Path("absent.cfg").c_str()), S_FALSE);
    EXPECT_EQ(Flag(&CKVTSettings::GetChgIPStackOnConsole), 1);
}

TEST_F(FlagsTest, FileKeysDependOnTheWanSide)
{
    // Saves the current state under a new name and returns the whole text, so the files from
    // before and after the WAN change can be compared. The text is read while the file object
    // still exists, so the save itself must have reached the disk.
    auto save = [&](const char* name) {
        CIniFile file(Path(name).c_str());
        EXPECT_EQ(m_flags->SaveConfigFile(file, "KVT"), S_OK);
        return FileText(name);
    };
    std::string lan = save("lan.cfg");
    // With no WAN side the cost control, NetBIOS and protocol keys are left out, while an ordinary
    // flag is written even when it is 0.
    EXPECT_EQ(lan.find("Cost Control Settings"), std::string::npos);
    EXPECT_EQ(lan.find("NetBios"), std::string::npos);
    EXPECT_EQ(lan.find("HideProtocolNotSure"), std::string::npos);
    EXPECT_NE(lan.find("SkipToSetupAndTest=0"), std::string::npos);

    CInterface* bri = AddInterface(INTERFACE_BRI, 0);
    // The node's destination decides which filter key is written: an ISP node brings the ISP key
    // and not the RCN one.
    AddNode(bri, LAYER_2_PPP)->SetDestinationType(DEST_ISP);
    AddInterface(INTERFACE_SERIAL, 0);
    std::string wan = save("wan.cfg");
    EXPECT_NE(wan.find("SetRestrictTimeOfDayWhenDataCallsCanBeMade"), std::string::npos);
    EXPECT_NE(wan.find("SetNetBiosFilterOnISP"), std::string::npos);
    EXPECT_EQ(wan.find("SetNetBiosFilterOnRCN"), std::string::npos);
    EXPECT_NE(wan.find("HideProtocolNotSure"), std::string::npos);
}

TEST_F(FlagsTest, ReadingTakesOnlyTemplateFiles)
{
    Write("k.cfg",
          "[Cost Control Settings]\nSetRestrictTimeOfDayWhenDataCallsCanBeMade=1\nSetStartTime=25:00\n"
          "SetEndTime=17:00\n[NAT Settings]\nHidePAT=1\n[DHCP Relay Settings]\n"
          "RemoteDHCPServerAddress=10.0.0.1|x\n[KVT]\nUniqueID=1\n");
    // Values set beforehand show whether a read touches them. The file has no title key and holds
    // a different start time.
    m_flags->SetTechSupportInfoDetailsTitle("Old title");
    m_flags->SetStartTime("06:00");
    CIniFile file(Path("k.cfg").c_str());
    // A read of router data alone must leave the wizard flags as they are, so HidePAT=1 in the
    // file is not taken and the old title stays.
    CFG_TYPE kind = CFG_ROUTER_DATA;
    ASSERT_EQ(m_flags->ReadConfigFile(file, "KVT", kind), S_OK);
    EXPECT_EQ(Flag(&CKVTSettings::GetHidePAT), 0);
    EXPECT_EQ(Text(&CKVTSettings::GetTechSupportInfoDetailsTitle), "Old title");

    kind = CFG_BOTH;
    ASSERT_EQ(m_flags->ReadConfigFile(file, "KVT", kind), S_OK);
    EXPECT_EQ(Flag(&CKVTSettings::GetHidePAT), 1);
    EXPECT_EQ(Flag(&CKVTSettings::GetRestrictTimeDurationForDataCall), 1);
    // The two times are handled as a pair. The start 25:00 is invalid, so the window becomes the
    // whole day, and even the valid end 17:00 gives way to 23:59. The earlier 06:00 is not kept.
    EXPECT_EQ(Text(&CKVTSettings::GetStartTime), "00:00");
    EXPECT_EQ(Text(&CKVTSettings::GetEndTime), "23:59");
    // A title missing from the file is cleared, not left at its old value.
    EXPECT_EQ(Text(&CKVTSettings::GetTechSupportInfoDetailsTitle), "");
    EXPECT_EQ(Text(&CKVTSettings::GetRemoteDHCPServerAddress), "");  // refused like the setter
}

// Texts longer than the configuration file reads back (127 characters) are refused by the setters
// and in an archive.
TEST_F(FlagsTest, TextsLongerThanTheFileCarriesAreRefused)
{
    // The two lengths on either side of the limit.
    const std::string fits(127, 't'), longer(128, 't');
    CErrorNotification note(&m_pRoot);
    // Wrapping the calls lets setters of two classes share one table. The lambdas hold references,
    // so the notification object has to be declared before them.
    const std::pair<const char*, std::function<HRESULT(const char*)>> setters[] = {
        {"title", [&](const char* t) { return m_flags->SetTechSupportInfoDetailsTitle(t); }},
        {"phone description", [&](const char* t) { return m_flags->SetPhoneDescription1(t); }},
        {"home page", [&](const char* t) { return m_flags->SetHomePageURL(t); }},
        {"file path", [&](const char* t) { return m_flags->SetPredefinedFilePath(t); }},
        {"mail address", [&](const char* t) { return note.SetEMailAddress(t); }},
        {"mail server", [&](const char* t) { return note.SetSMTPMailServer(t); }},
    };
    for (const auto& [name, set] : setters) {
        EXPECT_EQ(set(longer.c_str()), E_INVALIDARG) << name;
        // The accepted text comes last so that the objects keep it: the archive of the
        // notification object made below is searched for exactly this text.
        EXPECT_EQ(set(fits.c_str()), S_OK) << name;
    }

    // The archives of both with one text made a character longer.
    auto lengthened = [&](CArchiveObject& object) {
        CArchiver out;
        EXPECT_EQ(out.CreateForMemoryOut(1), S_OK);
        out << object;
        std::vector<BYTE> bytes = out.GetBytes();
        auto at = std::search(bytes.begin(), bytes.end(), fits.begin(), fits.end());
        EXPECT_NE(at, bytes.end());
        EXPECT_GE(at - bytes.begin(), 4);
        // A failed EXPECT does not stop the function, so this check keeps the next lines from
        // writing outside the bytes.
        if (at == bytes.end() || at - bytes.begin() < 4)
            return bytes;
        EXPECT_EQ(*(at - 4), 127);  // the text's length, low byte first
        *(at - 4) = 128;
        // The length is changed before the insertion, because inserting may move the vector's
        // storage and make the iterator invalid. Only the low byte needs changing, as 128 still
        // fits in it.
        bytes.insert(at, 't');
        return bytes;
    };
    CKVTSettings flags(&m_pRoot);
    CErrorNotification other(&m_pRoot);
    ASSERT_EQ(flags.SetTechSupportInfoDetailsTitle(fits.c_str()), S_OK);
    const std::pair<CArchiveObject*, std::vector<BYTE>> archives[] = {{&flags, lengthened(flags)},
                                                                      {&other, lengthened(note)}};
    for (const auto& [into, bytes] : archives) {
        CArchiver in;
        ASSERT_EQ(in.OpenForMemoryIn(bytes), S_OK);
        // The length and the text agree with each other, so the archive is well formed and only
        // the limit of 127 can be the reason for the exception.
        EXPECT_THROW(in >> *into, CArchiveException);
    }
}

// ---- error notification ----

TEST_F(FlagsTest, ErrorNotificationSettersAndFile)
{
    CErrorNotification note(&m_pRoot);
    EXPECT_EQ(note.SetSMTPPortID(-1), E_INVALIDARG);
    // Port 0 is accepted; only the negative number is refused.
    EXPECT_EQ(note.SetSMTPPortID(0), S_OK);
    EXPECT_EQ(note.SetEMailAddress(""), E_INVALIDARG);
    EXPECT_EQ(note.SetEMailAddress(nullptr), E_POINTER);
    m_log->Clear();
    EXPECT_EQ(note.SetEMailAddress("ops@example.net"), S_OK);
    EXPECT_EQ(note.SetEMailAddress("ops@example.net"), S_OK);
    EXPECT_EQ(m_log->Count(MT_DATA_ERROR_NOTIFICATION_EMAIL_ADDRESS_CHANGED), 1);
    note.SetMAPIPassword("Mapi-Secret-3");
    note.SetSMTPMailServer("mail.example.net");
    note.SetEMailOnError(1);

    CIniFile file(Path("n.cfg").c_str());
    ASSERT_EQ(note.SaveConfigFile(file), S_OK);
    // The password must not appear in the file as typed, yet the reader returns it in full below,
    // so the file holds it in a form that can be turned back.
    EXPECT_EQ(FileText("n.cfg").find("Mapi-Secret-3"), std::string::npos);
    CErrorNotification back(&m_pRoot);
    CFG_TYPE kind = CFG_BOTH;
    ASSERT_EQ(back.ReadConfigFile(file, kind), S_OK);
    EXPECT_EQ(back == note, 1);
    char text[64] = {};
    back.GetMAPIPassword(text, sizeof text);
    EXPECT_STREQ(text, "Mapi-Secret-3");

    // A copy keeps the target's values where the source has none.
    CErrorNotification blank(&m_pRoot);
    // The blank source has no texts, and assignment passes over them. Assigning a blank object
    // therefore cannot be used to clear a text.
    back = blank;
    back.GetSMTPMailServer(text, sizeof text);
    EXPECT_STREQ(text, "mail.example.net");

    // A copy takes every text whole, up to the longest the setters take.
    const std::string longest(127, 'm');
    // The four setters have the same signature, so one loop over member pointers fills every text
    // to the limit.
    for (auto set : {&CErrorNotification::SetEMailAddress, &CErrorNotification::SetMAPIProfile,
                     &CErrorNotification::SetMAPIPassword, &CErrorNotification::SetSMTPMailServer})
        ASSERT_EQ((note.*set)(longest.c_str()), S_OK);
    CErrorNotification copy(&m_pRoot);
    copy = note;
    EXPECT_EQ(copy == note, 1);
}

// A value the setters refuse (a line break) is refused in an archive too.
TEST_F(FlagsTest, ErrorNotificationArchiveRefusesLineBreaks)
{
    CErrorNotification note(&m_pRoot);
    ASSERT_EQ(note.SetEMailAddress("ops@example.net"), S_OK);
    ASSERT_EQ(note.SetSMTPMailServer("mail.example.net"), S_OK);
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    out << static_cast<CArchiveObject&>(note);
    std::vector<BYTE> bytes = out.GetBytes();
    // Each bad text is as long as the good one, with one letter replaced by a line break: "m" in
    // the first, "p" in the second. The stored length stays right, so only the check of the
    // characters can refuse it.
    for (const std::string& bad : {std::string("ops@exa\nple.net"), std::string("mail.exam\rle.net")}) {
        SCOPED_TRACE(bad);
        // Each case damages its own copy of the bytes, so the two bad texts are tested separately.
        std::vector<BYTE> damaged = bytes;
        std::string good = bad[0] == 'o' ? "ops@example.net" : "mail.example.net";
        auto at = std::search(damaged.begin(), damaged.end(), good.begin(), good.end());
        // Stops the test if the text is not found, since the copy below would otherwise write past
        // the end.
        ASSERT_NE(at, damaged.end());
        std::copy(bad.begin(), bad.end(), at);
        CErrorNotification back(&m_pRoot);
        CArchiver in;
        ASSERT_EQ(in.OpenForMemoryIn(damaged), S_OK);
        EXPECT_THROW(in >> static_cast<CArchiveObject&>(back), CArchiveException);
    }
    CErrorNotification back(&m_pRoot);
    CArchiver in;
    // The undamaged bytes must still load and compare equal, which shows that the exceptions above
    // came from the line breaks and not from the way the archive was made.
    ASSERT_EQ(in.OpenForMemoryIn(bytes), S_OK);
    in >> static_cast<CArchiveObject&>(back);
    EXPECT_EQ(back == note, 1);
}

}  // namespace
