/*
 * Runs two settings dialogs: one for e-mail notification and, opened from it, one that marks which
 * kinds of error are critical. Each fills its controls in OnInitDialog and writes back in its own
 * OnOK, so cancelling one leaves its stored settings as they were. In the mail dialog the send box
 * decides whether the controls work at all, and the server kind then narrows them. The error
 * dialog links every list row through m_entries to a handler whose reference it holds until the
 * window is destroyed.
 */
#include "Watchcore/NotifyDlgs.h"

#include "Hubcore/ITLErrorHandler.h"
#include "Hubcore/ITLErrorManager.h"
#include "Localsys/HostPC.h"
#include "Localsys/MailClient.h"
#include "Platform/Bstr.h"
#include "Platform/Guids.h"
#include "Watchcore/MonitorModule.h"
#include "Watchcore/RouterErrorHandler.h"

#include "Platform/WipeText.h"

#include <cstring>
#include <string.h>

namespace {

constexpr UINT kCaption = 3200;

// The closing 0 ends each list. This one contains both lists below, so switching mail off disables
// the fields of either server kind.
const UINT kAllMail[] = {3296, 3297, 3281, 3298, 3293, 3299, 3277, 3300, 3278, 3294, 3301, 3295, 0};
const UINT kCorporateList[] = {3299, 3277, 3300, 3278, 0};
const UINT kInternetList[] = {3301, 3295, 0};

// Pairs of a control id and the text id of its tip, ended by a pair of zeros.
const _TIPS kMailTips[] = {{3291, 3730}, {2200, 3756}, {3281, 3731}, {3294, 3732}, {3277, 3733}, {3278, 3734},
                           {3293, 3735}, {3295, 3736}, {IDOK, 3741},  {IDCANCEL, 3742}, {0, 0}};
const _TIPS kCriticalTips[] = {{2200, 3755}, {IDOK, 3741}, {IDCANCEL, 3742}, {0, 0}};

void Copy(char* dest, size_t size, const CString& text)
{
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand.
    // With size 4, "abcdef" is stored as "abc". The size must be at least 1.
    std::strncpy(dest, text.GetString(), size - 1);
    dest[size - 1] = '\0';
}

}  // namespace

// ---- e-mail notification ----

BEGIN_MESSAGE_MAP(CEMailNotifyDlg, CMonBaseDlg)
ON_BN_CLICKED(3291, OnSendEMail)
ON_BN_CLICKED(3293, OnInternet)
ON_BN_CLICKED(3294, OnCorporate)
ON_BN_CLICKED(2200, OnCriticalErrors)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

CEMailNotifyDlg::CEMailNotifyDlg(CWnd* parent) : CMonBaseDlg(IDD, parent)
{
    m_bAllowOK = TRUE;
    m_bAllowCancel = TRUE;
}

BOOL CEMailNotifyDlg::OnInitDialog()
{
    CMonBaseDlg::OnInitDialog();
    // Zeroed so that the dialog still opens when the host cannot be reached: the fields are empty,
    // sending is off and the corporate kind is checked.
    MAIL_INFO info{};
    CHostPC* host = nullptr;
    if (SUCCEEDED(CHostPC::Instance(&host)) && host != nullptr)
        host->GetEMailInfo(&info);
    SetDlgItemText(kAddress, info.szAddress);
    SetDlgItemText(kProfile, info.szUser);
    SetDlgItemText(kPassword, info.szPass);
    SetDlgItemText(kServer, info.szServer);
    ::explicit_bzero(info.szPass, sizeof info.szPass);
    const std::pair<UINT, int> limits[] = {{kAddress, 50}, {kProfile, 25}, {kPassword, 25}, {kServer, 25}};
    for (auto [id, limit] : limits)
        if (auto* edit = static_cast<CEdit*>(GetDlgItem(id)))
            edit->SetLimitText(limit);
    CheckDlgButton(kSend, info.bUseEMail ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kInternet, info.bUseSMTP ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kCorporate, info.bUseSMTP ? BST_UNCHECKED : BST_CHECKED);
    SetToolTips(watchcore::ResourceModule(), kMailTips);
    // Setting a check mark from code sends no click, so the handler is called by hand. It reads
    // the buttons and has to follow the three checks above.
    OnSendEMail();
    return TRUE;
}

void CEMailNotifyDlg::OnSendEMail()
{
    const BOOL send = IsDlgButtonChecked(kSend) != 0;
    // All controls are switched first and the unused kind is then disabled by OnServerKind. The
    // other way round, this line would enable that kind again.
    EnableControls(kAllMail, send);
    if (send)
        OnServerKind();
}

// The two server kinds exclude each other, whatever group the buttons sit in.
void CEMailNotifyDlg::OnInternet()
{
    CheckRadioButton(kInternet, kCorporate, kInternet);
    OnServerKind();
}

void CEMailNotifyDlg::OnCorporate()
{
    CheckRadioButton(kInternet, kCorporate, kCorporate);
    OnServerKind();
}

void CEMailNotifyDlg::OnServerKind()
{
    const BOOL internet = IsDlgButtonChecked(kInternet) != 0;
    EnableControls(kInternetList, internet);
    EnableControls(kCorporateList, !internet);
}

void CEMailNotifyDlg::OnCriticalErrors()
{
    CCriticalErrorsDlg dialog(this);
    dialog.DoModal();
}

BOOL CEMailNotifyDlg::OnHelpInfo(HELPINFO* info) { return ShowHelp(info, HELP_EMAIL_NOTIFY); }

void CEMailNotifyDlg::OnOK()
{
    const bool send = IsDlgButtonChecked(kSend) != 0;
    const bool internet = IsDlgButtonChecked(kInternet) != 0;
    CString address, profile, password, server;
    GetDlgItemText(kAddress, address);
    GetDlgItemText(kProfile, profile);
    GetDlgItemText(kPassword, password);
    GetDlgItemText(kServer, server);
    // An address of nothing but spaces becomes empty here and is treated as missing.
    address.Trim();
    // Holds the text id of the first objection; 0 means none. The address is checked even with
    // sending off, so a malformed one is refused while an empty one passes. With sending on, the
    // internet kind needs a server, the corporate kind a profile and a password.
    UINT refusal = 0;
    // A stored address is always a plain mail address: nothing else reaches the mail path.
    if ((send && address.IsEmpty()) ||
        (!address.IsEmpty() && !CMailClient::IsValidMailAddress(address.GetString())))
        refusal = 3725;
    else if (send && internet && server.IsEmpty())
        refusal = 3728;
    else if (send && !internet && (profile.IsEmpty() || password.IsEmpty()))
        refusal = 3729;
    if (refusal == 0) {
        MAIL_INFO info{};
        Copy(info.szAddress, sizeof info.szAddress, address);
        Copy(info.szUser, sizeof info.szUser, profile);
        Copy(info.szPass, sizeof info.szPass, password);
        Copy(info.szServer, sizeof info.szServer, server);
        info.bUseEMail = send ? 1 : 0;
        info.bUseSMTP = internet ? 1 : 0;
        CHostPC* host = nullptr;
        // A missing host becomes E_FAIL and ends in text 3880. E_INVALIDARG from the host gets the
        // same text as a malformed address.
        HRESULT hr = SUCCEEDED(CHostPC::Instance(&host)) && host != nullptr ? host->SetEMailInfo(&info) : E_FAIL;
        ::explicit_bzero(info.szPass, sizeof info.szPass);
        if (hr == E_INVALIDARG)
            refusal = 3725;
        else if (FAILED(hr))
            refusal = 3880;
    }
    // Runs for stored and refused input alike, and before the message box, which would keep the
    // copy in memory while it waits for the user.
    platform::WipeText(password);
    if (refusal != 0) {
        watchcore::MessageBoxIds(GetSafeHwnd(), refusal, kCaption, MB_OK);
        return;
    }
    CMonBaseDlg::OnOK();
}

// ---- critical errors ----

BEGIN_MESSAGE_MAP(CCriticalErrorsDlg, CMonBaseDlg)
ON_WM_DESTROY()
ON_WM_HELPINFO()
END_MESSAGE_MAP()

CCriticalErrorsDlg::CCriticalErrorsDlg(CWnd* parent) : CMonBaseDlg(IDD, parent)
{
    m_bAllowOK = TRUE;
    m_bAllowCancel = TRUE;
}

CCriticalErrorsDlg::~CCriticalErrorsDlg() { ReleaseAll(); }

// Called from OnDestroy and again from the destructor. Emptying the list and clearing the manager
// pointer make the second call do nothing, so no reference is given back twice.
void CCriticalErrorsDlg::ReleaseAll()
{
    for (Entry& e : m_entries)
        e.handler->Release();
    m_entries.clear();
    if (m_pManager != nullptr) {
        m_pManager->Release();
        m_pManager = nullptr;
    }
}

BOOL CCriticalErrorsDlg::OnInitDialog()
{
    CMonBaseDlg::OnInitDialog();
    m_list.SubclassDlgItem(kList, this);
    SetToolTips(watchcore::ResourceModule(), kCriticalTips);
    // Gives back the handler in hand and ends the dialog as cancelled, so an incomplete list can
    // never be confirmed. Entries collected so far are released by ReleaseAll.
    auto fail = [this](ITLErrorHandler* handler) {
        if (handler != nullptr)
            handler->Release();
        EndDialog(IDCANCEL);
        return TRUE;
    };
    if (FAILED(CoCreateInstance(CLSID_ErrorManager, nullptr, CLSCTX_INPROC_SERVER, IID_ITLErrorManager,
                                reinterpret_cast<void**>(&m_pManager))) ||
        m_pManager == nullptr)
        return fail(nullptr);
    LONG handlers = 0;
    if (FAILED(m_pManager->get_HandlerCount(&handlers)))
        return fail(nullptr);
    // The registered handlers' kinds, then the monitor's own.
    for (LONG i = 0; i <= handlers; ++i) {
        ITLErrorHandler* handler = nullptr;
        // With two registered handlers i runs through 0, 1 and 2, and 2 is the monitor's own. That
        // one is a shared instance, so the AddRef balances the Release at the end of the pass.
        if (i == handlers) {
            handler = &CRouterErrorHandler::Instance();
            handler->AddRef();
        } else if (FAILED(m_pManager->GetHandler(i, &handler)) || handler == nullptr) {
            return fail(nullptr);
        }
        LONG kinds = 0;
        if (FAILED(handler->get_ErrorCount(&kinds)))
            return fail(handler);
        for (LONG j = 0; j < kinds; ++j) {
            BSTR name = nullptr;
            if (FAILED(handler->GetErrorName(j, &name)))
                return fail(handler);
            std::string text = platform::BstrToUtf8(name);
            SysFreeString(name);
            if (text.size() > 255)
                text.resize(255);
            const int row = m_list.AddString(text.c_str());
            // Each entry holds a reference of its own, apart from the one this pass releases at
            // its end. A handler with three kinds is thus held three times, and ReleaseAll
            // releases it once per entry.
            handler->AddRef();
            m_entries.push_back({handler, j});
            if (row >= 0) {
                BOOL critical = FALSE;
                if (FAILED(handler->GetCritical(j, &critical)))
                    return fail(handler);
                m_list.SetCheck(row, critical ? 1 : 0);
                // The row carries its index in m_entries, so the two need not run in step: a row
                // that could not be added still leaves an entry, and a sorting list may place rows
                // elsewhere.
                m_list.SetItemData(row, static_cast<DWORD_PTR>(m_entries.size() - 1));
            }
        }
        handler->Release();
    }
    return TRUE;
}

void CCriticalErrorsDlg::OnOK()
{
    const int rows = m_list.GetCount();
    for (int row = 0; row < rows; ++row) {
        const size_t index = static_cast<size_t>(m_list.GetItemData(row));
        // Item data that is no valid index, such as the list's error value, is skipped. The
        // handlers are changed only here, so the check marks have no effect before OK.
        if (index < m_entries.size())
            m_entries[index].handler->SetCritical(m_entries[index].errorIndex, m_list.GetCheck(row) == 1);
    }
    CMonBaseDlg::OnOK();
}

void CCriticalErrorsDlg::OnDestroy()
{
    ReleaseAll();
    CMonBaseDlg::OnDestroy();
}

BOOL CCriticalErrorsDlg::OnHelpInfo(HELPINFO* info) { return ShowHelp(info, HELP_CRITICAL_ERRORS); }
