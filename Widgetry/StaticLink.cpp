/*
 * Draws a static text as a link and opens it on a click. The hit test lets the mouse reach the
 * control, CtlColor supplies the underlined font and the current colour, and OnLButtonDown
 * switches that colour and repaints once the shell has taken the link. The hand cursor is loaded
 * once and shared by all objects of the class.
 */
#include "Widgetry/StaticLink.h"

#include "Window/App.h"
#include "Window/DC.h"
#include "Window/Resources.h"

#include <strings.h>

HCURSOR CStaticLink::g_hCursorLink = nullptr;
bool CStaticLink::g_bCursorTried = false;

IMPLEMENT_DYNAMIC(CStaticLink, CStatic)

BEGIN_MESSAGE_MAP(CStaticLink, CStatic)
    ON_WM_NCHITTEST()
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_LBUTTONDOWN()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CStaticLink::CStaticLink(const char* link, BOOL deleteOnDestroy)
    : m_link(link ? link : ""), m_bDeleteOnDestroy(deleteOnDestroy)
{
}

CStaticLink::~CStaticLink() = default;

long CStaticLink::SetString(const CString& text)
{
    if (text.IsEmpty())
        return 1;
    m_link = text;
    return 0;
}

void CStaticLink::PostNcDestroy()
{
    if (m_bDeleteOnDestroy)
        delete this;
}

LRESULT CStaticLink::OnNcHitTest(CPoint)
{
    // A static control without SS_NOTIFY would answer HTTRANSPARENT, and clicks would go to the
    // window beneath.
    return HTCLIENT;
}

HBRUSH CStaticLink::CtlColor(CDC* dc, UINT)
{
    const DWORD type = GetStyle() & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT)
        return nullptr;
    // Built once, from the font the control has at the first colour request; a font set later does
    // not reach the link.
    if (!m_font.m_hObject) {
        LOGFONT lf{};
        if (CFont* current = GetFont())
            current->GetLogFont(&lf);
        lf.lfUnderline = TRUE;
        m_font.CreateFontIndirect(&lf);
    }
    dc->SelectObject(&m_font);
    dc->SetTextColor(m_color);
    dc->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void CStaticLink::OnLButtonDown(UINT, CPoint)
{
    CString link = m_link;
    if (link.IsEmpty())
        GetWindowText(link);
    if (link.IsEmpty())
        return;
    CWaitCursor wait;
    const char* text = link.GetString();
    const bool allowed = ::strncasecmp(text, "mailto:", 7) == 0 || ::strncasecmp(text, "http:", 5) == 0 ||
                         ::strncasecmp(text, "https:", 6) == 0;
    const intptr_t result =
        allowed ? reinterpret_cast<intptr_t>(::ShellExecute(nullptr, "open", text, nullptr, nullptr, SW_SHOWNORMAL)) : 0;
    // ShellExecute reports success by a value above 32; a refused scheme yields 0 and takes the
    // beep branch too.
    if (result > 32) {
        m_color = kVisited;
        Invalidate(TRUE);
    } else {
        ::MessageBeep(0);
    }
}

BOOL CStaticLink::OnSetCursor(CWnd*, UINT, UINT)
{
    if (!g_bCursorTried) {
        g_bCursorTried = true;
        if (HCURSOR hand = ::LoadCursor(nullptr, IDC_HAND))
            g_hCursorLink = ::CopyIcon(hand);
    }
    if (!g_hCursorLink)
        return FALSE;
    ::SetCursor(g_hCursorLink);
    return TRUE;
}
