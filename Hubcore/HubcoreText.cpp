/*
 * Tries a fixed chain of resource modules and stops at the first that holds the string; a module
 * that is not loaded is skipped.
 */
#include "Hubcore/HubcoreText.h"

#include "Platform/Resource.h"

#include <string>

bool LoadCommonText(UINT id, CString& text)
{
    text.Empty();
    const HINSTANCE chain[] = {AfxGetResourceHandle(), GetModuleHandle("Uiassets.so"), GetModuleHandle(nullptr)};
    for (HINSTANCE module : chain) {
        std::string found;
        if (module != nullptr && platform::LoadModuleString(module, id, found)) {
            text = CString(std::move(found));
            return true;
        }
    }
    return false;
}
