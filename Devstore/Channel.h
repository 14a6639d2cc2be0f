// One ISDN B channel: SPID and local directory number (LDN), the router's verdicts on them, the
// monitor's connect and disconnect wishes, and the channel's call list with its usage totals.
#pragma once

#include "Devstore/CallList.h"
#include "Devstore/UniqueListMember.h"
#include "Platform/Time.h"

// The router's verdict on a SPID (any value of 0 or more is stored).
enum SPID_STATUS : int {
    SPID_STATUS_UNKNOWN = 1,
    SPID_STATUS_INVALID = 3,
    SPID_STATUS_VALID = 5,
};

// State of a channel or reason its last call failed (any value of 0 or more is stored; 14 is set
// by the ISDN interface test and is no failure).
enum CHANNEL_STATUS : int {
    CHANNEL_STATUS_UNKNOWN = 1,
    CHANNEL_STATUS_CONNECTED = 2,
    CHANNEL_STATUS_IDLE = 3,
    CHANNEL_STATUS_PHYSICAL_UP = 4,
    CHANNEL_STATUS_CALL_FAILED = 5,
    CHANNEL_STATUS_PPP_FAILED = 6,
    CHANNEL_STATUS_OUT_OF_ORDER = 7,
    CHANNEL_STATUS_CALL_REJECTED = 8,
    CHANNEL_STATUS_BUSY = 13,
    CHANNEL_STATUS_LCP_TIMEOUT = 15,
};

class CChannel : public CUniqueListMember {
public:
    explicit CChannel(CRouterData** root);
    // A new channel on the source's root, assigned from the source.
    CChannel(CChannel& source);
    // Deletes the call list and its calls.
    ~CChannel() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    // The SPID goes to its key of "ISDN Settings" and, for a BRI channel, to "SPID" of its own
    // section, which is read first when there; in a whole file the channel of the last line saved
    // takes the key of "ISDN Settings" (TemplateKeyClaims).
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The channel and its call list.
    HRESULT MoveToRoot(CRouterData* root) override;
    virtual CChannel& operator=(CChannel& source);
    virtual int operator==(CChannel& other);

    HRESULT GetSPIDStatus(SPID_STATUS* status);
    HRESULT SetSPIDStatus(SPID_STATUS status);
    HRESULT GetChannelStatus(CHANNEL_STATUS* status);
    HRESULT SetChannelStatus(CHANNEL_STATUS status);
    HRESULT GetDesireDisconnectChannel(int* desire);
    HRESULT SetDesireDisconnectChannel(int desire);
    HRESULT GetDesireConnectChannel(int* desire);
    HRESULT SetDesireConnectChannel(int desire);
    HRESULT GetSPID(char* buffer, unsigned long length);
    // An empty text clears the SPID; another must pass ValidateSpid. Answers the check's result.
    HRESULT SetSPID(const char* spid);
    // With strip, the number without its formatting characters.
    HRESULT GetLDN(char* buffer, unsigned long length, int strip);
    // An empty text clears the LDN; another must be a valid phone number (else E_FAIL).
    HRESULT SetLDN(const char* ldn);
    HRESULT GetLoggedInUserName(char* buffer, unsigned long length);
    HRESULT SetLoggedInUserName(const char* name);
    HRESULT GetCallList(CCallList** list);

    // Connected time of the calls in a period of the current local time. Each period runs from
    // its first second up to the first second of the next one.
    HRESULT GetTodaysUsage(CTimeSpan& total);
    HRESULT GetCurrentWeeksUsage(CTimeSpan& total);  // Sunday to Saturday
    HRESULT GetCurrentMonthsUsage(CTimeSpan& total);
    HRESULT GetLastMonthsUsage(CTimeSpan& total);
    // Connected time between from and to; a running call counts up to now.
    HRESULT GetUsageRange(const CTime& from, const CTime& to, CTimeSpan& total);

    // E_SPID_INVALID for fewer than 7 characters or any non-digit; S_OK for 7 to 14 digits;
    // S_SPID_LONG for 15 or more.
    static HRESULT ValidateSpid(const char* spid);
    // "Channel" when it fits with its terminator, else E_INVALIDARG.
    HRESULT GetConfigHeading(char* buffer, unsigned long length);

private:
    // Phone-number rules used for the LDN: valid when made of "1234567890 -#()*.:" with a digit
    // at least; the stripped form keeps the digits only (an empty text stays empty).
    static HRESULT ValidatePhoneNumber(const char* number);
    static std::string StripPhoneNumber(const std::string& number);
    // The SPID key of "ISDN Settings": "SPID" and the call list's number + 1.
    HRESULT SpidKey(std::string* key);

    SPID_STATUS m_spidStatus = SPID_STATUS_UNKNOWN;
    CHANNEL_STATUS m_channelStatus = CHANNEL_STATUS_UNKNOWN;
    int m_bDesireDisconnect = 0;
    int m_bDesireConnect = 0;
    std::string m_strSPID;
    std::string m_strLoggedInUserName;
    CCallList* m_pCallList = nullptr;
    std::string m_strLDN;
};
