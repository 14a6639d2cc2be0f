/*
 * Tests single values for their form before they go into a router command, without changing them
 * or keeping state. The text checks pass on a failure of CheckCommandArgument unchanged and then
 * apply their own rule. Some build on others: the mask check on the address check, the number text
 * on the range check.
 */
#include "Cmdengine/CommandValues.h"

#include "Cmdengine/CommandArgs.h"
#include "Localsys/IPAddress.h"

#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

} // namespace

HRESULT CheckAddressArgument(const char* address)
{
    const HRESULT hr = CheckCommandArgument(address);
    if (FAILED(hr))
        return hr;
    return CIPAddress(address).IsValid() ? S_OK : E_INVALIDARG;
}

HRESULT CheckMaskArgument(const char* mask)
{
    const HRESULT hr = CheckAddressArgument(mask);
    if (FAILED(hr))
        return hr;
    const DWORD bits = CIPAddress::BitAddress(mask);
    const DWORD hostPart = ~bits;
    // contiguous ones: the host part is one less than a power of two
    return (hostPart & (hostPart + 1)) == 0 ? S_OK : E_INVALIDARG;
}

HRESULT CheckWordArgument(const char* word)
{
    const HRESULT hr = CheckCommandArgument(word);
    if (FAILED(hr))
        return hr;
    return *word && !std::strchr(word, ' ') ? S_OK : E_INVALIDARG;
}

HRESULT CheckTextArgument(const char* text)
{
    const HRESULT hr = CheckCommandArgument(text);
    if (FAILED(hr))
        return hr;
    return *text ? S_OK : E_INVALIDARG;
}

HRESULT CheckNumberText(const char* text, long low, long high)
{
    const HRESULT hr = CheckCommandArgument(text);
    if (FAILED(hr))
        return hr;
    // Ten digits give at most 9999999999, which fits a long long, so the loop below cannot
    // overflow. Leading zeros count toward the ten.
    if (!*text || std::strlen(text) > 10)
        return E_INVALIDARG;
    long long value = 0;
    for (const char* p = text; *p; ++p) {
        // A sign is refused here too, so text can express no negative number.
        if (!IsDigit(*p))
            return E_INVALIDARG;
        value = value * 10 + (*p - '0');
    }
    return CheckNumberArgument(value, low, high);
}

HRESULT CheckNumberArgument(long long value, long long low, long long high)
{
    return value >= low && value <= high ? S_OK : E_INVALIDARG;
}

HRESULT CheckTimeArgument(const char* time)
{
    const HRESULT hr = CheckCommandArgument(time);
    if (FAILED(hr))
        return hr;
    const size_t length = std::strlen(time);
    // Counting from the end lets one test serve both forms: the colon is at index 1 in 7:05 and at
    // index 2 in 17:05. The length tests come first so that length - 3 cannot wrap.
    if (length < 4 || length > 5 || time[length - 3] != ':')
        return E_INVALIDARG;
    int hours = 0;
    for (size_t i = 0; i + 3 < length; ++i) {
        if (!IsDigit(time[i]))
            return E_INVALIDARG;
        hours = hours * 10 + (time[i] - '0');
    }
    const char* minutes = time + length - 2;
    if (!IsDigit(minutes[0]) || !IsDigit(minutes[1]))
        return E_INVALIDARG;
    // Both minute characters are known digits, so the first alone decides: 7:59 passes and 7:60
    // fails.
    return hours <= 23 && minutes[0] <= '5' ? S_OK : E_INVALIDARG;
}

HRESULT CheckHexArgument(const char* text, int maxDigits)
{
    const HRESULT hr = CheckCommandArgument(text);
    if (FAILED(hr))
        return hr;
    const size_t length = std::strlen(text);
    if (length == 0 || length > static_cast<size_t>(maxDigits))
        return E_INVALIDARG;
    // Bare digits are wanted: 0x1f is refused at the x.
    for (const char* p = text; *p; ++p)
        if (!IsHex(*p))
            return E_INVALIDARG;
    return S_OK;
}
