/*
 * Shared helpers for the interface generators: lookups in the router's device data, handling of
 * directory numbers, and the exchange of commands with the router. The lookups treat a failed call
 * and a missing object alike, so callers get a plain yes or no.
 */
#include "Cmdengine/QorvBRIValues.h"

#include "Cmdengine/CommandTarget.h"
#include "Devstore/BRIInterface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/Layer3Node.h"
#include "Devstore/POTSService.h"
#include "Devstore/Service.h"
#include "Devstore/routerdata.h"

#include <sodium.h>

namespace cmdengine {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// An empty string passes, since no character in it fails; null does not. "12" passes and "12a"
// does not.
bool IsNumberArgument(const char* value)
{
    if (!value)
        return false;
    for (const char* p = value; *p; ++p)
        if (!IsDigit(*p))
            return false;
    return true;
}

// Takes the numbers from the first POTS service tied to itf. S_FALSE means that the services ran
// out without a match, and both numbers are then empty. A number that cannot be read is left empty
// too and is not an error.
HRESULT DirectoryNumbers(CRouterData* root, CInterface* itf, std::string numbers[2], CCountryType* country)
{
    numbers[0].clear();
    numbers[1].clear();
    for (int i = 0;; ++i) {
        CService* service = nullptr;
        if (FAILED(root->GetService(&service, SERVICE_POTS, i)) || !service)
            return S_FALSE;
        auto* pots = dynamic_cast<CPOTSService*>(service);
        CBRIInterface* bri = nullptr;
        if (!pots || FAILED(pots->GetBRIInterface(&bri)) || bri != itf)
            continue;
        char text[1024] = "";  // whole: a cut number is never sent
        if (SUCCEEDED(pots->GetPhoneNumber1(text, sizeof text, 1)))
            numbers[0] = text;
        // Emptied so that the first number cannot remain in the buffer for the second read.
        text[0] = '\0';
        if (SUCCEEDED(pots->GetPhoneNumber2(text, sizeof text, 1)))
            numbers[1] = text;
        if (country) {
            const HRESULT hr = pots->GetCountryType(country);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }
}

// Cuts chop digits from the front: "0123456789" with 3 becomes "3456789". Numbers shorter than 10,
// or no longer than chop, stay whole. A negative chop empties a number of 10 or more.
void ChopDirectoryNumber(std::string* number, int chop)
{
    const long length = static_cast<long>(number->size());
    if (length < 10 || length <= chop)
        return;
    if (chop < 0)
        number->clear();
    else
        number->erase(0, static_cast<size_t>(chop));
}

bool HasService(CRouterData* root, SERVICE_TYPE type)
{
    CService* service = nullptr;
    return SUCCEEDED(root->GetService(&service, type, 0)) && service;
}

bool ServiceEnabled(CRouterData* root, SERVICE_TYPE type)
{
    CService* service = nullptr;
    int enabled = 0;
    return SUCCEEDED(root->GetService(&service, type, 0)) && service && SUCCEEDED(service->GetServiceEnabled(&enabled)) &&
           enabled;
}

bool HasLayer3(CLayer2Node* node, LAYER_3_TYPE type)
{
    CLayer3Node* l3 = nullptr;
    return node && SUCCEEDED(node->GetLayer3Node(&l3, type)) && l3;
}

// Sends text under the connection lock, through MultiSend when it holds several commands separated
// by bars. The buffer is zeroed first, so old content in the caller's reply does not survive.
// Without a reply the answer is dropped.
HRESULT Exchange(CCommandTarget* target, const char* text, DWORD size, bool multi, std::vector<char>* reply)
{
    std::vector<char> own;
    std::vector<char>& buffer = reply ? *reply : own;
    buffer.assign(size, '\0');
    CConnectionLock hold(target);
    return multi ? target->MultiSend(text, buffer.data(), size) : target->Send(text, buffer.data(), size);
}

void WipeBuffer(void* buffer, size_t size)
{
    // sodium_memzero is used because a plain memset of a buffer that is not read again may be
    // optimized away.
    if (buffer && size)
        sodium_memzero(buffer, size);
}

} // namespace cmdengine
