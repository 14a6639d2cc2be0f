// The name-server pages of the family wizard: "SetupMisc\DNSIP" (the DNS servers the router's
// DHCP server hands out and the router itself uses) and "SetupMisc\WINSAddress" (the WINS servers
// the DHCP server hands out); both apply only while a LAN interface runs a DHCP server. Also the
// folder "SetupMisc\SetupMiscSS" of these pages and the router security page.
#pragma once

#include "Wizcore/TopicState.h"
#include "Wizcore/TrellanState.h"

class CNameServersDlg;
class CRouterData;

// The pages' shared part: a primary and a secondary address, checked and stored in DHCP pool 0.
class CNameServerState : public CTopicState {
protected:
    struct Texts {
        UINT skipName, displayName;
        int primaryField, secondaryField;
        // Help of a missing or invalid primary, a primary of the router's, an invalid secondary,
        // a secondary of the router's.
        UINT primaryInvalid, primaryInUse, secondaryInvalid, secondaryInUse;
    };
    explicit CNameServerState(const Texts& texts) : m_texts(texts) {}

    // Loads the skip name and creates the page of the class given.
    template <class Page>
    HRESULT Init()
    {
        LoadSkipName(m_texts.skipName);
        Page* page = nullptr;
        const HRESULT hr = CreateTopic(&page);
        m_pPage = page;
        return hr == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
    }
    HRESULT OnGetDisplayName(CString& text) override;
    // 1 (the page does not apply) unless a LAN interface's IP node has the DHCP server enabled;
    // a failed lookup of the DHCP server service also answers 1.
    HRESULT OnOKToSkip() override;
    // Shows the two addresses (an invalid primary gives way to the secondary); ShowTopic.
    HRESULT Show(CString primary, CString secondary);
    // Pool 0's two addresses (primary, secondary) by the getters, moved up as above. The DHCP
    // server service's failure.
    HRESULT PoolAddresses(CRouterData& data, bool wins, CString& primary, CString& secondary);
    // Records the visit; forward: the checks (the first failing one marks its field and shows its
    // help as an error: 1), then pool 0 (made when missing) takes the two; *stored tells that.
    HRESULT CheckAndStore(DWORD flags, bool wins, CString& primary, CString& secondary, bool* stored);

    CNameServersDlg* m_pPage = nullptr;
    Texts m_texts;

private:
    HRESULT Refuse(int field, UINT help);
};

class CDNSIP : public CNameServerState {
public:
    CDNSIP();

protected:
    HRESULT OnInit(DWORD initFlags) override;
    // Passed over (1) with the DNS service disabled while the page does not apply; else the pool's
    // DNS servers, or the PC's own when the pool has no valid one.
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    // Also enables the DNS service with the servers entered, or disables it when both are empty.
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
};

class CWINSAddress : public CNameServerState {
public:
    CWINSAddress();

protected:
    HRESULT OnInit(DWORD initFlags) override;
    // Without WINS servers in the pool, the PC's own are proposed when the router has a corporate
    // connection; without one the page is passed over.
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    // 0 as soon as a WAN connection goes to a corporate network (or its backup); else 1.
    virtual HRESULT HasNoCorporateConnection();
};

class CSetupMiscSS : public CTrellanState {
protected:
    // A new folder adds the DNS, WINS and router security pages.
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
};
