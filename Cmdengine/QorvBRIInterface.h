// The ISDN basic-rate interface generators. CQorvBRIInterface writes the interface (encapsulation,
// SPIDs and directory numbers, dialer pool), one dialer interface per connection, the map class
// and the dialer lists; tests the line with test calls read back from the router's log; keeps
// the channels, their calls and the interface's counters current; and runs the router's
// switch-type and SPID detection. CQorvBRIInterface112 is the generator for routers whose OS
// version text holds "11.2": its connection test places no calls.
//
// Source files: QorvBRIInterface.cpp (configuration), QorvBRIInterfaceTests.cpp (tests),
// QorvBRIInterfaceStatus.cpp (refresh, call records, detection), QorvBRIInterface112.cpp.
#pragma once

#include "Cmdengine/QorvInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/Channel.h"

#include <string>

class CBRIInterface;

// The wizard's request to end a running detection (the model stores it as 4).
inline constexpr AUTO_DETECT AUTO_DETECT_STOP = static_cast<AUTO_DETECT>(4);
// A channel the "11.2" connection test did not call; no failure.
inline constexpr CHANNEL_STATUS CHANNEL_STATUS_NOT_TESTED = static_cast<CHANNEL_STATUS>(14);

class CQorvBRIInterface : public CQorvInterface {
public:
    CQorvBRIInterface(DWORD group, CQorv* session);
    ~CQorvBRIInterface() override;

    // Interface, channels and their calls from the router (privileged mode); follows a running
    // detection instead while one runs; carries out the monitor's connect and disconnect wishes.
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // Line, switch and SPID checks, then test calls per connection with verdicts from the log;
    // the outcome goes into the model. Outside a connection test the primary link that this
    // interface backs up is shut for the test and put back at its end (or by RestoreAfterTest).
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // The interface and its dialers (configuration mode); or starts or stops a detection when
    // the line asks for it.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // Logging, debugging, dialer lists and the time range back as configured; the primary link
    // back up when the test shut it.
    HRESULT RestoreAfterTest(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;

    // " ip address negotiated" inside a dialer (connection tests).
    virtual HRESULT ConfigureNegotiatedAddress(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                               int nodeIndex);
    // "show isdn status" into the line, the switch and the channels' SPID verdicts; lowers
    // *lineReady on a problem (a NET3 switch is always ready).
    virtual HRESULT ReadISDNStatus(CAsyncObject* request, CRouterData* root, CCommandTarget* target, int* lineReady);
    // Makes the router place a call by a ping over the dialer. S_FALSE when IP does not run on
    // the router, so no call could be placed.
    virtual HRESULT DialTestCall(CAsyncObject* request, CRouterData* root, CCommandTarget* target);

    // One channel's "show dialer" reply into its status; a call record starts when the channel
    // comes up and ends when it goes idle or only physically up.
    HRESULT UpdateChannelStatus(const char* showDialerReply, CChannel* channel);
    HRESULT IsAutoDetectOn(int* on);
    HRESULT IsAutoDetectStopRequested(int* stop);
    HRESULT StartAutoDetect(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    HRESULT StopAutoDetect(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    HRESULT CheckAutoDetect(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // A finished detection's switch type and SPIDs from the running configuration into the model.
    HRESULT ReadAutoDetectResult(const char* runningConfig);

    HRESULT PrepareTestLogging(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Dials the test call, and again when no channel connected; still none connected, both
    // channels take the log's verdict, or CHANNEL_STATUS_CALL_FAILED when the log names none.
    HRESULT RunCallTest(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    HRESULT RemoveBackup(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    HRESULT RestoreBackup(CAsyncObject* request, CRouterData* root, CCommandTarget* target);

    // The whole router's "isdn switch-type" line (see CQorvInterface::GetRouterSwitchTypeCommand).
    static HRESULT GetSwitchTypeCommand(CRouterData* root, CString& command);

protected:
    // In a connection test (the layer-3 nodes skipped).
    bool InConnectionTest() const { return GetLayer3Flag() == 0; }
    HRESULT GetBRI(CBRIInterface** bri, CBRILine** line);
    // The line's detection state.
    HRESULT GetAutoDetectState(AUTO_DETECT* state);
    // The interface's router name, "bri N" or "bri N/S" (the base's checked numbering); *number
    // its number when asked for.
    HRESULT BRIName(CString* name, int* number = nullptr);
    // "bri N:c" or "bri N/S:c": channel c of the interface of that name.
    static std::string ChannelName(const CString& name, int channel);
    // Every value the configuration puts into a command, checked before anything is sent.
    HRESULT CheckConfigurationValues(CRouterData* root);
    // The primary link that this interface backs up: its router name, its connection's index
    // and whether that connection is a Frame Relay one. S_FALSE when there is none.
    HRESULT FindPrimary(CRouterData* root, std::string* name, int* index, CLayer2Node** node, bool* frameRelay);
    void Report(DWORD message, LPARAM param, int line = __builtin_LINE()) const;

    int m_bCallTest = 1;        // 0: a connection test places no calls
    int m_bBackupRemoved = 0;   // RemoveBackup shut the primary link
};

class CQorvBRIInterface112 : public CQorvBRIInterface {
public:
    CQorvBRIInterface112(DWORD group, CQorv* session);
    ~CQorvBRIInterface112() override;
    // Sends nothing.
    HRESULT ConfigureNegotiatedAddress(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                       int nodeIndex) override;
};
