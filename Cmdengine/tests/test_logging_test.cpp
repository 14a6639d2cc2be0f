// What a link test reads of the router's logging before it changes it, and the lines that put
// exactly that back.
#include "Cmdengine/TestLogging.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Held {
    const char* name;
    const char* listing;
    const char* putBack;
};

class LoggingHeld : public ::testing::TestWithParam<Held> {};

TEST_P(LoggingHeld, IsPutBackExactly)
{
    const Held& held = GetParam();
    const std::string putBack = cmdengine::LoggingPutBack(held.listing);
    EXPECT_EQ(putBack, held.putBack);
    // the lines made are the lines sent
    std::string sent;
    for (size_t at = 0; at <= putBack.size();) {
        const size_t end = std::min(putBack.find('\n', at), putBack.size());
        sent += putBack.substr(at, end - at) + "\r\n|";
        at = end + 1;
    }
    EXPECT_EQ(cmdengine::LoggingPutBackCommands(putBack), sent);
}

INSTANTIATE_TEST_SUITE_P(
    Listings, LoggingHeld,
    ::testing::Values(
        Held{"Defaults", "hostname Branch\r\n!\r\ninterface Ethernet0\r\n ip address 10.0.0.1 255.255.255.0\r\n",
             "logging console\nno logging buffered"},
        Held{"OwnersBuffer", "hostname Branch\r\nlogging buffered 16384\r\n", "logging console\nlogging buffered 16384"},
        Held{"OwnersLevels", "logging buffered 16384 informational\nlogging console warnings\n",
             "logging console warnings\nlogging buffered 16384 informational"},
        Held{"ConsoleOff", "no logging console\r\nlogging buffered 4096\r\n", "no logging console\nlogging buffered 4096"},
        Held{"BufferedOff", "no logging buffered\r\n", "logging console\nno logging buffered"},
        // a block's lines and lines of other forms are not the global logging
        Held{"OtherForms",
             "banner motd ^C\r\n logging buffered 8192\r\n^C\r\nlogging buffered 99999999999\r\nlogging console "
             "loud\r\nlogging buffered 8192 | include x\r\nlogging buffered 2048\r\n",
             "logging console\nno logging buffered"}),
    [](const ::testing::TestParamInfo<Held>& info) { return std::string(info.param.name); });

// A put-back kept outside the program (its saved state) is sent only in the forms made here.
TEST(LoggingPutBack, OnlyItsOwnFormsAreSent)
{
    EXPECT_EQ(cmdengine::LoggingPutBackCommands("logging console\nhostname Evil\nno logging buffered\nlogging  console"),
              "logging console\r\n|no logging buffered\r\n|");
    EXPECT_EQ(cmdengine::LoggingPutBackCommands(""), "");
    EXPECT_FALSE(cmdengine::IsLoggingPutBackLine("logging buffered 8192 debugging extra"));
    EXPECT_TRUE(cmdengine::IsLoggingPutBackLine("logging buffered 8192 7"));
}

} // namespace
