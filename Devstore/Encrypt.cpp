#include "Devstore/Encrypt.h"

#include <cstdint>
#include <string>

namespace {

constexpr int kWords = 20;
constexpr size_t kMaxBody = 255;
// Added to every word; at most 0x00808080 so a word of characters 1..127 stays above 0.
constexpr int32_t kAddend = 0x00507A3D;

int32_t Wrap(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

}  // namespace

CString CEncrypt::EncryptStr(CString text)
{
    std::string in = text.GetString();
    if (in.size() > static_cast<size_t>(kMaxChars))
        in.resize(kMaxChars);
    int32_t words[kWords] = {};
    int w = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        words[w] = Wrap(static_cast<int64_t>(words[w]) + static_cast<signed char>(in[i]));
        if ((i + 1) % 4 != 0)
            words[w] = Wrap(static_cast<int64_t>(static_cast<uint32_t>(words[w])) << 8);
        else
            ++w;
    }
    for (int32_t& word : words)
        word = Wrap(static_cast<int64_t>(word) + kAddend);

    std::string out(1, static_cast<char>(kMarker));
    for (int k = w; k >= 0; --k) {
        int32_t word = words[k];
        if (word <= 0)
            break;
        while (word > 0) {
            out += static_cast<char>('c' + word % 17);
            word /= 17;
        }
        out += 'b';
    }
    return CString(out);
}

CString CEncrypt::DecryptStr(CString text)
{
    std::string in = text.GetString();
    if (in.empty() || static_cast<unsigned char>(in[0]) != kMarker)
        return text;
    std::string body = in.substr(1, kMaxBody);

    int64_t words[kWords] = {};
    int open = -1;  // the word being filled; -1 before the last separator
    for (size_t i = body.size(); i-- > 0;) {
        char c = body[i];
        if (c == 'b') {
            ++open;
            if (open >= kWords)
                break;  // more groups than the scheme holds
        } else if (c >= 'c' && c <= 's') {
            if (open < 0)
                continue;  // digits after the last separator belong to no word
            words[open] = static_cast<int64_t>(Wrap(words[open] * 17 + (c - 'c')));
        }
        // any other character is no part of the form and is passed over
    }

    std::string out;
    for (int k = kWords - 1; k >= 0; --k) {
        int32_t word = Wrap(words[k] - kAddend);
        if (word <= 0)
            continue;
        uint32_t u = static_cast<uint32_t>(word);
        for (int b = 0; b < 4; ++b) {
            signed char ch = static_cast<signed char>((u >> (8 * b)) & 0xFF);
            if (ch > 0)
                out.insert(out.begin(), static_cast<char>(ch));
        }
    }
    return CString(out);
}
