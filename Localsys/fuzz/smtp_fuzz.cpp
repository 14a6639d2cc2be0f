// A notification mail sent to an SMTP server on loopback that plays the fuzzed bytes as its
// replies (a greeting, then one reply per command, then it hangs up). The send succeeds or fails
// with a diagnostic, nothing else.
#include "Localsys/MailClient.h"
#include "Platform/fuzz/FuzzSupport.h"
#include "Platform/fuzz/LoopbackPeer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

namespace {

using fuzzsupport::Fail;

// Greeting, HELO, MAIL FROM, RCPT TO, DATA, the mail, QUIT.
constexpr size_t kReplies = 7;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzsupport::LoopbackPeer server;
    FuzzedDataProvider in(data, size);
    std::vector<size_t> pieces;
    for (size_t n = in.ConsumeIntegralInRange<size_t>(0, 6); n > 0; --n)
        pieces.push_back(in.ConsumeIntegralInRange<size_t>(1, 32));
    std::vector<std::string> replies;
    for (size_t i = 0; i + 1 < kReplies; ++i)
        replies.push_back(in.ConsumeRandomLengthString(256));
    replies.push_back(in.ConsumeRemainingBytesAsString());

    // A reply cut short is completed by the next one as soon as the client waits for more; the
    // server hangs up at the end.
    server.Start([&] { server.Play(replies, pieces, 2000); });
    CMailClient client;
    int sent = -1;
    const HRESULT hr = client.SendSMTPMail(&sent, "monitor@example.net", "admin@example.net", "Router down",
                                           "Edge-9 stopped answering.\r\n.\r\nA line with a dot.", "127.0.0.1",
                                           static_cast<unsigned>(server.Port()));
    server.Finish();
    if ((hr != S_OK && hr != E_FAIL) || sent != (hr == S_OK ? 1 : 0))
        Fail("a mail answered outside its documented answers");
    if ((hr == S_OK) != client.GetLastDiagnostic().IsEmpty())
        Fail("a diagnostic after a success, or none after a failure");
    return 0;
}
