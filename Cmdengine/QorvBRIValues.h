// Model values the basic-rate generators put into commands, read and checked in one place, and
// the exchange they send their commands with.
#pragma once

#include "Devstore/InterfaceTypes.h"
#include "Devstore/ModelTypes.h"
#include "Localsys/Country.h"
#include "Platform/WinTypes.h"

#include <string>
#include <vector>

class CCommandTarget;
class CInterface;
class CLayer2Node;
class CRouterData;

namespace cmdengine {

// Digits only (the empty text passes: a value left out).
bool IsNumberArgument(const char* value);

// The directory numbers of the phone-port service that uses this interface (the first by
// index), stripped to digits; a number that cannot be read stays empty. S_OK when there is such
// a service, S_FALSE when not (both empty); a failing read of its country.
HRESULT DirectoryNumbers(CRouterData* root, CInterface* itf, std::string numbers[2], CCountryType* country = nullptr);
// A number of 10 digits or more that is longer than chop loses its first chop digits; a negative
// chop empties it.
void ChopDirectoryNumber(std::string* number, int chop);

// The model has a service of that type and it is enabled.
bool ServiceEnabled(CRouterData* root, SERVICE_TYPE type);
bool HasService(CRouterData* root, SERVICE_TYPE type);
bool HasLayer3(CLayer2Node* node, LAYER_3_TYPE type);

// One exchange under the connection lock: MultiSend (multi) or Send of text, the reply in a
// buffer of size (reply when given). The target's code.
HRESULT Exchange(CCommandTarget* target, const char* text, DWORD size, bool multi, std::vector<char>* reply = nullptr);
inline HRESULT Exchange(CCommandTarget* target, const std::string& text, DWORD size, bool multi,
                        std::vector<char>* reply = nullptr)
{
    return Exchange(target, text.c_str(), size, multi, reply);
}

void WipeBuffer(void* buffer, size_t size);
// Wipes a text that held a secret when the scope ends.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string* text) : m_text(text) {}
    ~WipeOnExit() { WipeBuffer(m_text->data(), m_text->size()); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::string* m_text;
};

} // namespace cmdengine
