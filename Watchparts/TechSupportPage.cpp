/*
 * Shows a router's support text in a dialog, lets the user fetch, save or print it, and lays out
 * the contact lines. SetInfo starts the work: it joins the router's message group, asks for the
 * text through OnRefresh, loads the contact strings into m_router, puts them in the controls and
 * closes the gaps that empty ones leave. The answer comes in through OnMessage, which just posts
 * it on, so that OnBusMessage and Refresh touch the controls on the window's own thread.
 * m_bRefreshPending and m_dwRequest tie a request to its completion, and m_base holds the places
 * from which OnSize works out the layout.
 */
#include "Watchparts/TechSupportPage.h"

#include "Devstore/DataMessages.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/TechSupportInfoService.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Stageverify/TechInfoText.h"
#include "Watchcore/MonitorModule.h"
#include "Watchparts/SelfOwnedPage.h"
#include "Watchparts/Watchparts.h"
#include "Window/App.h"
#include "Window/DataExchange.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <new>
#include <string>

namespace {

// A bus message handed to the page's own thread (wParam the message, lParam its parameter).
constexpr UINT WM_SUPPORT_BUS = WM_USER + 1131;

constexpr UINT kRetrieving = 1710, kSaveName = 1732, kSaveFilter = 1733;
constexpr UINT kSaveFailed = 4301, kNoPrinter = 4302, kPrintFailed = 4303, kCaption = 4304, kNotRead = 4305;
constexpr UINT kTitle = 1223, kPhoneLabel = 1227, kMailLabel = 1228, kWebLabel = 1229;
constexpr UINT kRegions[4] = {1231, 1233, 1236, 1237};
// Runs parallel to kRegions: the same index in both is the same contact line, and OrganizeControls
// moves or hides the two together.
constexpr UINT kPhones[4] = {1224, 1238, 1239, 1240};
// The contact texts' controls: title, phones 1-4, regions 1-4.
constexpr UINT kContactIds[9] = {1223, 1224, 1238, 1239, 1240, 1231, 1233, 1236, 1237};
// The controls that move with the page's size.
constexpr UINT kLayoutIds[] = {1212, 1234, 1235, 1219, 1227, 1228, 1229, 1223, 1224, 1225, 1226,
                               1231, 1233, 1236, 1237, 1238, 1239, 1240};

const _TIPS kTips[] = {{1212, 1717}, {1219, 1718}, {0, 0}};

using Getter = HRESULT (CKVTSettings::*)(char*, unsigned long);
// The router's contact strings, in the order the page keeps them.
const Getter kGetters[11] = {
    &CKVTSettings::GetTechSupportInfoDetailsTitle,
    &CKVTSettings::GetPhoneDescription1, &CKVTSettings::GetPhone1,
    &CKVTSettings::GetPhoneDescription2, &CKVTSettings::GetPhone2,
    &CKVTSettings::GetPhoneDescription3, &CKVTSettings::GetPhone3,
    &CKVTSettings::GetPhoneDescription4, &CKVTSettings::GetPhone4,
    &CKVTSettings::GetEmail, &CKVTSettings::GetHomePageURL,
};

// The router data's technical-support service; with create, added when the router has none.
HRESULT SupportService(CModel* model, bool create, CService** service)
{
    *service = nullptr;
    // The page passes its m_pModel, which is null until SetInfo has been called.
    if (!model)
        return E_UNEXPECTED;
    CRouterData* data = nullptr;
    HRESULT hr = model->GetRouterData(&data);
    if (FAILED(hr))
        return hr;
    if (!data)
        return E_UNEXPECTED;
    if (SUCCEEDED(data->GetService(service, SERVICE_TECH_SUPPORT_INFO, 0)) && *service)
        return S_OK;
    // Refresh passes false, so reading the text does not add a service to the router data;
    // OnRefresh passes true.
    if (!create)
        return E_FAIL;
    data->AddSupportedService(SERVICE_TECH_SUPPORT_INFO);
    hr = data->AddService(SERVICE_TECH_SUPPORT_INFO, service);
    // A success that leaves the pointer null becomes E_FAIL, so S_OK guarantees the caller a
    // service.
    return FAILED(hr) ? hr : *service ? S_OK : E_FAIL;
}

void Tell(HWND owner, UINT textId, UINT captionId, UINT type)
{
    ::MessageBox(owner, CWatchparts::LoadText(textId).GetString(), CWatchparts::LoadText(captionId).GetString(), type);
}

}  // namespace

BEGIN_MESSAGE_MAP(CTechSupportPage, CMonBaseDlg)
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_BN_CLICKED(1219, OnRefresh)
    ON_BN_CLICKED(1234, OnSave)
    ON_BN_CLICKED(1235, OnPrint)
    ON_MESSAGE(WM_SUPPORT_BUS, OnBusMessage)
END_MESSAGE_MAP()

CTechSupportPage::CTechSupportPage() : CMonBaseDlg(IDD, nullptr), CMessageTarget(0, 0, 1)
{
    CWatchparts::UseResourceModule();
    JoinBus();
}

CTechSupportPage::~CTechSupportPage()
{
    LeaveBus();
}

HRESULT CTechSupportPage::Create(CTechSupportPage** page, CWnd* parent)
{
    CWatchparts::UseResourceModule();
    // The nothrow form gives null when memory runs out, so the shortage can be answered as an
    // HRESULT instead of an exception.
    return watchparts::MakeSelfOwnedPage(new (std::nothrow) CTechSupportPage, parent, page);
}

BOOL CTechSupportPage::OnInitDialog()
{
    CMonBaseDlg::OnInitDialog();
    // Taken before any resizing. Its width and height are the zero point for OnSize and the
    // minimum in OnGetMinMaxInfo.
    GetWindowRect(&m_initialPage);
    // GetWindowRect answers in screen coordinates, while moving a child needs the parent's, hence
    // the conversion. An id the template lacks gets no entry in m_base.
    for (UINT id : kLayoutIds) {
        if (CWnd* item = GetDlgItem(static_cast<int>(id))) {
            CRect r;
            item->GetWindowRect(&r);
            ScreenToClient(&r);
            m_base[id] = r;
        }
    }
    LOGFONT lf{};
    // CreatePointFontIndirect takes the height in tenths of a point, so 120 means 12 points;
    // weight 700 is bold.
    lf.lfHeight = 120;
    lf.lfWeight = 700;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "CG Times");
    // The font is a member because the control goes on using it after SetFont without owning it.
    if (m_titleFont.CreatePointFontIndirect(&lf))
        if (CWnd* title = GetDlgItem(kTitle))
            title->SetFont(&m_titleFont);
    SetToolTips(CWatchparts::ResourceHandle(), kTips);
    // From here on OnMessage can post to the window. It comes last, when the controls' places are
    // already recorded.
    m_hPostTo = m_hWnd;
    return TRUE;
}

void CTechSupportPage::DoDataExchange(CDataExchange* dx)
{
    CMonBaseDlg::DoDataExchange(dx);
    DDX_Control(dx, kMail, m_mailLink);
    DDX_Control(dx, kWeb, m_webLink);
    DDX_Text(dx, kText, m_strText);
    // While the template's texts stand, m_contacts is still empty, and an exchange towards the
    // controls would blank the contact lines. Just the mail address is read, because the link
    // below needs it.
    if (m_bTemplateTexts) {
        m_mailLink.GetWindowText(m_strMail);
    } else {
        for (int i = 0; i < 9; ++i)
            DDX_Text(dx, static_cast<int>(kContactIds[i]), m_contacts[i]);
    }
    // The scheme is added for the link alone; m_strMail stays bare because it is also the
    // control's visible text.
    m_mailLink.SetString(CString("mailto:") + m_strMail);
    m_webLink.SetString(m_strWeb);
}

HRESULT CTechSupportPage::SetInfo(CModel* model)
{
    // No reference is taken, so the model must live as long as the page may use it. A null is
    // stored too, which makes later refreshes fail cleanly instead of using the previous model.
    m_pModel = model;
    if (!model)
        return E_POINTER;
    CRouterData* data = nullptr;
    HRESULT hr = model->GetRouterData(&data);
    if (FAILED(hr))
        return hr;
    if (!data)
        return E_UNEXPECTED;
    unsigned long group = 0;
    if (FAILED(hr = data->GetGroupID(&group)))
        return hr;
    // The group is set and messages are on before OnRefresh sends its request, or an early
    // completion could be missed.
    SetGroup(group);
    MessagesOn();
    OnRefresh();
    LoadTechSupportInfoFromRouterData();
    if (SetDialogData() == 1)
        OrganizeControls();
    return S_OK;
}

long CTechSupportPage::OnMessage(DWORD, DWORD message, LPARAM param)
{
    if (message != MT_DATA_TECH_SUPPORT_INFO_SERVICE_INFO_CHANGED && message != MT_MODEL_REQUEST_COMPLETE)
        return 1;
    // The handle is read once, so the test and the post use the same value even if OnDestroy
    // clears it on another thread in between.
    if (HWND hwnd = m_hPostTo.load())
        ::PostMessage(hwnd, WM_SUPPORT_BUS, message, param);
    return message == MT_DATA_TECH_SUPPORT_INFO_SERVICE_INFO_CHANGED ? 0 : 1;
}

LRESULT CTechSupportPage::OnBusMessage(WPARAM message, LPARAM param)
{
    // A change is shown whether or not a request is pending. A completion counts just for the
    // pending handle: when the change message has already led to a good Refresh, the flag is down
    // and the completion that follows is dropped.
    if (message == MT_DATA_TECH_SUPPORT_INFO_SERVICE_INFO_CHANGED) {
        Refresh();
    } else if (message == MT_MODEL_REQUEST_COMPLETE && m_bRefreshPending &&
               static_cast<DWORD>(param) == m_dwRequest) {
        // The request ended without a new text (the same text again, or the read failed): what the
        // router data holds now is shown, or the failure is.
        Refresh();
    }
    return 0;
}

void CTechSupportPage::EnableText(BOOL enable)
{
    // Save and Print take their text from the text box, so they are switched off along with it
    // while it holds a placeholder.
    for (UINT id : {kText, kSave, kPrint})
        if (CWnd* item = GetDlgItem(static_cast<int>(id)))
            item->EnableWindow(enable);
}

void CTechSupportPage::OnRefresh()
{
    // One request at a time: a second click would overwrite m_dwRequest and the first completion
    // would no longer match.
    if (m_bRefreshPending)
        return;
    CService* service = nullptr;
    if (FAILED(SupportService(m_pModel, true, &service)))
        return;
    DWORD handle = 0;
    // E_PENDING alone means that a completion is to be awaited. Any other result, S_OK included,
    // leaves the shown text and the flag as they were.
    if (m_pModel->KeepServiceCurrent(&handle, service, 1, 0) != E_PENDING)
        return;
    // OnMessage queues the completion instead of handling it, so it is compared with this handle
    // after OnRefresh has stored it and raised the flag.
    m_dwRequest = handle;
    m_strText = CWatchparts::LoadText(kRetrieving);
    SetDlgItemText(kText, m_strText);
    EnableText(FALSE);
    m_bRefreshPending = TRUE;
}

HRESULT CTechSupportPage::Refresh()
{
    CService* service = nullptr;
    HRESULT hr = SupportService(m_pModel, false, &service);
    // A service of another type gives null here, which the next check turns into E_FAIL. Each
    // later step runs only while hr is a success, so the first failure is the one returned.
    auto* info = SUCCEEDED(hr) ? dynamic_cast<CTechSupportInfoService*>(service) : nullptr;
    int size = 0;
    std::string text;
    if (SUCCEEDED(hr) && !info)
        hr = E_FAIL;
    if (SUCCEEDED(hr))
        hr = info->GetInfoSize(&size);
    if (SUCCEEDED(hr) && size <= 0)
        hr = E_FAIL;
    if (SUCCEEDED(hr)) {
        // A size of 100 gives 101 zero bytes: the spare one ends the string if GetInfo writes no
        // terminator. Copying through c_str drops what follows the first zero.
        std::string buffer(static_cast<size_t>(size) + 1, '\0');
        hr = info->GetInfo(buffer.data(), static_cast<unsigned long>(buffer.size()));
        text = buffer.c_str();
    }
    // Without a pending request the text on show stays, so a failed read after an unasked change
    // does not wipe it. After a failed request the controls stay disabled, which keeps the failure
    // text from being saved or printed.
    if (FAILED(hr)) {
        // Said in the text box; Refresh may be asked again.
        if (m_bRefreshPending) {
            m_bRefreshPending = FALSE;
            m_strText = CWatchparts::LoadText(kNotRead);
            SetDlgItemText(kText, m_strText);
        }
        return hr;
    }
    // The text is filtered before it reaches the control, and OnSave and OnPrint read the control,
    // so they work on the filtered text too.
    m_strText = stageverify::RedactSecrets(text).c_str();
    SetDlgItemText(kText, m_strText);
    EnableText(TRUE);
    m_bRefreshPending = FALSE;
    return S_OK;
}

void CTechSupportPage::OnSave()
{
    char here[PATH_MAX] = {};
    // The file dialog can change the process's current folder, so it is noted first. If getcwd
    // fails, no way back is known and the restore is skipped.
    const bool kept = ::getcwd(here, sizeof here) != nullptr;
    const CString name = CWatchparts::LoadText(kSaveName);
    const CString filter = CWatchparts::LoadText(kSaveFilter);
    CFileDialog dialog(FALSE, ".txt", name.GetString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.GetString(),
                       this);
    if (dialog.DoModal() == IDOK) {
        CString text;
        GetDlgItemText(kText, text);
        if (!stageverify::SaveOwnerOnly(std::string(dialog.GetPathName().GetString()), std::string(text.GetString())))
            Tell(m_hWnd, kSaveFailed, kCaption, MB_OK | MB_ICONEXCLAMATION);
    }
    // The monitor's data files are named relative to the current folder.
    if (kept && ::chdir(here) != 0)
        return;
}

void CTechSupportPage::OnPrint()
{
    CString text;
    GetDlgItemText(kText, text);
    switch (stageverify::PrintText(std::string(text.GetString()))) {
    case stageverify::PrintResult::Printed:
        break;
    case stageverify::PrintResult::NoPrintCommand:
        Tell(m_hWnd, kNoPrinter, kCaption, MB_OK | MB_ICONINFORMATION);
        break;
    case stageverify::PrintResult::Failed:
        Tell(m_hWnd, kPrintFailed, kCaption, MB_OK | MB_ICONEXCLAMATION);
        break;
    }
}

HRESULT CTechSupportPage::LoadTechSupportInfoFromRouterData()
{
    if (!m_pModel)
        return E_UNEXPECTED;
    CRouterData* data = nullptr;
    HRESULT hr = m_pModel->GetRouterData(&data);
    if (FAILED(hr))
        return hr;
    CKVTSettings* settings = nullptr;
    // The tests run left to right: null data leaves hr a success and gives E_UNEXPECTED, a failed
    // GetKVTSettings gives its own code, and null settings give E_UNEXPECTED again.
    if (!data || FAILED(hr = data->GetKVTSettings(&settings)) || !settings)
        return FAILED(hr) ? hr : E_UNEXPECTED;
    // Drops the strings of an earlier load and makes indexes 0 to 10 valid. If a getter fails
    // midway, the strings read so far stay and the rest are empty.
    m_router.assign(11, CString());
    for (int i = 0; i < 11; ++i) {
        char buffer[512] = {};
        // With 511 passed for 512 zeroed bytes, the last byte stays a terminator.
        if (FAILED(hr = (settings->*kGetters[i])(buffer, 511)))
            return hr;
        m_router[static_cast<size_t>(i)] = buffer;
    }
    return S_OK;
}

BOOL CTechSupportPage::SetDialogData()
{
    bool any = false;
    for (const CString& s : m_router)
        any = any || !s.IsEmpty();
    if (!any) {
        // The exchange runs in the reading direction, so the template's texts are not overwritten,
        // yet DoDataExchange still sets up the links.
        UpdateData(TRUE);
        return 0;
    }
    // Must come before the UpdateData below, which would otherwise skip the contact lines.
    m_bTemplateTexts = FALSE;
    // The page's texts first, so an empty router string leaves the template's text.
    for (int i = 0; i < 9; ++i)
        GetDlgItemText(static_cast<int>(kContactIds[i]), m_contacts[i]);
    m_mailLink.GetWindowText(m_strMail);
    m_webLink.GetWindowText(m_strWeb);
    // Router order: title, then (region, phone) for lines 1-4, e-mail, web.
    const int contactOf[9] = {0, 5, 1, 6, 2, 7, 3, 8, 4};
    // For example, router string 1, the first region, goes to m_contacts[5] and so to control
    // 1231; string 2, the first phone, goes to m_contacts[1] and control 1224.
    for (int i = 0; i < 9; ++i)
        if (!m_router[static_cast<size_t>(i)].IsEmpty())
            m_contacts[contactOf[i]] = m_router[static_cast<size_t>(i)];
    if (!m_router[9].IsEmpty()) {
        m_strMail = m_router[9];
        m_mailLink.SetWindowText(m_strMail);
    }
    if (!m_router[10].IsEmpty()) {
        m_strWeb = m_router[10];
        m_webLink.SetWindowText(m_strWeb);
    }
    // Writes the merged contact texts to their controls and renews both link targets, so it has to
    // follow the assignments to m_strMail and m_strWeb.
    UpdateData(FALSE);
    return 1;
}

void CTechSupportPage::Place(UINT id, const CRect& rect)
{
    // The base place changes along with the control; otherwise the next OnSize would put it back
    // where it was.
    m_base[id] = rect;
    if (CWnd* item = GetDlgItem(static_cast<int>(id)))
        item->MoveWindow(rect.left, rect.top, rect.Width(), rect.Height());
}

void CTechSupportPage::OrganizeControls()
{
    // The code below indexes m_router up to 10, so a list that was never loaded must stop here.
    if (m_bTemplateTexts || m_router.size() != 11)
        return;
    auto hide = [this](UINT id) {
        if (CWnd* item = GetDlgItem(static_cast<int>(id)))
            item->ShowWindow(SW_HIDE);
    };
    CRect region[4], phone[4];
    for (int i = 0; i < 4; ++i) {
        region[i] = m_base[kRegions[i]];
        phone[i] = m_base[kPhones[i]];
    }
    bool anyPhone = false;
    int line = 0;
    for (int i = 0; i < 4; ++i) {
        const bool hasPhone = !m_router[static_cast<size_t>(2 + 2 * i)].IsEmpty();
        const bool hasRegion = !m_router[static_cast<size_t>(1 + 2 * i)].IsEmpty();
        // The phone decides: a region name without a number is hidden as well and uses up no row.
        if (!hasPhone) {
            hide(kRegions[i]);
            hide(kPhones[i]);
            continue;
        }
        anyPhone = true;
        // The line moves up into the first free place.
        const int top = region[line].top;
        CRect r = region[i];
        r.MoveToY(top);
        CRect p = phone[i];
        p.MoveToY(top);
        if (hasRegion) {
            Place(kRegions[i], r);
        } else {
            hide(kRegions[i]);
            // With no region name in front, the number starts at the region's left edge.
            p.MoveToX(r.left);
        }
        Place(kPhones[i], p);
        ++line;
    }
    if (!anyPhone)
        hide(kPhoneLabel);
    const CRect mailLabel = m_base[kMailLabel], mail = m_base[kMail];
    // Once the router supplies some contact string, a missing e-mail hides the mail line even
    // though the control still holds the template's text. The web line then takes its place.
    if (m_router[9].IsEmpty()) {
        hide(kMailLabel);
        hide(kMail);
        Place(kWebLabel, mailLabel);
        Place(kWeb, mail);
    }
    if (m_router[10].IsEmpty()) {
        hide(kWebLabel);
        hide(kWeb);
    }
    CRect now;
    GetClientRect(&now);
    // Place used positions for the initial page size; this applies the offsets for the present
    // size.
    OnSize(0, now.Width(), now.Height());
}

void CTechSupportPage::OnSize(UINT type, int cx, int cy)
{
    CMonBaseDlg::OnSize(type, cx, cy);
    // A size message can arrive while the window is being created, before OnInitDialog has filled
    // m_base.
    if (m_base.empty())
        return;
    CRect client = m_initialPage;
    // Offsets are taken from the initial size, not the last one, so repeated resizing adds up no
    // drift. A page 40 wider and 30 taller grows the text box by both, moves the buttons by both,
    // and moves the other controls 30 down.
    const int dw = cx - client.Width(), dh = cy - client.Height();
    HDWP batch = ::BeginDeferWindowPos(static_cast<int>(m_base.size()));
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    for (const auto& [id, r] : m_base) {
        CWnd* item = GetDlgItem(static_cast<int>(id));
        if (!item || !batch)
            continue;
        CRect to = r;
        if (id == kText) {
            to.right += dw;
            to.bottom += dh;
        } else if (id == kSave || id == kPrint || id == kRefresh) {
            to.OffsetRect(dw, dh);
        } else {
            to.OffsetRect(0, dh);
        }
        // The call may return a different handle, or null on failure; after a null the loop skips
        // the remaining controls and the batch is not ended.
        batch = ::DeferWindowPos(batch, item->m_hWnd, nullptr, to.left, to.top, to.Width(), to.Height(), flags);
    }
    if (batch)
        ::EndDeferWindowPos(batch);
}

void CTechSupportPage::OnGetMinMaxInfo(MINMAXINFO* info)
{
    // The rectangle is empty until OnInitDialog, and this message can come earlier; a minimum of
    // zero would then be set.
    if (info && !m_initialPage.IsRectEmpty()) {
        info->ptMinTrackSize.x = m_initialPage.Width();
        info->ptMinTrackSize.y = m_initialPage.Height();
    }
}

void CTechSupportPage::OnDestroy()
{
    // Cleared first, so that a message arriving on a worker during the teardown finds no window to
    // post to.
    m_hPostTo = nullptr;
    MessagesOff();
    CMonBaseDlg::OnDestroy();
}

void CTechSupportPage::PostNcDestroy()
{
    CMonBaseDlg::PostNcDestroy();
    // The delete stands last because no member may be touched after it.
    if (m_bSelfOwned)
        delete this;
}
