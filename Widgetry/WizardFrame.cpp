/*
 * Runs the wizard's main window: creating it triggers OnInitDialog, which loads the texts, builds
 * and lays out the page area and the navigation bar, and starts the timer and the help source.
 * User commands then arrive as WM_COMMAND and leave as bus messages, while callers act back
 * through NewTopic, SetJumpButtonInfo and the task list methods. NewTopic records the page as
 * pointer and window handle, and the handlers reach it through GetTopic, which checks both. Exit,
 * Escape and the end of the session meet in Exiting.
 */
#include "Widgetry/WizardFrame.h"

#include "Parcelo/MessageTarget.h"
#include "Platform/Files.h"
#include "Platform/Resource.h"
#include "Widgetry/AboutDlg.h"
#include "Widgetry/ExitConfirmDlg.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/PackageResources.h"
#include "Widgetry/RtfBufManList.h"
#include "Widgetry/ResourceText.h"
#include "Widgetry/TopicAreaDlg.h"
#include "Widgetry/TopicHelp.h"
#include "Widgetry/WizardNavBar.h"
#include "Widgetry/WizardTopic.h"
#include "Window/App.h"
#include "Window/DC.h"
#include "Window/DataExchange.h"
#include "Window/Help.h"
#include "Window/Menu.h"
#include "Window/Resources.h"

#include <cstdlib>
#include <cstring>
#include <string>

BEGIN_MESSAGE_MAP(CWizardFrame, CDialog)
    ON_WM_PAINT()
    ON_WM_SYSCOMMAND()
    ON_WM_TIMER()
    ON_WM_SETCURSOR()
    ON_WM_ENDSESSION()
    ON_WM_HELPINFO()
    ON_WM_DESTROY()
    ON_WM_PALETTECHANGED()
    ON_MESSAGE(WM_TASKLIST_SELCHANGED, OnTaskListSelChanged)
    ON_COMMAND(CWizardNavBar::kNext, OnNext)
    ON_COMMAND(CWizardNavBar::kBack, OnBack)
    ON_COMMAND(CWizardNavBar::kJump, OnJump)
    ON_COMMAND(CWizardNavBar::kHelp, OnHelp)
    ON_COMMAND(CWizardNavBar::kExit, OnExit)
END_MESSAGE_MAP()

CWizardFrame::CWizardFrame() : CDialog(kTemplateId, nullptr)
{
    // The icon has to be loaded before Create, because WM_INITDIALOG arrives while Create is still
    // running and OnInitDialog already hands m_hIcon to the window.
    m_hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(2500));
    CDialog::Create(kTemplateId, nullptr);
    CMessageTarget::RegisterMesageName(MT_GUI_BACK_BUTTON, "GUI Back Button");
    CMessageTarget::RegisterMesageName(MT_GUI_NEXT_BUTTON, "GUI Next Button");
    CMessageTarget::RegisterMesageName(MT_GUI_EXIT_BUTTON, "GUI Exit Button");
    CMessageTarget::RegisterMesageName(MT_GUI_TASK_LIST, "GUI Task List");
    CMessageTarget::RegisterMesageName(MT_GUI_TASK_WIZARD, "GUI Task Wizard");
    CMessageTarget::RegisterMesageName(MT_GUI_TASK_LIST_CLICKED, "GUI Task List Clicked");
    CMessageTarget::RegisterMesageName(MT_GUI_TIMER, "GUI Timer");
}

CWizardFrame::~CWizardFrame()
{
    // The help source holds a lambda with this frame's pointer, so it is taken out before anything
    // PageHelp reads is torn down.
    window::RemoveHelpSource(m_nHelpSource);
    // The window and its children go first, while this object is still whole.
    if (::IsWindow(m_hWnd)) {
        m_bAutoDelete = false;
        DestroyWindow();
    }
    // InitChildDialogs allocated these two and the frame owns them; their windows went with the
    // parent window. The page shown is not the frame's to delete.
    delete m_pNavBar;
    delete m_pTopicArea;
}

// ---- ITrellanFrame ----

HRESULT CWizardFrame::QueryInterface(REFIID riid, void** ppv)
{
    return InternalQueryInterface(this, GetInterfaceMap(), riid, ppv);
}

ULONG CWizardFrame::AddRef() { return InternalAddRef(); }

ULONG CWizardFrame::Release() { return InternalRelease(); }

HRESULT CWizardFrame::ShowFrame(DWORD) { return S_FALSE; }

HRESULT CWizardFrame::put_Application(IUnknown*) { return S_FALSE; }

HRESULT CWizardFrame::get_HWND(HWND* hwnd)
{
    if (!hwnd)
        return E_POINTER;
    *hwnd = m_hWnd;
    return S_OK;
}

HRESULT CWizardFrame::AbortPopup(DWORD, BOOL, HWND*) { return S_FALSE; }

ITrellanFrame* CWizardFrame::GetFrame()
{
    AddRef();
    return static_cast<ITrellanFrame*>(this);
}

// ---- construction and layout ----

void CWizardFrame::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kTaskListId, m_taskList);
    DDX_Control(dx, kPictureId, m_bitmap);
}

HINSTANCE CWizardFrame::GetProdManResourceHandle()
{
    return widgetry::FirstPackageModule();
}

BOOL CWizardFrame::OnInitDialog()
{
    // The base call comes first because it runs DoDataExchange, and the task list and picture
    // calls below need their controls bound.
    CDialog::OnInitDialog();
    const CString about = widgetry::LoadText(2510);
    if (!about.IsEmpty()) {
        if (CMenu* system = GetSystemMenu(FALSE)) {
            system->AppendMenu(MF_SEPARATOR);
            system->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    m_strCaption = widgetry::LoadText(2436);
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    m_taskList.InitIcons(2501, 2502, 0, 0, 0, 0);
    m_bitmap.SetResourceID(GetProdManResourceHandle(), 2503);
    // The pages' help and error texts come from the package's help text.
    widgetry::LoadPackageHelp();
    // This creates the navigation bar and gives the frame its final size, so it has to precede
    // both CenterWindow and the first use of NavButton.
    InitChildDialogs();
    CenterWindow();
    if (CWnd* next = NavButton(CWizardNavBar::kNext))
        next->SetFocus();
    if (m_nTimer)
        KillTimer(m_nTimer);
    m_nTimer = static_cast<UINT>(SetTimer(kTimerId, 1000));
    if (!m_nHelpSource)
        m_nHelpSource = window::AddHelpSource([this](HWND hwnd, const std::string&, UINT, DWORD_PTR data) {
            return PageHelp(hwnd, data);
        });
    // FALSE tells the dialog manager that the focus was set here; TRUE would let it move the focus
    // to its own first choice.
    return FALSE;
}

std::optional<window::HelpSection> CWizardFrame::PageHelp(HWND hwnd, DWORD_PTR context) const
{
    // The application's WinHelp names its main window, or none.
    if (!::IsWindow(m_hWnd) || (hwnd && hwnd != m_hWnd && !::IsChild(m_hWnd, hwnd)))
        return std::nullopt;
    CWizardTopic* page = GetTopic();
    if (!page)
        return std::nullopt;
    CString title;
    page->GetTitle(title);
    if (title.IsEmpty())
        title = m_strCaption;
    // The page's own section wins, and an empty one falls through to the topic. A page with
    // m_nHelpID 0 and WinHelp context 12 ends at section 60012, since OnHelp asks with that number
    // as the context.
    if (page->m_nHelpID > 0) {
        window::HelpSection section;
        section.rtf = CRtfBufManList::Document(static_cast<UINT>(page->m_nHelpID));
        section.title = title.Str();
        if (!section.rtf.empty())
            return section;
    }
    return widgetry::TopicHelp(context, title.Str());
}

CWnd* CWizardFrame::NavButton(int id) const
{
    return m_pNavBar ? m_pNavBar->GetDlgItem(id) : nullptr;
}

CRect CWizardFrame::HeadingBand() const
{
    CRect band;
    CWnd* logo = GetDlgItem(kLogoId);
    if (!logo || !::IsWindow(m_taskList.m_hWnd))
        return band;
    // GetWindowRect answers in screen coordinates, so both rectangles are converted before they
    // are combined. A logo ending at y 80 above a list starting at y 110 gives a band 30 pixels
    // high.
    CRect logoRect, listRect;
    logo->GetWindowRect(&logoRect);
    ScreenToClient(&logoRect);
    m_taskList.GetWindowRect(&listRect);
    ScreenToClient(&listRect);
    return CRect(listRect.left, logoRect.bottom, listRect.right, listRect.top);
}

void CWizardFrame::InitChildDialogs()
{
    m_pTopicArea = new CTopicAreaDlg;
    m_pTopicArea->Create(CTopicAreaDlg::kTemplateId, this);
    m_pNavBar = new CWizardNavBar(this);
    m_pNavBar->Create(CWizardNavBar::kTemplateId, this);

    CRect window, client, column, page, bar;
    GetWindowRect(&window);
    GetClientRect(&client);
    const int captionHeight = window.Height() - client.Height();
    if (CWnd* c = GetDlgItem(kColumnId))
        c->GetWindowRect(&column);
    m_pTopicArea->GetWindowRect(&page);
    m_pNavBar->GetWindowRect(&bar);
    const int columnWidth = column.Width(), pageWidth = page.Width(), pageHeight = page.Height();

    // The left column, the strip for the bar and the page area. With a column 150 wide, a page of
    // 400 by 300, a bar 40 high and captionHeight 30, they are (0,0,150,300), (0,300,550,370) and
    // (150,0,550,300). The union of the first two is 550 by 370 and already covers the third. As
    // the outer window size it leaves a client height of 340, exactly page plus bar.
    const CRect a(0, 0, columnWidth, pageHeight);
    const CRect b(0, pageHeight, columnWidth + pageWidth, pageHeight + bar.Height() + captionHeight);
    const CRect c(columnWidth, 0, columnWidth + pageWidth, pageHeight);
    CRect all;
    all.UnionRect(&a, &b);
    SetWindowPos(&wndBottom, 100, 100, all.Width(), all.Height(), SWP_HIDEWINDOW);
    m_pNavBar->MoveWindow(&b, FALSE);
    m_pTopicArea->MoveWindow(&c, FALSE);

    CRect picture;
    m_bitmap.GetWindowRect(&picture);
    const int x = (columnWidth - 4) / 2 - picture.Width() / 2 - 1;
    const int y = pageHeight / 2 - picture.Height() / 2;
    m_bitmap.SetWindowPos(&wndTop, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);

    m_rectTopic = c;
    // The list stays hidden until the first NewTopic, and OnPaint leaves out the heading for as
    // long as it is.
    m_taskList.ShowWindow(SW_HIDE);
    const CRect band = HeadingBand();
    InvalidateRect(&band, TRUE);
}

// ---- pages and pop-ups ----

CWizardTopic* CWizardFrame::GetTopic() const
{
    // A page may be deleted without the frame being told, and Windows may give the old handle to
    // another window. Looking up the handle's current object and comparing pointers detects both
    // without dereferencing m_pTopic.
    if (!m_pTopic || !::IsWindow(m_hTopic) || CWnd::FromHandle(m_hTopic) != m_pTopic)
        return nullptr;
    return m_pTopic;
}

HRESULT CWizardFrame::NewTopic(CWizardTopic** page)
{
    if (!page)
        return E_POINTER;
    CWizardTopic* topic = *page;
    if (!topic || !::IsWindow(topic->m_hWnd))
        return E_INVALIDARG;
    CWizardTopic* previous = GetTopic();
    if (topic == previous)
        return S_OK;
    if (CWnd* exit = NavButton(CWizardNavBar::kExit))
        exit->SetWindowText(widgetry::LoadText(2522));
    // A caller that wants one of these buttons disabled has to do so after NewTopic returns, or
    // this reset undoes it. Jump is left out and keeps what SetJumpButtonInfo gave it.
    for (int id : {CWizardNavBar::kBack, CWizardNavBar::kNext, CWizardNavBar::kExit})
        if (CWnd* button = NavButton(id))
            button->EnableWindow(TRUE);
    m_taskList.ShowWindow(SW_SHOW);
    const CRect band = HeadingBand();
    InvalidateRect(&band, TRUE);
    if (CWnd* logo = GetDlgItem(kLogoId))
        logo->ShowWindow(SW_SHOW);
    m_bitmap.ShowWindow(SW_HIDE);

    topic->MoveWindow(&m_rectTopic, FALSE);
    // The new page is shown before the old one is hidden, so the page area is not bare in between.
    // Both calls use the page's own ShowWindow, which also loads or resets its help.
    topic->ShowWindow(SW_SHOW);
    CString title;
    topic->GetTitle(title);
    SetWindowText(title.IsEmpty() ? m_strCaption : m_strCaption + " - " + title);
    if (previous)
        previous->ShowWindow(SW_HIDE);
    m_pTopic = topic;
    m_hTopic = topic->m_hWnd;
    if (HWND first = ::GetNextDlgTabItem(topic->m_hWnd, nullptr, FALSE))
        ::SetFocus(first);
    return S_OK;
}

HRESULT CWizardFrame::PopUpWindow(CDialog* dialog)
{
    if (!dialog)
        return E_POINTER;
    dialog->CenterWindow();
    dialog->ShowWindow(SW_SHOW);
    return S_OK;
}

HRESULT CWizardFrame::SetJumpButtonInfo(int stringId, DWORD_PTR data)
{
    m_dwJumpData = data;
    if (CWnd* jump = NavButton(CWizardNavBar::kJump)) {
        if (stringId >= 1) {
            jump->SetWindowText(widgetry::LoadText(static_cast<UINT>(stringId)));
            jump->ShowWindow(SW_SHOW);
        } else {
            jump->ShowWindow(SW_HIDE);
        }
    }
    return S_OK;
}

HRESULT CWizardFrame::SetWinHelpFilePath(const char* fileName)
{
    if (!fileName)
        return E_POINTER;
    char folder[1025] = {};
    ::GetCurrentDirectory(sizeof folder, folder);
    const std::string path = std::string(folder) + "/" + fileName;
    CWinApp* app = AfxGetApp();
    if (!app)
        return E_FAIL;
    if (app->m_pszHelpFilePath && path == app->m_pszHelpFilePath)
        return S_OK;
    // The old path is released with free, so whatever stands in m_pszHelpFilePath has to come from
    // malloc. The copy is made first: if memory runs out, the previous path stays in place. The
    // extra byte holds the terminating zero.
    char* copy = static_cast<char*>(std::malloc(path.size() + 1));
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy, path.c_str(), path.size() + 1);
    std::free(const_cast<char*>(app->m_pszHelpFilePath));
    app->m_pszHelpFilePath = copy;
    return S_OK;
}

// ---- task list ----

HRESULT CWizardFrame::ClearTaskList()
{
    m_taskList.Delete(0, 0);
    return S_OK;
}

HRESULT CWizardFrame::AddTaskListTitle(const char* text, LONG_PTR id, LONG_PTR afterId, int highlight)
{
    // A title is inserted with parent 0 and the id it follows; AddTaksListDlg passes a parent
    // instead and 0 for the id before it.
    if (FAILED(m_taskList.Insert(text, id, 1, 0, afterId, 1, 0, 0)))
        return E_FAIL;
    if (highlight)
        m_taskList.Highlight(id);
    return S_OK;
}

HRESULT CWizardFrame::AddTaksListDlg(const char* text, LONG_PTR id, LONG_PTR parentId, int highlight, int completed)
{
    if (FAILED(m_taskList.Insert(text, id, 0, parentId, 0, 1, 0, 0)))
        return E_FAIL;
    if (completed)
        m_taskList.Complete(id, 1);
    if (highlight)
        m_taskList.Highlight(id);
    return S_OK;
}

HRESULT CWizardFrame::GetTaskListControl(CTaskListCtrl** taskList)
{
    if (!taskList)
        return E_POINTER;
    *taskList = &m_taskList;
    return S_OK;
}

HRESULT CWizardFrame::SetWaitCursorOn()
{
    m_bWaitCursor = TRUE;
    return S_OK;
}

HRESULT CWizardFrame::SetWaitCursorOff()
{
    m_bWaitCursor = FALSE;
    return S_OK;
}

void CWizardFrame::SetExitCheck(std::function<bool()> isEnding, std::function<void()> end)
{
    m_isEnding = std::move(isEnding);
    m_end = std::move(end);
}

// ---- painting ----

void CWizardFrame::OnPaint()
{
    // Built before the minimised case is tested, because BeginPaint marks the window as painted;
    // without it Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    if (IsIconic()) {
        CRect client;
        GetClientRect(&client);
        const int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
        dc.DrawIcon((client.Width() - cx + 1) / 2, (client.Height() - cy + 1) / 2, m_hIcon);
        return;
    }
    auto announce = [](int line, DWORD message, CWnd* window) {
        CMessageTarget::SendMessageEx(__FILE__, line, message, reinterpret_cast<LPARAM>(window), 0);
    };
    announce(__LINE__, MT_GUI_EXIT_BUTTON, NavButton(CWizardNavBar::kExit));
    announce(__LINE__, MT_GUI_TASK_LIST, &m_taskList);
    // The logo uses the same message number as the list, so a receiver tells the two apart by the
    // window pointer.
    announce(__LINE__, MT_GUI_TASK_LIST, GetDlgItem(kLogoId));
    announce(__LINE__, MT_GUI_TASK_WIZARD, &m_bitmap);
    announce(__LINE__, MT_GUI_BACK_BUTTON, NavButton(CWizardNavBar::kBack));
    announce(__LINE__, MT_GUI_NEXT_BUTTON, NavButton(CWizardNavBar::kNext));

    CRect column;
    if (CWnd* c = GetDlgItem(kColumnId))
        c->GetWindowRect(&column);
    CRect r(0, 0, column.Width(), column.Height());
    dc.DrawEdge(&r, EDGE_RAISED, BF_RIGHT);
    r.right -= 4;
    dc.DrawEdge(&r, EDGE_SUNKEN, BF_RIGHT);

    CFont* frameFont = GetFont();
    if (::IsWindow(m_taskList.m_hWnd) && m_taskList.IsWindowVisible() && frameFont) {
        LOGFONT lf{};
        frameFont->GetLogFont(&lf);
        // CreatePointFontIndirect reads the height in tenths of a point, so 140 is a 14 point
        // heading in the frame's typeface.
        lf.lfHeight = 140;
        CFont heading;
        if (heading.CreatePointFontIndirect(&lf, &dc)) {
            CFont* old = dc.SelectObject(&heading);
            TEXTMETRIC tm{};
            dc.GetTextMetrics(&tm);
            CRect list;
            m_taskList.GetWindowRect(&list);
            ScreenToClient(&list);
            const CRect band(list.left, list.top - tm.tmHeight, list.right, list.top);
            dc.FillSolidRect(&band, ::GetSysColor(COLOR_WINDOW));
            const CString text = widgetry::LoadText(2527);
            const CSize extent = dc.GetTextExtent(text);
            dc.TextOut(list.left + (list.Width() - extent.cx) / 2, band.top, text);
            // The heading font has to leave the device context before its destructor deletes it at
            // the end of this block.
            dc.SelectObject(old);
        }
    }
}

// ---- user actions ----

void CWizardFrame::OnOK()
{
    // Enter arrives here, directly or posted by the navigation bar. The base method is not called,
    // as it would end the dialog.
    OnNext();
}

void CWizardFrame::OnNext()
{
    CWnd* next = NavButton(CWizardNavBar::kNext);
    // The test is needed for Enter, which gets here even while the button is disabled.
    if (next && next->IsWindowEnabled())
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_NEXT, 0, 0);
}

void CWizardFrame::OnBack()
{
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_BACK, 0, 0);
}

void CWizardFrame::OnJump()
{
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_JUMP, static_cast<LPARAM>(m_dwJumpData), 0);
}

void CWizardFrame::OnHelp()
{
    int id = 0;
    CWinApp* app = AfxGetApp();
    CWizardTopic* page = GetTopic();
    if (page && app && SUCCEEDED(page->GetWinHelpID(&id)))
        app->WinHelp(static_cast<DWORD_PTR>(id), HELP_CONTEXT);
}

BOOL CWizardFrame::OnHelpInfo(HELPINFO*)
{
    OnHelp();
    return TRUE;
}

void CWizardFrame::OnExit()
{
    OnCancel();
}

void CWizardFrame::OnCancel()
{
    CWizardTopic* page = GetTopic();
    if (page && page->ConfirmCancel()) {
        // the words say whether leaving now keeps the setup
        BOOL kept = FALSE;
        // The receiver writes its answer through the pointer to the local variable during the
        // call; with no answer it stays FALSE.
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_SETUP_WILL_KEEP, reinterpret_cast<LPARAM>(&kept), 0);
        CExitConfirmDlg question(this, kept != FALSE);
        if (question.DoModal() != IDOK)
            return;
    }
    Exiting();
}

void CWizardFrame::Exiting()
{
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_EXIT, 0, 0);
    if (::IsWindow(m_hWnd))
        ShowWindow(SW_HIDE);
    // The message gets no owner window because the frame is hidden by now; MessageBox waits for
    // the user before m_end is called.
    if (m_isEnding && m_end && !m_isEnding()) {
        ::MessageBox(nullptr, widgetry::LoadText(2528), m_strCaption, MB_OK | MB_ICONEXCLAMATION);
        m_end();
    }
}

void CWizardFrame::OnEndSession(BOOL ending)
{
    // FALSE means the session goes on after all, so the wizard stays open. When it does end, no
    // question is asked.
    if (ending)
        Exiting();
}

void CWizardFrame::OnSysCommand(UINT id, LPARAM)
{
    if (id == IDM_ABOUTBOX) {
        CAboutDlg about(nullptr);
        about.DoModal();
        return;
    }
    Default();
}

void CWizardFrame::OnTimer(UINT_PTR id)
{
    if (m_nTimer != 0 && id == m_nTimer) {
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_GUI_TIMER, 0, 0);
        // Pages receive this in OnFrameTimer, where it drives the hover help.
        SendMessageToDescendants(WM_FRAME_TIMER, 0, 0, TRUE);
    }
    Default();
}

BOOL CWizardFrame::OnSetCursor(CWnd*, UINT, UINT)
{
    if (m_bWaitCursor)
        return TRUE;
    return static_cast<BOOL>(Default());
}

LRESULT CWizardFrame::OnTaskListSelChanged(WPARAM, LPARAM lParam)
{
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_GUI_TASK_LIST_CLICKED, lParam, 0);
    return 1;
}

void CWizardFrame::OnDestroy()
{
    if (m_nTimer) {
        KillTimer(m_nTimer);
        m_nTimer = 0;
    }
    CWinApp* app = AfxGetApp();
    if (app && app->m_pszHelpFilePath)
        app->WinHelp(0, HELP_QUIT);
    Default();
}

void CWizardFrame::OnPaletteChanged(CWnd* changedBy)
{
    m_bitmap.OnPaletteChanged(changedBy);
    // Windows sends this message to top-level windows, so the page has to be handed it from here.
    if (CWizardTopic* page = GetTopic())
        page->SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(changedBy ? changedBy->m_hWnd : nullptr));
}
