/*
 * Answers like a target that is already connected, though nothing is opened. Send clears the
 * reply, then under the connection lock passes the command to CheckSendable and, when accepted, to
 * NoteSent.
 */
#include "Cmdengine/CommandTargetDraft.h"

HRESULT CCommandTargetDraft::Connect(int) { return S_OK; }
HRESULT CCommandTargetDraft::Connect(const char*, int) { return S_OK; }
HRESULT CCommandTargetDraft::IsConnected() { return S_OK; }
HRESULT CCommandTargetDraft::UseDebugFile(int) { return S_OK; }

HRESULT CCommandTargetDraft::Send(const char* command, char* reply, DWORD replySize)
{
    // A null reply is accepted when replySize is 0.
    if (!command || (!reply && replySize != 0))
        return E_POINTER;
    if (reply && replySize > 0)
        reply[0] = '\0';
    CConnectionLock hold(this);
    const HRESULT hr = CheckSendable(command);
    if (SUCCEEDED(hr))
        NoteSent(command);
    return hr;
}

HRESULT CCommandTargetDraft::GetDeviceType(DWORD* type)
{
    if (!type)
        return E_POINTER;
    *type = DEVICE_TYPE_FILE;
    return S_OK;
}
