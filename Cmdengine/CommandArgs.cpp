#include "Cmdengine/CommandArgs.h"

bool IsSafeCommandArgument(const char* value)
{
    if (!value)
        return false;
    size_t length = 0;
    for (const char* p = value; *p; ++p, ++length) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7f || c == '|' || c == '?' || length >= kLongestCommandArgument)
            return false;
    }
    return true;
}

HRESULT CheckCommandArgument(const char* value)
{
    if (!value)
        return E_POINTER;
    return IsSafeCommandArgument(value) ? S_OK : E_INVALIDARG;
}

HRESULT CheckCommandArguments(std::initializer_list<const char*> values)
{
    for (const char* v : values) {
        const HRESULT hr = CheckCommandArgument(v);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CheckCommandLine(const char* line)
{
    if (!line)
        return E_POINTER;
    size_t length = 0, word = 0;
    for (const char* p = line; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7f || c == '|' || c == '?' || ++length > kLongestCommandLine)
            return E_INVALIDARG;
        word = c == ' ' ? 0 : word + 1;
        if (word > kLongestCommandArgument)
            return E_INVALIDARG;
    }
    return S_OK;
}
