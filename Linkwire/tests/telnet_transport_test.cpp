// Telnet option handling against a plain TCP peer on loopback.
#include "Linkwire/TelnetTransport.h"

#include "LoopbackListener.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using linkwire::TelnetTransport;

// The tests share a live loopback connection: client is the transport under test, and peer is the
// accepted raw socket that plays the server.
class TelnetPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(listener.Ok());
        ASSERT_EQ(client.Open("127.0.0.1", listener.Port(), 5000), S_OK);
        // One thread is enough, because the kernel completes a TCP connection from the listen
        // queue before Accept is called.
        peer = listener.Accept();
        ASSERT_GE(peer, 0);
    }
    void TearDown() override
    {
        // gtest runs TearDown even when an assertion in SetUp fails, and peer is then still -1.
        if (peer >= 0)
            ::close(peer);
    }

    // Reads what the peer got until `count` bytes are in (or the client stops writing).
    std::string PeerReads(size_t count)
    {
        std::string got;
        char buf[256];
        while (got.size() < count) {
            // The five seconds limit each wait, not the whole read. A timeout returns the bytes so
            // far, so the caller's comparison fails instead of hanging.
            pollfd p{peer, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                break;
            const ssize_t n = ::read(peer, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

    // Feeds bytes from the peer through the client's decoder.
    std::string ClientDecodes(const std::string& bytes)
    {
        EXPECT_EQ(::write(peer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        std::string raw;
        char buf[256];
        while (raw.size() < bytes.size()) {
            // Reads the client's socket directly, so the test itself decides how the bytes are
            // divided between Decode calls.
            const ssize_t n = ::recv(client.Fd(), buf, sizeof buf, 0);
            if (n > 0)
                raw.append(buf, static_cast<size_t>(n));
            else if (n == 0)
                break;
            else {
                pollfd p{client.Fd(), POLLIN, 0};
                ::poll(&p, 1, 5000);
            }
        }
        std::string text;
        // in two halves, so commands cut between reads are handled
        const size_t half = raw.size() / 2;
        client.Decode(raw.data(), half, text);
        client.Decode(raw.data() + half, raw.size() - half, text);
        return text;
    }

    LoopbackListener listener;
    int peer = -1;
    TelnetTransport client;
};

// Taking ints lets callers write 255 without a narrowing error, and push_back keeps zero bytes
// that a C string would end at.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b)
        s.push_back(static_cast<char>(c));
    return s;
}

TEST_F(TelnetPeer, AcceptsEchoAndSuppressGoAheadRefusesTheRest)
{
    const std::string in = Bytes({255, 251, 1, 255, 251, 3, 255, 253, 24, 255, 251, 34, 255, 253, 3}) + "a" +
                           Bytes({255, 255}) + "b\r" + Bytes({0}) + "c" + Bytes({255, 250, 24, 1, 255, 240}) +
                           "d\r\n" + Bytes({255, 249}) + "e" + Bytes({255, 251, 1});
    // The literal is split because "\xffb" would be read as one longer hex escape. The doubled 255
    // decodes to one, CR NUL to a bare CR, and the subnegotiation and the 255 249 command vanish.
    EXPECT_EQ(ClientDecodes(in), "a\xff" "b\rcd\r\ne");
    // DO ECHO, DO SGA, WONT TTYPE, DONT LINEMODE, WILL SGA; a repeated WILL ECHO is not answered
    const std::string expected = Bytes({255, 253, 1, 255, 253, 3, 255, 252, 24, 255, 254, 34, 255, 251, 3});
    EXPECT_EQ(PeerReads(expected.size()), expected);
}

TEST_F(TelnetPeer, EscapesIacAndBareCarriageReturnWhenWriting)
{
    ASSERT_TRUE(client.Write("x\xffy\rz\r\n"));
    // Seven bytes become nine: 255 is doubled and the CR before z gains a NUL, while CR LF passes
    // unchanged.
    const std::string expected = "x\xff\xffy\r" + Bytes({0}) + "z\r\n";
    EXPECT_EQ(PeerReads(expected.size()), expected);
}

TEST(TelnetOpen, RefusesWhatIsNotADottedQuad)
{
    TelnetTransport t;
    for (const char* a : {"", "1.2.3", "1.2.3.4.5", "256.0.0.1", "localhost", "1.2.3.4; rm -rf /"})
        EXPECT_EQ(t.Open(a, 23, 100), E_INVALIDARG) << a;
    EXPECT_EQ(t.Open("127.0.0.1", 0, 100), E_INVALIDARG);
}

} // namespace
