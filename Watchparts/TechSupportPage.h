// CTechSupportPage: the "Technical Support" page of a router's window: the router's
// technical-support text (secrets removed) with Refresh, Save... and Print, and the contact lines
// of the support centre, from the router's settings where it carries them, else the template's.
// Bus messages may come on the model's workers; they are posted to the page's own thread.
#pragma once

#include "Parcelo/MessageTarget.h"
#include "Watchcore/MonBaseDlg.h"
#include "Watchparts/SelfOwnedPage.h"
#include "Widgetry/StaticLink.h"
#include "Window/Gdi.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

class CModel;

class CTechSupportPage : public CMonBaseDlg, public CMessageTarget {
public:
    static constexpr UINT IDD = 4350;
    enum : UINT { kText = 1212, kRefresh = 1219, kSave = 1234, kPrint = 1235, kMail = 1225, kWeb = 1226 };

    // A modeless page that deletes itself when its window is destroyed. E_POINTER, E_OUTOFMEMORY,
    // E_FAIL when the window cannot be made.
    static HRESULT Create(CTechSupportPage** page, CWnd* parent = nullptr);

    // Keeps the model, joins its router's messages, asks for the text and shows the router's
    // contact lines. The router data's failure is answered.
    HRESULT SetInfo(CModel* model);
    long OnMessage(DWORD group, DWORD message, LPARAM param) override;
    // The text the router sent into the page (secrets removed); a failure ends the request, says so
    // and is answered.
    HRESULT Refresh();
    HRESULT LoadTechSupportInfoFromRouterData();
    // 1 when the router gave contact strings (shown), 0 when the template's stay.
    BOOL SetDialogData();
    void OrganizeControls();

    void OnRefresh();
    void OnSave();
    void OnPrint();

    void SetHelpID(UINT id) override { m_nHelpId = id; }
    void GetHelpID(UINT& id) override { id = m_nHelpId; }

    BOOL RefreshPending() const { return m_bRefreshPending; }
    // The model's request of the last Refresh.
    DWORD RequestHandle() const { return m_dwRequest; }
    const CString& SupportText() const { return m_strText; }
    CStaticLink& MailLink() { return m_mailLink; }
    CStaticLink& WebLink() { return m_webLink; }
    const std::vector<CString>& RouterStrings() const { return m_router; }

protected:
    CTechSupportPage();
    ~CTechSupportPage() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void PostNcDestroy() override;
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg LRESULT OnBusMessage(WPARAM message, LPARAM param);
    DECLARE_MESSAGE_MAP()

private:
    void EnableText(BOOL enable);
    void Place(UINT id, const CRect& rect);

    CStaticLink m_mailLink, m_webLink;
    CString m_contacts[9];  // title, phones 1-4, regions 1-4
    CString m_strText;
    CString m_strMail, m_strWeb;
    CFont m_titleFont;
    BOOL m_bSelfOwned = FALSE;
    template <class Page>
    friend HRESULT watchparts::MakeSelfOwnedPage(Page* made, CWnd* parent, Page** page);
    BOOL m_bRefreshPending = FALSE;
    DWORD m_dwRequest = 0;
    CModel* m_pModel = nullptr;
    CRect m_initialPage;
    std::map<UINT, CRect> m_base;  // control places the layout starts from
    BOOL m_bTemplateTexts = TRUE;
    std::vector<CString> m_router;
    UINT m_nHelpId = 425;
    std::atomic<HWND> m_hPostTo{nullptr};
};
