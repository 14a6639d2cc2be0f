/*
 * The monitor's main window joins the router list, the MDI area, the popups and the application's
 * state machine. A command goes to the current child state, then to the root state, then to the
 * frame's own switch and its table of registered dialogs, and last to the MDI base class; menu
 * updates take a similar path. Both states are fetched anew through the application object for
 * each message. That object must be set with put_Application before the first ShowFrame(1), which
 * hands it the window. Modal dialogs run through RunPopup are kept in a list, so that AbortPopup
 * can end them from outside.
 */
#include "Watchcore/MainFrame.h"

#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Platform/Bstr.h"
#include "Stagekind/ModelDB.h"
#include "Watchcore/MonBaseDlg.h"
#include "Watchcore/MonitorIds.h"
#include "Watchcore/MonitorModule.h"
#include "Watchcore/MonitorState.h"
#include "Watchcore/NotifyDlgs.h"
#include "Widgetry/AboutDlg.h"
#include "Widgetry/PackageResources.h"
#include "Widgetry/TopicHelp.h"
#include "Window/App.h"
#include "Window/CmdUI.h"
#include "Window/Help.h"
#include "Wizcore/ITLApplication.h"
#include "Wizcore/ITLStateMachine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// Shared by all frames: SetDefaultHelpId changes the topic for each of them.
UINT g_defaultHelpId = HID_MONITOR_DEFAULT;
// The topic every package's Help Contents asks for.
constexpr DWORD_PTR kPackageContents = 401;

// The main windows alive and the libraries' dialog installers (the window thread's only).
std::vector<CMainFrame*>& LiveFrames()
{
    // A static inside the function is built on first use, so a library may register its installer
    // during start-up, before the globals of this unit would be ready.
    static std::vector<CMainFrame*> frames;
    return frames;
}
std::vector<CMainFrame::DialogInstaller>& Installers()
{
    static std::vector<CMainFrame::DialogInstaller> installers;
    return installers;
}
}  // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_HELPINFO()
    ON_WM_GETMINMAXINFO()
    ON_MESSAGE(WM_MON_CLOSE_CHILD, OnCloseChild)
    ON_MESSAGE(WM_MON_FIT_PAGE, OnFitPage)
    ON_MESSAGE(WM_MON_ROUTER_MESSAGE, OnRouterMessage)
    ON_WM_QUERYENDSESSION()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

HRESULT CMainFrame::CreateInstance(CMainFrame** frame)
{
    // On success the caller holds the reference added here and gives it back with Release. The
    // nothrow new makes lack of memory a return code instead of an exception.
    if (!frame)
        return E_POINTER;
    *frame = new (std::nothrow) CMainFrame;
    if (!*frame)
        return E_OUTOFMEMORY;
    (*frame)->SetModule(&watchcore::Module());
    (*frame)->AddRef();
    return S_OK;
}

// Joins the live frames and then runs the installers known so far; later ones reach this frame
// through AddDialogInstaller. The window does not exist yet at this point, so an installer must
// not count on one.
CMainFrame::CMainFrame()
{
    m_splitter.m_nInitialWidth = 90;
    m_splitter.m_bInitialVisible = TRUE;
    watchcore::UseResourceModule();
    LiveFrames().push_back(this);
    for (DialogInstaller install : Installers())
        install(*this);
}

// The order matters. The frame leaves the live list first, so that no installer is run on it. The
// application is released and nulled before the window is destroyed, so messages sent during
// destruction find no root state.
CMainFrame::~CMainFrame()
{
    std::erase(LiveFrames(), this);
    if (m_pApplication)
        m_pApplication->Release();
    m_pApplication = nullptr;
    if (::IsWindow(m_hWnd))
        DestroyWindow();
    // The frame's own application object still points to this window, so the pointer is cleared
    // before the object goes.
    if (m_ownApp && AfxGetApp() == m_ownApp.get())
        m_ownApp->m_pMainWnd = nullptr;
    m_ownApp.reset();
}

// ---- IMonitorFrame ----

HRESULT CMainFrame::ShowFrame(DWORD how)
{
    // 1 shows the window and creates it on the first call, 2 hides it, 4 closes it. Any other
    // value is E_INVALIDARG. Hiding or closing without a window does nothing and still returns
    // S_OK.
    switch (how) {
    case 1:
        if (!m_bCreated) {
            // When the host program has no application object the frame makes and keeps one,
            // because the main window and the help calls are reached through it.
            if (!AfxGetApp())
                m_ownApp = std::make_unique<CWinApp>("Kolvex Trellan Monitor");
            // The menu and frame resources are looked up in the monitor's own module for the
            // length of this block.
            platform::ScopedResourceHandle use(watchcore::ResourceModule());
            if (!LoadFrame(IDR_MONITOR_FRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE))
                return E_FAIL;
            if (CWinApp* app = AfxGetApp())
                app->m_pMainWnd = this;
            if (m_pApplication)
                m_pApplication->put_MainWindow(static_cast<CWnd*>(this));
            // Needs the menu that LoadFrame made. m_bCreated is set after it, so a failed
            // LoadFrame is tried again on the next show.
            BuildHelpMenu();
            m_bCreated = TRUE;
        }
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        return S_OK;
    case 2:
        if (::IsWindow(m_hWnd))
            ShowWindow(SW_HIDE);
        return S_OK;
    case 4:
        // Calls the base close directly. This class's OnClose would ask the root state to exit the
        // monitor instead of closing the window.
        if (::IsWindow(m_hWnd))
            CFrameWnd::OnClose();
        return S_OK;
    default:
        return E_INVALIDARG;
    }
}

HRESULT CMainFrame::put_Application(IUnknown* application)
{
    // The old reference is given up before a new one is asked for. A null argument just detaches
    // the frame. An object without the ITLApplication interface returns the query's error.
    if (m_pApplication)
        m_pApplication->Release();
    m_pApplication = nullptr;
    if (!application)
        return S_OK;
    return application->QueryInterface(IID_ITLApplication, reinterpret_cast<void**>(&m_pApplication));
}

HRESULT CMainFrame::get_HWND(HWND* hwnd)
{
    if (!hwnd)
        return E_POINTER;
    *hwnd = m_hWnd;
    return S_OK;
}

// Removes popups from the top down. Windows not in m_popups, such as message boxes, are destroyed;
// listed dialogs are ended with the given code. With a message box above a listed dialog, all =
// FALSE takes away just the box and a second call ends the dialog, while all = TRUE removes both.
HRESULT CMainFrame::AbortPopup(DWORD code, BOOL all, HWND* active)
{
    if (active)
        *active = nullptr;
    bool destroyed = false;
    CWnd* previous = nullptr;
    for (;;) {
        CWnd* popup = ::IsWindow(m_hWnd) ? GetLastActivePopup() : nullptr;
        // GetLastActivePopup returns the frame itself when no popup is open. Getting the same
        // popup twice means destroying it did not help, and the loop would otherwise run forever.
        if (!popup || popup == this || popup == previous)
            break;
        previous = popup;
        const bool listed = std::any_of(m_popups.begin(), m_popups.end(),
                                        [popup](CMonBaseDlg* d) { return d->GetSafeHwnd() == popup->GetSafeHwnd(); });
        if (!listed) {
            popup->DestroyWindow();
            destroyed = true;
        }
        if (!all || listed)
            break;
    }
    if (all || !destroyed) {
        while (!m_popups.empty()) {
            CMonBaseDlg* dialog = m_popups.back();
            // Taken off the list before it is ended. An entry whose window is already gone is
            // dropped and the loop goes on, so it does not count as the one dialog to end.
            m_popups.pop_back();
            if (::IsWindow(dialog->GetSafeHwnd())) {
                dialog->EndDialog(static_cast<int>(code));
                if (!all)
                    break;
            }
        }
    }
    if (active) {
        CWnd* popup = ::IsWindow(m_hWnd) ? GetLastActivePopup() : nullptr;
        *active = popup ? popup->GetSafeHwnd() : nullptr;
    }
    return S_OK;
}

// Operation 1 adds a state and accepts a repeat without a second entry. Operation 2 removes it and
// fails for an unknown one. Other values are E_INVALIDARG.
HRESULT CMainFrame::RegisterState(ITLState* state, DWORD op)
{
    if (!state)
        return E_POINTER;
    auto it = std::find(m_states.begin(), m_states.end(), state);
    if (op == 1) {
        if (it == m_states.end())
            m_states.push_back(state);
        return S_OK;
    }
    if (op == 2) {
        if (it == m_states.end())
            return E_INVALIDARG;
        m_states.erase(it);
        return S_OK;
    }
    return E_INVALIDARG;
}

// ---- operations ----

HRESULT CMainFrame::GetRouterListBar(CRouterListBar** bar)
{
    if (!bar)
        return E_POINTER;
    *bar = &m_routerList;
    return S_OK;
}

HRESULT CMainFrame::SetCurrentRouter(CModel* model)
{
    if (!model)
        return E_FAIL;
    // Set before the router's data is read, so on a failure below the model is still the current
    // one, just without the ISDN flag.
    m_pCurrentRouter = model;
    m_bHasRouter = TRUE;
    // The flag is the router's own: another router in front may have no basic-rate line.
    m_bISDNRouter = FALSE;
    CRouterData* data = nullptr;
    HRESULT hr = model->GetRouterData(&data);
    if (FAILED(hr))
        return hr;
    if (!data)
        return E_UNEXPECTED;
    int count = 0;
    if (FAILED(hr = data->GetNumberOfInterfaces(&count)))
        return hr;
    // The first basic-rate interface settles it: with Ethernet, serial and BRI in that order, the
    // flag is set at i = 2. An interface that cannot be read is passed over.
    for (int i = 0; i < count; ++i) {
        CInterface* item = nullptr;
        INTERFACE_TYPE type{};
        if (SUCCEEDED(data->GetInterface(i, &item)) && item && SUCCEEDED(item->GetType(&type)) && type == INTERFACE_BRI) {
            m_bISDNRouter = TRUE;
            break;
        }
    }
    return S_OK;
}

void CMainFrame::ForgetRouter(CModel* model)
{
    // A model that is not the current one is ignored, so closing a router in the background does
    // not switch off the commands of the one in front.
    if (!model || model != m_pCurrentRouter)
        return;
    m_pCurrentRouter = nullptr;
    m_bHasRouter = FALSE;
    m_bISDNRouter = FALSE;
}

INT_PTR CMainFrame::RunPopup(CMonBaseDlg* dialog)
{
    if (!dialog)
        return E_POINTER;
    // Clears entries whose windows are gone before adding the new one. It walks from the end
    // because an erase moves the later entries down.
    for (size_t i = m_popups.size(); i-- > 0;)
        if (!::IsWindow(m_popups[i]->GetSafeHwnd()))
            m_popups.erase(m_popups.begin() + static_cast<std::ptrdiff_t>(i));
    m_popups.push_back(dialog);
    // The qualified name calls the base DoModal itself and skips any override in the dialog's
    // class. The call lasts until the dialog ends, so the pointer in the list must stay valid that
    // long.
    const INT_PTR result = dialog->CDialog::DoModal();
    // A dialog that never made its window leaves no entry behind.
    RemovePopup(dialog);
    return result;
}

void CMainFrame::RemovePopup(CMonBaseDlg* dialog)
{
    // Not finding the dialog is normal: AbortPopup takes an entry off before it ends the dialog.
    auto it = std::find(m_popups.begin(), m_popups.end(), dialog);
    if (it != m_popups.end())
        m_popups.erase(it);
}

void CMainFrame::SetDefaultHelpId(UINT id) { g_defaultHelpId = id; }

void CMainFrame::GetDefaultHelpId(UINT* id)
{
    if (id)
        *id = g_defaultHelpId;
}

// Registering an id again replaces its function, and an empty function removes the entry. A menu
// command can thus be served by a library the frame knows nothing of.
void CMainFrame::SetCommandDialog(UINT id, std::function<void(CMainFrame&)> run)
{
    if (run)
        m_dialogs[id] = std::move(run);
    else
        m_dialogs.erase(id);
}

// Each installer is kept once, then run on the frames that already exist. Frames made later run it
// in their constructor, so loading a library before or after the frame gives the same result.
void CMainFrame::AddDialogInstaller(DialogInstaller install)
{
    if (!install || std::find(Installers().begin(), Installers().end(), install) != Installers().end())
        return;
    Installers().push_back(install);
    for (CMainFrame* frame : LiveFrames())
        install(*frame);
}

void CMainFrame::RemoveDialogInstaller(DialogInstaller install, DialogInstaller uninstall)
{
    // This alone just keeps the installer from new frames. The commands it set on live frames stay
    // until the uninstall function takes them out.
    std::erase(Installers(), install);
    if (uninstall)
        for (CMainFrame* frame : LiveFrames())
            uninstall(*frame);
}

// ---- creation ----

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.cx = kInitialWidth;
    cs.cy = kInitialHeight;
    return CMDIFrameWnd::PreCreateWindow(cs);
}

// Returning -1 makes the creation of the window fail. Work that needs the finished window is
// posted rather than sent, so it runs after creation.
int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
    CHostPC* host = nullptr;
    if (FAILED(CHostPC::Instance(&host)) || !host)
        return -1;
    int routers = 0;
    host->GetNumberOfRouters(&routers);
    // Must be set before the base call, which leads to OnCreateClient, where the splitter reads
    // it. With no router the add dialog is asked for, with one that router is monitored, and with
    // two or more the list is shown for a choice.
    m_splitter.m_bInitialVisible = routers > 1;
    if (routers == 0)
        PostMessage(WM_COMMAND, ID_MON_NEW_ROUTER, 0);
    else if (routers == 1)
        PostMessage(WM_COMMAND, ID_MON_MONITOR, 0);
    if (CMDIFrameWnd::OnCreate(cs) == -1)
        return -1;
    static const UINT indicators[] = {ID_SEPARATOR};
    if (!m_status.Create(this) || !m_status.SetIndicators(indicators, 1))
        return -1;
    EnableDocking(CBRS_ALIGN_ANY);
    RecalcLayout();
    SelectPackageHelp(0);
    // What the Help menu and the dialogs' F1 ask for: the topics of the packages' help text,
    // loaded when help is first asked for.
    if (!m_nHelpSource)
        m_nHelpSource = window::AddHelpSource(
            [this](HWND hwnd, const std::string&, UINT, DWORD_PTR data) -> std::optional<window::HelpSection> {
                // Several windows may ask the same help sources, so this one answers for its own
                // window, its children or a call without a window. It returns nothing for others.
                if (!::IsWindow(m_hWnd) || (hwnd && hwnd != m_hWnd && !::IsChild(m_hWnd, hwnd)))
                    return std::nullopt;
                widgetry::LoadPackageHelp();
                auto topic = widgetry::TopicHelp(data, "");
                // The package section is added once a package has been picked from the Help menu;
                // until then the topic is shown as it is.
                if (topic && data == kPackageContents && m_nHelpPackage >= 0)
                    topic->rtf = PackageContents(topic->rtf);
                return topic;
            });
    return 0;
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context)
{
    // The base makes the MDI client area, so it goes first; the router list is then placed next to
    // it.
    if (!CMDIFrameWnd::OnCreateClient(cs, context))
        return FALSE;
    return m_splitter.Create(this, &m_routerList, m_splitter.m_nInitialWidth, context, m_splitter.m_bInitialVisible);
}

void CMainFrame::BuildHelpMenu()
{
    CHostPC* host = nullptr;
    m_nPackages = 0;
    if (FAILED(CHostPC::Instance(&host)) || !host || FAILED(host->GetNumberOfPackages(&m_nPackages)))
        return;
    CMenu* menu = GetMenu();
    if (!menu)
        return;
    // Each item goes in front of the one before, so the packages end up in reverse order: after
    // two rounds the menu reads package 1, package 0, About. The separator then goes right before
    // About.
    UINT before = ID_MON_ABOUT;
    for (int i = 0; i < m_nPackages; ++i) {
        const _PACKAGE_INFO* package = nullptr;
        // A package that cannot be read gets no item, but the ids of the others still match their
        // index, which OwnCommand relies on.
        if (FAILED(host->GetPackage(i, &package)) || !package)
            continue;
        CString text = CString(package->szName) + watchcore::LoadText(3754);
        const UINT id = ID_MON_PACKAGE_HELP + static_cast<UINT>(i);
        menu->InsertMenu(before, MF_BYCOMMAND | MF_STRING, id, text.GetString());
        before = id;
    }
    if (m_nPackages > 0)
        menu->InsertMenu(ID_MON_ABOUT, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr);
    DrawMenuBar();
}

namespace {

// Backslash and braces are control characters in RTF, so A{1} becomes A\{1\}. Without this a name
// could break the structure of the topic.
std::string RtfEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '{' || c == '}')
            out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

// Adds the package's title and its models to the contents topic. If the package or the closing
// brace cannot be found, the topic comes back unchanged.
std::string CMainFrame::PackageContents(const std::string& rtf) const
{
    CHostPC* host = nullptr;
    const _PACKAGE_INFO* package = nullptr;
    // The last brace closes the RTF document. The new text goes in front of it, as readers ignore
    // what follows the end.
    const size_t end = rtf.rfind('}');
    if (FAILED(CHostPC::Instance(&host)) || !host || FAILED(host->GetPackage(m_nHelpPackage, &package)) || !package ||
        end == std::string::npos)
        return rtf;
    // The models the wizard's model page offers for the package: those of its list the model
    // database describes, but the ones only a configuration template sets up.
    std::string listed;
    CModelDB table;
    if (table.Read(CModelDB::kFileName, package->szSupportedTypes))
        for (const _MODEL_DB_INFO& m : table.Models())
            if (!CModelDB::IsTemplateOnly(m.strModel))
                listed += (listed.empty() ? "" : ", ") + m.strModel;
    const std::string name = package->szName;
    // The braces and \b around the title are real RTF and stay unescaped; just the text between
    // them is escaped.
    std::string added = "{\\b " + RtfEscaped(name + watchcore::LoadText(3754).GetString()) + "}\\par ";
    if (!listed.empty())
        added += RtfEscaped("The " + name + " models this program sets up and watches: " + listed + ".") + "\\par ";
    return rtf.substr(0, end) + added + rtf.substr(end);
}

// Points the application's help at the package's own file. Whatever is missing on the way, be it
// package, product manager, file name or application, leaves the present help file in place.
void CMainFrame::SelectPackageHelp(int index)
{
    CHostPC* host = nullptr;
    const _PACKAGE_INFO* package = nullptr;
    if (FAILED(CHostPC::Instance(&host)) || !host || FAILED(host->GetPackage(index, &package)) || !package ||
        !package->pProductManager)
        return;
    BSTR file = nullptr;
    if (FAILED(package->pProductManager->get_HelpFileName(&file)) || !file)
        return;
    // The name is copied to UTF-8 before the BSTR is freed; it belongs to this caller once
    // get_HelpFileName has returned it.
    const std::string name = platform::BstrToUtf8(file);
    SysFreeString(file);
    CWinApp* app = AfxGetApp();
    if (!app || name.empty())
        return;
    if (!app->m_pszHelpFilePath || name != app->m_pszHelpFilePath) {
        // The path is held as malloc memory, so the old one is freed with free and the new one
        // made with strdup. Both must stay a pair.
        std::free(const_cast<char*>(app->m_pszHelpFilePath));
        app->m_pszHelpFilePath = ::strdup(name.c_str());
    }
}

// ---- messages ----

void CMainFrame::OnDestroy()
{
    ::WinHelp(m_hWnd, nullptr, HELP_QUIT, 0);
    // The source's function holds this frame's pointer, so it must be gone before the frame is.
    // The id goes back to 0 so that a new window would register again.
    window::RemoveHelpSource(m_nHelpSource);
    m_nHelpSource = 0;
    CMDIFrameWnd::OnDestroy();
}

BOOL CMainFrame::OnHelpInfo(HELPINFO* info)
{
    // A missing info or a context of 0 falls back to the default topic.
    const UINT id = info && info->dwContextId ? static_cast<UINT>(info->dwContextId) : g_defaultHelpId;
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(id, HELP_CONTEXT);
    return TRUE;
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* mmi)
{
    if (mmi) {
        mmi->ptMinTrackSize.x = kMinWidth;
        mmi->ptMinTrackSize.y = kMinHeight;
    }
}

// Returns the root state as an IMonitorState whose reference the caller must release. It is null
// without an application or machine, or when the state lacks that interface, so each caller checks
// it.
IMonitorState* CMainFrame::RootState()
{
    if (!m_pApplication)
        return nullptr;
    ITLStateMachine* machine = nullptr;
    if (FAILED(m_pApplication->get_StateMachine(&machine)) || !machine)
        return nullptr;
    ITLState* root = nullptr;
    IMonitorState* state = nullptr;
    if (SUCCEEDED(machine->GetRootState(&root)) && root)
        root->QueryInterface(IID_IMonitorState, reinterpret_cast<void**>(&state));
    machine->Release();
    return state;
}

// As RootState, but for the state now active, which the caller releases likewise.
IMonitorChildState* CMainFrame::CurrentChildState()
{
    if (!m_pApplication)
        return nullptr;
    ITLStateMachine* machine = nullptr;
    if (FAILED(m_pApplication->get_StateMachine(&machine)) || !machine)
        return nullptr;
    ITLState* current = nullptr;
    IMonitorChildState* state = nullptr;
    if (SUCCEEDED(machine->GetCurrentState(&current)) && current)
        current->QueryInterface(IID_IMonitorChildState, reinterpret_cast<void**>(&state));
    machine->Release();
    return state;
}

LRESULT CMainFrame::OnCloseChild(WPARAM wParam, LPARAM)
{
    if (IMonitorState* root = RootState()) {
        // wParam carries the pointer of the child frame that closed.
        root->OnChildFrameClosed(reinterpret_cast<CMonitorChildFrame*>(wParam));
        root->Release();
    }
    return 0;
}

LRESULT CMainFrame::OnRouterMessage(WPARAM, LPARAM lParam)
{
    // The message is owned from here on and deleted on each way out, even when no root state takes
    // it. The sender must have made it with new and must not touch it after posting.
    std::unique_ptr<ROUTER_MESSAGE> message(reinterpret_cast<ROUTER_MESSAGE*>(lParam));
    if (!message)
        return 0;
    if (IMonitorState* root = RootState()) {
        if (auto* monitor = dynamic_cast<CMonitorState*>(root))
            monitor->DeliverRouterMessage(*message);
        root->Release();
    }
    return 0;
}

// wParam points to the page's size and must stay valid during the call. For a frame of 800 x 600
// with a client area of 600 x 450, a page of 700 x 400 needs 700 + 200 = 900 by 400 + 150 = 550.
// The frame becomes 900 x 600, since neither side shrinks.
LRESULT CMainFrame::OnFitPage(WPARAM wParam, LPARAM)
{
    const SIZE* needed = reinterpret_cast<const SIZE*>(wParam);
    if (!needed || !::IsWindow(m_hWndMDIClient))
        return 0;
    // Everything around the MDI client's client area (borders, menu, tool bars, the router list,
    // the status bar and the client's own edge) stays; the area grows to hold the page.
    CRect frame, area;
    GetWindowRect(&frame);
    ::GetClientRect(m_hWndMDIClient, &area);
    const int width = needed->cx + (frame.Width() - area.Width());
    const int height = needed->cy + (frame.Height() - area.Height());
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (frame.Width() < width || frame.Height() < height) {
        const int cx = std::max(width, static_cast<int>(frame.Width()));
        const int cy = std::max(height, static_cast<int>(frame.Height()));
        // Kept on the screen.
        const int screenX = ::GetSystemMetrics(SM_CXSCREEN), screenY = ::GetSystemMetrics(SM_CYSCREEN);
        // On a screen 1024 wide, a frame of 900 with its left edge at 300 moves to 124. If the
        // frame is wider than the screen the difference is negative and 0 is used, which keeps the
        // left edge and the menu in view.
        const int x = std::max(0, std::min(static_cast<int>(frame.left), screenX - cx));
        const int y = std::max(0, std::min(static_cast<int>(frame.top), screenY - cy));
        SetWindowPos(nullptr, x, y, cx, cy, flags);
    } else {
        // The page already fits, but setting the same size again would send no size message. One
        // more pixel of width makes the layout run.
        SetWindowPos(nullptr, 0, 0, frame.Width() + 1, frame.Height(), flags | SWP_NOMOVE);
    }
    return 0;
}

// Asks just when a router window is open, and No stops the end of the session. On Yes the open
// popups are ended first, since a modal dialog would hold up the close. The close is posted, so it
// runs after this answer has been given.
BOOL CMainFrame::OnQueryEndSession()
{
    if (MDIGetActive()) {
        if (watchcore::MessageBoxIds(m_hWnd, 3753, 3200, MB_YESNO) == IDNO)
            return FALSE;
        m_bHasRouter = FALSE;
        AbortPopup(IDCANCEL, TRUE, nullptr);
    }
    PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    return TRUE;
}

// The base close is not called, so the window stays until the root state has wound up the monitor.
// ShowFrame(4) is the way that does reach the base close.
void CMainFrame::OnClose()
{
    if (IMonitorState* root = RootState()) {
        root->ExitMonitor();
        root->Release();
    }
}

// ---- command routing ----

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // S_OK from a state means it handled the command; any other result passes it on to the next in
    // line.
    const UINT id = LOWORD(wParam);
    if (IMonitorChildState* current = CurrentChildState()) {
        const HRESULT hr = current->OnCommand(id);
        current->Release();
        if (hr == S_OK)
            return TRUE;
    }
    if (IMonitorState* root = RootState()) {
        ITLStateMachine* machine = nullptr;
        ITLState* current = nullptr;
        if (m_pApplication && SUCCEEDED(m_pApplication->get_StateMachine(&machine)) && machine) {
            machine->GetCurrentState(&current);
            machine->Release();
        }
        ITLState* rootState = nullptr;
        root->QueryInterface(IID_ITLState, reinterpret_cast<void**>(&rootState));
        HRESULT hr = S_FALSE;
        // When the root is itself the current state it was already asked above, so it is skipped
        // here. Both pointers are ITLState interfaces, which makes the comparison meaningful.
        if (rootState != current)
            hr = root->OnCommand(id);
        if (rootState)
            rootState->Release();
        root->Release();
        if (hr == S_OK)
            return TRUE;
    }
    if (OwnCommand(id))
        return TRUE;
    return CMDIFrameWnd::OnCommand(wParam, lParam);
}

// Menu and tool bar updates go to the states before the frame's own rules, so a state can decide
// whether its commands are enabled. Other messages go straight to the base class.
BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI) && pExtra) {
        auto* cmdUI = static_cast<CCmdUI*>(pExtra);
        if (IMonitorChildState* current = CurrentChildState()) {
            const HRESULT hr = current->OnUpdateCommandUI(cmdUI);
            current->Release();
            if (hr == S_OK)
                return TRUE;
        }
        if (IMonitorState* root = RootState()) {
            const HRESULT hr = root->OnUpdateCommandUI(cmdUI);
            root->Release();
            if (hr == S_OK)
                return TRUE;
        }
        if (OwnUpdate(cmdUI))
            return TRUE;
    }
    return CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Returns TRUE for a command that is dealt with, even if nothing happened. FALSE lets the base
// class try it.
BOOL CMainFrame::OwnCommand(UINT id)
{
    switch (id) {
    case ID_MON_ROUTERS_LIST:
        if (m_splitter.IsPaneVisible())
            m_splitter.HidePane();
        else
            m_splitter.ShowPane();
        return TRUE;
    case ID_MON_HIDE_LIST:
        m_splitter.HidePane();
        return TRUE;
    case ID_MON_HELP_CONTENTS:
        if (CWinApp* app = AfxGetApp())
            app->WinHelp(g_defaultHelpId, HELP_CONTEXT);
        return TRUE;
    case ID_MON_ABOUT: {
        auto about = std::make_unique<CAboutDlg>(this);
        about->DoModal();
        return TRUE;
    }
    case ID_MON_EMAIL: {
        CEMailNotifyDlg dialog(this);
        dialog.DoModal();
        return TRUE;
    }
    case ID_MON_CRITICAL_ERRORS: {
        CCriticalErrorsDlg dialog(this);
        dialog.DoModal();
        return TRUE;
    }
    case ID_APP_EXIT:
        // As the close box: the root ends the monitor.
        SendMessage(WM_CLOSE, 0, 0);
        return TRUE;
    case ID_MON_COST_CONTROL:
        // Only for the connected router in front; the dialog acts on that router's model.
        if (!m_bHasRouter || !m_bISDNRouter || !m_pCurrentRouter)
            return TRUE;
        // With a suitable router the command leaves the switch and runs the dialog registered for
        // it in m_dialogs.
        break;
    default:
        break;
    }
    if (auto it = m_dialogs.find(id); it != m_dialogs.end()) {
        // The function is copied because the dialog it runs may change m_dialogs, which could
        // destroy the entry while it is still running.
        auto run = it->second;
        run(*this);
        return TRUE;
    }
    // With three packages the ids from ID_MON_PACKAGE_HELP to ID_MON_PACKAGE_HELP + 2 stand for
    // indexes 0 to 2. The help file and m_nHelpPackage are set before WinHelp, because the help
    // source reads the index when it builds the topic.
    if (id >= ID_MON_PACKAGE_HELP && id < ID_MON_PACKAGE_HELP + static_cast<UINT>(m_nPackages)) {
        SelectPackageHelp(static_cast<int>(id - ID_MON_PACKAGE_HELP));
        m_nHelpPackage = static_cast<int>(id - ID_MON_PACKAGE_HELP);
        if (CWinApp* app = AfxGetApp())
            app->WinHelp(kPackageContents, HELP_CONTEXT);
        return TRUE;
    }
    return FALSE;
}

// Follows the conditions of OwnCommand, so an item is greyed when its command would do nothing.
// Unknown ids return FALSE and are left to the base class.
BOOL CMainFrame::OwnUpdate(CCmdUI* cmdUI)
{
    const UINT id = cmdUI->m_nID;
    _ROUTER_ITEM* selected = nullptr;
    const bool hasSelection = SUCCEEDED(m_routerList.GetSelectedRouter(&selected)) && selected;
    switch (id) {
    case ID_MON_ROUTERS_LIST:
        cmdUI->Enable(TRUE);
        cmdUI->SetCheck(m_splitter.IsPaneVisible() ? 1 : 0);
        return TRUE;
    case ID_MON_COST_CONTROL:
        // Also needs a registered dialog; without one the command would have nothing to run.
        cmdUI->Enable(m_bHasRouter && m_bISDNRouter && m_pCurrentRouter && m_dialogs.count(id));
        return TRUE;
    case ID_MON_MONITOR:
    case ID_MON_PROPERTIES:
        cmdUI->Enable(hasSelection);
        return TRUE;
    case ID_MON_REMOVE:
        // No router can be removed from the list while one is being monitored, whichever is
        // selected.
        cmdUI->Enable(hasSelection && !m_bHasRouter);
        return TRUE;
    case ID_MON_HIDE_LIST:
    case ID_MON_EMAIL:
    case ID_MON_CRITICAL_ERRORS:
    case ID_MON_HELP_CONTENTS:
    case ID_MON_ABOUT:
    case ID_APP_EXIT:
        cmdUI->Enable(TRUE);
        return TRUE;
    default:
        if (id >= ID_MON_PACKAGE_HELP && id < ID_MON_PACKAGE_HELP + static_cast<UINT>(m_nPackages)) {
            cmdUI->Enable(TRUE);
            return TRUE;
        }
        return FALSE;
    }
}
