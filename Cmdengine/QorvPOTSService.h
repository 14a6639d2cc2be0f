// The generator of the analog phone ports: the ports' telephone country and one voice dial peer
// per port whose directory number is set. In North America the setting "DirectoryNumberChop"
// ("trellan.ini" [TrellanAdmin], default 0; a negative value counts as 0) cuts that many
// leading digits off numbers of ten digits or more.
#pragma once

#include "Cmdengine/QorvPlainService.h"
#include "Localsys/Country.h"

#include <string>

class CQorvPOTSService : public CQorvPlainService {
public:
    explicit CQorvPOTSService(DWORD group) : CQorvPlainService(group, SERVICE_POTS) {}

    // Global configuration mode, one run of commands; MT_QORV_POTS_SERVICE_CONFIGURED with the
    // service when sent. S_OK (disabled or without the first number: nothing sent, no message);
    // E_POINTER, E_ABORT, E_FAIL without a service, E_INVALIDARG for a number that is not
    // digits, the failing read or send.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;

    // The code written after "pots country " for a country: S_OK with it; S_FALSE with the
    // empty text for a country the ports know without a code; E_INVALIDARG for any other.
    static HRESULT CountryCode(CCountryType country, std::string* code);
    // The number as it is dialled: in North America ten digits or more lose chop leading digits
    // while chop is less than the length; chop below 0 counts as 0.
    static std::string ChopNumber(const std::string& number, int chop);
};
