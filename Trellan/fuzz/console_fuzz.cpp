// Fuzz target: the console's input, bytes cut into lines in pieces of any size and each line read
// as a command. A line is never longer than the reader's limit, and the same bytes give the same
// lines however they are cut.
#include "Trellan/ConsoleInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> Lines(CLineReader& reader, std::string_view bytes, size_t piece)
{
    std::vector<std::string> out;
    auto drain = [&] {
        std::string line;
        for (CLineReader::Take t; (t = reader.Next(line)) != CLineReader::Take::None;) {
            if (t == CLineReader::Take::Line && line.size() > reader.Limit())
                std::abort();
            out.push_back(t == CLineReader::Take::TooLong ? std::string("\x01too long") : line);
        }
    };
    for (size_t pos = 0; pos < bytes.size(); pos += piece) {
        reader.Add(bytes.substr(pos, piece));
        if (reader.Buffered() > reader.Limit())
            std::abort();
        drain();
    }
    reader.Finish();
    drain();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the piece size and a small limit, so that long lines are reached.
    const size_t piece = 1 + data[0] % 64;
    const size_t limit = 8 + data[0] % 120;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    CLineReader whole(limit), cut(limit);
    const std::vector<std::string> a = Lines(whole, bytes, bytes.size() + 1);
    const std::vector<std::string> b = Lines(cut, bytes, piece);
    if (a != b)
        std::abort();
    for (const std::string& line : a) {
        const CONSOLE_COMMAND c = ParseConsoleCommand(line);
        if ((c.verb == CONSOLE_COMMAND::Verb::Refused || c.verb == CONSOLE_COMMAND::Verb::Unknown) && c.error.empty())
            std::abort();
        if (c.id < 0)
            std::abort();
    }
    (void)ParseConsoleCommand(bytes);
    return 0;
}
