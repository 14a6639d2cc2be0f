// Views, documents and document templates.
#include "Window/Frame.h"

#include "Window/App.h"
#include "Window/DC.h"
#include "Window/Resources.h"

#include <algorithm>

using namespace window;

// ---- CView ----

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CView::CView()
{
    // PostNcDestroy deletes a view that has this set, so such a view must come from new.
    m_bAutoDelete = true;
}

// Detaches a view that still has its document; when PostNcDestroy ran first, the pointer is
// already null and nothing happens.
CView::~CView()
{
    if (m_pDocument) {
        CDocument* doc = m_pDocument;
        // Cleared before the call because RemoveView can end with the document deleting itself, if
        // this was its last view.
        m_pDocument = nullptr;
        doc->RemoveView(this);
    }
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style |= WS_CLIPCHILDREN;
    return CWnd::PreCreateWindow(cs);
}

int CView::OnCreate(LPCREATESTRUCT cs)
{
    // The frame passes its CCreateContext through CreateEx, and this is where the view joins the
    // document. Without a context or document the view works unattached.
    auto* context = static_cast<CCreateContext*>(cs ? cs->lpCreateParams : nullptr);
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnDraw(&dc);
}

// The frame must forget a view whose window is going. FALSE keeps OnActivateView from being called
// on it.
void CView::OnDestroy()
{
    if (CFrameWnd* f = GetParentFrame())
        if (f->GetActiveView() == this)
            f->SetActiveView(nullptr, FALSE);
}

// The view leaves its document before deleting itself. Nothing may touch the object after the
// delete.
void CView::PostNcDestroy()
{
    if (m_pDocument) {
        CDocument* doc = m_pDocument;
        m_pDocument = nullptr;
        doc->RemoveView(this);
    }
    if (m_bAutoDelete)
        delete this;
}

// Climbs the parent chain and stops at the nearest frame, so a view inside an MDI child gets that
// child and not the main window.
CFrameWnd* CView::GetParentFrame() const
{
    for (CWnd* p = GetParent(); p; p = p->GetParent())
        if (auto* f = dynamic_cast<CFrameWnd*>(p))
            return f;
    return nullptr;
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

// Ignores sender and hint and repaints the whole view; an override can use them to repaint less.
void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    Invalidate(TRUE);
}

// The view's own handlers come first, then those of its document, so a view can take a command
// over from the document.
BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- CDocument ----

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::CDocument() = default;

// Views can outlive the document, so their back pointers are cleared; the template drops it from
// its list.
CDocument::~CDocument()
{
    for (CView* v : m_views)
        v->m_pDocument = nullptr;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR title)
{
    m_strTitle = title ? title : "";
}

// The title becomes the part after the last slash or backslash: "docs/a.txt" gives "a.txt", a path
// without either is used whole, and null empties both path and title.
void CDocument::SetPathName(LPCSTR path, BOOL)
{
    m_strPathName = path ? path : "";
    std::string p = m_strPathName.Str();
    size_t slash = p.find_last_of("/\\");
    SetTitle((slash == std::string::npos ? p : p.substr(slash + 1)).c_str());
}

// Keeps list and back pointer in step. A null view or one already listed is ignored, without a
// notification.
void CDocument::AddView(CView* view)
{
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end())
        return;
    m_views.push_back(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view)
{
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end())
        return;
    m_views.erase(it);
    view->m_pDocument = nullptr;
    // Must stay last: with no views left, an auto-delete document is destroyed inside this call.
    OnChangedViewList();
}

// A POSITION is the 1-based index cast to a pointer, so null is free to mean the end.
POSITION CDocument::GetFirstViewPosition() const
{
    return m_views.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(1));
}

// With two views, position 1 returns the first and becomes 2; position 2 returns the second and
// becomes null. Since it is an index, removing a view during the walk shifts the ones after it.
CView* CDocument::GetNextView(POSITION& pos) const
{
    const intptr_t i = reinterpret_cast<intptr_t>(pos) - 1;
    if (i < 0 || i >= static_cast<intptr_t>(m_views.size())) {
        pos = nullptr;
        return nullptr;
    }
    auto it = m_views.begin();
    std::advance(it, i);
    pos = i + 1 < static_cast<intptr_t>(m_views.size()) ? reinterpret_cast<POSITION>(i + 2) : nullptr;
    return *it;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject)
{
    // Iterates over a copy, so an OnUpdate that changes the view list does not upset the loop.
    std::list<CView*> copy = m_views;
    for (CView* v : copy)
        if (v != sender)
            v->OnUpdate(sender, hint, hintObject);
}

BOOL CDocument::OnNewDocument()
{
    m_strPathName.Empty();
    m_bModified = FALSE;
    return TRUE;
}

// Records path and title but reads no content; loading belongs in an override.
BOOL CDocument::OnOpenDocument(LPCSTR path)
{
    SetPathName(path);
    m_bModified = FALSE;
    return TRUE;
}

// Destroys the frames showing this document, then the document itself if it is auto-delete, so
// callers must not use it afterwards.
void CDocument::OnCloseDocument()
{
    const BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;  // the frames going away must not close it again
    // The frames are collected first because destroying one removes its views from m_views. A
    // frame holding two views is listed once.
    std::vector<CFrameWnd*> frames;
    for (CView* v : m_views)
        if (CFrameWnd* f = v->GetParentFrame(); f && std::find(frames.begin(), frames.end(), f) == frames.end())
            frames.push_back(f);
    for (CFrameWnd* f : frames)
        if (::IsWindow(f->m_hWnd))
            f->DestroyWindow();
    m_bAutoDelete = autoDelete;
    if (m_bAutoDelete)
        delete this;
}

void CDocument::OnChangedViewList()
{
    if (m_views.empty() && m_bAutoDelete)
        OnCloseDocument();
}

// ---- Document templates ----

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT id, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                           const CRuntimeClass* viewClass)
    : m_nIDResource(id), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass)
{
    // The script is asked first, so a template whose id has no menu or accelerators simply keeps
    // none.
    HINSTANCE module = AfxGetResourceHandle();
    auto script = ScriptOf(module);
    if (script && script->menus.count(id))
        m_hMenuShared = ::LoadMenu(module, MAKEINTRESOURCE(id));
    if (script && script->accelerators.count(id))
        m_hAccelTable = ::LoadAccelerators(module, MAKEINTRESOURCE(id));
}

// Documents may outlive the template; clearing their pointer stops ~CDocument from calling back
// into it.
CDocTemplate::~CDocTemplate()
{
    for (CDocument* d : m_docs)
        d->m_pDocTemplate = nullptr;
    if (m_hMenuShared)
        ::DestroyMenu(m_hMenuShared);
    if (m_hAccelTable)
        ::DestroyAcceleratorTable(m_hAccelTable);
}

CMultiDocTemplate::CMultiDocTemplate(UINT id, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                                     const CRuntimeClass* viewClass)
    : CDocTemplate(id, docClass, frameClass, viewClass)
{
}

// Returns null when there is no class or it makes something other than a CDocument; that object is
// deleted here.
CDocument* CDocTemplate::CreateNewDocument()
{
    CObject* obj = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
    auto* doc = dynamic_cast<CDocument*>(obj);
    if (!doc) {
        delete obj;
        return nullptr;
    }
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd* other)
{
    // The context lives on this stack, so frame and view must take what they need while LoadFrame
    // runs.
    CCreateContext context;
    context.m_pCurrentFrame = other;
    context.m_pCurrentDoc = doc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* obj = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(obj);
    if (!frame) {
        delete obj;
        return nullptr;
    }
    frame->m_bAutoDelete = true;
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        if (!::IsWindow(frame->m_hWnd))
            delete frame;
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible)
{
    if (frame)
        frame->InitialUpdateFrame(doc, makeVisible);
}

// Null path means a new document. The frame and view exist before the content is loaded, and the
// views get OnInitialUpdate only after loading succeeded.
CDocument* CDocTemplate::OpenDocumentFile(LPCSTR path, BOOL makeVisible)
{
    CDocument* doc = CreateNewDocument();
    if (!doc)
        return nullptr;
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;  // a failed frame must not delete it underneath us
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        delete doc;
        return nullptr;
    }
    const BOOL ok = path ? doc->OnOpenDocument(path) : doc->OnNewDocument();
    if (!ok) {
        // Destroying the frame takes its view off the document, and an auto-delete document left
        // without views then deletes itself.
        frame->DestroyWindow();
        return nullptr;
    }
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

void CDocTemplate::AddDocument(CDocument* doc)
{
    if (!doc)
        return;
    m_docs.push_back(doc);
    doc->m_pDocTemplate = this;
}

// Called from ~CDocument too. The back pointer is cleared only if it still names this template.
void CDocTemplate::RemoveDocument(CDocument* doc)
{
    m_docs.remove(doc);
    if (doc && doc->m_pDocTemplate == this)
        doc->m_pDocTemplate = nullptr;
}

POSITION CDocTemplate::GetFirstDocPosition() const
{
    return m_docs.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(1));
}

// Uses the same 1-based positions as CDocument::GetNextView.
CDocument* CDocTemplate::GetNextDoc(POSITION& pos) const
{
    const intptr_t i = reinterpret_cast<intptr_t>(pos) - 1;
    if (i < 0 || i >= static_cast<intptr_t>(m_docs.size())) {
        pos = nullptr;
        return nullptr;
    }
    auto it = m_docs.begin();
    std::advance(it, i);
    pos = i + 1 < static_cast<intptr_t>(m_docs.size()) ? reinterpret_cast<POSITION>(i + 2) : nullptr;
    return *it;
}
