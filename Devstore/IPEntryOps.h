// Adding an entry from values to an IP-style access list (IP and NetBIOS lists).
#pragma once

#include "Devstore/IPAccessListProtocol.h"
#include "Devstore/ServiceListOps.h"

namespace devstore {

// Sets the entry's time range when the keyword is "time-range" in any case and the name is
// not empty; the keyword is kept in lower case.
inline void FillTimeRange(CIPAccessListEntry& entry, const char* timeRange, const char* timeRangeName)
{
    CString keyword(timeRange);
    keyword.MakeLower();
    if (keyword == "time-range" && timeRangeName[0] != '\0') {
        entry.TimeRange = keyword;
        entry.TimeRangeName = timeRangeName;
    }
}

// Checks the values, appends a new entry and fills it under the list owner's lock. Null time
// range texts answer E_POINTER (empty texts stand for none).
template <class T>
HRESULT AddIPEntry(CRITICAL_SECTION* cs, std::vector<T*>& list, CRouterData* root, PERMIT_OR_DENY_TYPE action,
                   SERVER_PROTOCOL_TYPE protocol, const char* source, const char* sourceMask,
                   const char* destination, const char* destinationMask, unsigned long portOrMessage,
                   unsigned long destinationPort, const char* timeRange, const char* timeRangeName)
{
    HRESULT hr = CheckEntryValues(action, protocol, source, sourceMask, destination, destinationMask, portOrMessage);
    if (FAILED(hr))
        return hr;
    if (timeRange == nullptr || timeRangeName == nullptr)
        return E_POINTER;
    if (BreaksCommand({timeRangeName}))
        return E_INVALIDARG;
    T* entry = nullptr;
    hr = ListAddNew(cs, list, root, &entry);
    if (FAILED(hr))
        return hr;
    return Guarded(cs, [&] {
        FillEntry(*entry, action, protocol, source, sourceMask, destination, destinationMask, portOrMessage,
                  destinationPort);
        FillTimeRange(*entry, timeRange, timeRangeName);
        return S_OK;
    });
}

}  // namespace devstore
