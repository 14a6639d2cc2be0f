/*
 * Both readers convert a state's BSTR answer to UTF-8 and free it, so callers own a plain string.
 */
#include "Wizcore/StateText.h"

std::string StateNameText(ITLState* state)
{
    BSTR name = nullptr;
    if (!state || FAILED(state->get_StateName(&name)))
        return {};
    std::string text = platform::BstrToUtf8(name);
    SysFreeString(name);
    return text;
}

std::string DisplayNameText(ITLState* state)
{
    BSTR name = nullptr;
    if (!state || FAILED(state->get_DisplayName(&name)) || !name) {
        // A successful call with a null name also lands here; SysFreeString accepts null.
        SysFreeString(name);
        return {};
    }
    std::string text = platform::BstrToUtf8(name);
    SysFreeString(name);
    return text;
}
