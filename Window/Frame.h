// Frames, documents and views: the single and multi-document frame windows, MDI child frames,
// views, documents, document templates and the status bar.
//
// Command routing: a frame offers a command (and its command-state update) first to its active
// view, then to that view's document, then to itself, then to the application; a multi-document
// frame first to its active child frame, which routes as a frame. Menu pop-ups are updated
// (WM_INITMENUPOPUP) through the same route: an item nobody speaks for is disabled when no command
// handler takes its id. A frame's accelerators (LoadFrame) translate keys before dialogs do.
#pragma once

#include "Platform/CString.h"
#include "Platform/Collections.h"
#include "Window/Menu.h"
#include "Window/Wnd.h"

#include <list>
#include <vector>

class CDocument;
class CView;
class CFrameWnd;
class CDocTemplate;
class CMDIChildWnd;

// AFX_IDW_PANE_FIRST is the child id CreateView gives a view unless told otherwise. ID_SEPARATOR
// is 0, an id that belongs to no command.
inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900, AFX_IDW_STATUS_BAR = 0xE801, ID_SEPARATOR = 0;
inline constexpr UINT ID_APP_ABOUT = 0xE140, ID_APP_EXIT = 0xE141, ID_HELP_INDEX = 0xE142, ID_HELP = 0xE146,
                      ID_FILE_NEW = 0xE100, ID_FILE_OPEN = 0xE101, ID_FILE_CLOSE = 0xE102,
                      ID_WINDOW_CASCADE = 0xE132, ID_WINDOW_TILE_HORZ = 0xE133;
// These two bits travel in the same DWORD as the WS_ styles. Win32 keeps the general window styles
// in the high word (WS_OVERLAPPEDWINDOW is 0x00CF0000), so 0x8000 and 0x4000 do not collide with
// them.
inline constexpr DWORD FWS_ADDTOTITLE = 0x8000, FWS_PREFIXTITLE = 0x4000;
// CBRS_BOTTOM has the same value as FWS_ADDTOTITLE, 0x8000. What the bit means depends on whether
// the style belongs to a bar or to a frame, so the two sets must not be mixed in one style.
inline constexpr UINT CBRS_BOTTOM = 0x8000, CBRS_TOP = 0x2000;
// Mask over the alignment bits: a style holding CBRS_BOTTOM, and with 0xF000, leaves 0x8000; one
// holding CBRS_TOP leaves 0x2000.
inline constexpr DWORD CBRS_ALIGN_ANY = 0xF000;

// Every member starts null, so a caller fills in only what it knows and the reader has to test the
// rest. The members are plain pointers: the context owns nothing it points to.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

// A pane has two names: its position, which the text calls take, and its id. CommandToIndex and
// GetItemID translate between the two.
class CStatusBar : public CWnd {
    DECLARE_DYNAMIC(CStatusBar)
public:
    // The defaults give a visible child window with the bottom-alignment bit set. The default id
    // 0xE801 lies apart from 0xE900, the default id of a view, so both can be children of one
    // frame.
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
    BOOL SetIndicators(const UINT* ids, int count);
    BOOL SetPaneText(int index, LPCSTR text, BOOL update = TRUE);
    CString GetPaneText(int index) const;
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    int Height() const;

private:
    struct Pane {
        UINT id;
        std::string text;
    };
    // The position in this vector is the pane index, so reordering or inserting panes changes what
    // an index held elsewhere refers to.
    std::vector<Pane> m_panes;
};

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // A frame from resource id: its menu, accelerators and icon of that id (when present) and its
    // title from string id.
    virtual BOOL LoadFrame(UINT id, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                           CCreateContext* context = nullptr);
    BOOL Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent = nullptr,
                LPCSTR menuName = nullptr, DWORD exStyle = 0, CCreateContext* context = nullptr);

    virtual CView* GetActiveView() const;
    void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();
    // A plain frame is its own active frame, so the answer here is never null. CMDIFrameWnd
    // overrides this, so code that must work with both kinds should call it rather than use the
    // frame pointer directly.
    virtual CFrameWnd* GetActiveFrame() { return this; }
    virtual void RecalcLayout(BOOL notify = TRUE);
    virtual void ActivateFrame(int cmdShow = -1);
    void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
    CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    virtual void OnUpdateFrameMenu(HMENU alternate);
    void SetMessageText(LPCSTR text);
    CWnd* GetMessageBar();
    void EnableDocking(DWORD) {}
    // Updates every item of a pop-up through the command route (WM_INITMENUPOPUP does this).
    void UpdateMenuItems(CMenu* popup);
    BOOL IsFrameWnd() const { return TRUE; }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PostNcDestroy() override;

    HMENU m_hMenuDefault = nullptr;
    // Stays null for a frame whose resource id has no accelerators, so null is an ordinary value
    // here.
    HACCEL m_hAccelTable = nullptr;
    UINT m_nIDHelp = 0;
    CString m_strTitle;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnClose();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnInitMenuPopup(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CView* m_pViewActive = nullptr;
    CCreateContext* m_pCreateContext = nullptr;
    // Areas taken by bars at the top and the bottom of the client area (RecalcLayout).
    virtual CRect ClientWorkArea();
};

// Overrides the active frame, document and view getters together; a change to one must keep the
// three answers consistent. It declares only DECLARE_DYNAMIC, so unlike CMDIChildWnd it cannot be
// created from its runtime class.
class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNAMIC(CMDIFrameWnd)
public:
    // In Win32 the MDI children are children of this client window, not of the frame itself, and
    // the WM_MDI messages go to it. It is null until the client has been created.
    HWND m_hWndMDIClient = nullptr;

    // Default arguments follow the static type of the caller's pointer, not the override that
    // runs. They repeat those of CFrameWnd::LoadFrame and must be changed together, or the same
    // call would mean different things through the two types.
    BOOL LoadFrame(UINT id, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                   CCreateContext* context = nullptr) override;
    virtual BOOL CreateClient(LPCREATESTRUCT cs, CMenu* windowMenu);
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    // The maximized flag is an optional second result; its default of null is for callers that
    // want only the child.
    CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    void MDIActivate(CWnd* child);
    void MDINext();
    void MDICascade() {}
    void MDITile() {}
    void MDIMaximize(CWnd* child);
    void MDIRestore(CWnd* child);
    CMenu* MDISetMenu(CMenu* frameMenu, CMenu* windowMenu);
    virtual HMENU GetWindowMenuPopup(HMENU menuBar);
    CFrameWnd* GetActiveFrame() override;
    CDocument* GetActiveDocument() override;
    CView* GetActiveView() const override;
    void RecalcLayout(BOOL notify = TRUE) override;
    void OnUpdateFrameMenu(HMENU alternate) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // The MDI children in creation order.
    std::vector<CMDIChildWnd*> Children() const;

protected:
    DECLARE_MESSAGE_MAP()
};

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    // Hides the CFrameWnd::Create overload, which also takes a menu name and extended style. The
    // default rectangle is 300 wide and 200 high. It is a temporary that lives only until the call
    // ends, so its address must not be kept.
    BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                const RECT& rect = RECT{0, 0, 300, 200}, CMDIFrameWnd* parent = nullptr, CCreateContext* context = nullptr);
    // Has no default arguments, so a call through a CMDIChildWnd must give all four. A call
    // through a CFrameWnd pointer still compiles with fewer and then passes the base defaults,
    // WS_OVERLAPPEDWINDOW among them.
    BOOL LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context) override;
    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate();
    void MDIDestroy();
    void MDIMaximize();
    void MDIRestore();
    virtual void OnUpdateFrameMenu(BOOL activate, CWnd* activeWnd, HMENU alternate);
    // Turns the one-argument base call into the three-argument form, with this child as the active
    // window. A call made through a CFrameWnd pointer therefore reaches an override of the longer
    // form. Without this line the longer overload would also hide the base name.
    void OnUpdateFrameMenu(HMENU alternate) override { OnUpdateFrameMenu(TRUE, this, alternate); }
    void ActivateFrame(int cmdShow = -1) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    HMENU m_hMenuShared = nullptr;

protected:
    afx_msg void OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd);
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()
};

// Declares only DECLARE_DYNAMIC, so a concrete view needs its own DECLARE_DYNCREATE before a
// template can create it from a CRuntimeClass.
class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView();
    ~CView() override;
    // Null until m_pDocument is set, so code that can run early in a view's creation must test it.
    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const;
    virtual void OnDraw(CDC* dc) {}
    virtual void OnInitialUpdate();
    // Takes the same three values as CDocument::UpdateAllViews, where 0 and null stand for a
    // change without a hint. An override has to cope with those as well as with its own hints.
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PostNcDestroy() override;

    CDocument* m_pDocument = nullptr;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

// Not a window: it has no handle and receives no messages of its own. Documents and views point at
// each other, through m_views here and m_pDocument in the view, and the two links must agree.
class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCSTR title);
    const CString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(LPCSTR path, BOOL addToMru = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    // Not const, so an override has to leave const off as well; with const it would be a separate
    // function that callers through CDocument never reach.
    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }
    void AddView(CView* view);
    void RemoveView(CView* view);
    POSITION GetFirstViewPosition() const;
    // Takes the position by reference so it can move it on. A walk starts with
    // GetFirstViewPosition and runs until the position is null.
    CView* GetNextView(POSITION& pos) const;
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);
    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCSTR path);
    virtual void OnCloseDocument();
    virtual void OnChangedViewList();
    // This is the live list, not a copy. Removing a view invalidates an iterator standing on it,
    // so a loop that may close views should walk a copy.
    const std::list<CView*>& Views() const { return m_views; }

    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    BOOL m_bModified = FALSE;
    BOOL m_bAutoDelete = TRUE;

private:
    std::list<CView*> m_views;
};

// Ties one resource id to a document, frame and view class, and lists its documents in m_docs.
// Creation is split into virtual steps, so a derived template can replace one and keep the others.
class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    // The class records are kept as pointers, so they must outlive the template. Those behind
    // RUNTIME_CLASS are static and do.
    CDocTemplate(UINT id, const CRuntimeClass* docClass, const CRuntimeClass* frameClass, const CRuntimeClass* viewClass);
    ~CDocTemplate() override;

    // A new document shown in a new frame; null (and nothing left behind) on failure.
    virtual CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE);
    virtual CDocument* CreateNewDocument();
    virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);
    virtual void AddDocument(CDocument* doc);
    virtual void RemoveDocument(CDocument* doc);
    POSITION GetFirstDocPosition() const;
    CDocument* GetNextDoc(POSITION& pos) const;
    UINT GetResourceId() const { return m_nIDResource; }

    HMENU m_hMenuShared = nullptr;
    HACCEL m_hAccelTable = nullptr;

protected:
    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    std::list<CDocument*> m_docs;
};

// Adds no behaviour to CDocTemplate, only a constructor and a runtime class of its own, by which
// IsKindOf can tell it apart.
class CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    CMultiDocTemplate(UINT id, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                      const CRuntimeClass* viewClass);
};

// MDI client messages' creation record.
struct MDICREATESTRUCT {
    LPCSTR szClass;
    LPCSTR szTitle;
    HANDLE hOwner;
    // Position and size, not edges: a rectangle from left 50 to right 350 is passed as x 50 and cx
    // 300.
    int x, y, cx, cy;
    DWORD style;
    // A value of the creator's choosing, carried along with the creation request.
    LPARAM lParam;
};
