/*
 * Application-level services of the window library: the application object, message boxes, help,
 * opening links, tray icons, registered class names, wait cursors, the file dialog and bus members
 * tied to a window thread. Calls that the user sees or hears mostly normalise their arguments here
 * and then go to Backend(), which does the showing. The running application is found through one
 * global pointer that supplies default captions, the help file and the main window. Tray icons are
 * kept in a locked list so that a later mouse event can be turned back into the callback message
 * its window asked for. Wait cursors use a stack per thread, and bus messages sent from another
 * thread are queued to the thread that created the receiver.
 */
#include "Window/App.h"

#include "Platform/Resource.h"
#include "Window/Backend.h"
#include "Window/Frame.h"
#include "Window/MessageQueue.h"
#include "Window/Resources.h"
#include "Window/WindowImpl.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>

using namespace window;

namespace {
// Set by the constructor, so the application object constructed last is the one AfxGetApp returns.
CWinApp* g_app = nullptr;

// An icon is identified by its window and uID together; the lock must be held for each access to
// the list.
struct Tray {
    std::mutex lock;
    std::vector<NOTIFYICONDATA> icons;
};
Tray& TheTray()
{
    // Allocated once and not freed, so the list and its mutex still exist while other static
    // objects are destroyed at exit.
    static auto* t = new Tray;
    return *t;
}

// The copy comes from malloc and must be released with free. Null in gives null out, as does a
// failed allocation.
char* Dup(const char* s)
{
    if (!s)
        return nullptr;
    size_t n = std::strlen(s) + 1;
    char* p = static_cast<char*>(std::malloc(n));
    if (p)
        std::memcpy(p, s, n);
    return p;
}

std::string AppTitle()
{
    CWinApp* app = AfxGetApp();
    return app && app->m_pszAppName ? app->m_pszAppName : std::string();
}
}  // namespace

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

CWinApp::CWinApp(LPCSTR appName)
{
    // A null name is stored as an empty string on the heap, which lets the destructor free the
    // pointer without asking where it came from.
    m_pszAppName = Dup(appName ? appName : "");
    m_hInstance = AfxGetInstanceHandle();
    g_app = this;
}

CWinApp::~CWinApp()
{
    std::free(const_cast<char*>(m_pszAppName));
    // Released with free, so whoever sets the help file path must hand over a malloc block or
    // leave it null, not a literal.
    std::free(const_cast<char*>(m_pszHelpFilePath));
    // If a second application object has taken over the pointer meanwhile, destroying this one
    // must leave it alone.
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

BOOL CWinApp::OnIdle(LONG)
{
    // FALSE tells the idle loop that there is no further idle work to call back for.
    return FALSE;
}

void CWinApp::WinHelp(DWORD_PTR data, UINT cmd)
{
    ::WinHelp(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, m_pszHelpFilePath, cmd, data);
}

HICON CWinApp::LoadIcon(UINT id) const
{
    return ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(id));
}

HICON CWinApp::LoadIcon(LPCSTR name) const
{
    return ::LoadIcon(AfxGetResourceHandle(), name);
}

HCURSOR CWinApp::LoadCursor(UINT id) const
{
    return ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(id));
}

HCURSOR CWinApp::LoadStandardCursor(LPCSTR id) const
{
    // A null instance selects the system's predefined cursors instead of the module's own
    // resources.
    return ::LoadCursor(nullptr, id);
}

HICON CWinApp::LoadStandardIcon(LPCSTR id) const
{
    return ::LoadIcon(nullptr, id);
}

void CWinApp::AddDocTemplate(CDocTemplate* templ)
{
    if (templ)
        m_templates.push_back(templ);
}

BOOL CWinApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* info)
{
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, info);
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    // The handle is checked as well as the pointer, so a main window that is already destroyed
    // yields null and is not used as an owner.
    return app && app->m_pMainWnd && ::IsWindow(app->m_pMainWnd->m_hWnd) ? app->m_pMainWnd : nullptr;
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // An owner handle that is no longer a window is dropped, and the box is shown without an
    // owner.
    if (owner && !::IsWindow(owner))
        owner = nullptr;
    return Backend().MessageBox(owner, text ? text : "", caption ? caption : "Error", type);
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type)
{
    // With no application this passes an empty caption rather than null, so the "Error" default of
    // the global MessageBox does not apply.
    std::string cap = caption ? caption : AppTitle();
    return ::MessageBox(m_hWnd, text, cap.c_str(), type);
}

void CWnd::WinHelp(DWORD_PTR data, UINT cmd)
{
    if (CWinApp* app = AfxGetApp())
        ::WinHelp(m_hWnd, app->m_pszHelpFilePath, cmd, data);
    else
        ::WinHelp(m_hWnd, nullptr, cmd, data);
}

int AfxMessageBox(LPCSTR text, UINT type, UINT)
{
    CWnd* main = AfxGetMainWnd();
    return ::MessageBox(main ? main->m_hWnd : nullptr, text, AppTitle().c_str(), type);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId)
{
    std::string text;
    platform::LoadModuleString(AfxGetResourceHandle(), textId, text);
    return AfxMessageBox(text.c_str(), type, helpId);
}

BOOL MessageBeep(UINT type)
{
    Backend().Beep(type);
    return TRUE;
}

BOOL Beep(DWORD frequency, DWORD)
{
    Backend().Beep(frequency);
    return TRUE;
}

BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD_PTR data)
{
    Backend().Help(hwnd, helpFile ? helpFile : "", command, data);
    return TRUE;
}

// The result is a status code dressed as a handle: above 32 means success, hence the 42. Only
// http:, https: and mailto: targets with an empty or "open" verb reach the backend; a plain path
// such as "/tmp/a.txt" gets SE_ERR_ACCESSDENIED. Parameters, directory and show mode are ignored.
HINSTANCE ShellExecute(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, int)
{
    auto answer = [](int code) { return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(code)); };
    if (!file || !*file)
        return answer(SE_ERR_FNF);
    if (verb && *verb && ::strcasecmp(verb, "open") != 0)
        return answer(SE_ERR_NOASSOC);
    const bool allowed = ::strncasecmp(file, "http:", 5) == 0 || ::strncasecmp(file, "https:", 6) == 0 ||
                         ::strncasecmp(file, "mailto:", 7) == 0;
    if (!allowed)
        return answer(SE_ERR_ACCESSDENIED);
    return answer(Backend().OpenUrl(file) ? 42 : SE_ERR_NOASSOC);
}

HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR dir, int show)
{
    return ShellExecute(hwnd, verb, file, params, dir, show);
}

BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data)
{
    if (!data)
        return FALSE;
    Tray& t = TheTray();
    NOTIFYICONDATA copy = *data;
    // Forces an end on the tip text, since a caller may have filled the whole array.
    copy.szTip[sizeof copy.szTip - 1] = '\0';
    {
        std::lock_guard<std::mutex> g(t.lock);
        auto it = std::find_if(t.icons.begin(), t.icons.end(),
                               [&](const NOTIFYICONDATA& d) { return d.hWnd == data->hWnd && d.uID == data->uID; });
        switch (message) {
        case NIM_ADD:
            // Adding the same window and uID twice fails, as does adding for a window that does
            // not exist.
            if (it != t.icons.end() || !::IsWindow(data->hWnd))
                return FALSE;
            t.icons.push_back(copy);
            break;
        case NIM_MODIFY:
            if (it == t.icons.end())
                return FALSE;
            // Only the fields flagged by the caller are taken over; the others keep their stored
            // values.
            if (copy.uFlags & NIF_ICON)
                it->hIcon = copy.hIcon;
            if (copy.uFlags & NIF_TIP)
                std::memcpy(it->szTip, copy.szTip, sizeof copy.szTip);
            if (copy.uFlags & NIF_MESSAGE)
                it->uCallbackMessage = copy.uCallbackMessage;
            // The caller's data may be partial, so the backend is given the merged entry.
            copy = *it;
            break;
        case NIM_DELETE:
            if (it == t.icons.end())
                return FALSE;
            t.icons.erase(it);
            break;
        default:
            return FALSE;
        }
    }
    // Called after the lock is released: the mutex is not recursive, and a backend that came back
    // into the tray functions on this thread would otherwise deadlock.
    Backend().TrayIcon(message, copy);
    return TRUE;
}

namespace window {

bool TrayAvailable() { return Backend().TrayAvailable(); }

std::vector<NOTIFYICONDATA> TrayIcons()
{
    // The caller gets a copy made under the lock, so later changes to the tray do not affect it.
    std::lock_guard<std::mutex> g(TheTray().lock);
    return TheTray().icons;
}

BOOL TrayIconEvent(HWND hwnd, UINT id, UINT mouseMessage)
{
    UINT callback = 0;
    {
        std::lock_guard<std::mutex> g(TheTray().lock);
        auto& icons = TheTray().icons;
        auto it = std::find_if(icons.begin(), icons.end(), [&](const NOTIFYICONDATA& d) { return d.hWnd == hwnd && d.uID == id; });
        if (it == icons.end() || !(it->uFlags & NIF_MESSAGE))
            return FALSE;
        // Copied out so the lock can go before SendMessage; the window's handler may itself add,
        // change or delete icons, which takes the same lock.
        callback = it->uCallbackMessage;
    }
    ::SendMessage(hwnd, callback, id, static_cast<LPARAM>(mouseMessage));
    return TRUE;
}

}  // namespace window

LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    static std::mutex m;
    static auto* names = new std::vector<std::unique_ptr<std::string>>;
    // The name is built from all four arguments, so equal arguments find the class registered
    // earlier. Style 3 with null handles gives "Afx:3:0:0:0".
    std::string name = "Afx:" + std::to_string(classStyle) + ":" + std::to_string(reinterpret_cast<uintptr_t>(cursor)) +
                       ":" + std::to_string(reinterpret_cast<uintptr_t>(background)) + ":" +
                       std::to_string(reinterpret_cast<uintptr_t>(icon));
    std::lock_guard<std::mutex> g(m);
    for (auto& n : *names)
        if (*n == name)
            return n->c_str();
    RegisterWindowClass(WindowClass{name, nullptr, []() -> CWnd* { return new CWnd; }, 0});
    // Each string has its own allocation, so the pointers already returned stay valid when the
    // vector grows.
    names->push_back(std::make_unique<std::string>(name));
    return names->back()->c_str();
}

// ---- The wait cursor ----

namespace {
// Cursors to go back to, innermost last; one stack per thread, so Begin and End must be called on
// the same thread.
thread_local std::vector<HCURSOR> t_waitStack;
}

void CCmdTarget::BeginWaitCursor()
{
    // Saves whatever is showing, which in a nested call is the wait cursor itself. With two Begins
    // over an arrow, the first End leaves the wait cursor and the second brings back the arrow.
    t_waitStack.push_back(::GetCursor());
    ::SetCursor(StandardCursor(IDC_WAIT));
}

void CCmdTarget::EndWaitCursor()
{
    // An End without a matching Begin changes nothing.
    if (t_waitStack.empty())
        return;
    ::SetCursor(t_waitStack.back());
    t_waitStack.pop_back();
}

void CCmdTarget::RestoreWaitCursor()
{
    if (!t_waitStack.empty())
        ::SetCursor(StandardCursor(IDC_WAIT));
}

CWaitCursor::CWaitCursor()
{
    // A temporary target is enough, because the state lives in the thread's stack and not in the
    // object.
    CCmdTarget().BeginWaitCursor();
}

CWaitCursor::~CWaitCursor()
{
    CCmdTarget().EndWaitCursor();
}

void CWaitCursor::Restore()
{
    CCmdTarget().RestoreWaitCursor();
}

// ---- File dialogs ----

CFileDialog::CFileDialog(BOOL open, LPCSTR defExt, LPCSTR fileName, DWORD flags, LPCSTR filter, CWnd* parent)
    : m_open(open), m_defExt(defExt ? defExt : ""), m_fileName(fileName ? fileName : ""), m_filter(filter ? filter : ""),
      m_parent(parent)
{
    // DoModal reads flags, folder, title and file buffer from this structure, so they can be set
    // between construction and the call; extension and filter come from the copied strings.
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.Flags = flags;
    m_ofn.lpstrDefExt = defExt;
    m_ofn.lpstrFilter = filter;
}

INT_PTR CFileDialog::DoModal()
{
    FileDialogRequest req;
    req.open = m_open != 0;
    req.initialName = m_fileName;
    req.defaultExtension = m_defExt;
    req.filter = m_filter;
    req.flags = m_ofn.Flags;
    req.initialFolder = m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : "";
    req.title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "";
    // The parent given to the constructor wins over an owner set in the structure.
    req.owner = m_parent ? m_parent->m_hWnd : (m_ofn.hwndOwner ? m_ofn.hwndOwner : nullptr);
    if (!Backend().FileDialog(req))
        return IDCANCEL;
    std::string path = req.chosenPath;
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last path component is searched for a dot, so "v1.2/report" with extension "txt"
    // becomes "v1.2/report.txt". This has to precede the existence checks, which must see the
    // final path.
    if (!m_defExt.empty() && name.find('.') == std::string::npos)
        path += (m_defExt[0] == '.' ? "" : ".") + m_defExt;
    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // A missing file ends the dialog like a cancel, and m_path keeps its earlier value.
    if (m_open && (m_ofn.Flags & OFN_FILEMUSTEXIST) && !exists)
        return IDCANCEL;
    if (!m_open && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && exists) {
        std::string q = path + " already exists.\nDo you want to replace it?";
        if (::MessageBox(req.owner, q.c_str(), req.title.empty() ? "Save As" : req.title.c_str(),
                         MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return IDCANCEL;
    }
    m_path = path;
    if (m_ofn.lpstrFile && m_ofn.nMaxFile > 0) {
        // The caller's buffer gets at most nMaxFile - 1 characters plus the terminator: with
        // nMaxFile 10, a path of 20 characters is cut to 9. m_path holds the full path either way.
        size_t n = std::min<size_t>(path.size(), m_ofn.nMaxFile - 1);
        std::memcpy(m_ofn.lpstrFile, path.data(), n);
        m_ofn.lpstrFile[n] = '\0';
    }
    return IDOK;
}

CString CFileDialog::GetFileName() const
{
    const std::string& p = m_path.Str();
    size_t slash = p.find_last_of("/\\");
    return CString(slash == std::string::npos ? p : p.substr(slash + 1));
}

CString CFileDialog::GetFileExt() const
{
    std::string n = GetFileName().Str();
    // Only the last dot counts: "archive.tar.gz" has the extension "gz", and GetFileTitle gives
    // "archive.tar".
    size_t dot = n.find_last_of('.');
    return dot == std::string::npos ? CString() : CString(n.substr(dot + 1));
}

CString CFileDialog::GetFileTitle() const
{
    std::string n = GetFileName().Str();
    size_t dot = n.find_last_of('.');
    return CString(dot == std::string::npos ? n : n.substr(0, dot));
}

CString CFileDialog::GetFolderPath() const
{
    const std::string& p = m_path.Str();
    size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? CString() : CString(p.substr(0, slash));
}

// ---- Bus members on a window thread ----

CWindowMessageTarget::CWindowMessageTarget(DWORD group, int messagesOn, int reserved)
    : CMessageTarget(group, messagesOn, reserved), m_alive(std::make_shared<std::atomic<bool>>(true)),
      m_queue(MessageQueue::ForThisThread()), m_thread(std::this_thread::get_id())
{
    // Whole as far as other threads go: they only post to this thread's queue.
    JoinBus();
}

CWindowMessageTarget::~CWindowMessageTarget()
{
    // Tasks still queued share this flag and skip their call once it is false, so they do not
    // touch the destroyed object.
    m_alive->store(false);
    LeaveBus();
}

// On the creating thread the handler runs at once and its result is returned. From any other
// thread the message is posted and the sender gets 0 without waiting, so a handler's answer
// reaches only senders on its own thread.
long CWindowMessageTarget::OnMessage(DWORD group, DWORD message, LPARAM param)
{
    if (std::this_thread::get_id() == m_thread)
        return OnWindowMessage(group, message, param);
    // The queue is held weakly; if its thread has already let it go, the message is dropped.
    auto q = std::static_pointer_cast<MessageQueue>(m_queue.lock());
    if (!q)
        return 0;
    // The task holds its own reference to the flag, because the flag must be readable even after
    // the object is gone.
    auto alive = m_alive;
    q->PostTask([this, alive, group, message, param] {
        if (alive->load())
            OnWindowMessage(group, message, param);
    });
    return 0;
}

// Default for classes that do not handle bus messages; overrides run on the creating thread when
// reached through OnMessage.
long CWindowMessageTarget::OnWindowMessage(DWORD, DWORD, LPARAM)
{
    return 0;
}
