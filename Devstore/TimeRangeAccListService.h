// Access list bound to the router's daily time window (cost control): the window's start and end,
// the connections it applies to (inside nodes) and its ordered entries.
#pragma once

#include "Devstore/AccessListService.h"
#include "Devstore/TimeRangeAccListProtocol.h"
#include "Platform/CString.h"

#include <vector>

class CTimeRangeAccListService : public CAccessListService {
public:
    static constexpr const char* kEntryHeading = "TimeRangeAccListProtocol";
    // Shared template section that holds the window.
    static constexpr const char* kCostControlSection = "Cost Control Settings";

    explicit CTimeRangeAccListService(CRouterData** root);
    CTimeRangeAccListService(CTimeRangeAccListService& source);
    ~CTimeRangeAccListService() override;

    // Entries, start and end time, then the node lists and the service part.
    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CAccessListService::operator=;
    using CAccessListService::operator==;
    // Entries in the own section, the window in "Cost Control Settings", then the base's keys.
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The list, its nodes and its entries.
    HRESULT MoveToRoot(CRouterData* root) override;
    // Entries copied in order (identities included), both times, then the base part.
    CAccessListService& operator=(CAccessListService& source) override;
    // Base equal, entries equal in any order, equal times.
    int operator==(CAccessListService& other) override;

    HRESULT AddProtocol(CTimeRangeAccListProtocol** entry);
    // The checks and filling of the IP list's add by values, without a time range.
    HRESULT AddProtocol(PERMIT_OR_DENY_TYPE action, SERVER_PROTOCOL_TYPE protocol, const char* source,
                        const char* sourceMask, const char* destination, const char* destinationMask,
                        unsigned long portOrMessage, unsigned long destinationPort);
    HRESULT GetProtocol(int index, CTimeRangeAccListProtocol** entry);
    HRESULT GetNumberOfProtocols(int* count);
    HRESULT RemoveProtocol(CTimeRangeAccListProtocol* entry);
    HRESULT RemoveProtocol(int index);

    HRESULT GetStartTime(CString& time);
    HRESULT GetEndTime(CString& time);
    // Store the text; no change message.
    HRESULT SetStartTime(const CString& time);
    HRESULT SetEndTime(const CString& time);

    // The entries' heading "TimeRangeAccListProtocol" (the root names the service's own section
    // through CService::GetConfigHeading).
    HRESULT GetConfigHeading(char* buffer, unsigned long size);

    // Applies the window to every connection of the BRI and Ethernet interfaces with one permit
    // for all IP traffic. S_FALSE (nothing changed) when the router does not support the list.
    HRESULT GenerateTimeRangeAccessList();

protected:
    std::vector<CTimeRangeAccListProtocol*> m_protocols;
    CString m_strStartTime;
    CString m_strEndTime;
};
