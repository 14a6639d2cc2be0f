/*
 * Reads the text a router's web server sends and prepares text for a request path. One function
 * splits a raw response into status and body, two more take a line number or the plain text out of
 * a page, and the last percent-encodes a path segment. They share no changing state, and their
 * results are copies that do not depend on the input staying alive.
 */
#include "Cmdengine/HTTPResponse.h"

#include <cctype>

namespace cmdengine {

using namespace std::string_view_literals;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The casts matter: std::tolower is undefined for a negative char other than EOF, and bytes above
// 0x7F may be negative.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view Trim(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
        t.remove_suffix(1);
    return t;
}

} // namespace

// The result is reset first and filled in only at the very end, so a failure leaves status 0 and
// an empty body, never a half-read response.
HRESULT ReadHTTPResponse(std::string_view raw, HTTP_RESPONSE* out)
{
    if (!out)
        return E_POINTER;
    out->status = 0;
    out->body.clear();
    if (raw.size() > kMaxHTTPResponse)
        return E_FAIL;
    // the status line: "HTTP/1.x NNN reason"
    if (raw.size() < 12 || raw.substr(0, 7) != "HTTP/1."sv || !IsDigit(raw[7]) || raw[8] != ' ' || !IsDigit(raw[9]) ||
        !IsDigit(raw[10]) || !IsDigit(raw[11]) || (raw.size() > 12 && raw[12] != ' ' && raw[12] != '\r' && raw[12] != '\n'))
        return E_FAIL;
    // The checks above guarantee digits at offsets 9 to 11: "HTTP/1.0 404 Not Found" gives 4 * 100
    // + 0 * 10 + 4 = 404.
    const int status = (raw[9] - '0') * 100 + (raw[10] - '0') * 10 + (raw[11] - '0');
    if (status < 100 || status > 599)
        return E_FAIL;

    size_t pos = raw.find('\n');
    if (pos == std::string_view::npos)
        return E_FAIL;
    ++pos;
    // -1 stands for no length given, in which case the body is all that follows the header block.
    // A given 0 means an empty body.
    long long contentLength = -1;
    for (;;) {
        const size_t lf = raw.find('\n', pos);
        if (lf == std::string_view::npos)
            return E_FAIL;   // the header block never ended
        std::string_view line = raw.substr(pos, lf - pos);
        pos = lf + 1;
        // Lines may end in CR LF or in LF alone. Dropping the CR lets the test for the empty line
        // work for both.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            break;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return E_FAIL;
        if (EqualNoCase(Trim(line.substr(0, colon)), "Content-Length")) {
            const std::string_view v = Trim(line.substr(colon + 1));
            // Nine digits give at most 999999999, so the sum below cannot overflow.
            if (v.empty() || v.size() > 9)
                return E_FAIL;
            long long n = 0;
            for (char c : v) {
                if (!IsDigit(c))
                    return E_FAIL;
                n = n * 10 + (c - '0');
            }
            // When the header is repeated, the last value counts.
            contentLength = n;
        }
    }
    std::string_view body = raw.substr(pos);
    if (contentLength >= 0) {
        // A length of 5 with "hello" and two more bytes gives "hello", while a length of 5 with
        // only "hell" is a failure.
        if (static_cast<size_t>(contentLength) > body.size())
            return E_FAIL;
        body = body.substr(0, static_cast<size_t>(contentLength));
    }
    out->status = status;
    out->body.assign(body);
    return S_OK;
}

HRESULT ReadVtyLineNumber(std::string_view page, int* line)
{
    if (!line)
        return E_POINTER;
    const size_t link = page.find("A HREF=/");
    if (link == std::string_view::npos)
        return E_FAIL;
    const size_t at = page.find("line/", link);
    if (at == std::string_view::npos)
        return E_FAIL;
    // Skips the five characters of "line/". A link such as "A HREF=/x/line/12/" gives 12.
    size_t p = at + 5;
    int n = 0, digits = 0;
    // Stopping after five digits keeps n within 99999, which is enough to recognise a number above
    // 9999: 123456 is read as 12345 and refused.
    while (p < page.size() && IsDigit(page[p]) && digits < 5) {
        n = n * 10 + (page[p] - '0');
        ++p;
        ++digits;
    }
    if (digits == 0 || n > 9999)
        return E_FAIL;
    *line = n;
    return S_OK;
}

// Works in one pass and never looks again at what it has written. So "&amp;lt;" becomes "&lt;" and
// not "<", and a "<" that came from a reference is not taken for markup.
std::string ExecPageText(std::string_view page)
{
    static const struct {
        std::string_view name;
        char c;
    } kNamed[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}};
    std::string text;
    text.reserve(page.size());
    for (size_t i = 0; i < page.size();) {
        if (page[i] == '<') {
            const size_t close = page.find('>', i);
            if (close == std::string_view::npos)
                break;
            i = close + 1;
            continue;
        }
        if (page[i] == '&') {
            const std::string_view rest = page.substr(i);
            bool read = false;
            for (const auto& n : kNamed)
                if (rest.substr(0, n.name.size()) == n.name) {
                    text += n.c;
                    i += n.name.size();
                    read = true;
                    break;
                }
            if (read)
                continue;
            // "&#" one to three digits ";"
            size_t digits = 0;
            // For "&#65;" this finds two digits and the value 65, and the position then moves on
            // by 3 + 2 = 5. A reference such as "&#0;" or "&#300;" fails the range test, so its
            // "&" and the rest are copied as they stand.
            int value = 0;
            while (digits < 3 && 2 + digits < rest.size() && IsDigit(rest[2 + digits])) {
                value = value * 10 + (rest[2 + digits] - '0');
                ++digits;
            }
            if (rest.substr(0, 2) == "&#"sv && digits > 0 && 2 + digits < rest.size() && rest[2 + digits] == ';' &&
                value >= 1 && value <= 255) {
                text += static_cast<char>(value);
                i += 3 + digits;
                continue;
            }
        }
        text += page[i];
        ++i;
    }
    return text;
}

std::string EncodePathSegment(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        // As a signed char, a byte above 0x7F could give a negative index into kHex.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else {
            // A "/" is 0x2F, so it becomes "%2F" and does not split the segment in two.
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    return out;
}

} // namespace cmdengine
