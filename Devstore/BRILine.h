// The ISDN basic-rate line of a BRI interface: its switch, its two B channels, whether the router
// found the line attached, and the state of switch and SPID auto-detection.
#pragma once

#include "Devstore/Channel.h"
#include "Devstore/Switch.h"
#include "Devstore/UniqueListMember.h"

// State of the switch and SPID auto-detection (the setter stores 0..8; 0 and 8 mean nothing).
enum AUTO_DETECT : int {
    AUTO_DETECT_UNKNOWN = 1,
    AUTO_DETECT_OFF = 2,
    AUTO_DETECT_ON = 3,
    AUTO_DETECT_START = 4,
    AUTO_DETECT_RUNNING = 5,
    AUTO_DETECT_DONE = 6,
    AUTO_DETECT_FAILED = 7,
};

class CBRILine : public CUniqueListMember {
public:
    // Creates the switch and both channels on the same root; call-list numbers 0 and 1.
    explicit CBRILine(CRouterData** root);
    // Switch and channels of its own, assigned from the source's.
    CBRILine(CBRILine& source);
    // A channel list that was read from its call-list file and holds calls is written back to
    // that file; then switch and channels are deleted.
    ~CBRILine() override;

    // Switch, channel 1, channel 2, line attached, auto detect; no identity.
    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    // Writes into the interface's section and gives each channel a section
    // "Channel(<i>)<section>"; no "UniqueID" of its own.
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The line, its switch and its two channels.
    HRESULT MoveToRoot(CRouterData* root) override;
    // Switch and channels by their own assignment, then the two flags; not identity or root.
    virtual CBRILine& operator=(CBRILine& source);
    // Switches, channels and flags; the lines' own identities are not compared.
    virtual int operator==(CBRILine& other);

    // The owned objects; E_INVALIDARG for null.
    HRESULT GetSwitch(CSwitch** out);
    HRESULT GetChannel1(CChannel** out);
    HRESULT GetChannel2(CChannel** out);
    HRESULT GetLineAttached(int* attached);
    HRESULT SetLineAttached(int attached);
    HRESULT GetAutoDetect(AUTO_DETECT& state);
    HRESULT SetAutoDetect(AUTO_DETECT state);

private:
    void Create(CRouterData** root);
    // Sets the call-list numbers 0 and 1.
    void NumberChannels();

    int m_bLineAttached = 0;
    CSwitch* m_pSwitch = nullptr;
    CChannel* m_pChannel1 = nullptr;
    CChannel* m_pChannel2 = nullptr;
    AUTO_DETECT m_autoDetect = AUTO_DETECT_UNKNOWN;
};
