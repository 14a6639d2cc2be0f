// Router output into the refusal reader: the input's first line is what was sent, the rest the
// reply. No input may crash it or read out of bounds; a reply names a refused line exactly when it
// holds a marker, and the router's words of each refused line are a line of the reply from a "%".
#include "Cmdengine/RouterRefusal.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t cut = text.find('\n');
    const std::string command = cut == std::string::npos ? text : text.substr(0, cut + 1);
    const std::string reply = cut == std::string::npos ? std::string() : text.substr(cut + 1);
    const bool marked = cmdengine::HoldsRefusalMarker(reply);
    const auto refused = cmdengine::RefusedLines(command, reply);
    if (marked == refused.empty())
        std::abort();
    for (const auto& line : refused) {
        cmdengine::MaskCredentials(line);
        cmdengine::IsHarmlessRefusal(line);
    }
    // each refused line once, with the router's words: one line of the reply, from its "%"
    const auto refusals = cmdengine::Refusals(command, reply);
    if (refusals.size() != refused.size())
        std::abort();
    for (size_t i = 0; i < refusals.size(); ++i)
        if (refusals[i].line != refused[i] || refusals[i].words.empty() || refusals[i].words[0] != '%' ||
            refusals[i].words.find_first_of("\r\n") != std::string::npos ||
            reply.find(refusals[i].words) == std::string::npos)
            std::abort();
    return 0;
}
