/*
 * Turns the phone settings of the model into one block of router commands: an optional country
 * line and a voice dial peer for each port with a number. Configure reads and checks all values
 * first, passes the numbers through ChopNumber, joins the lines with "|" and sends them in a
 * single MultiSend, so a bad value means that nothing is sent. The first number decides whether
 * anything goes out at all. The router must already be in global configuration mode.
 */
#include "Cmdengine/QorvPOTSService.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvServiceText.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/POTSService.h"
#include "Devstore/Switch.h"
#include "Devstore/routerdata.h"
#include "Localsys/IniFile.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/CString.h"

#include <cctype>

using platform::FormatString;

namespace {

struct CountryCodeRow {
    int country;
    const char* code;
};

// The ports' countries with their code, by country-table value.
constexpr CountryCodeRow kCountryCodes[] = {
    {4, "AU"},  {5, "AT"},  {8, "BE"},  {11, "BR"}, {14, "CA"}, {17, "CO"}, {21, "DK"}, {28, "FI"},
    {29, "FR"}, {30, "DE"}, {36, "IS"}, {39, "ID"}, {42, "IE"}, {43, "IT"}, {45, "JP"}, {54, "LU"},
    {60, "MX"}, {61, "NL"}, {62, "NZ"}, {64, "NO"}, {68, "PE"}, {71, "PT"}, {82, "ZA"}, {84, "ES"},
    {85, "SE"}, {86, "CH"}, {95, "GB"}, {96, "US"}, {98, "VE"},
};
// The countries the ports know without a code.
constexpr int kWithoutCode[] = {3, 15, 16, 18, 22, 23, 31, 44, 52, 66, 67, 97, COUNTRY_NONE};

// Read from the file at each call, so a changed setting counts from the next Configure on.
int DirectoryNumberChop()
{
    CIniFile ini(CRouterData::kAdminFile);
    return devstore::ReadIniInt(ini, CRouterData::kAdminSection, "DirectoryNumberChop", 0);
}

// An empty text passes, so callers must sort it out first, as Configure does. The unsigned type
// matters: isdigit is undefined for negative character values.
bool IsDialString(const std::string& number)
{
    for (unsigned char c : number)
        if (!std::isdigit(c) && c != '*' && c != '#')
            return false;
    return true;
}

} // namespace

HRESULT CQorvPOTSService::CountryCode(CCountryType country, std::string* code)
{
    if (!code)
        return E_POINTER;
    // Cleared first, so the text is empty on every result but S_OK.
    code->clear();
    for (const CountryCodeRow& row : kCountryCodes) {
        if (row.country == country) {
            *code = row.code;
            return S_OK;
        }
    }
    for (int known : kWithoutCode)
        if (known == country)
            return S_FALSE;
    return E_INVALIDARG;
}

std::string CQorvPOTSService::ChopNumber(const std::string& number, int chop)
{
    if (chop < 0)
        chop = 0;
    // "0123456789" with chop 3 becomes "3456789"; a seven-digit number stays whole. With chop 10
    // the same ten digits also stay whole (10 < 10 is false), so a number is never cut to nothing.
    if (static_cast<size_t>(chop) < number.size() && number.size() >= 10)
        return number.substr(static_cast<size_t>(chop));
    return number;
}

HRESULT CQorvPOTSService::Configure(CAsyncObject* request, CRouterData*, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* pots = dynamic_cast<CPOTSService*>(m_pService);
    if (!pots)
        return E_FAIL;
    int enabled = 0;
    HRESULT hr = pots->GetServiceEnabled(&enabled);
    if (FAILED(hr) || !enabled)
        return hr;
    CCountryType country = COUNTRY_NONE;
    if (FAILED(hr = pots->GetCountryType(&country)))
        return hr;
    std::string text, code;
    // Compared with S_OK and not by SUCCEEDED: S_FALSE is a success too and would give a "pots
    // country" line without a code. For such countries the line is left out.
    if (CountryCode(country, &code) == S_OK)
        text = "pots country " + code + "\r\n|";
    char first[1024] = "", second[1024] = "";
    if (FAILED(hr = pots->GetPhoneNumber1(first, sizeof first, 1)))
        return hr;
    // The country line built above is dropped as well, and a second number alone configures
    // nothing.
    if (!*first)
        return S_OK;
    if (FAILED(hr = pots->GetPhoneNumber2(second, sizeof second, 1)))
        return hr;
    LOCALE_TYPE locale = LOCALE_UNKNOWN;
    if (FAILED(hr = CSwitch::CountryToLocale(country, &locale)))
        return hr;
    const int chop = locale == LOCALE_NORTH_AMERICA ? DirectoryNumberChop() : 0;
    const std::string numbers[2] = {ChopNumber(first, chop), ChopNumber(second, chop)};
    for (int port = 1; port <= 2; ++port) {
        const std::string& number = numbers[port - 1];
        if (number.empty())
            continue;  // a dial peer needs its destination pattern
        // Checked after the cut, so it is the text really sent that is judged.
        if (FAILED(hr = CheckCommandArgument(number.c_str())))
            return hr;
        if (!IsDialString(number))
            return E_INVALIDARG;
        // For port 2 with "5550100" this adds "dial-peer voice 2 pots", " destination-pattern
        // 5550100" and " port 2". The "|" at the end joins the next peer.
        text += FormatString("dial-peer voice %d pots\r\n| destination-pattern %s\r\n| port %d\r\n|", port,
                             number.c_str(), port);
    }
    // Takes off the last separator. The text cannot be empty here, since a first number that is
    // set stays non-empty through the cut.
    cmdengine::DropLast(text);
    {
        CConnectionLock hold(target);
        char reply[1024] = "";
        if (FAILED(hr = target->MultiSend(text.c_str(), reply, sizeof reply)))
            return hr;
    }
    // Sent after the lock is released, and just when the send succeeded.
    cmdengine::Notify("Cmdengine/QorvPOTSService", MT_QORV_POTS_SERVICE_CONFIGURED, reinterpret_cast<LPARAM>(pots),
                      m_dwGroup);
    return S_OK;
}
