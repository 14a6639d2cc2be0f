// A time-stamped record with a type and a status, kept in the root's list of router messages.
#pragma once

#include "Devstore/ModelTypes.h"
#include "Devstore/UniqueListMember.h"
#include "Platform/Time.h"

class CRouterMessage : public CUniqueListMember {
public:
    // Time now, type -1, status 1.
    explicit CRouterMessage(CRouterData** root);
    CRouterMessage(CRouterMessage& source);
    ~CRouterMessage() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    // The time in local parts ("Time_Year" ... "Time_Second"), "MessageType", "MessageStatus".
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Time, type and status through the setters, then the identity.
    virtual CRouterMessage& operator=(CRouterMessage& source);
    virtual int operator==(CRouterMessage& other);

    static HRESULT InstantiateRouterMessage(CRouterData** root, CRouterMessage** out);

    HRESULT GetMessageTime(CTime* time);
    HRESULT SetMessageTime(CTime time);
    HRESULT GetMessageType(int* type);
    HRESULT SetMessageType(int type);
    HRESULT GetMessageStatus(MESSAGE_STATUS* status);
    // E_INVALIDARG outside 1..3.
    HRESULT SetMessageStatus(MESSAGE_STATUS status);
    HRESULT GetConfigHeading(char* buffer, unsigned long size);

private:
    CTime m_time;
    int m_nType = -1;
    MESSAGE_STATUS m_status = MESSAGE_STATUS_1;
};
