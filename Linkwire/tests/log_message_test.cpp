/*
 * Checks which lines of router output linkwire::IsLogMessage takes for a log message, from a table
 * of sample lines with the expected verdicts. A tag counts at the start of the line or behind a
 * sequence number, an uptime or a date that ends in a colon; ordinary output, prompts and
 * malformed tags do not.
 */
#include "Linkwire/LogMessage.h"

#include <gtest/gtest.h>

namespace {

TEST(LogMessage, TheTagWithWhatTheRouterPutsBeforeIt)
{
    // The array takes its length from the rows, so a new row is tested without further change.
    const struct {
        // One line without its line end; leading blanks matter, as the indented tag is expected to
        // be refused.
        const char* line;
        // For example, "000123: " before a tag gives true, but "123 " without the colon gives
        // false.
        bool message;
    } lines[] = {
        {"%LINK-3-UPDOWN: Interface BRI0:1, changed state to up", true},
        {"%LINEPROTO-5-UPDOWN: Line protocol on Interface Dialer1, changed state to up", true},
        {"%SYS-5-CONFIG_I: Configured from console by console", true},
        {"%ISDN-6-CONNECT: Interface BRI0:1 is now connected to 5551234", true},
        {"%C4K_IOSMODPORTMAN-4-POWER_LOW: power supply", true},       // a sub-facility, digits
        {"%LINK-3-UPDOWN:", true},
        {"000123: %LINK-3-UPDOWN: Interface BRI0:1, changed state to up", true},
        {"00:01:23: %LINK-3-UPDOWN: Interface BRI0:1, changed state to up", true},
        {"1w2d: %LINK-3-UPDOWN: Interface BRI0:1, changed state to up", true},
        {"2d03h: %SYS-5-CONFIG_I: Configured from console by vty0 (10.0.0.2)", true},
        {"*Mar  1 00:01:23.456: %SYS-5-CONFIG_I: Configured from console by console", true},
        {".Mar  1 00:01:23 UTC: %SYS-5-CONFIG_I: Configured from console by console", true},
        {"Mar 12 2024 00:01:23.456 CET: %SYS-5-CONFIG_I: Configured", true},
        {"000123: *Mar  1 00:01:23.456: %LINK-3-UPDOWN: Interface BRI0:1, changed state to up", true},
        {"000124: 00:01:23: %LINK-3-UPDOWN: Interface BRI0:1, changed state to up", true},
        // not one
        {"", false},
        {"% Invalid input detected at '^' marker.", false},
        {"%Default route without gateway, if not a point-to-point interface, may impact performance", false},
        {"% Login disabled on line 66, until 'password' is set", false},
        {"%LINK-9-UPDOWN: out of range", false},
        {"%LINK-UPDOWN: two parts", false},
        {"%LINK--3-UPDOWN: empty part", false},
        {"%link-3-updown: lower case", false},
        {"%LINK-3-UPDOWN no colon", false},
        {" %LINK-3-UPDOWN: indented", false},
        {"Router#%LINK-3-UPDOWN: behind a prompt", false},
        {"*10:12:01.123 UTC Mon Mar 1 1993", false},
        {"*Mar  1 00:01:23.456: wait_for_link_up_state: LOSS_OF_SYNC", false},
        {"BRI0:1 PPP: Phase is ESTABLISHING, Active Open", false},
        {"Mar: %LINK-3-UPDOWN: a month alone", false},
        {"123 %LINK-3-UPDOWN: no colon after the number", false},
        {"Router(config)#", false},
        {"Password: ", false},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the printed line tells which row
    // failed; for the empty row that text is blank.
    for (const auto& l : lines)
        EXPECT_EQ(linkwire::IsLogMessage(l.line), l.message) << l.line;
}

} // namespace
