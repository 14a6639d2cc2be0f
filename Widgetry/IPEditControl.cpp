/*
 * Joins four edit boxes into one address field that its parent can treat as a single edit control.
 * The octets report keys, pastes and focus changes through WM_IPEDIT messages carrying their child
 * id, and the handlers move the focus, forward notifications or judge the input. Typed characters
 * go to m_run, which sees the octets as parts 0 to 3 through the TypedParts overrides, while the
 * message side numbers them 1 to 4. Code that writes octets or moves the focus from outside the
 * typing restarts m_run, so that later typing is not joined to what came before.
 */
#include "Widgetry/IPEditControl.h"

#include "Widgetry/FrameMessages.h"
#include "Widgetry/WizardTopic.h"
#include "Window/App.h"
#include "Window/DC.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// The EN_CHANGE range is written in numbers and must match kFirstOctetId and the three ids after
// it.
BEGIN_MESSAGE_MAP(CIPEditControl, CWnd)
    ON_WM_PAINT()
    ON_MESSAGE(WM_IPEDIT_TAB, OnTab)
    ON_MESSAGE(WM_IPEDIT_SHIFTTAB, OnShiftTab)
    ON_MESSAGE(WM_IPEDIT_HOME, OnHome)
    ON_MESSAGE(WM_IPEDIT_END, OnEnd)
    ON_MESSAGE(WM_IPEDIT_OCTET_KILLFOCUS, OnLooseFocus)
    ON_MESSAGE(WM_IPEDIT_OCTET_RANGE, OnOctetRange)
    ON_MESSAGE(WM_IPEDIT_TYPED, OnTyped)
    ON_MESSAGE(WM_IPEDIT_SETTLED, OnSettled)
    ON_MESSAGE(WM_IPEDIT_PASTE, OnPaste)
    ON_MESSAGE(WM_FIELD_TYPED_BY_COMMAND, OnTypedByCommand)
    ON_WM_SETFOCUS()
    ON_WM_ENABLE()
    ON_CONTROL_RANGE(EN_CHANGE, 254, 257, OnEditChange)
END_MESSAGE_MAP()

CIPEditControl::~CIPEditControl() = default;

// The placeholder supplies the position, height and place in the tab order, so all of these are
// read before it is destroyed. The octets get no WS_TABSTOP: the dialog tabs to the field as one
// control, and OnSetFocus picks the octet.
BOOL CIPEditControl::Create(CRect, CWnd* parent, UINT id, BOOL readOnly, BOOL mask)
{
    m_bMask = mask;
    CWnd* placeholder = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
    if (!placeholder)
        return FALSE;
    CRect rect;
    placeholder->GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    // The previous sibling fixes the tab order. Its handle is kept for the SetWindowPos at the
    // end; without one the field goes to the top, which is first in the order.
    CWnd* before = placeholder->GetWindow(GW_HWNDPREV);
    const HWND beforeHwnd = before ? before->m_hWnd : nullptr;
    if (!placeholder->DestroyWindow())
        return FALSE;

    m_crWindow = ::GetSysColor(COLOR_WINDOW);
    m_crFace = ::GetSysColor(COLOR_BTNFACE);
    m_crShadow = ::GetSysColor(COLOR_BTNSHADOW);
    m_crDarkShadow = ::GetSysColor(COLOR_3DDKSHADOW);
    m_pFont = parent->GetFont();

    int width = 0;
    {
        CClientDC dc(parent);
        TEXTMETRIC tm{};
        if (dc.GetTextMetrics(&tm))
            width = tm.tmAveCharWidth;
    }
    // Keeps the layout usable when the metrics cannot be read.
    if (width <= 0)
        width = 7;
    // Four octets of three characters and three gaps of one make 15, plus 4 pixels at each side.
    // With width 7 the field is 113 wide, the octets start at 4, 32, 60 and 88, and the dots stand
    // at 25, 53 and 81.
    rect.right = rect.left + 15 * width + 8;
    if (!CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id))
        return FALSE;

    const int height = rect.Height();
    int x = 4;
    for (int n = 0; n < 4; ++n) {
        const CRect octet(x, 4, x + 3 * width, height - 4);
        if (!m_octets[n].Create(WS_CHILD | WS_VISIBLE | ES_RIGHT, octet, this, static_cast<UINT>(kFirstOctetId + n)))
            return FALSE;
        if (n < 3)
            m_dots[n] = CPoint(x + 3 * width, 4);
        x += 4 * width;
        m_octets[n].SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_pFont ? m_pFont->m_hObject : nullptr), FALSE);
        m_octets[n].SetLimitText(3);
    }
    SetFont(m_pFont, FALSE);
    SetReadOnly(readOnly);
    SetWindowPos(beforeHwnd ? CWnd::FromHandle(beforeHwnd) : &wndTop, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    return TRUE;
}

// A partly filled field keeps its dots: "10" in the first octet alone gives "10...".
CString CIPEditControl::GetIP()
{
    CString ip;
    for (int n = 0; n < 4; ++n) {
        CString part;
        m_octets[n].GetWindowText(part);
        part.Trim();
        if (n)
            ip += ".";
        ip += part;
    }
    if (ip == "...")
        ip.Empty();
    return ip;
}

void CIPEditControl::SetIP(const char* address)
{
    SetIP(CString(address ? address : ""));
}

// Skipping empty parts moves later ones forward: "10..0.5" fills the octets with 10, 0 and 5 and
// empties the fourth. Each octet written sends EN_CHANGE, so the parent hears of a change made by
// the program too.
void CIPEditControl::SetIP(const CString& address)
{
    std::vector<CString> parts;
    const std::string& text = address.Str();
    size_t start = 0;
    while (start <= text.size() && parts.size() < 4) {
        const size_t dot = text.find('.', start);
        CString part(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (!part.IsEmpty())
            parts.push_back(part.MakeUpper());
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    CWnd* focus = CWnd::GetFocus();
    const bool inside = focus && (focus == this || IsChild(focus));
    for (size_t n = 0; n < 4; ++n) {
        const CString value = n < parts.size() ? parts[n] : CString();
        m_octets[n].SetWindowText(value);
        if (inside && value.IsEmpty())
            m_octets[n].SetFocus();
    }
    // Comes after the writes, as each of them reached m_run through OnEditChange.
    m_run.Restart();
}

BOOL CIPEditControl::SetReadOnly(BOOL readOnly)
{
    m_bGreyed = readOnly;
    for (CIPOctetEdit& octet : m_octets) {
        // The octets may not exist yet, so that the greyed state can be set before they do.
        if (!::IsWindow(octet.m_hWnd))
            continue;
        octet.SendMessage(EM_SETREADONLY, readOnly);
        octet.Invalidate(TRUE);
    }
    Invalidate(TRUE);
    return readOnly;
}

void CIPEditControl::SetFont(CFont* font, BOOL redraw)
{
    const WPARAM handle = reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr);
    SendMessage(WM_SETFONT, handle, redraw);
    for (CIPOctetEdit& octet : m_octets)
        if (::IsWindow(octet.m_hWnd))
            octet.SendMessage(WM_SETFONT, handle, redraw);
}

// Unlike Holds, this refuses an empty text. The length limit comes first, so atoi cannot overflow;
// leading zeros pass, "007" being 7.
BOOL CIPEditControl::CheckOct(CString text)
{
    if (text.GetLength() < 1 || text.GetLength() > 3)
        return FALSE;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return FALSE;
    return std::atoi(text) <= 255;
}

// Counts from 1 so that 0 can mean a foreign id: 254 gives 1, 257 gives 4, 253 gives 0.
int CIPEditControl::OctetOf(WPARAM id)
{
    return id >= kFirstOctetId && id < kFirstOctetId + 4 ? static_cast<int>(id) - kFirstOctetId + 1 : 0;
}

void CIPEditControl::FocusOctet(int n, int at)
{
    CIPOctetEdit& octet = m_octets[n - 1];
    // The selection is set after the focus, so it holds whatever the focus change did. A position
    // beyond the text, such as the 3 used for going backwards, ends up after the last digit.
    octet.SetFocus();
    if (at < 0)
        octet.SetSel(0, -1);
    else
        octet.SetSel(at, at);
    octet.SendMessage(EM_SCROLLCARET);
}

// Packs the code as an edit control does, with the field's own id and handle in place of the
// octet's.
void CIPEditControl::Notify(UINT code)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), static_cast<WORD>(code)),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

void CIPEditControl::OnPaint()
{
    CPaintDC dc(this);
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    if (m_bGreyed)
        dc.SetBkColor(m_crFace);
    CRect r;
    GetClientRect(&r);
    dc.Draw3dRect(&r, m_crShadow, m_crWindow);
    r.DeflateRect(1, 1);
    dc.Draw3dRect(&r, m_crDarkShadow, m_crFace);
    r.DeflateRect(1, 1);
    dc.FillSolidRect(&r, m_bGreyed ? m_crFace : m_crWindow);
    // The dots use the same top offset of 4 as the octets, which keeps them in line with the
    // digits.
    for (const CPoint& dot : m_dots)
        dc.TextOut(dot.x, 4, ".", 1);
    if (old)
        dc.SelectObject(old);
}

// From the first three octets the focus moves on within the field: kCaretKey puts the caret before
// the first digit, any other lParam selects the whole text. From the fourth it leaves for the
// parent's next tab stop, and only when lParam is 1.
LRESULT CIPEditControl::OnTab(WPARAM wParam, LPARAM lParam)
{
    const int n = OctetOf(wParam);
    if (n >= 1 && n <= 3) {
        FocusOctet(n + 1, lParam == kCaretKey ? 0 : -1);
    } else if (n == 4 && lParam == 1) {
        if (CWnd* parent = GetParent())
            if (CWnd* next = parent->GetNextDlgTabItem(this, FALSE))
                next->SetFocus();
    }
    return 0;
}

LRESULT CIPEditControl::OnShiftTab(WPARAM wParam, LPARAM)
{
    const int n = OctetOf(wParam);
    if (n >= 2)
        FocusOctet(n - 1, 3);
    return 0;
}

// Answers 1 when the first octet already has the focus and no move between octets is needed; OnEnd
// does the same for the fourth.
LRESULT CIPEditControl::OnHome(WPARAM wParam, LPARAM)
{
    const int n = OctetOf(wParam);
    if (n == 1)
        return 1;
    if (n > 1)
        FocusOctet(1, 0);
    return 0;
}

LRESULT CIPEditControl::OnEnd(WPARAM wParam, LPARAM)
{
    const int n = OctetOf(wParam);
    if (n == 4)
        return 1;
    if (n >= 1)
        FocusOctet(4, 3);
    return 0;
}

LRESULT CIPEditControl::OnLooseFocus(WPARAM wParam, LPARAM lParam)
{
    // Moving between this field's own octets is no leaving; another field's octets share the ids.
    const auto next = reinterpret_cast<HWND>(lParam);
    if (next && ::GetParent(next) == m_hWnd)
        return 0;
    const int n = OctetOf(wParam);
    if (n == 0)
        return 0;
    // The octet and its selection are kept for OnSetFocus, which may have to put the user back
    // there. The pointer stays valid as long as the field, since the octets are its members.
    m_run.Restart();
    m_pLastOctet = &m_octets[n - 1];
    m_pLastOctet->GetSel(m_nLastStart, m_nLastEnd);
    // The parent hears WM_IPEDIT_FOCUS_LEFT before EN_KILLFOCUS; both are sent, not posted, so its
    // handlers have finished when this returns.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_IPEDIT_FOCUS_LEFT, static_cast<WPARAM>(GetDlgCtrlID()), 0);
    Notify(EN_KILLFOCUS);
    return 0;
}

void CIPEditControl::OnSetFocus(CWnd* old)
{
    Default();
    m_run.Restart();
    // Back from another window (a message box, another program): where the user left off. Entered
    // from a control of its own window: ready to be typed over.
    const bool returning = old == nullptr || old->GetTopLevelParent() != GetTopLevelParent();
    // Without an earlier departure there is no place to return to, and the choice below applies.
    if (m_pLastOctet && returning) {
        m_pLastOctet->SetFocus();
        m_pLastOctet->SetSel(m_nLastStart, m_nLastEnd);
        return;
    }
    // A field filled whole is typed over from its first octet; else from the first empty octet
    // (a mask: the first that reads as 0).
    CString texts[4];
    bool whole = true;
    for (int n = 0; n < 4; ++n) {
        m_octets[n].GetWindowText(texts[n]);
        whole = whole && !texts[n].IsEmpty();
    }
    // An empty text also reads as 0, so a field that is not whole always finds an octet here. With
    // 0, 255 and two empty octets, a mask starts at the first octet and an address at the third.
    if (!whole)
        for (int n = 0; n < 4; ++n) {
            const bool qualifies = m_bMask ? std::atoi(texts[n]) == 0 : texts[n].IsEmpty();
            if (qualifies) {
                FocusOctet(n + 1, -1);
                return;
            }
        }
    FocusOctet(1, -1);
}

// lParam is the number refused. A nonzero answer from the parent means that it has told the user;
// otherwise the field shows its own note. Refuse and OnPaste call this directly, and wParam is not
// used.
LRESULT CIPEditControl::OnOctetRange(WPARAM, LPARAM lParam)
{
    CWnd* parent = GetParent();
    const LRESULT heard = parent ? parent->SendMessage(WM_IPEDIT_OUT_OF_RANGE, static_cast<WPARAM>(GetDlgCtrlID()), lParam) : 0;
    if (!heard)
        m_note.Show(*this, CWizardTopic::kOctetRangeHelpId);
    return 0;
}

void CIPEditControl::OnEnable(BOOL enable)
{
    // Nothing to do when the greyed state already matches. Both sides are made bool first, as a
    // BOOL may hold any nonzero value. SetReadOnly writes the same m_bGreyed.
    if ((!enable) == (m_bGreyed != FALSE))
        return;
    m_bGreyed = !enable;
    for (CIPOctetEdit& octet : m_octets) {
        octet.EnableWindow(enable);
        octet.Invalidate(TRUE);
    }
    Invalidate(TRUE);
}

void CIPEditControl::OnEditChange(UINT)
{
    m_run.Changed();
    // The user changed the field (the focus is in it): a refusal's words have been read.
    if (FocusedPart() >= 0)
        m_note.Hide();
    Notify(EN_CHANGE);
}

// Compares handles, not CWnd pointers, because GetFocus may answer a different object for the same
// window.
int CIPEditControl::FocusedPart()
{
    CWnd* focus = CWnd::GetFocus();
    for (int n = 0; n < 4; ++n)
        if (focus && focus->m_hWnd == m_octets[n].m_hWnd)
            return n;
    return -1;
}

std::string CIPEditControl::PartText(int part)
{
    CString text;
    m_octets[part].GetWindowText(text);
    return text.Str();
}

void CIPEditControl::PartSelection(int part, int& start, int& end)
{
    m_octets[part].GetSel(start, end);
}

// Judges a character without changing the octet; value receives the resulting text for a digit
// only. In an octet holding "25" with the caret at its end, 6 gives "256", too large; in one
// holding "192" a further digit has no room, but with "192" selected it replaces the text and
// fits.
widgetry::PartFit CIPEditControl::Take(int part, char ch, std::string& value)
{
    CIPOctetEdit& octet = m_octets[part];
    CString text;
    octet.GetWindowText(text);
    int start = 0, end = 0;
    octet.GetSel(start, end);
    const std::string& old = text.Str();
    if (ch == '.') {
        // The fourth octet has no next one to move on to.
        const bool entered = !old.empty() && start == 0 && end >= static_cast<int>(old.size());
        return part == 3 && !old.empty() && !entered ? widgetry::PartFit::kNoRoom : widgetry::PartFit::kTakes;
    }
    if (ch < '0' || ch > '9')
        return widgetry::PartFit::kNotAPart;
    // The text the digit would leave: it replaces the selection.
    const size_t from = std::min(static_cast<size_t>(std::max(start, 0)), old.size());
    // Both ends are kept within the text and in order, so the substr calls below cannot go out of
    // range.
    const size_t to = std::clamp(static_cast<size_t>(std::max(end, 0)), from, old.size());
    value = old.substr(0, from) + ch + old.substr(to);
    // Length is judged before value, so a fourth digit counts as no room and not as too large.
    if (value.size() > 3)
        return widgetry::PartFit::kNoRoom;
    return Holds(part, value, false) ? widgetry::PartFit::kTakes : widgetry::PartFit::kTooLarge;
}

// An empty text holds, as atoi reads it as 0. The length test comes first and keeps atoi from
// overflowing.
bool CIPEditControl::Holds(int, const std::string& text, bool)
{
    return text.size() <= 3 && text.find_first_not_of("0123456789") == std::string::npos &&
           std::atoi(text.c_str()) <= 255;
}

// Octets that the layout does not reach are emptied, and the caret goes behind the last one it
// fills: texts "10" and "25" leave it after the 5 in the second octet. The layout must have at
// least one text, as reached would otherwise be -1.
void CIPEditControl::Lay(const widgetry::PartLayout& layout)
{
    std::vector<std::string> texts = layout.texts;
    texts.resize(4);
    const int reached = std::min(static_cast<int>(layout.texts.size()), 4) - 1;
    const int at = static_cast<int>(texts[static_cast<size_t>(reached)].size());
    Put(reached, texts, at, at);
}

// Writes only texts that differ, so an unchanged octet sends no EN_CHANGE. The selection comes
// last because setting a text resets the caret. With focused outside 0 to 3 the texts are still
// written, but focus and selection stay alone.
void CIPEditControl::Put(int focused, const std::vector<std::string>& texts, int start, int end)
{
    if (focused >= 0 && focused < 4)
        m_octets[focused].SetFocus();
    for (size_t n = 0; n < 4 && n < texts.size(); ++n) {
        CString now;
        m_octets[n].GetWindowText(now);
        if (now.Str() != texts[n])
            m_octets[n].SetWindowText(CString(texts[n].c_str()));
    }
    if (focused >= 0 && focused < 4) {
        m_octets[focused].SetSel(start, end);
        m_octets[focused].SendMessage(EM_SCROLLCARET);
    }
}

// A number above 255 goes the way of OnOctetRange, with the number for the parent; every other
// refusal is told as not being an address.
void CIPEditControl::Refuse(const widgetry::TypingRun::Answer& answer)
{
    if (answer.refusal == widgetry::Refusal::kTooLarge) {
        OnOctetRange(0, std::atoi(answer.value.c_str()));
        return;
    }
    m_note.Tell(*this, kNotAnAddressHelpId);
}

LRESULT CIPEditControl::OnTypedByCommand(WPARAM, LPARAM)
{
    m_run.Restart();
    return 0;
}

// Answers 0 when the octet is to take the character itself, and 1 when it was laid out anew or
// refused. An lParam of 0 carries no character and just ends the current run.
LRESULT CIPEditControl::OnTyped(WPARAM wParam, LPARAM lParam)
{
    const int n = OctetOf(wParam);
    if (n == 0)
        return 0;
    if (lParam == 0) {
        m_run.Restart();
        return 0;
    }
    // Whatever is not plain ASCII becomes '?', which Take rejects as not belonging to an address.
    const char ch = lParam > 0 && lParam < 0x80 ? static_cast<char>(lParam) : '?';
    const widgetry::TypingRun::Answer answer = m_run.Typed(*this, n - 1, ch);
    switch (answer.verdict) {
    case widgetry::TypingRun::Verdict::kPartTakes:
        return 0;
    case widgetry::TypingRun::Verdict::kLaid:
        return 1;
    case widgetry::TypingRun::Verdict::kRefused:
        break;
    }
    Refuse(answer);
    return 1;
}

LRESULT CIPEditControl::OnSettled(WPARAM, LPARAM)
{
    m_run.Settled(*this);
    return 0;
}

// lParam points to the pasted, zero-terminated text. The answer 0 leaves the paste to the octet; 1
// means that it was dealt with here, whether set or refused.
LRESULT CIPEditControl::OnPaste(WPARAM wParam, LPARAM lParam)
{
    const int n = OctetOf(wParam);
    if (n == 0 || lParam == 0)
        return 0;
    m_run.Restart();
    std::string text(reinterpret_cast<const char*>(lParam));
    const size_t first = text.find_first_not_of(" \t\r\n");
    text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    CIPOctetEdit& octet = m_octets[n - 1];
    // Tested before the text is looked at, so a read-only octet beeps for any paste and shows no
    // refusal note.
    if (octet.GetStyle() & ES_READONLY) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return 1;
    }
    const widgetry::TypingRun::Answer notAnAddress{widgetry::TypingRun::Verdict::kRefused, widgetry::Refusal::kNoFit, {}};
    if (text.empty()) {
        Refuse(notAnAddress);
        return 1;
    }
    if (text.find_first_not_of("0123456789") == std::string::npos) {
        // A number goes into the octet, replacing its selection, when it fits there whole.
        CString old;
        octet.GetWindowText(old);
        int start = 0, end = 0;
        octet.GetSel(start, end);
        const std::string& was = old.Str();
        const size_t from = std::min(static_cast<size_t>(std::max(start, 0)), was.size());
        const size_t to = std::min(std::max(static_cast<size_t>(std::max(end, 0)), from), was.size());
        const std::string result = was.substr(0, from) + text + was.substr(to);
        // With "12" and the caret at its end, pasting "3" makes "123" and goes through, while "45"
        // makes "1245" and is refused. Four digits are refused as no address, even though the
        // number is also above 255.
        if (result.size() > 3) {
            Refuse(notAnAddress);
            return 1;
        }
        if (const int value = std::atoi(result.c_str()); value > 255) {
            OnOctetRange(wParam, value);
            return 1;
        }
        return 0;
    }
    // Else a whole address: four numbers of one to three digits, none above 255.
    std::vector<std::string> parts;
    // Empty parts are kept here, unlike in SetIP, so "1..2.3" and "1.2.3." each give four parts
    // with an empty one, which CheckOct turns down.
    for (size_t start = 0;;) {
        const size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    // Every part is checked before the first octet is written, so a refused paste leaves the field
    // as it was.
    bool whole = parts.size() == 4;
    for (const std::string& part : parts)
        whole = whole && CheckOct(CString(part.c_str()));
    if (!whole) {
        Refuse(notAnAddress);
        return 1;
    }
    for (int k = 0; k < 4; ++k)
        m_octets[k].SetWindowText(CString(parts[static_cast<size_t>(k)].c_str()));
    FocusOctet(4, m_octets[3].GetWindowTextLength());
    // Needed again, because the writes above passed through OnEditChange after the first restart.
    m_run.Restart();
    return 1;
}
