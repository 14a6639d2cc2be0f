// CLayer3S: the state "SetupLayer3\Layer3S": the addressing of one LAN interface or WAN connection.
// It shows no page; its parent names the connection through ITLStateContext, and it adds the IP
// and IPX page states the connection needs and hands each its page.
#pragma once

#include "Stagenet/Layer3Interfaces.h"
#include "Wizcore/TopicState.h"

class CInterface;

class CLayer3S : public CTopicState, public ITLStateContext {
public:
    BEGIN_INTERFACE_MAP(CLayer3S)
    INTERFACE_ENTRY(ITLState)
    INTERFACE_ENTRY(ITLTaskList)
    INTERFACE_ENTRY(ITLStateContext)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    HRESULT SetContext(DWORD kind, int interfaceIndex, int layer2Index) override;
    HRESULT GetLayer2Node(CLayer2Node** node) override;

protected:
    // No title for a LAN context, nor for a WAN connection that is a NAT service's outside one.
    HRESULT GetName(CString& name) override;
    // The archive record: the kind and the two indexes of the connection.
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;

private:
    // The named page child (added when missing) with its page; layer: LAYER_3_IP or LAYER_3_IPX.
    HRESULT BuildPage(CInterface* iface, CLayer2Node* node, int layer, const CString& note);

    int m_interfaceIndex = -1;
    int m_layer2Index = -1;
    DWORD m_kind = kLayer3Lan;
};
