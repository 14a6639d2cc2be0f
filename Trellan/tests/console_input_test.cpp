// The console's input: lines cut from the bytes however they arrive, an over-long line refused
// without being kept, and each line read as a command.
#include "Trellan/ConsoleInput.h"
#include "Window/WinDefs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lines of bytes given in pieces of size piece; a refused line is "<too long>".
std::vector<std::string> Lines(CLineReader& reader, const std::string& bytes, size_t piece, size_t* most = nullptr)
{
    std::vector<std::string> out;
    // One piece may finish several lines or none, so the reader is asked until it has nothing
    // more.
    auto drain = [&] {
        std::string line;
        for (CLineReader::Take t; (t = reader.Next(line)) != CLineReader::Take::None;)
            out.push_back(t == CLineReader::Take::TooLong ? "<too long>" : line);
    };
    for (size_t pos = 0; pos < bytes.size(); pos += piece) {
        reader.Add(std::string_view(bytes).substr(pos, piece));
        // Measured between Add and drain, before the finished lines are taken out.
        if (most)
            *most = std::max(*most, reader.Buffered());
        drain();
    }
    // A last line without a line end comes out only after Finish, hence the second drain.
    reader.Finish();
    drain();
    return out;
}

TEST(ConsoleInputTest, BytesAreCutIntoLinesWhateverThePiecesTheyComeIn)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // With the limit of 8, "12345678" passes and "123456789" is refused, with the line after it
    // still read whole.
    const Case cases[] = {
        {"next\nback\n", {"next", "back"}},
        {"next\r\nback\r\n", {"next", "back"}},       // CR LF
        {"show\nwhere", {"show", "where"}},           // the last line has no line end
        {"\n\nhelp\n", {"", "", "help"}},
        {"set a\rb\n", {"set a\rb"}},                // a CR inside the line stays
        {"12345678\n123456789\nok\n", {"12345678", "<too long>", "ok"}},  // limit 8
        {"123456789", {"<too long>"}},
        {"1234567\r\n", {"1234567"}},
    };
    for (const Case& c : cases) {
        // Pieces of one byte part a CR from its LF. No case may be empty, as a piece of size 0
        // would never move the position on.
        for (size_t piece : {size_t(1), size_t(3), c.bytes.size()}) {
            SCOPED_TRACE(c.bytes + " in pieces of " + std::to_string(piece));
            CLineReader reader(8);
            EXPECT_EQ(Lines(reader, c.bytes, piece), c.lines);
        }
    }
}

TEST(ConsoleInputTest, AnOverLongLineIsNotKeptAndTheNextLineIsRead)
{
    // 16 MB on one line, read 64 KiB at a time as the loop reads it.
    CLineReader reader;
    // 16 MB makes 256 full pieces without a line end; the 257th brings the end of that line and
    // "where".
    const std::string bytes = std::string(16u << 20, 'x') + "\nwhere\n";
    size_t most = 0;
    EXPECT_EQ(Lines(reader, bytes, 65536, &most), (std::vector<std::string>{"<too long>", "where"}));
    // The bound holds at every piece, so the memory used does not grow with the line.
    EXPECT_LE(most, CLineReader::kMaxLine);
}

TEST(ConsoleInputTest, ALineIsReadAsACommandOrRefusedWithItsUsage)
{
    using V = CONSOLE_COMMAND::Verb;
    struct Case {
        const char* line;
        V verb;
        int id;
        const char* argument;  // or the refusal
    };
    // Blanks around the line and before the argument are dropped, while those inside the argument
    // stay. "set 1001" is accepted with an empty text, but "select 1004" needs an item. 9999999999
    // does not fit a 32-bit int and is refused, not wrapped. For answer, the id holds the button's
    // code.
    const Case cases[] = {
        {"  next  ", V::Next, 0, ""},
        {"", V::Empty, 0, ""},
        {"jump SetupLayer3\\IPD", V::Jump, 0, "SetupLayer3\\IPD"},
        {"set 1001 kolvex 2 ", V::Set, 1001, "kolvex 2"},
        {"set 1001", V::Set, 1001, ""},
        {"select\t1004   Router B", V::Select, 1004, "Router B"},
        {"click 1", V::Click, 1, ""},
        {"uncheck 1003", V::Uncheck, 1003, ""},
        {"check 2200  Router Unreachable", V::Check, 2200, "Router Unreachable"},
        {"answer Yes", V::Answer, IDYES, ""},
        {"answer retry", V::Answer, IDRETRY, ""},
        {"file saves/a b.cfg", V::File, 0, "saves/a b.cfg"},
        {"menu", V::Menu, 0, ""},
        {"menu New Router...", V::Menu, 0, "New Router..."},
        {"next page", V::Refused, 0, "usage: next"},
        {"jump", V::Refused, 0, "usage: jump NAME"},
        {"answer maybe", V::Refused, 0, "usage: answer yes|no|ok|cancel|retry|abort|ignore"},
        {"set abc x", V::Refused, 0, "usage: set ID TEXT (ID: the number the page shows)"},
        {"set 9999999999 x", V::Refused, 0, "usage: set ID TEXT (ID: the number the page shows)"},
        {"select 1004", V::Refused, 0, "usage: select ID ITEM"},
        {"click 5 now", V::Refused, 0, "usage: click ID"},
        {"file", V::Refused, 0, "usage: file PATH"},
        {"dance", V::Unknown, 0, "unknown command \"dance\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const CONSOLE_COMMAND command = ParseConsoleCommand(c.line);
        EXPECT_EQ(command.verb, c.verb);
        // A refused line leaves the id at 0, even when a number was read, as in "click 5 now".
        EXPECT_EQ(command.id, c.id);
        // The table's last column holds the refusal for these two verbs and the argument for the
        // others.
        const bool refused = c.verb == V::Refused || c.verb == V::Unknown;
        EXPECT_EQ(refused ? command.error : command.argument, c.argument);
    }
}

}  // namespace
