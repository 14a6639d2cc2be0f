// What a router sends over telnet: the decoder strips the protocol, the reply matcher decides
// where the answer to a sent text ends. However the bytes are cut into reads, the text and the
// matcher's final answer are the same, and the reply never exceeds its room.
#include "Linkwire/ReplyMatcher.h"
#include "Linkwire/TelnetTransport.h"
#include "Platform/fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

namespace {

using fuzzsupport::Fail;
using linkwire::ReplyMatcher;

constexpr const char* kPrompts[] = {">#", "#", ">", "$%", ""};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const size_t cap = in.ConsumeIntegralInRange<size_t>(0, 300);
    const char* prompt = kPrompts[in.ConsumeIntegralInRange<size_t>(0, std::size(kPrompts) - 1)];
    std::vector<size_t> cuts;
    for (size_t n = in.ConsumeIntegralInRange<size_t>(0, 16); n > 0; --n)
        cuts.push_back(in.ConsumeIntegralInRange<size_t>(1, 64));
    const std::string sent = in.ConsumeRandomLengthString(128);
    const std::string lineSoFar = in.ConsumeRandomLengthString(64);
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    // The whole at once.
    linkwire::TelnetTransport whole;
    std::string text;
    whole.Decode(bytes.data(), bytes.size(), text);
    ReplyMatcher once;
    once.Begin(sent, lineSoFar, cap, prompt);
    once.Feed(text);

    // The same bytes in reads of the given sizes (the last size repeats).
    linkwire::TelnetTransport piecewise;
    ReplyMatcher inPieces;
    inPieces.Begin(sent, lineSoFar, cap, prompt);
    std::string joined;
    for (size_t at = 0, i = 0; at < bytes.size(); ++i) {
        const size_t n = std::min(bytes.size() - at, cuts.empty() ? 1 : cuts[std::min(i, cuts.size() - 1)]);
        std::string piece;
        piecewise.Decode(bytes.data() + at, n, piece);
        inPieces.Feed(piece);
        inPieces.Done();
        joined += piece;
        at += n;
    }

    if (joined != text)
        Fail("the decoded text depends on how the bytes were read");
    if (once.Reply().size() > cap || once.ReceivedCount() != text.size())
        Fail("the reply exceeds its room or miscounts what it received");
    if (once.Done() != inPieces.Done() || once.Reply() != inPieces.Reply() ||
        once.CurrentLine() != inPieces.CurrentLine())
        Fail("the matcher's answer depends on how the text arrived");
    return 0;
}
