// One bridge group with its spanning-tree protocol and timers.
#pragma once

#include "Devstore/Service.h"

enum PROTOCOL_TYPE : int {
    PROTOCOL_UNKNOWN = 1,
    PROTOCOL_NONE = 2,
    PROTOCOL_IEEE = 3,
    PROTOCOL_IBM = 4,
    PROTOCOL_DEC = 5,
};

class CBridgingService : public CService {
public:
    explicit CBridgingService(CRouterData** root);
    // A new identity, then the plain assignment.
    CBridgingService(CBridgingService& source);
    ~CBridgingService() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CService::operator=;
    using CService::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Through the setters (values they refuse are not copied), then the service part.
    CService& operator=(CService& source) override;
    int operator==(CService& other) override;
    // The service part, then the fields directly.
    CBridgingService& operator=(CBridgingService& source);

    HRESULT GetGroupNumber(int* value);
    // 1..63.
    HRESULT SetGroupNumber(int value);
    HRESULT GetProtocol(PROTOCOL_TYPE* value);
    // 1..5.
    HRESULT SetProtocol(PROTOCOL_TYPE value);
    HRESULT GetForwardTime(int* value);
    // 4..200.
    HRESULT SetForwardTime(int value);
    HRESULT GetAgingTime(int* value);
    // 10..1000000.
    HRESULT SetAgingTime(int value);
    HRESULT GetSpanningDisabled(int* value);
    HRESULT SetSpanningDisabled(int value);

protected:
    int m_nGroupNumber = -1;
    PROTOCOL_TYPE m_protocol = PROTOCOL_UNKNOWN;
    int m_nForwardTime = -1;
    int m_nAgingTime = -1;
    int m_bSpanningDisabled = 0;
};
