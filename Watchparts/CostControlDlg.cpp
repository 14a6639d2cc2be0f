/*
 * Lets a user restrict a router's ISDN data calls and carries the choices through to the router.
 * SetInfo reads the stored choices into members before the window exists, OnInitDialog puts them
 * into the controls, and DoDataExchange brings edits back and notes changes. OnOK closes the
 * dialog and, if something changed, runs Apply, which writes the PC's store, then the router data,
 * then the time-range service, and last asks the model to start the update. A global object offers
 * the dialog to the main window while the library is loaded.
 */
#include "Watchparts/CostControlDlg.h"

#include "Devstore/Interface.h"
#include "Devstore/IPAccessListProtocol.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/ModelTypes.h"
#include "Devstore/PPPNode.h"
#include "Devstore/TimeRangeAccListService.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Watchcore/MainFrame.h"
#include "Watchcore/MonitorIds.h"
#include "Watchcore/MonitorModule.h"
#include "Window/App.h"
#include "Window/DataExchange.h"

namespace {

// The whole day stands for "no restriction": these times replace the window when the restriction
// is off, and fill in when nothing is stored.
constexpr const char* kWindowStart = "00:00";
constexpr const char* kWindowEnd = "23:59";
constexpr UINT kCaption = 3200, kApplyFailed = 4407, kBadTime = 4408;

// The first number of a pair is a control of this dialog; the zero pair closes the table, which is
// passed without a length.
const _TIPS kTips[] = {{3304, 4403}, {3305, 4404}, {3306, 4405}, {3307, 4406}, {3312, 3741}, {3313, 3742}, {0, 0}};

}  // namespace

// The template's buttons are 3312 and 3313, not IDOK and IDCANCEL, so they are routed by hand to
// the same two handlers.
BEGIN_MESSAGE_MAP(CCostControlDlg, CMonBaseDlg)
    ON_BN_CLICKED(3312, OnOK)
    ON_BN_CLICKED(3313, OnCancel)
    ON_BN_CLICKED(3304, OnOneChannel)
    ON_BN_CLICKED(3305, OnRestrictTime)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

CCostControlDlg::CCostControlDlg(CWnd* parent) : CMonBaseDlg(IDD, parent), m_pParent(parent)
{
    m_bAllowOK = TRUE;
    m_bAllowCancel = TRUE;
}

void CCostControlDlg::SetInfo(CModel* model)
{
    if (!model)
        return;
    // Kept before the stored choices are read, so Apply has its model even when a read below fails
    // and the defaults stay.
    m_pModel = model;
    CRouterData* data = nullptr;
    char name[512] = "";
    CHostPC* host = nullptr;
    if (FAILED(model->GetRouterData(&data)) || !data || FAILED(data->GetRouterName(name, sizeof name)) ||
        FAILED(CHostPC::Instance(&host)) || !host)
        return;
    int oneChannel = 0, restrictTime = 0;
    char start[256] = "", end[256] = "";
    if (FAILED(host->GetCostControlInfo(name, &oneChannel, &restrictTime, start, end)))
        return;
    m_bOneChannel = oneChannel != 0;
    m_bRestrictTime = restrictTime != 0;
    // The whole day fills in here only when both times are empty; a single empty one is taken as
    // stored.
    if (!*start && !*end) {
        m_strStart = kWindowStart;
        m_strEnd = kWindowEnd;
    } else {
        m_strStart = start;
        m_strEnd = end;
    }
}

BOOL CCostControlDlg::OnInitDialog()
{
    CMonBaseDlg::OnInitDialog();
    int twentyFour = 1;
    CHostPC* host = nullptr;
    if (SUCCEEDED(CHostPC::Instance(&host)) && host)
        host->Get24HourFormat(&twentyFour);
    m_start.Create(this, kStart, twentyFour ? TRUE : FALSE, FALSE);
    m_end.Create(this, kEnd, twentyFour ? TRUE : FALSE, FALSE);
    if (!m_bRestrictTime) {
        m_start.SetReadOnly(TRUE);
        m_end.SetReadOnly(TRUE);
    }
    // The times must be in the controls before OnRestrictTime runs, because its UpdateData(TRUE)
    // reads them back into the strings.
    m_start.SetTime(m_strStart);
    m_end.SetTime(m_strEnd);
    SetToolTips(watchcore::ResourceModule(), kTips);
    OnRestrictTime();
    UpdateWindow();
    // OnRestrictTime marks the dialog as changed even when called from here, so the mark is
    // cleared last; otherwise OK would apply an untouched dialog.
    m_bChanged = FALSE;
    return TRUE;
}

void CCostControlDlg::DoDataExchange(CDataExchange* dx)
{
    CMonBaseDlg::DoDataExchange(dx);
    DDX_Check(dx, kOneChannel, m_bOneChannel);
    DDX_Check(dx, kRestrictTime, m_bRestrictTime);
    // Times are only read here; SetTime loads them elsewhere. The window tests let an exchange run
    // before OnInitDialog has created the two time controls.
    if (!dx->m_bSaveAndValidate || !::IsWindow(m_start.m_hWnd) || !::IsWindow(m_end.m_hWnd))
        return;
    // An incomplete time stays in its control for OK to report; only complete times are taken.
    if (!m_start.IsValid() || !m_end.IsValid())
        return;
    const CString start = m_start.GetTime(), end = m_end.GetTime();
    // With 08:00 to 17:00 held and the end edited to 18:00, the strings differ, so both are taken
    // and OK will apply them.
    if (start != m_strStart || end != m_strEnd) {
        m_bChanged = TRUE;
        m_strStart = start;
        m_strEnd = end;
    }
}

void CCostControlDlg::OnOneChannel()
{
    m_bChanged = TRUE;
    UpdateData(TRUE);
}

void CCostControlDlg::OnRestrictTime()
{
    m_bChanged = TRUE;
    // Brings the check box into m_bRestrictTime first, since the branch below depends on its new
    // state.
    UpdateData(TRUE);
    if (!::IsWindow(m_start.m_hWnd) || !::IsWindow(m_end.m_hWnd))
        return;
    if (m_bRestrictTime) {
        for (CTimeEdit* field : {&m_start, &m_end}) {
            field->SetReadOnly(FALSE);
            field->EnableWindow(TRUE);
        }
        return;
    }
    // Clearing the box drops the entered window, so ticking it again starts from the whole day.
    m_strStart = kWindowStart;
    m_strEnd = kWindowEnd;
    m_start.SetTime(m_strStart);
    m_end.SetTime(m_strEnd);
    for (CTimeEdit* field : {&m_start, &m_end}) {
        field->SetReadOnly(TRUE);
        field->EnableWindow(FALSE);
    }
}

void CCostControlDlg::OnOK()
{
    UpdateData(TRUE);
    // Incomplete times matter only under a restriction, as Apply otherwise writes the whole day.
    // Focus goes to the start if that is incomplete, else to the end.
    if (m_bRestrictTime && (!m_start.IsValid() || !m_end.IsValid())) {
        ::MessageBox(m_hWnd, watchcore::LoadText(kBadTime), watchcore::LoadText(kCaption), MB_OK | MB_ICONEXCLAMATION);
        (m_start.IsValid() ? m_end : m_start).SetFocus();
        return;
    }
    // EndDialog only asks the modal loop to stop, so the members are still there for Apply. The
    // failure message belongs to the parent because this dialog is closing.
    EndDialog(IDOK);
    if (m_bChanged && FAILED(Apply()))
        ::MessageBox(m_pParent ? m_pParent->m_hWnd : nullptr, watchcore::LoadText(kApplyFailed),
                     watchcore::LoadText(kCaption), MB_OK | MB_ICONEXCLAMATION);
}

void CCostControlDlg::OnCancel() { EndDialog(IDCANCEL); }

HRESULT CCostControlDlg::Apply()
{
    auto* frame = dynamic_cast<CMainFrame*>(m_pParent);
    if (!frame || !frame->HasCurrentRouter())
        return E_FAIL;
    if (!m_pModel)
        return E_POINTER;
    // The router may have gone while the dialog was open: its model is then no longer there.
    if (frame->CurrentRouter() != m_pModel)
        return E_FAIL;
    CRouterData* data = nullptr;
    CKVTSettings* kvt = nullptr;
    HRESULT hr;
    if (FAILED(hr = m_pModel->GetRouterData(&data)))
        return hr;
    if (!data)
        return E_FAIL;
    if (FAILED(hr = data->GetKVTSettings(&kvt)))
        return hr;
    if (!kvt)
        return E_FAIL;
    char name[512] = "";
    if (FAILED(hr = data->GetRouterName(name, sizeof name)))
        return hr;
    // OnRestrictTime does the same, but Apply is public and must not depend on that handler having
    // run.
    if (!m_bRestrictTime) {
        m_strStart = kWindowStart;
        m_strEnd = kWindowEnd;
    }
    CHostPC* host = nullptr;
    if (SUCCEEDED(CHostPC::Instance(&host)) && host)
        host->SaveCostControlInfo(name, m_bOneChannel, m_bRestrictTime, m_strStart, m_strEnd);

    int count = 0;
    if (SUCCEEDED(data->GetNumberOfInterfaces(&count))) {
        for (int i = 0; i < count; ++i) {
            CInterface* item = nullptr;
            INTERFACE_TYPE type = INTERFACE_ETHERNET;
            if (FAILED(data->GetInterface(i, &item)) || !item || FAILED(item->GetType(&type)) || type != INTERFACE_BRI)
                continue;
            int nodes = 0;
            CLayer2Node* node = nullptr;
            if (FAILED(item->GetNumberOfLayer2Nodes(&nodes)) || nodes != 1 ||
                FAILED(item->GetLayer2Node(&node, LAYER_2_PPP, nullptr)) || !node)
                break;
            // Multilink bundles channels, so the value is the inverse of the choice: one channel
            // gives 0, both give 1.
            if (auto* ppp = dynamic_cast<CPPPNode*>(node))
                ppp->SetMultiLink(m_bOneChannel ? 0 : 1);
        }
    }
    kvt->SetRestrictDataToOneBChannel(m_bOneChannel);
    kvt->SetRestrictTimeDurationForDataCall(m_bRestrictTime);
    kvt->SetStartTime(m_strStart);
    kvt->SetEndTime(m_strEnd);

    CService* found = nullptr;
    // The permit rule goes only into a newly added list; an existing one keeps its rules and just
    // gets new times below.
    if (FAILED(data->GetService(&found, SERVICE_TIMERANGEACCLIST, 0)) || !found) {
        if (FAILED(hr = data->AddSupportedService(SERVICE_TIMERANGEACCLIST)) ||
            FAILED(hr = data->AddService(SERVICE_TIMERANGEACCLIST, &found)))
            return hr;
        auto* fresh = dynamic_cast<CTimeRangeAccListService*>(found);
        if (!fresh)
            return E_FAIL;
        // Any IP traffic from anywhere to anywhere, inside the window.
        if (FAILED(hr = fresh->AddProtocol(PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, "0.0.0.0", "255.255.255.255",
                                           "0.0.0.0", "255.255.255.255", 0, 0)))
            return hr;
    }
    auto* range = dynamic_cast<CTimeRangeAccListService*>(found);
    if (!range)
        return E_FAIL;
    if (FAILED(hr = range->SetStartTime(m_strStart)) || FAILED(hr = range->SetEndTime(m_strEnd)))
        return hr;
    DWORD handle = 0;
    // E_PENDING means the update has started and is the one result taken as success; even S_OK
    // becomes E_FAIL.
    return m_pModel->KeepServiceCurrent(&handle, range, 1, 0) == E_PENDING ? S_OK : E_FAIL;
}

BOOL CCostControlDlg::OnHelpInfo(HELPINFO* info) { return ShowHelp(info, HELP_COST_CONTROL); }

void InstallCostControlDialog(CMainFrame& frame)
{
    frame.SetCommandDialog(ID_MON_COST_CONTROL, [](CMainFrame& f) {
        // SetInfo has to come before DoModal, because OnInitDialog shows what it loaded. DoModal's
        // result is not needed, as OnOK applies the choices itself.
        CCostControlDlg dialog(&f);
        dialog.SetInfo(f.CurrentRouter());
        dialog.DoModal();
    });
}

void UninstallCostControlDialog(CMainFrame& frame) { frame.SetCommandDialog(ID_MON_COST_CONTROL, nullptr); }

namespace {

// Loaded with a family monitor, the library offers the dialog to the monitor's main window; the
// command goes again before its code is unloaded.
struct Registration {
    Registration() { CMainFrame::AddDialogInstaller(&InstallCostControlDialog); }
    ~Registration() { CMainFrame::RemoveDialogInstaller(&InstallCostControlDialog, &UninstallCostControlDialog); }
} g_registration;

}  // namespace
