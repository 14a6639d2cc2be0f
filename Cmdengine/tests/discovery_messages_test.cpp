// The discovery query and answer reader, and the reader of the set-up server's responses.
#include "Cmdengine/DNSMessage.h"
#include "Cmdengine/HTTPResponse.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <string>
#include <vector>

using namespace cmdengine;

namespace {

// An answer to query (its id and question copied), with the given answers appended.
std::vector<uint8_t> Answer(const std::vector<uint8_t>& query, uint8_t rcode, uint16_t count,
                            const std::vector<uint8_t>& answers)
{
    // The query must be at least 8 bytes long, as its header is overwritten in place. The answer
    // count is passed apart from the records and not checked against them, so a test can declare
    // more or fewer than it appends.
    std::vector<uint8_t> r = query;
    // 0x84 sets the response bit and the authoritative bit; without the response bit the reader
    // takes the message for a query and returns NotOurs.
    r[2] = 0x84;
    r[3] = rcode;
    // The count goes in high byte first, so 2 is stored as 0, 2.
    r[6] = static_cast<uint8_t>(count >> 8);
    r[7] = static_cast<uint8_t>(count);
    r.insert(r.end(), answers.begin(), answers.end());
    return r;
}

// The record's name is a pointer to offset 12, where the question's name starts right after the
// header, so the same 16 bytes fit a query for any name. Then come type 1, class 1, a lifetime of
// 0x0e10 = 3600 seconds, length 4 and the address.
const std::vector<uint8_t> kARecord = {0xc0, 0x0c, 0, 1, 0, 1, 0, 0, 0x0e, 0x10, 0, 4, 192, 168, 1, 1};

TEST(DNSQuery, EncodesTheNameAsLabels)
{
    std::vector<uint8_t> q;
    ASSERT_EQ(BuildDNSQuery(0x1234, "abc.defghi..jkl", q), S_OK);  // the empty label is skipped
    // 12 bytes of header, 16 of name (4 + 7 + 4 and the closing zero) and 4 of type and class.
    ASSERT_EQ(q.size(), 32u);
    EXPECT_EQ(q[0], 0x12);
    EXPECT_EQ(q[1], 0x34);
    EXPECT_EQ(q[5], 1);  // one question
    const std::vector<uint8_t> name(q.begin() + 12, q.begin() + 28);
    const std::vector<uint8_t> want = {3, 'a', 'b', 'c', 6, 'd', 'e', 'f', 'g', 'h', 'i', 3, 'j', 'k', 'l', 0};
    EXPECT_EQ(name, want);
    EXPECT_EQ((std::vector<uint8_t>(q.begin() + 28, q.end())), (std::vector<uint8_t>{0, 1, 0, 1}));
    // A label holds at most 63 bytes, since the top two bits of its length byte mark a pointer; 64
    // is the first length refused.
    EXPECT_EQ(BuildDNSQuery(1, std::string(64, 'a') + ".x", q), E_INVALIDARG);
    // With the empty labels skipped no name is left to ask for.
    EXPECT_EQ(BuildDNSQuery(1, "..", q), E_INVALIDARG);
}

TEST(DNSReply, AcceptsOnlyTheAnswerToItsQuestion)
{
    std::vector<uint8_t> q;
    ASSERT_EQ(BuildDNSQuery(0x4242, "router.setup", q), S_OK);
    uint32_t address = 0;
    const std::vector<uint8_t> good = Answer(q, 0, 1, kARecord);
    // The name differs from the one asked only in case, which must not matter.
    ASSERT_EQ(ReadDNSReply(good.data(), good.size(), 0x4242, "Router.Setup", &address), DNSReply::Address);
    char text[INET_ADDRSTRLEN];
    // The address comes back in network byte order, as inet_ntop expects it.
    inet_ntop(AF_INET, &address, text, sizeof text);
    EXPECT_STREQ(text, "192.168.1.1");

    // another id, another question, a query rather than a response
    EXPECT_EQ(ReadDNSReply(good.data(), good.size(), 0x4243, "router.setup", &address), DNSReply::NotOurs);
    EXPECT_EQ(ReadDNSReply(good.data(), good.size(), 0x4242, "other.setup", &address), DNSReply::NotOurs);
    EXPECT_EQ(ReadDNSReply(q.data(), q.size(), 0x4242, "router.setup", &address), DNSReply::NotOurs);
    // a name error, or no host address among the answers
    const std::vector<uint8_t> nx = Answer(q, 3, 0, {});
    EXPECT_EQ(ReadDNSReply(nx.data(), nx.size(), 0x4242, "router.setup", &address), DNSReply::NoAddress);
    const std::vector<uint8_t> cname = {0xc0, 0x0c, 0, 5, 0, 1, 0, 0, 0, 60, 0, 2, 0xc0, 0x0c};
    const std::vector<uint8_t> other = Answer(q, 0, 1, cname);
    EXPECT_EQ(ReadDNSReply(other.data(), other.size(), 0x4242, "router.setup", &address), DNSReply::NoAddress);
    // The host address comes second here, so the reader has to step over the 14 bytes of the alias
    // record to reach it.
    std::vector<uint8_t> both = cname;
    both.insert(both.end(), kARecord.begin(), kARecord.end());
    const std::vector<uint8_t> second = Answer(q, 0, 2, both);
    EXPECT_EQ(ReadDNSReply(second.data(), second.size(), 0x4242, "router.setup", &address), DNSReply::Address);
}

TEST(DNSReply, TruncatedOrLyingLengthsAreNeverReadPast)
{
    std::vector<uint8_t> q;
    ASSERT_EQ(BuildDNSQuery(7, "router.setup", q), S_OK);
    const std::vector<uint8_t> good = Answer(q, 0, 1, kARecord);
    uint32_t address = 0;
    // The cuts run from an empty message to one that lacks only the last byte of the address.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        const std::vector<uint8_t> part(good.begin(), good.begin() + cut);
        EXPECT_NE(ReadDNSReply(part.data(), part.size(), 7, "router.setup", &address), DNSReply::Address) << cut;
    }
    std::vector<uint8_t> lying = good;
    // The last four bytes are the address, so the fifth from the end is the low byte of the
    // length: 4 becomes 255.
    lying[lying.size() - 5] = 0xff;  // record length far beyond the datagram
    EXPECT_EQ(ReadDNSReply(lying.data(), lying.size(), 7, "router.setup", &address), DNSReply::NoAddress);
    std::vector<uint8_t> many = good;
    many[7] = 0xff;  // more answers than present
    // The message now ends right after the question while its header promises 255 answers.
    many.resize(many.size() - kARecord.size());
    EXPECT_EQ(ReadDNSReply(many.data(), many.size(), 7, "router.setup", &address), DNSReply::NoAddress);
}

TEST(HTTPResponse, ReadsStatusAndBody)
{
    HTTP_RESPONSE r;
    ASSERT_EQ(ReadHTTPResponse("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\n\r\nhello, more", &r), S_OK);
    EXPECT_EQ(r.status, 200);
    // Content-Length cuts the body: of "hello, more" only the first 5 bytes count.
    EXPECT_EQ(r.body, "hello");
    // Bare line feeds end lines too, and without a Content-Length the body is all that follows the
    // empty line.
    ASSERT_EQ(ReadHTTPResponse("HTTP/1.1 404 Not Found\n\nno", &r), S_OK);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "no");

    const char* bad[] = {
        "",
        "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nshort",  // fewer bytes than declared
        "HTTP/1.0 200 OK\r\nX: y\r\n",                         // the header block never ends
        "HTTP/2.0 200 OK\r\n\r\n",
        "HTTP/1.0 20x OK\r\n\r\n",
        "HTTP/1.0 099 Low\r\n\r\n",
        "HTTP/1.0 200 OK\r\nno colon here\r\n\r\n",
        "HTTP/1.0 200 OK\r\nContent-Length: 99999999999\r\n\r\n",
        "SMTP 220 hello\r\n\r\n",
    };
    for (const char* b : bad)
        EXPECT_EQ(ReadHTTPResponse(b, &r), E_FAIL) << b;
    EXPECT_EQ(ReadHTTPResponse(std::string(kMaxHTTPResponse + 1, 'x'), &r), E_FAIL);
}

// A command's page read as its text: markup left out, character references read.
TEST(HTTPResponse, ACommandsPageIsReadAsItsText)
{
    // Tags add no line breaks of their own; the ones expected are those of the page.
    EXPECT_EQ(cmdengine::ExecPageText("<HTML><BODY><H1>R</H1><PRE><HR>\nKolvex 1600 (68360) processor\n<HR>\n</PRE></BODY>"),
              "R\nKolvex 1600 (68360) processor\n\n");
    // A decoded "<" is text and must not be read as the start of a tag, or "<b>" would vanish.
    EXPECT_EQ(cmdengine::ExecPageText("a &lt;b&gt; &amp;&quot; &#65;&#9;"), "a <b> &\" A\t");
    // anything else stays as it is; an unclosed tag ends the text
    EXPECT_EQ(cmdengine::ExecPageText("&nbsp; &#0; &#256; &#12 & &#;"), "&nbsp; &#0; &#256; &#12 & &#;");
    EXPECT_EQ(cmdengine::ExecPageText("text <unclosed"), "text ");
    EXPECT_EQ(cmdengine::ExecPageText(""), "");
}

TEST(HTTPResponse, VtyLineNumberAndPathSegments)
{
    int line = 0;
    ASSERT_EQ(ReadVtyLineNumber("<PRE>x\n<A HREF=/line/5/-/>line 5</A>\n", &line), S_OK);
    EXPECT_EQ(line, 5);
    // "line/" is looked for after the first link only
    ASSERT_EQ(ReadVtyLineNumber("line/9 <A HREF=/x>a</A> <A HREF=/line/12/-/>", &line), S_OK);
    // The first link holds no "line/", so the search runs on into the second; the 9 ahead of the
    // links is passed over.
    EXPECT_EQ(line, 12);
    for (const char* page : {"no link", "<A HREF=/other>", "<A HREF=/line/x", "<A HREF=/line/123456"})
        EXPECT_EQ(ReadVtyLineNumber(page, &line), E_FAIL) << page;
    EXPECT_EQ(EncodePathSegment("Ab9-._~"), "Ab9-._~");
    // The slash is encoded so that a value stays one segment of the path, and the percent sign so
    // that it is not read as an escape.
    EXPECT_EQ(EncodePathSegment("a/b c%?#"), "a%2Fb%20c%25%3F%23");
}

} // namespace
