/*
 * Allocates, measures and frees length-prefixed UTF-16 strings and converts text between UTF-8 and
 * UTF-16. Every allocation goes through AllocBytes, and callers hold a pointer to the characters,
 * four bytes past the start of the malloc block, so such a string must be released with
 * SysFreeString and not with free. The two converters build whole strings in memory, and the
 * Win32-style functions at the end wrap them with argument checks and a size query. No state is
 * kept between calls.
 */
#include "Platform/Bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Layout: a 32-bit byte count, the characters, two zero bytes.
BSTR AllocBytes(const void* data, size_t bytes)
{
    // The margin keeps the count within the 32-bit prefix and stops the size sum below from
    // wrapping where size_t has 32 bits.
    if (bytes > std::numeric_limits<uint32_t>::max() - 16)
        return nullptr;
    // Three spare bytes cover odd byte counts: with 3 data bytes the zeros land at offsets 3, 4
    // and 5, so the 16-bit unit at offset 4 is still a full terminator.
    auto* block = static_cast<unsigned char*>(std::malloc(sizeof(uint32_t) + bytes + 3));
    if (!block)
        return nullptr;
    const auto n = static_cast<uint32_t>(bytes);
    std::memcpy(block, &n, sizeof n);
    unsigned char* chars = block + sizeof n;
    // A null source means the caller wants a blank buffer of this size to fill in later.
    if (data)
        std::memcpy(chars, data, bytes);
    else
        std::memset(chars, 0, bytes);
    chars[bytes] = chars[bytes + 1] = chars[bytes + 2] = 0;
    return reinterpret_cast<BSTR>(chars);
}

// Steps back from the characters to the malloc block. The pointer must be non-null and come from
// AllocBytes, so callers test for null first.
unsigned char* BlockOf(BSTR s)
{
    return reinterpret_cast<unsigned char*>(s) - sizeof(uint32_t);
}

constexpr char16_t kReplacement = 0xFFFD;

} // namespace

BSTR SysAllocString(const OLECHAR* s)
{
    if (!s)
        return nullptr;
    return AllocBytes(s, platform::Utf16Length(s) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* s, UINT len)
{
    // Zero length still allocates, giving an empty string and not null. Widening before the
    // multiplication keeps a large len from wrapping in 32-bit arithmetic where size_t is wider.
    return AllocBytes(s, static_cast<size_t>(len) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* s, UINT len)
{
    return AllocBytes(s, len);
}

BOOL SysReAllocString(BSTR* target, const OLECHAR* s)
{
    if (!target)
        return FALSE;
    // A null s becomes an empty string here, which leaves a null b to mean allocation failure
    // only.
    BSTR b = s ? SysAllocString(s) : SysAllocStringLen(nullptr, 0);
    if (!b)
        return FALSE;
    // Freeing comes after the copy, so s may point into the old string, and a failed allocation
    // leaves *target untouched.
    SysFreeString(*target);
    *target = b;
    return TRUE;
}

BOOL SysReAllocStringLen(BSTR* target, const OLECHAR* s, UINT len)
{
    if (!target)
        return FALSE;
    BSTR b = SysAllocStringLen(s, len);
    if (!b)
        return FALSE;
    // As in SysReAllocString, the old string goes only once the copy exists, so s may be part of
    // it.
    SysFreeString(*target);
    *target = b;
    return TRUE;
}

void SysFreeString(BSTR s)
{
    if (s)
        std::free(BlockOf(s));
}

UINT SysStringByteLen(BSTR s)
{
    if (!s)
        return 0;
    uint32_t n;
    std::memcpy(&n, BlockOf(s), sizeof n);
    return n;
}

UINT SysStringLen(BSTR s)
{
    // Rounds down when the byte count is odd: 5 bytes count as 2 characters.
    return SysStringByteLen(s) / sizeof(OLECHAR);
}

namespace platform {

size_t Utf16Length(const char16_t* s)
{
    if (!s)
        return 0;
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

// Decodes one sequence per pass: the lead byte sets the payload bits, the number of continuation
// bytes and the smallest code point allowed for that length. E2 82 AC starts with cp 2, becomes
// 0x82, then 0x20AC.
std::u16string Utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
    out.reserve(s.size());
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        size_t extra;
        char32_t min;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
            min = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // k counts the bytes used, lead byte included, and reaches extra + 1 only if every
        // continuation byte was present.
        size_t k = 1;
        for (; k <= extra && i + k < n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                break;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects cut-off sequences, encodings longer than needed (C0 80 gives 0, below 0x80),
        // values past the Unicode range and encoded surrogates. For E2 82 41, k stops at 2, so one
        // replacement is written and 41 is decoded next as a letter.
        if (k <= extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            i += k; // skip the lead byte and the continuation bytes that were read
            continue;
        }
        i += k;
        if (cp >= 0x10000) {
            // Splits the remaining 20 bits into a surrogate pair: U+1F600 leaves 0xF600, which
            // gives D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Joins a pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra increment then skips the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

BSTR AllocBstrFromUtf8(std::string_view s)
{
    const std::u16string w = Utf8ToUtf16(s);
    // Empty text yields an empty BSTR, so null means that the allocation failed.
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

std::string BstrToUtf8(BSTR s)
{
    if (!s)
        return {};
    // Uses the stored length, so embedded NULs survive the conversion.
    return Utf16ToUtf8(std::u16string_view(s, SysStringLen(s)));
}

} // namespace platform

int MultiByteToWideChar(UINT, DWORD, const char* in, int inCount, OLECHAR* out, int outCount)
{
    if (!in || inCount == 0 || inCount < -1 || outCount < 0 || (outCount > 0 && !out))
        return 0;
    // Counting the NUL makes it pass through the converter like any other character, so "ab" with
    // -1 gives 3 units. With an explicit count no terminator is added.
    const size_t len = inCount == -1 ? std::strlen(in) + 1 : static_cast<size_t>(inCount);
    const std::u16string w = platform::Utf8ToUtf16(std::string_view(in, len));
    if (outCount == 0)
        return static_cast<int>(w.size());
    // The size is checked before copying, so a buffer that is too small is left unwritten.
    if (w.size() > static_cast<size_t>(outCount))
        return 0;
    std::memcpy(out, w.data(), w.size() * sizeof(OLECHAR));
    return static_cast<int>(w.size());
}

int WideCharToMultiByte(UINT, DWORD, const OLECHAR* in, int inCount, char* out, int outCount,
                        const char*, BOOL* usedDefault)
{
    if (usedDefault)
        *usedDefault = FALSE;
    if (!in || inCount == 0 || inCount < -1 || outCount < 0 || (outCount > 0 && !out))
        return 0;
    // As in the other direction, -1 includes the terminator in both the output and the returned
    // size.
    const size_t len = inCount == -1 ? platform::Utf16Length(in) + 1 : static_cast<size_t>(inCount);
    const std::string s = platform::Utf16ToUtf8(std::u16string_view(in, len));
    if (outCount == 0)
        return static_cast<int>(s.size());
    if (s.size() > static_cast<size_t>(outCount))
        return 0;
    std::memcpy(out, s.data(), s.size());
    return static_cast<int>(s.size());
}
