// Where a rehearsal's commands go: nowhere. The draft makes the checks every target makes of what
// is sent (CheckSendable) and answers as a file does, so that what no router could be sent stops a
// rehearsal as it would stop the run.
#pragma once

#include "Cmdengine/CommandTarget.h"

class CCommandTargetDraft : public CCommandTarget {
public:
    HRESULT Connect(int port) override;
    HRESULT Connect(const char* address, int port) override;
    // S_OK with the empty reply; what CheckSendable refuses answers its code.
    HRESULT Send(const char* command, char* reply, DWORD replySize) override;
    HRESULT IsConnected() override;
    // DEVICE_TYPE_FILE: a draft is written as a file is.
    HRESULT GetDeviceType(DWORD* type) override;
    using CCommandTarget::UseDebugFile;
    HRESULT UseDebugFile(int on) override;
};
