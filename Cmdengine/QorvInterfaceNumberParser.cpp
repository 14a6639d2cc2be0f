/*
 * Gives each interface in the model that still has number -1 its number, and a slot if there is
 * one, from the router's output. Interfaces and lines are paired by counting: the n-th serial-type
 * interface goes with the n-th "Serial" line, so both must come in the same order. A built-in port
 * known from the router model is counted first, which moves later interfaces of its kind on to the
 * following lines.
 */
#include "Cmdengine/QorvInterfaceNumberParser.h"

#include "Cmdengine/QorvText.h"
#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"

#include <string_view>

HRESULT CQorvInterfaceNumberParser::NumberFixedInterface(CRouterData* routerData)
{
    char model[1024] = "";
    HRESULT hr = routerData->GetRouterModel(model, sizeof model);
    if (FAILED(hr))
        return hr;
    const std::string_view m(model);
    INTERFACE_TYPE type;
    if (cmdengine::Contains(m, "HN-A")) {
        type = INTERFACE_SERIAL;
        // Counted even if the lookup below finds no such interface, so that the port's line does
        // not go to the next serial interface.
        ++m_serial;
    } else if (cmdengine::Contains(m, "HN-B")) {
        type = INTERFACE_CSUDSU;
        ++m_serial;
    } else if (cmdengine::Contains(m, "HN-C") || cmdengine::Contains(m, "HN-D")) {
        type = INTERFACE_BRI;
        ++m_bri;
    } else {
        return S_OK;
    }
    CInterface* fixed = nullptr;
    if (SUCCEEDED(routerData->GetInterface(&fixed, type, -1, -1)) && fixed)
        return fixed->SetInterfaceNumber(0);
    return S_OK;
}

HRESULT CQorvInterfaceNumberParser::Parse(const char* output, CRouterData* routerData)
{
    if (!output || !routerData)
        return E_POINTER;
    HRESULT hr = NumberFixedInterface(routerData);
    if (FAILED(hr))
        return hr;
    int count = 0;
    if (FAILED(hr = routerData->GetNumberOfInterfaces(&count)))
        return hr;
    for (int i = 0; i < count; ++i) {
        CInterface* itf = nullptr;
        if (FAILED(hr = routerData->GetInterface(i, &itf)))
            return hr;
        if (!itf)
            return E_FAIL;
        INTERFACE_TYPE type = INTERFACE_NONE;
        int number = 0;
        if (FAILED(hr = itf->GetType(&type)) || FAILED(hr = itf->GetInterfaceNumber(&number)))
            return hr;
        if (number != -1)
            continue;
        const char* key = nullptr;
        int occurrence = 0;
        switch (type) {
        // These four types share one counter because the router lists them all as "Serial".
        case INTERFACE_CSUDSU:
        case INTERFACE_SERIAL:
        case INTERFACE_E1:
        case INTERFACE_T1:
            key = "Serial";
            occurrence = ++m_serial;
            break;
        case INTERFACE_ETHERNET:
            key = "Ethernet";
            occurrence = ++m_ethernet;
            break;
        case INTERFACE_CABLE:
            key = "cable-modem";
            occurrence = ++m_cable;
            break;
        case INTERFACE_BRI:
        case INTERFACE_BRI_LEASED:
            key = "BRI";
            occurrence = 3 * ++m_bri - 2;
            break;
        default:
            // An unnumbered interface of another type ends the parse; interfaces handled before it
            // keep their numbers.
            return E_FAIL;
        }
        const CString line = GetLine(output, key, occurrence);
        const std::string_view l = line.View();
        const size_t at = l.find(key);
        std::string_view rest;
        if (at != std::string_view::npos) {
            // "Serial0/1 is up" leaves "0/1", hence number 0 and slot 1. "Ethernet0" has no slash,
            // so its slot is not touched.
            rest = l.substr(at + std::string_view(key).size());
            const size_t blank = rest.find(' ');
            if (blank != std::string_view::npos)
                rest = rest.substr(0, blank);
        }
        const size_t slash = rest.find('/');
        const int interfaceNumber = cmdengine::ReadDecimal(rest.substr(0, slash));
        if (FAILED(hr = itf->SetInterfaceNumber(interfaceNumber)))
            return hr;
        if (slash != std::string_view::npos && FAILED(hr = itf->SetSlotNumber(cmdengine::ReadDecimal(rest.substr(slash + 1)))))
            return hr;
    }
    return S_OK;
}
