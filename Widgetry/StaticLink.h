// CStaticLink: a static text that behaves as a hyperlink: underlined, blue until it has been
// opened and purple afterwards, with the hand cursor, opening its link (or, without one, its
// window text) on a click. Only "mailto:", "http:" and "https:" links are opened; anything else,
// or a link the shell cannot open, beeps and keeps the colour.
#pragma once

#include "Platform/CString.h"
#include "Window/Controls.h"
#include "Window/Gdi.h"

class CStaticLink : public CStatic {
    DECLARE_DYNAMIC(CStaticLink)
public:
    static constexpr COLORREF kUnvisited = RGB(0, 0, 255);
    static constexpr COLORREF kVisited = RGB(128, 0, 128);

    CStaticLink() : CStaticLink(nullptr, FALSE) {}
    // deleteOnDestroy: the object deletes itself when its window is destroyed.
    explicit CStaticLink(const char* link, BOOL deleteOnDestroy = FALSE);
    ~CStaticLink() override;

    // 1 when text is empty (the link stays), else the link becomes text and the answer is 0.
    long SetString(const CString& text);
    const CString& GetLink() const { return m_link; }
    COLORREF GetColor() const { return m_color; }

protected:
    void PostNcDestroy() override;
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg HBRUSH CtlColor(CDC* dc, UINT type);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    CString m_link;
    COLORREF m_color = kUnvisited;
    CFont m_font;
    BOOL m_bDeleteOnDestroy = FALSE;

    static HCURSOR g_hCursorLink;
    static bool g_bCursorTried;
};
