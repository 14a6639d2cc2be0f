/*
 * Holds the node and version that the link generators share, and sends the node's backup commands.
 * ConfigureBackup reads the whole backup setup from the model first, joins the commands into one
 * text separated by '|', and sends it in a single MultiSend, so a failed read sends nothing.
 * SetNode must come before it.
 */
#include "Cmdengine/QorvLayer2.h"

#include "Cmdengine/CommandTarget.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Parcelo/AsyncObject.h"

CQorvLayer2::CQorvLayer2(DWORD group) : m_dwGroup(group) {}
CQorvLayer2::~CQorvLayer2() = default;

HRESULT CQorvLayer2::SetNode(CLayer2Node* node)
{
    if (!node)
        return E_POINTER;
    m_pNode = node;
    return S_OK;
}

HRESULT CQorvLayer2::SetVersion(const char* version)
{
    if (!version)
        return E_POINTER;
    m_strVersion = version;
    return S_OK;
}

HRESULT CQorvLayer2::ConfigureBackup(CAsyncObject* request, CRouterData*, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    if (!m_pNode)
        return E_POINTER;
    CInterface* backup = nullptr;
    HRESULT hr = m_pNode->GetBackupInterface(&backup);
    if (FAILED(hr))
        return hr;
    if (!backup)
        return S_OK;
    int up = -1, down = -1;
    if (FAILED(hr = m_pNode->GetDelayBackupUp(&up)) || FAILED(hr = m_pNode->GetDelayBackupDown(&down)))
        return hr;
    CString text;
    // A negative delay means not set; a down delay without an up delay is left out, because the
    // command takes the up value first.
    if (up >= 0 && down >= 0)
        text.Format(" backup delay %d %d\r\n|", up, down);
    else if (up >= 0)
        text.Format(" backup delay %d\r\n|", up);

    INTERFACE_TYPE type = INTERFACE_NONE;
    int number = 0;
    if (FAILED(hr = backup->GetType(&type)) || FAILED(hr = backup->GetInterfaceNumber(&number)))
        return hr;
    // The dialer number is one above the interface number: basic-rate interface 0 is backed up as
    // "dialer 1".
    if (type == INTERFACE_SERIAL)
        text.AppendFormat(" backup interface serial %d\r\n|", number);
    else if (type == INTERFACE_BRI)
        text.AppendFormat(" backup interface dialer %d\r\n|", number + 1);
    else
        text += "|";
    // Each branch above ends the text with '|', so exactly one separator is cut here.
    text = text.Left(text.GetLength() - 1);

    char reply[1024] = "";
    {
        CConnectionLock hold(target);
        hr = target->MultiSend(text, reply, sizeof reply);
    }
    if (FAILED(hr))
        return hr;
    // Cancelling during the send answers E_ABORT although the commands have already gone out.
    return request->IsShutdown(0) ? E_ABORT : S_OK;
}
