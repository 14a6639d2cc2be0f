#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/QorvMessages.h"
#include "Parcelo/MessageTarget.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CommandArgs, RefusesTextsThatWouldChangeTheCommand)
{
    const char* good[] = {"Ethernet0", "10.0.0.1 255.255.255.0", "my-router_1", "", "caf\xc3\xa9", "a#b>c"};
    for (const char* v : good)
        EXPECT_EQ(CheckCommandArgument(v), S_OK) << v;
    const char* bad[] = {"a|b", "what?", "x\r", "x\ny", "tab\there", "\x1a", "\x03", "del\x7f", "\x1b[2J"};
    for (const char* v : bad) {
        EXPECT_FALSE(IsSafeCommandArgument(v)) << v;
        EXPECT_EQ(CheckCommandArgument(v), E_INVALIDARG) << v;
    }
    EXPECT_EQ(CheckCommandArgument(nullptr), E_POINTER);
    EXPECT_EQ(CheckCommandArguments({"ok", "fine"}), S_OK);
    EXPECT_EQ(CheckCommandArguments({"ok", "no\r\nshutdown"}), E_INVALIDARG);
}

// A value left empty where the command takes one: the line is found, never a line whose value is
// there, a removal, a comment, or a line not ended yet.
TEST(CommandArgs, FindsTheLineThatLacksAValue)
{
    const struct {
        const char* command;
        const char* found;
    } cases[] = {
        {"username  password S3cret\r\n", "username  password S3cret"},
        {"interface dialer 1\r\n dialer remote-name \r\n dialer pool 1\r\n", "dialer remote-name "},
        {" ppp chap hostname \r\n", "ppp chap hostname "},
        {" ppp chap password \r\n", "ppp chap password "},
        {" ppp pap sent-username  password Pw\r\n", "ppp pap sent-username  password Pw"},
        {"enable secret   \r\n", "enable secret   "},
        {"dialer isdn short-hold \r\n", "dialer isdn short-hold "},
        {" isdn spid1  5551234\r\n", "isdn spid1  5551234"},
        {"hostname \r\n", "hostname "},
        // values there: a secret with blanks, a spacing the commands keep, removals, comments
        {"username central password my  secret \r\n", ""},
        {"access-list 901 deny  1 FFFFFFFF 453\r\n", ""},
        {"configure terminal \r\n|interface Serial 0 \r\n|shutdown\r\n", ""},
        {"no ip address negotiated \r\n", ""},
        {" no password\r\n no dialer string\r\n", ""},
        {"! Designed for Kolvex \r\n", ""},
        {"service password-encryption\r\n", ""},
        {"ip nat inside source list 18 interface dialer 1 overload\r\n", ""},
        {"username ", ""},  // a block of a file cut in a line
        {"hostname\r\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineWithEmptyValue(c.command), c.found) << c.command;
}

// A value too long for one command line of the router is refused before anything is sent.
TEST(CommandArgs, RefusesAnOverlongValue)
{
    EXPECT_EQ(CheckCommandArgument(std::string(kLongestCommandArgument, 'n').c_str()), S_OK);
    EXPECT_EQ(CheckCommandArgument(std::string(kLongestCommandArgument + 1, 'n').c_str()), E_INVALIDARG);
    EXPECT_EQ(CheckCommandArguments({"ok", std::string(600, 'u').c_str()}), E_INVALIDARG);
}

// A line read back to be sent again: longer than one value, each word a value, at most a line.
TEST(CommandArgs, ALineIsItsWordsAsValuesAndNoLongerThanALine)
{
    const std::string word(kLongestCommandArgument, 'n');
    EXPECT_EQ(CheckCommandLine(("no dialer string " + word + " class DialClass").c_str()), S_OK);
    EXPECT_EQ(CheckCommandLine(("no dialer string " + word + "n class DialClass").c_str()), E_INVALIDARG);
    std::string line = "ip host";
    while (line.size() + 11 <= kLongestCommandLine)
        line += " 10.0.0.10";
    EXPECT_EQ(CheckCommandLine(line.c_str()), S_OK);
    EXPECT_EQ(CheckCommandLine((line + std::string(kLongestCommandLine - line.size() + 1, 'x')).c_str()),
              E_INVALIDARG);
    for (const char* bad : {"no username a|b", "no ip route ?", "no x\r\nshutdown", "tab\there"})
        EXPECT_EQ(CheckCommandLine(bad), E_INVALIDARG) << bad;
    EXPECT_EQ(CheckCommandLine(nullptr), E_POINTER);
}

TEST(QorvMessages, RegisteredNamesReachTheBus)
{
    RegisterQorvMessageNames();
    RegisterQorvMessageNames(); // harmless again
    EXPECT_EQ(CMessageTarget::GetMessageName(MT_QORV_SETTING_FACTORY_DEFAULT_NO_ERASE), "Setting to factory default");
    EXPECT_EQ(CMessageTarget::GetMessageName(MT_QORV_ROUTER_CONNECTED), "Router connected Qorv");
    EXPECT_EQ(CMessageTarget::GetMessageName(MT_QORV_FRAME_RELAY_NODE_CONFIGURED), "Router Configured");
    EXPECT_EQ(CMessageTarget::GetMessageName(MT_QORV_IPCP_ADDRESS_NOT_DISCOVERED), "IP Address not discovered thru IPCP");
    EXPECT_EQ(CMessageTarget::GetMessageName(MT_QORV_SUPPORTED_SERVICES_SEARCHED), "");
    EXPECT_EQ(CMessageTarget::GetMessageName(MT_QORV_T1_INTERFACE_CONFIGURED), "");
    int named = 0;
    for (DWORD n = 15001; n <= 15081; ++n)
        named += *QorvMessageDisplayName(n) != '\0';
    for (DWORD n = 24001; n <= 24011; ++n)
        named += *QorvMessageDisplayName(n) != '\0';
    EXPECT_EQ(named, 69);
    EXPECT_EQ(MT_QORV_VTY_LINE_CONFIGURED, 15081u);
    EXPECT_EQ(MT_QORV_BRI_INTERFACE_CONFIGURED, 15047u);
}

} // namespace
