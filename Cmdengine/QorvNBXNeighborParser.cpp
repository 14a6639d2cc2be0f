/*
 * Turns a neighbour listing into router entries of the model. Parse cuts the text into records at
 * each device label, FieldOf looks up the other fields inside one record, and every record is
 * added as soon as it is read.
 */
#include "Cmdengine/QorvNBXNeighborParser.h"

#include "Cmdengine/QorvText.h"
#include "Devstore/RouterNeighborhood.h"
#include "Devstore/routerdata.h"
#include "Localsys/IPAddress.h"

#include <string>
#include <string_view>

namespace {

// The rest of the line after key within one record; empty when the record lacks key.
std::string FieldOf(std::string_view record, std::string_view key)
{
    const size_t at = record.find(key);
    if (at == std::string_view::npos)
        return std::string();
    return std::string(cmdengine::LineFrom(record, at + key.size()));
}

} // namespace

HRESULT CQorvNBXNeighborParser::Parse(const char* output, CRouterData* routerData)
{
    if (!output || !routerData)
        return E_POINTER;
    CRouterNeighborhood* neighborhood = nullptr;
    HRESULT hr = routerData->GetRouterNeighborhood(&neighborhood);
    if (FAILED(hr))
        return hr;
    if (!neighborhood)
        return E_FAIL;
    static constexpr std::string_view kDevice = "Device ID: ";
    const std::string_view text(output);
    size_t at = text.find(kDevice);
    // Records past kMaxNeighbors are dropped without an error.
    for (int n = 0; at != std::string_view::npos && n < kMaxNeighbors; ++n) {
        const size_t from = at + kDevice.size();
        const size_t next = text.find(kDevice, from);
        // Ending the record at the next label keeps a device without an address from taking the
        // one of the device after it; the last record runs to the end of the text.
        const std::string_view record = text.substr(from, next == std::string_view::npos ? std::string_view::npos : next - from);
        const std::string name(cmdengine::LineFrom(record, 0));
        std::string address = FieldOf(record, "IP address: ");
        const std::string platform = FieldOf(record, "Platform: ");
        // CIPAddress serves only as the check; what gets stored is the text itself.
        CIPAddress check;
        check = address.c_str();
        if (!check.IsValid())
            address.clear();
        if (FAILED(hr = neighborhood->AddRouter(name.c_str(), address.c_str(), platform.c_str())))
            return hr;
        at = next;
    }
    return S_OK;
}
