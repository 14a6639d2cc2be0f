/*
 * Runs a timed repair attempt for one logged error and shows help on how it ended.
 * CTroubleshootProgressDlg looks up the error's kind, asks the handler for a title and a time, and
 * starts the request. Then either a group message, posted on by OnMessage, gives OnResult a help
 * topic, or OnTimer finds the time used up; m_bFinished lets just the first of them act. Both open
 * CTroubleshootHelpDlg, which loads its section from the file that ResolveHelpFile finds.
 * CTroubleshootDlg stands apart and shows two texts given to it.
 */
#include "Watchparts/TroubleshootDlgs.h"

#include "Hubcore/ITLErrorHandler.h"
#include "Hubcore/ITLErrorManager.h"
#include "Hubcore/ITLModel.h"
#include "Hubcore/Model.h"
#include "Platform/Bstr.h"
#include "Watchcore/MonitorModule.h"
#include "Widgetry/RtfBufferManager.h"
#include "Window/DC.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A result message of the model's group, handed to the dialog's thread (wParam = the message).
constexpr UINT WM_TROUBLESHOOT_RESULT = WM_USER + 1121;

bool FileExists(const std::string& path)
{
    // A folder of that name does not count; a symbolic link to a regular file does, since stat
    // follows links.
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

CString ResolveHelpFile(const char* fileName)
{
    const std::string name = fileName && *fileName ? fileName : "HeronAll_RTF.rtf";
    // A bare name is tried in the current folder first. A name with a slash is returned even if no
    // such file exists, so it is not looked for elsewhere.
    if (FileExists(name) || name.find('/') != std::string::npos)
        return name.c_str();
    char exe[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        // readlink writes no terminator, so the length comes from its result. A program at
        // /opt/x/bin/prog gives /opt/x/bin as the folder to search.
        std::string dir(exe, static_cast<size_t>(n));
        dir = dir.substr(0, dir.rfind('/'));
        if (FileExists(dir + "/" + name))
            return (dir + "/" + name).c_str();
    }
    if (const char* bin = std::getenv("TRELLAN_BIN_DIR"); bin && FileExists(std::string(bin) + "/" + name))
        return (std::string(bin) + "/" + name).c_str();
    // Found nowhere: the name goes back unchanged, and the failure shows when the caller tries to
    // load it.
    return name.c_str();
}

// ---- progress ----

BEGIN_MESSAGE_MAP(CTroubleshootProgressDlg, CMonBaseDlg)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_TROUBLESHOOT_RESULT, OnResult)
END_MESSAGE_MAP()

CTroubleshootProgressDlg::CTroubleshootProgressDlg(ITLErrorManager* manager, ITLErrorHandler* handler,
                                                   long errorIndex, CWnd* parent)
    : CMonBaseDlg(IDD, parent), CMessageTarget(0, 1, 1), m_pManager(manager), m_pHandler(handler),
      m_nErrorIndex(errorIndex)
{
    watchcore::UseResourceModule();
    // The dialog may outlive the page that opened it: it holds its own references.
    if (m_pManager)
        m_pManager->AddRef();
    if (m_pHandler)
        m_pHandler->AddRef();
    // Until the dialog joins the model's group it hears nothing.
    MessagesOff();
    m_bAllowOK = TRUE;
    m_bAllowCancel = TRUE;
    JoinBus();
}

CTroubleshootProgressDlg::~CTroubleshootProgressDlg()
{
    LeaveBus();
    if (m_pHandler)
        m_pHandler->Release();
    if (m_pManager)
        m_pManager->Release();
}

BOOL CTroubleshootProgressDlg::OnInitDialog()
{
    CMonBaseDlg::OnInitDialog();
    m_progress.SubclassDlgItem(3302, this);
    ITLModel* model = nullptr;
    bool started = false;
    if (m_pManager && m_pHandler && SUCCEEDED(m_pManager->get_Model(&model)) && model) {
        DWORD group = 0;
        ITLErrorHandler* logged = nullptr;
        DWORD kind = 0;
        BSTR text = nullptr;
        SYSTEMTIME time{};
        DWORD_PTR object = 0;
        BSTR title = nullptr;
        if (SUCCEEDED(model->get_Group(&group)) &&
            SUCCEEDED(m_pManager->GetError(m_nErrorIndex, &logged, &kind, &text, &time, &object))) {
            // Just the kind and the object are needed here; the handler to use came through the
            // constructor, so this extra reference is given back at once.
            if (logged)
                logged->Release();
            // The window, the group and the messages are ready before the request starts, so a
            // quick result is not lost: it waits in the queue until this method has returned.
            m_hPostTo = m_hWnd;
            SetGroup(group);
            MessagesOn();
            // Goes in holding the default of 180, which therefore stands if the handler writes
            // nothing.
            DWORD seconds = m_dwSeconds;
            // Compared with S_OK, not tested with SUCCEEDED, so S_FALSE also counts as having no
            // repair.
            if (m_pHandler->GetCustomTroubleshootInfo(static_cast<LONG>(kind), &title, &seconds) == S_OK && title) {
                m_dwSeconds = seconds;
                std::string shown = platform::BstrToUtf8(title);
                if (shown.size() > 255)
                    shown.resize(255);
                SetDlgItemText(2212, shown.c_str());
                DWORD request = 0;
                if (m_pHandler->StartCustomTroubleshoot(object, &request) == S_OK) {
                    m_dwRequest = request;
                    started = true;
                }
            }
        }
        ::SysFreeString(text);
        ::SysFreeString(title);
    }
    // Zero seconds leave nothing to count down. If a request has already started by then, closing
    // the window cancels it through OnDestroy.
    if (!started || m_dwSeconds == 0) {
        if (model)
            model->Release();
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // The bar has one unit for each second, so the elapsed seconds serve directly as its position.
    m_progress.SetRange32(0, static_cast<int>(m_dwSeconds));
    m_progress.SetStep(1);
    m_budget.Start(static_cast<int>(m_dwSeconds));
    SetTimer(kTimerId, 1000);
    SetRemainingString(static_cast<int>(m_dwSeconds) - m_nTicks, 3303);
    model->Release();
    return TRUE;
}

long CTroubleshootProgressDlg::OnMessage(DWORD, DWORD message, LPARAM)
{
    // Messages are passed on unfiltered; OnResult finds out from the handler whether one is a
    // result. The parameter is not needed there and is dropped.
    if (HWND hwnd = m_hPostTo.load())
        ::PostMessage(hwnd, WM_TROUBLESHOOT_RESULT, message, 0);
    return 0;
}

LRESULT CTroubleshootProgressDlg::OnResult(WPARAM message, LPARAM)
{
    // A completion after the countdown ended is ignored.
    if (m_bFinished || !m_pHandler)
        return 0;
    BSTR helpFile = nullptr;
    DWORD section = 0;
    // Other traffic of the group has no help topic, and the dialog simply goes on waiting.
    if (m_pHandler->GetHelpTopic(static_cast<DWORD>(message), &helpFile, &section) != S_OK) {
        ::SysFreeString(helpFile);
        return 0;
    }
    // Set before the help opens, because DoModal runs its own message loop, in which further
    // results and timer ticks still reach this dialog.
    m_bFinished = TRUE;
    KillTimer(kTimerId);
    SetDlgItemText(3303, "");
    // A missing file name becomes an empty one, for which the help dialog uses its default file.
    const std::string file = helpFile ? platform::BstrToUtf8(helpFile) : std::string();
    ::SysFreeString(helpFile);
    CTroubleshootHelpDlg help(file.c_str(), section, nullptr);
    help.DoModal();
    EndDialog(IDOK);
    return 0;
}

void CTroubleshootProgressDlg::OnTimer(UINT_PTR)
{
    // A tick may already be in the queue when the timer is killed.
    if (m_bFinished)
        return;
    // the time really left, however late the timer comes
    m_nTicks = static_cast<int>(m_dwSeconds) - m_budget.Left();
    // With 180 seconds allowed and 150 left, m_nTicks is 30: the bar moves to 30 and the text
    // shows 150.
    if (m_nTicks < static_cast<int>(m_dwSeconds)) {
        m_progress.SetPos(m_nTicks);
        SetRemainingString(static_cast<int>(m_dwSeconds) - m_nTicks, 3303);
        return;
    }
    m_bFinished = TRUE;
    KillTimer(kTimerId);
    // Cancelled before the help opens, so the request does not run on while the user reads.
    CancelRequest();
    SetDlgItemText(3303, "");
    CTroubleshootHelpDlg help(nullptr, HELP_TROUBLESHOOT_TIMEOUT, nullptr);
    help.DoModal();
    EndDialog(IDCANCEL);
}

void CTroubleshootProgressDlg::CancelRequest()
{
    // Zero means that nothing was started or that it is already cancelled, so OnDestroy does not
    // repeat the cancel made by OnTimer.
    if (!m_dwRequest || !m_pManager)
        return;
    // The model is fetched again because OnInitDialog gave its reference back.
    ITLModel* model = nullptr;
    if (SUCCEEDED(m_pManager->get_Model(&model)) && model) {
        CModel* owner = nullptr;
        if (SUCCEEDED(model->get_Model(&owner)) && owner)
            owner->CancelRequest(m_dwRequest, FALSE);
        model->Release();
    }
    m_dwRequest = 0;
}

void CTroubleshootProgressDlg::OnDestroy()
{
    m_hPostTo = nullptr;
    MessagesOff();
    // Covers the user closing the dialog while the countdown is still running.
    CancelRequest();
    CMonBaseDlg::OnDestroy();
}

// ---- help ----

CTroubleshootHelpDlg::CTroubleshootHelpDlg(const char* helpFile, UINT section, CWnd* parent)
    : CMonBaseDlg(IDD, parent), m_strHelpFile(helpFile && *helpFile ? helpFile : "HeronAll_RTF.rtf"),
      m_nSection(section)
{
    m_bAllowOK = TRUE;
    m_bAllowCancel = TRUE;
}

BOOL CTroubleshootHelpDlg::OnInitDialog()
{
    CMonBaseDlg::OnInitDialog();
    CRect area;
    // The placeholder only marks where the text goes. Its screen rectangle is converted because a
    // child window is created in its parent's client coordinates.
    if (CWnd* placeholder = GetDlgItem(2214)) {
        placeholder->GetWindowRect(&area);
        ScreenToClient(&area);
    }
    m_text.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_READONLY, area, this,
                  kTextId);
    int colours = 0;
    if (CDC* dc = GetDC()) {
        colours = dc->GetDeviceCaps(NUMCOLORS);
        ReleaseDC(dc);
    }
    // Without a device context the count stays 0, which selects the paler yellow.
    m_text.SetBackgroundColor(FALSE, colours == 20 ? RGB(255, 255, 0) : RGB(255, 255, 204));
    CRtfBufferManager help;
    char* text = nullptr;
    // The steps run in this order and stop at the first failure, which closes the dialog instead
    // of leaving it empty.
    if (!help.Load(ResolveHelpFile(m_strHelpFile)) || FAILED(help.GetText(m_nSection, &text)) ||
        FAILED(help.SetString(&m_text, text))) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return TRUE;
}

// ---- causes and solutions ----

CTroubleshootDlg::CTroubleshootDlg(const char* first, const char* second)
    : CMonBaseDlg(IDD, nullptr), m_strFirst(first ? first : ""), m_strSecond(second ? second : "")
{
    m_bAllowOK = TRUE;
    m_bAllowCancel = TRUE;
}

CString CTroubleshootDlg::JoinText(const char* first, const char* second)
{
    // Starting from a CString makes each + join text instead of adding pointers. "a" and "b" come
    // out with a line break before "a" and two blank lines between them; a null counts as empty.
    return CString("\r\n") + (first ? first : "") + "\r\n\r\n\r\n" + (second ? second : "");
}

BOOL CTroubleshootDlg::OnInitDialog()
{
    CMonBaseDlg::OnInitDialog();
    SetDlgItemText(kText, JoinText(m_strFirst, m_strSecond));
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->SetFocus();
    // FALSE tells the dialog manager that the focus is already set; TRUE would move it to the
    // default control.
    return FALSE;
}
