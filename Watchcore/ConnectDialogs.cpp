/*
 * Three dialogs collect a router's login and connection settings and start the connection. The
 * security dialog fills itself from the model's router data, writes the login back on OK, asks the
 * model to connect and then runs the progress dialog above itself. The progress dialog counts down
 * a fixed budget and ends itself when that is spent. The connection dialog edits a _ROUTER_INFO,
 * which the caller fills before DoModal and reads after IDOK. The security dialog opens it too, to
 * change the address, type and ports the current connection wants.
 */
#include "Watchcore/ConnectDialogs.h"

#include "Devstore/CurrentConnection.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/IPAddress.h"
#include "Localsys/TextUtil.h"
#include "Watchcore/MainFrame.h"
#include "Watchcore/MonitorIds.h"
#include "Watchcore/MonitorModule.h"
#include "Window/App.h"
#include "Window/DataExchange.h"

#include <algorithm>
#include <cstring>

namespace {

// Overwrites the text's bytes before it is let go.
void Wipe(CString& text)
{
    // explicit_bzero is used because a compiler may drop a plain memset on memory that is about to
    // be let go. ReleaseBuffer(0) then sets the length to 0 to match the zeroed bytes. An empty
    // string skips all this, so a second call does no harm.
    const int length = text.GetLength();
    if (length > 0) {
        char* bytes = text.GetBuffer(length);
        ::explicit_bzero(bytes, static_cast<size_t>(length));
        text.ReleaseBuffer(0);
    }
    text.Empty();
}

// Shows string textId under the title held in string 57344. A null owner gives a box without a
// parent window.
int Message(CWnd* owner, UINT textId, UINT type = MB_OK)
{
    return watchcore::MessageBoxIds(owner ? owner->GetSafeHwnd() : nullptr, textId, 57344, type);
}

// Fills a fixed record field so that it ends in a zero byte and holds no remains of an older,
// longer value. With a size of 25, a text of 30 characters is cut to 24. A null text leaves the
// field empty. The size must be at least 1, because size - 1 is computed unsigned.
void CopyField(char* dest, size_t size, const char* text)
{
    std::memset(dest, 0, size);
    if (text)
        std::memcpy(dest, text, strnlen(text, size - 1));
}

// These ids belong to the router connection dialog. Ids are looked up within one dialog, so 3286
// can be the COM box here and the connection button in the security dialog.
constexpr UINT kNameBox = 3282, kModelList = 3280, kAddress = 3281, kTelnetPortBox = 3283, kTelnetRadio = 3284,
               kConsoleRadio = 3285, kComBox = 3286, kStandardTelnet = 3287, kFindCom = 3288;
constexpr UINT kUserBox = 3277, kPasswordBox = 3278, kEnableBox = 3279, kConnectionButton = 3286;
constexpr UINT kProgressText = 3276, kProgressBar = 3302, kRemaining = 3303;

// Strings of these dialogs beyond the ones named in their templates.
constexpr UINT IDS_NAME_TOO_LONG = 3790, IDS_INVALID_TELNET_PORT = 3791, IDS_INVALID_ROUTER_NAME = 3792,
               IDS_NAME_IN_USE = 3793;

// Whether a router of that name (case aside) is recorded.
bool IsRecorded(CHostPC& host, const CString& name)
{
    // Both a failed count and a failed read of a record count as "not recorded", so the caller
    // goes on as if the name were free.
    int count = 0;
    if (FAILED(host.GetNumberOfRouters(&count)))
        return false;
    for (int i = 0; i < count; ++i) {
        _ROUTER_INFO known{};
        // The record tells its own size to GetRouter, so cbSize is set anew for each zeroed record
        // before the call.
        known.cbSize = sizeof known;
        // strnlen bounds the read in case a name fills the whole array without a closing zero. The
        // comparison ignores case, so "Branch1" matches a recorded "branch1".
        if (SUCCEEDED(host.GetRouter(i, &known)) &&
            name.CompareNoCase(CString(known.szName, static_cast<int>(strnlen(known.szName, sizeof known.szName)))) == 0)
            return true;
    }
    return false;
}

// Each row pairs a control id with the string id of its tip. The row {0, 0} ends the table, so new
// rows go before it.
const _TIPS kSecurityTips[] = {{kUserBox, 3737}, {kPasswordBox, 3738},   {kEnableBox, 3739},
                               {kConnectionButton, 3740}, {IDOK, 3741}, {IDCANCEL, 3742}, {0, 0}};
const _TIPS kConnectionTips[] = {{IDOK, 3741},           {IDCANCEL, 3742},      {kNameBox, 3743},
                                 {kModelList, 3744},     {kTelnetRadio, 3745},  {kAddress, 3746},
                                 {kTelnetPortBox, 3747}, {kStandardTelnet, 3748}, {kConsoleRadio, 3749},
                                 {kComBox, 3750},        {kFindCom, 3751},      {0, 0}};

}  // namespace

// ---- connect progress ----

BEGIN_MESSAGE_MAP(CConnectProgressDlg, CMonBaseDlg)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CConnectProgressDlg::CConnectProgressDlg(const char* routerName, CWnd* parent, CModel* model)
    : CMonBaseDlg(IDD_CONNECT_PROGRESS, parent), m_strRouterName(routerName ? routerName : ""), m_pModel(model)
{
}

BOOL CConnectProgressDlg::OnInitDialog()
{
    CMonBaseDlg::OnInitDialog();
    CString format;
    GetDlgItemText(kProgressText, format);
    // The template's "%s" is the one place the name goes; any other % is shown as it is.
    const int at = format.Find("%s");
    // With "Connecting to %s..." the mark is found at 14, so Left(14), the name and Mid(16) are
    // joined. A text without the mark is shown unchanged. Since no printf-style formatting takes
    // place, a % in the router name is harmless too.
    CString text = at < 0 ? format : format.Left(at) + m_strRouterName + format.Mid(at + 2);
    SetDlgItemText(kProgressText, text.GetString());
    // The template's bar is taken over by m_progress. Its range of 0 to 120 makes one unit equal
    // one second of the budget. If the template has no bar, m_progress keeps no window, which
    // OnTimer checks before it moves the bar.
    if (CWnd* bar = GetDlgItem(kProgressBar)) {
        m_progress.SubclassWindow(bar->GetSafeHwnd());
        m_progress.SetRange(0, kBudgetSeconds);
        m_progress.SetStep(1);
    }
    // The countdown holds the real deadline; the timer just refreshes the display about once a
    // second. The remaining time is written here as well, as the first tick is a second away.
    m_budget.Start(kBudgetSeconds);
    SetTimer(kTimerId, 1000);
    SetRemainingString(kBudgetSeconds - m_nElapsed, kRemaining);
    return TRUE;
}

// Takes the elapsed time from the countdown rather than counting ticks. If a tick comes when 75
// seconds are left, elapsed becomes 120 - 75 = 45, the bar goes to 45 and the text shows 75, even
// if earlier ticks were missed.
void CConnectProgressDlg::OnTimer(UINT_PTR id)
{
    if (id != kTimerId)
        return;
    // the time really left, however late the timer comes
    m_nElapsed = kBudgetSeconds - m_budget.Left();
    if (::IsWindow(m_progress.GetSafeHwnd()))
        m_progress.SetPos(m_nElapsed);
    SetRemainingString(std::max(0, kBudgetSeconds - m_nElapsed), kRemaining);
    if (m_nElapsed >= kBudgetSeconds) {
        // The budget is spent: give up the attempt and let the user try again.
        KillTimer(kTimerId);
        // The requests are cancelled before the dialog ends, so that the security dialog is not
        // back in use while the old attempt is still running. The model may be null, as it is by
        // default in the constructor; then the dialog just closes.
        if (m_pModel)
            m_pModel->CancelAllRequests(FALSE);
        EndDialog(IDCANCEL);
    }
}

// ---- security information ----

BEGIN_MESSAGE_MAP(CSecurityInfoDlg, CMonBaseDlg)
    ON_BN_CLICKED(kConnectionButton, OnConnection)
    ON_WM_HELPINFO()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CSecurityInfoDlg::CSecurityInfoDlg(const CString& routerName, CModel* model, CWnd* parent)
    : CMonBaseDlg(IDD_SECURITY_INFO, parent), m_pModel(model), m_strRouterName(routerName)
{
    m_bAllowOK = TRUE;
    m_bAllowCancel = TRUE;
}

// Covers a dialog object whose window was never made, for which OnDestroy does not run. After a
// normal run the strings are already empty here and the second wipe does nothing.
CSecurityInfoDlg::~CSecurityInfoDlg() { WipeSecrets(); }

void CSecurityInfoDlg::WipeSecrets()
{
    Wipe(m_strPassword);
    Wipe(m_strEnablePassword);
}

void CSecurityInfoDlg::OnDestroy()
{
    WipeSecrets();
    CMonBaseDlg::OnDestroy();
}

// Moves the three texts between boxes and members. Each length check must directly follow the
// exchange of its own box, because a failed check puts the focus back on the box exchanged last.
void CSecurityInfoDlg::DoDataExchange(CDataExchange* dx)
{
    CMonBaseDlg::DoDataExchange(dx);
    DDX_Text(dx, kPasswordBox, m_strPassword);
    DDV_MaxChars(dx, m_strPassword, 25);
    DDX_Text(dx, kEnableBox, m_strEnablePassword);
    DDV_MaxChars(dx, m_strEnablePassword, 25);
    DDX_Text(dx, kUserBox, m_strUserName);
    DDV_MaxChars(dx, m_strUserName, 29);
}

// Loads the stored login into the members before the base call, so that the base's data exchange
// has values to put in the boxes. Any failed read ends the dialog with IDCANCEL before it is set
// up.
BOOL CSecurityInfoDlg::OnInitDialog()
{
    CRouterData* data = nullptr;
    bool ok = m_pModel && SUCCEEDED(m_pModel->GetRouterData(&data)) && data;
    char text[256] = {};
    if (ok && SUCCEEDED(data->GetUserName(text, sizeof text))) {
        m_strUserName = text;
        // Without a stored user name the router's own name is offered as the default.
        if (m_strUserName.IsEmpty()) {
            ok = SUCCEEDED(data->GetRouterName(text, sizeof text));
            m_strUserName = text;
        }
    } else {
        ok = false;
    }
    int interfaces = 0;
    // The stored passwords are read just for a router that has interfaces. With a count of 0 the
    // two boxes stay blank and the dialog still opens.
    if (ok && SUCCEEDED(data->GetNumberOfInterfaces(&interfaces)) && interfaces > 0) {
        ok = SUCCEEDED(data->GetPassword(text, sizeof text));
        m_strPassword = text;
        if (ok)
            ok = SUCCEEDED(data->GetEnablePassword(text, sizeof text));
        m_strEnablePassword = text;
    } else if (ok && FAILED(data->GetNumberOfInterfaces(&interfaces))) {
        ok = false;
    }
    ::explicit_bzero(text, sizeof text);
    if (!ok) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    CMonBaseDlg::OnInitDialog();
    CString caption;
    GetWindowText(caption);
    const int at = caption.Find("%s");
    SetWindowText((at < 0 ? caption : caption.Left(at) + m_strRouterName + caption.Mid(at + 2)).GetString());
    SetToolTips(watchcore::ResourceModule(), kSecurityTips);
    return TRUE;
}

// Checks and stores the three fields one after the other, then starts the connection. The first
// empty or refused field shows its message and leaves the dialog open. Fields before it are
// already stored by then: with an empty enable password, the user name and password have reached
// the router data.
void CSecurityInfoDlg::OnOK()
{
    CConnectProgressDlg progress(m_strRouterName.GetString(), this, m_pModel);
    CRouterData* data = nullptr;
    if (!m_pModel || FAILED(m_pModel->GetRouterData(&data)) || !data) {
        EndDialog(IDCANCEL);
        return;
    }
    if (!UpdateData(TRUE))
        return;
    if (m_strUserName.IsEmpty() || FAILED(data->SetUserName(m_strUserName.GetString()))) {
        Message(this, 3710);
        return;
    }
    if (m_strPassword.IsEmpty() || FAILED(data->SetPassword(m_strPassword.GetString()))) {
        Message(this, 3711);
        return;
    }
    if (m_strEnablePassword.IsEmpty() || FAILED(data->SetEnablePassword(m_strEnablePassword.GetString()))) {
        Message(this, 3712);
        return;
    }
    CCurrentConnection* connection = nullptr;
    // The login also goes to the current connection if there is one. Having none is no error here,
    // unlike in OnConnection, which needs one to fill its dialog.
    if (SUCCEEDED(data->GetCurrentConnection(&connection)) && connection) {
        connection->SetUserName(m_strUserName.GetString());
        connection->SetPassword(m_strPassword.GetString());
        connection->SetEnablePassword(m_strEnablePassword.GetString());
    }
    // The secrets now live in the router data only.
    WipeSecrets();
    // A refused attempt would leave the progress waiting for a result that never comes.
    if (m_pModel->EstablishConnection() != E_PENDING) {
        Message(this, 3705, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The result is not looked at, so this dialog stays open once the progress ends. The wipe
    // above emptied the members but not the boxes, so another OK reads the same entries again
    // through UpdateData and can retry.
    progress.DoModal();
}

// Lets the user change how this router is reached without leaving the login. The record is built
// from the router data and the current connection, and any value that cannot be read ends the
// method before the dialog opens.
void CSecurityInfoDlg::OnConnection()
{
    CRouterConnectionDlg dialog(watchcore::LoadText(3714), this, 2);
    CRouterData* data = nullptr;
    CCurrentConnection* connection = nullptr;
    if (!m_pModel || FAILED(m_pModel->GetRouterData(&data)) || !data)
        return;
    // A reference to the dialog's own record: what is set here is what the dialog shows, and after
    // IDOK the same variable holds the user's choices.
    _ROUTER_INFO& record = dialog.m_RouterInfo;
    char text[256] = {};
    if (FAILED(data->GetRouterName(text, sizeof text)))
        return;
    CopyField(record.szName, sizeof record.szName, text);
    if (FAILED(data->GetRoutersPackage(&record.pPackage)) || FAILED(data->GetCurrentConnection(&connection)) ||
        !connection)
        return;
    if (FAILED(connection->GetDesiredIPAddress(text, sizeof text)))
        return;
    CopyField(record.szAddress, std::min<size_t>(sizeof record.szAddress, 17), text);
    CONNECTION_C_TYPE type{};
    int telnetPort = 0, comPort = 0;
    if (FAILED(connection->GetDesiredConnectionType(&type)) || FAILED(connection->get_TelnetPortNumber(&telnetPort)) ||
        FAILED(connection->get_COMPortNumber(&comPort)))
        return;
    record.dwConnect = static_cast<DWORD>(type);
    record.dwTelnetPort = static_cast<DWORD>(telnetPort);
    record.dwCOMPort = static_cast<DWORD>(comPort);
    if (dialog.DoModal() == IDOK) {
        // The new values apply to the current connection at once, before the question below.
        // Answering No therefore still uses them for the next attempt, but they are not written to
        // the host's records.
        connection->SetDesiredIPAddress(record.szAddress);
        connection->SetDesiredConnectionType(static_cast<CONNECTION_C_TYPE>(record.dwConnect));
        connection->set_TelnetPortNumber(static_cast<int>(record.dwTelnetPort));
        connection->set_COMPortNumber(static_cast<int>(record.dwCOMPort));
        if (Message(this, 3717, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            CHostPC* host = nullptr;
            if (SUCCEEDED(CHostPC::Instance(&host)) && host)
                host->SaveRouter(&record, 1);  // the connection values too, not only the address
            // The list's copy of the record is what the next "Monitor" connects with.
            CRouterListBar* bar = nullptr;
            if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()); frame && SUCCEEDED(frame->GetRouterListBar(&bar)))
                bar->Pane().Refresh();
        }
    }
    // After OK and Cancel alike the focus goes back to the user name. Selecting from 0 to -1 marks
    // the whole text, so typing replaces it.
    if (CWnd* user = GetDlgItem(kUserBox)) {
        user->SetFocus();
        user->SendMessage(EM_SETSEL, 0, -1);
    }
}

BOOL CSecurityInfoDlg::OnHelpInfo(HELPINFO* info) { return ShowHelp(info, HID_SECURITY_INFO); }

// ---- router connection ----

BEGIN_MESSAGE_MAP(CRouterConnectionDlg, CMonBaseDlg)
    ON_BN_CLICKED(kTelnetRadio, OnKindChanged)
    ON_BN_CLICKED(kConsoleRadio, OnKindChanged)
    ON_BN_CLICKED(kStandardTelnet, OnKindChanged)
    ON_BN_CLICKED(kFindCom, OnKindChanged)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

CRouterConnectionDlg::CRouterConnectionDlg(const CString& caption, CWnd* parent, int mode)
    : CMonBaseDlg(IDD_ROUTER_CONNECTION, parent), m_strCaption(caption), m_nMode(mode)
{
    // The whole record is zeroed first, then the values that are not zero are set. A COM port of
    // -1 means that the port is to be searched for, and 23 is the standard Telnet port. The caller
    // may overwrite these before DoModal.
    std::memset(&m_RouterInfo, 0, sizeof m_RouterInfo);
    m_RouterInfo.cbSize = sizeof m_RouterInfo;
    m_RouterInfo.dwCOMPort = static_cast<DWORD>(-1);
    m_RouterInfo.dwTelnetPort = 23;
    m_RouterInfo.dwUser = 1;
    m_bAllowOK = TRUE;
    m_bAllowCancel = TRUE;
}

void CRouterConnectionDlg::DoDataExchange(CDataExchange* dx)
{
    CMonBaseDlg::DoDataExchange(dx);
    DDX_Text(dx, kNameBox, m_strName);
    // This limit is wider than what the record holds. The real limit of kMaxRouterName is checked
    // in OnOK, after spaces have been replaced.
    DDV_MaxChars(dx, m_strName, 64);
    DDX_Text(dx, kComBox, m_nCOMPort);
    DDX_Text(dx, kTelnetPortBox, m_nTelnetPort);
    // The radio group starts at the Telnet button, so m_nKind is 0 for Telnet and 1 for console.
    DDX_Radio(dx, kTelnetRadio, m_nKind);
    DDX_Check(dx, kStandardTelnet, m_bStandardTelnet);
    DDX_Check(dx, kFindCom, m_bFindCOMPort);
}

// Turns the record into the members, then fills the model list and sets up the controls for the
// mode. The members must be ready before the base call, whose data exchange shows them. Without a
// host, a package list or the list control the dialog ends with IDCANCEL.
BOOL CRouterConnectionDlg::OnInitDialog()
{
    m_strName = CString(m_RouterInfo.szName, static_cast<int>(strnlen(m_RouterInfo.szName, sizeof m_RouterInfo.szName)));
    // Any type other than Telnet is shown as console.
    m_nKind = m_RouterInfo.dwConnect == CONNECTION_C_TELNET ? 0 : 1;
    m_bStandardTelnet = m_RouterInfo.dwTelnetPort == 23;
    const int com = static_cast<int>(m_RouterInfo.dwCOMPort);
    m_bFindCOMPort = com == -1;
    // A searched port has no number to show, so the box gets 1 while the search box is ticked. A
    // stored port 2 gives 2 and an unticked search box.
    m_nCOMPort = com == -1 ? 1 : com;
    m_nTelnetPort = static_cast<int>(m_RouterInfo.dwTelnetPort);
    CMonBaseDlg::OnInitDialog();
    SetToolTips(watchcore::ResourceModule(), kConnectionTips);

    CHostPC* host = nullptr;
    if (FAILED(CHostPC::Instance(&host)) || !host) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    int packages = 0;
    auto* models = static_cast<CComboBox*>(GetDlgItem(kModelList));
    if (FAILED(host->GetNumberOfPackages(&packages)) || packages == 0 || !models) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    int selected = 0;
    for (int i = 0; i < packages; ++i) {
        const _PACKAGE_INFO* package = nullptr;
        if (FAILED(host->GetPackage(i, &package)) || !package) {
            EndDialog(IDCANCEL);
            return TRUE;
        }
        const int index = models->AddString(package->szName);
        // Each list entry carries the pointer to its package, which OnOK reads back into the
        // record. The list does not own it, and the cast just removes const for the call.
        models->SetItemDataPtr(index, const_cast<_PACKAGE_INFO*>(package));
        if (package == m_RouterInfo.pPackage)
            selected = index;
    }
    models->SetCurSel(selected);

    m_address.Create(CRect(), this, kAddress, FALSE, FALSE);
    m_address.SetIP(CString(m_RouterInfo.szAddress, static_cast<int>(strnlen(m_RouterInfo.szAddress, sizeof m_RouterInfo.szAddress))));
    // The limits apply to typing. 29 characters can be typed as a name though 24 are accepted, so
    // OnOK can refuse a long name openly. Five digits hold the highest port, 65535, and one digit
    // the COM ports 1 to 4.
    if (auto* name = static_cast<CEdit*>(GetDlgItem(kNameBox)))
        name->SetLimitText(29);
    if (auto* port = static_cast<CEdit*>(GetDlgItem(kTelnetPortBox)))
        port->SetLimitText(5);
    if (auto* box = static_cast<CEdit*>(GetDlgItem(kComBox)))
        box->SetLimitText(1);
    ApplyEnabling();
    SetWindowText(m_strCaption.GetString());
    // Modes 1 and 2 edit a router that already exists, so its name is locked. Mode 2 locks the
    // model as well.
    if (m_nMode == 1 || m_nMode == 2) {
        if (CWnd* name = GetDlgItem(kNameBox))
            name->EnableWindow(FALSE);
    }
    if (m_nMode == 2) {
        models->EnableWindow(FALSE);
        CWnd* focus = nullptr;
        if (m_nKind == 1)
            focus = GetDlgItem(m_bFindCOMPort ? kFindCom : kComBox);
        else
            focus = &m_address;
        if (focus && ::IsWindow(focus->GetSafeHwnd()))
            focus->SetFocus();
        // FALSE tells the dialog code that the focus was set here. TRUE would move it to the first
        // control.
        return FALSE;
    }
    return TRUE;
}

void CRouterConnectionDlg::OnKindChanged() { ApplyEnabling(); }

void CRouterConnectionDlg::ApplyEnabling()
{
    // With no radio button checked the result is 0, which counts as Telnet. Exactly one group of
    // controls is enabled: address and port for Telnet, COM settings for console.
    const bool telnet = GetCheckedRadioButton(kTelnetRadio, kConsoleRadio) != static_cast<int>(kConsoleRadio);
    const bool standard = IsDlgButtonChecked(kStandardTelnet) != 0;
    const bool find = IsDlgButtonChecked(kFindCom) != 0;
    auto enable = [this](UINT id, bool on) {
        if (CWnd* control = GetDlgItem(static_cast<int>(id)))
            control->EnableWindow(on);
    };
    if (::IsWindow(m_address.GetSafeHwnd()))
        m_address.EnableWindow(telnet);
    enable(kStandardTelnet, telnet);
    // The port box is open just for a non-standard Telnet port. Ticking the standard box locks it
    // and puts 23 back, so the number shown is the one OnOK uses.
    enable(kTelnetPortBox, telnet && !standard);
    if (telnet && standard)
        SetDlgItemText(kTelnetPortBox, "23");
    enable(kFindCom, !telnet);
    enable(kComBox, !telnet && !find);
}

// Checks the entries in turn and stops at the first bad one with the dialog still open. The
// caller's record is replaced at the very end, in one assignment, so a refused entry changes
// nothing in it.
void CRouterConnectionDlg::OnOK()
{
    CString name;
    GetDlgItemText(kNameBox, name);
    if (m_nMode == 0 && name.IsEmpty()) {
        Message(this, 3707);
        return;
    }
    CString text;
    GetDlgItemText(kTelnetPortBox, text);
    // Empty number boxes get their defaults before UpdateData, because the exchange into an int
    // fails on an empty box. This matters even for the box of the kind not chosen, since both are
    // exchanged.
    if (text.IsEmpty())
        SetDlgItemText(kTelnetPortBox, "23");
    GetDlgItemText(kComBox, text);
    if (text.IsEmpty())
        SetDlgItemText(kComBox, "1");
    if (!UpdateData(TRUE))
        return;
    const CString address = ::IsWindow(m_address.GetSafeHwnd()) ? m_address.GetIP() : CString();
    CHostPC* host = nullptr;
    if (FAILED(CHostPC::Instance(&host)) || !host)
        return;
    // "Branch 2" becomes "Branch_2". This comes before the checks below, so the length, the
    // allowed characters and the duplicate test all see the name as it will be stored.
    m_strName.Replace(' ', '_');
    // The record keeps 24 characters: a longer name is refused rather than cut.
    if (m_strName.GetLength() > kMaxRouterName) {
        Message(this, IDS_NAME_TOO_LONG);
        return;
    }
    if (m_nMode == 0 && !localsys::IsSafeName(m_strName.GetString())) {
        Message(this, IDS_INVALID_ROUTER_NAME);
        return;
    }
    // A new router never takes over a recorded one's name (its record would be overwritten).
    if (m_nMode == 0 && IsRecorded(*host, m_strName)) {
        ::MessageBox(GetSafeHwnd(), watchcore::FormatText(IDS_NAME_IN_USE, m_strName.GetString()),
                     watchcore::LoadText(57344), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Works on a copy of the old record, so the settings of the kind not chosen survive: a switch
    // to console keeps the Telnet address and port.
    _ROUTER_INFO record = m_RouterInfo;
    CopyField(record.szName, sizeof record.szName, m_strName.GetString());
    if (m_nKind == 0) {
        record.dwConnect = CONNECTION_C_TELNET;
        // A whole dotted address: four numbers of 0 to 255 ("127.0.." is none).
        if (address.IsEmpty() || address.GetLength() >= static_cast<int>(sizeof record.szAddress) ||
            !CIPAddress(address.GetString()).IsValid()) {
            Message(this, 3716);
            return;
        }
        // With the standard box ticked the typed port is ignored. Otherwise 0 and anything above
        // 65535 are refused.
        const int port = m_bStandardTelnet ? 23 : m_nTelnetPort;
        if (port < 1 || port > 65535) {
            Message(this, IDS_INVALID_TELNET_PORT);
            return;
        }
        record.dwTelnetPort = static_cast<DWORD>(port);
        // Held without leading zeros, which some readers take for octal.
        CopyField(record.szAddress, sizeof record.szAddress, CIPAddress::Canonical(address.Str()).c_str());
    } else {
        record.dwConnect = CONNECTION_C_CONSOLE;
        if (m_bFindCOMPort) {
            // Stores the search mark that OnInitDialog turns back into a ticked search box.
            record.dwCOMPort = static_cast<DWORD>(-1);
        } else if (m_nCOMPort < 1 || m_nCOMPort > 4) {
            Message(this, 3715);
            return;
        } else {
            record.dwCOMPort = static_cast<DWORD>(m_nCOMPort);
        }
    }
    if (auto* models = static_cast<CComboBox*>(GetDlgItem(kModelList))) {
        const int sel = models->GetCurSel();
        // Without a selection the package already in the record stays.
        if (sel >= 0)
            record.pPackage = static_cast<const _PACKAGE_INFO*>(models->GetItemDataPtr(sel));
    }
    m_RouterInfo = record;
    EndDialog(IDOK);
}

BOOL CRouterConnectionDlg::OnHelpInfo(HELPINFO* info)
{
    return ShowHelp(info, m_nMode == 0 ? HID_ADD_ROUTER : HID_ROUTER_PROPERTIES);
}
