// Registration of the standard window classes and the controls' wrappers.
#include "Window/Controls.h"

#include "Window/Backend.h"
#include "Window/ControlsImpl.h"
#include "Window/DC.h"
#include "Window/Image.h"
#include "Window/Resources.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace window {

// Ties the standard controls' class names to their message procedures and to the wrapper objects
// that C++ callers use. RegisterBuiltinClasses fills that table, and the Create methods pass the
// same names to CWnd::Create, so the strings in both places must agree. Most wrapper methods keep
// no state: they pack their arguments into WPARAM and LPARAM, send one message and cast the result
// back. The check list box differs, since its check and enabled calls read and write the window's
// ListState directly. GetCaretPos and the key test answer from the focus and keyboard state
// instead.
bool ShiftDown()
{
    return (::GetKeyState(static_cast<int>(VK_SHIFT)) & 0x8000) != 0;
}

namespace {

// ---- Dialog and plain windows ----

LRESULT DialogClassProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_GETDLGCODE:
        return 0;
    // Returning 0 here keeps the message from GenericDefProc, so closing depends on what the
    // dialog does with IDCANCEL. The command carries notification code 0 and no control handle.
    case WM_CLOSE:
        // A dialog's close box is Cancel.
        Send(w.hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        return 0;
    default:
        return GenericDefProc(w, m, wp, lp);
    }
}

// Each instantiation is a plain function with the same signature, so one table can hold a factory
// for every wrapper type. T must derive from CWnd and have a default constructor; the object comes
// from new and is not freed here.
template <class T>
CWnd* Make()
{
    return new T;
}

}  // namespace

// These declarations must stay outside the unnamed namespace above: inside it they would name
// different functions, private to this source, and the calls below would not reach the real ones.
void RegisterListViewClass();
void RegisterTreeViewClass();
void RegisterRichEditClass();
void RegisterToolTipClass();

// Each entry gives the class name, its message procedure, the factory for its wrapper and its
// DLGC_ flags, which tell a dialog what kind of control it is and which keys it wants for itself.
void RegisterBuiltinClasses()
{
    RegisterWindowClass({"", nullptr, &Make<CWnd>, 0});
    // "#32770" is the platform's predefined class name for dialogs, so the spelling must not
    // change.
    RegisterWindowClass({"#32770", &DialogClassProc, &Make<CWnd>, 0});
    RegisterWindowClass({"Button", &ButtonProc, &Make<CButton>, DLGC_BUTTON});
    // DLGC_HASSETSEL marks a control that understands EM_SETSEL, which lets a dialog select its
    // text when the focus arrives by keyboard.
    RegisterWindowClass({"Edit", &EditProc, &Make<CEdit>, DLGC_WANTCHARS | DLGC_HASSETSEL});
    RegisterWindowClass({"Static", &StaticProc, &Make<CStatic>, DLGC_STATIC});
    RegisterWindowClass({"ListBox", &ListBoxProc, &Make<CListBox>, DLGC_WANTARROWS});
    // It shares ListBoxProc with the plain list box, so the LB_ messages sent by the inherited
    // CListBox methods go to the same procedure for both classes.
    RegisterWindowClass({"CheckListBox", &ListBoxProc, &Make<CCheckListBox>, DLGC_WANTARROWS});
    RegisterWindowClass({"ComboBox", &ComboBoxProc, &Make<CComboBox>, DLGC_WANTARROWS});
    RegisterWindowClass({"msctls_progress32", &ProgressProc, &Make<CProgressCtrl>, 0});
    RegisterWindowClass({"msctls_updown32", &UpDownProc, &Make<CSpinButtonCtrl>, 0});
    RegisterWindowClass({"ScrollBar", nullptr, &Make<CScrollBar>, 0});
    RegisterListViewClass();
    RegisterTreeViewClass();
    RegisterRichEditClass();
    RegisterToolTipClass();
}

}  // namespace window

using namespace window;

BOOL GetCaretPos(LPPOINT p)
{
    if (!p)
        return FALSE;
    // A focus window without a caret gives the point 0, 0 and still TRUE; FALSE is kept for a null
    // pointer.
    if (!CaretOf(::GetFocus(), p))
        *p = POINT{0, 0};
    return TRUE;
}

// The second argument must be the direct base class, because run-time type checks climb this
// chain: CCheckListBox names CListBox, so it also counts as a list box.
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CCheckListBox, CListBox)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BOOL CButton::Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("Button", caption, style, rect, parent, id);
}
int CButton::GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
UINT CButton::GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
void CButton::SetState(BOOL highlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight)); }
// The low byte holds the button's type and a few BS_ flags, while window styles sit higher. A
// style of 0x50010003 (child, visible, tab stop, auto check box) gives 0x03.
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFF; }
void CButton::SetButtonStyle(UINT style, BOOL redraw) { SendMessage(BM_SETSTYLE, style, redraw); }
// IMAGE_BITMAP in WPARAM tells the control which kind of handle LPARAM holds; SetIcon below sends
// the same message with IMAGE_ICON.
HBITMAP CButton::SetBitmap(HBITMAP bmp) { return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp))); }
HBITMAP CButton::GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP)); }
HICON CButton::SetIcon(HICON icon) { return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon))); }

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("Edit", nullptr, style, rect, parent, id);
}
void CEdit::SetLimitText(UINT max) { SendMessage(EM_LIMITTEXT, max); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
// The start is widened with its sign, so -1 arrives as an all-ones WPARAM and reads back as -1
// when cast to a signed type.
void CEdit::SetSel(int start, int end, BOOL) { SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<intptr_t>(start)), end); }
void CEdit::SetSel(DWORD selection, BOOL noScroll)
{
    // The low word is the start and the high word the end. Going through SHORT makes 0xFFFF mean
    // -1: 0xFFFF0000 becomes SetSel(0, -1), which by the platform's convention selects the whole
    // text. Only positions up to 32767 survive this form.
    SetSel(static_cast<SHORT>(LOWORD(selection)), static_cast<SHORT>(HIWORD(selection)), noScroll);
}
void CEdit::GetSel(int& start, int& end) const
{
    // The control writes both ends through these pointers, so they are not cut to 16 bits as in
    // the packed result of the other GetSel. Starting at 0 gives a defined answer if nothing is
    // written.
    DWORD a = 0, b = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    start = static_cast<int>(a);
    end = static_cast<int>(b);
}
DWORD CEdit::GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
void CEdit::ReplaceSel(LPCSTR text, BOOL canUndo) { SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text)); }
BOOL CEdit::SetReadOnly(BOOL readOnly) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
// Without the unsigned char step, a character above 0x7F would be sign-extended where char is
// signed: 0xB7 would arrive as a huge value instead of 0xB7.
void CEdit::SetPasswordChar(char ch) { SendMessage(EM_SETPASSWORDCHAR, static_cast<unsigned char>(ch)); }
char CEdit::GetPasswordChar() const { return static_cast<char>(SendMessage(EM_GETPASSWORDCHAR)); }
BOOL CEdit::GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
void CEdit::SetModify(BOOL modified) { SendMessage(EM_SETMODIFY, modified); }
int CEdit::GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
CPoint CEdit::PosFromChar(UINT ch) const
{
    LRESULT r = SendMessage(EM_POSFROMCHAR, ch);
    // The words are read as signed because a character scrolled out of view can lie left of or
    // above the client area: a low word of 0xFFFB is x = -5.
    return CPoint(static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(r))), static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(r))));
}
int CEdit::CharFromPos(CPoint p) const
{
    return static_cast<int>(SendMessage(EM_CHARFROMPOS, 0, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y))));
}

BOOL CStatic::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("Static", text, style, rect, parent, id);
}
HBITMAP CStatic::SetBitmap(HBITMAP bmp) { return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp))); }
HBITMAP CStatic::GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
// Unlike SetBitmap, this message carries the handle in WPARAM, not LPARAM.
HICON CStatic::SetIcon(HICON icon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon))); }
HICON CStatic::GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("ListBox", nullptr, style, rect, parent, id);
}
int CListBox::GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
int CListBox::GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
int CListBox::SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(static_cast<intptr_t>(index)))); }
int CListBox::GetSel(int index) const { return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(index))); }
// The arguments swap places here: the select flag goes in WPARAM and the index in LPARAM.
int CListBox::SetSel(int index, BOOL select) { return static_cast<int>(SendMessage(LB_SETSEL, select, index)); }
int CListBox::GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
int CListBox::AddString(LPCSTR text) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
int CListBox::InsertString(int index, LPCSTR text) { return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(static_cast<intptr_t>(index)), reinterpret_cast<LPARAM>(text))); }
int CListBox::DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index)); }
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
// No buffer size is sent, so the caller must provide at least GetTextLen(index) + 1 bytes.
int CListBox::GetText(int index, LPSTR buf) const { return static_cast<int>(SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf))); }
void CListBox::GetText(int index, CString& text) const
{
    int n = GetTextLen(index);
    // LB_ERR must be caught before the size arithmetic: with n = -1 the buffer would have size 0
    // and the later resize would ask for the largest size_t and throw.
    if (n < 0) {
        text.Empty();
        return;
    }
    // The extra byte takes the terminating zero that LB_GETTEXT writes. For "abc", n is 3, the
    // buffer has 4 bytes, and the resize below drops the terminator again.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    GetText(index, s.data());
    s.resize(static_cast<size_t>(n));
    text = s;
}
int CListBox::GetTextLen(int index) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index))); }
// An LB_ERR answer becomes an all-ones value here, which looks the same as stored data of -1; a
// caller that stores such values must check the index itself.
DWORD_PTR CListBox::GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index))); }
int CListBox::SetItemData(int index, DWORD_PTR data) { return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data))); }
// The search begins with the item after startAfter, so -1 starts at the first item. This form
// matches the beginning of an item's text, FindStringExact the whole of it.
int CListBox::FindString(int startAfter, LPCSTR text) const { return static_cast<int>(SendMessage(LB_FINDSTRING, static_cast<WPARAM>(static_cast<intptr_t>(startAfter)), reinterpret_cast<LPARAM>(text))); }
int CListBox::FindStringExact(int startAfter, LPCSTR text) const { return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(static_cast<intptr_t>(startAfter)), reinterpret_cast<LPARAM>(text))); }
int CListBox::SelectString(int startAfter, LPCSTR text) { return static_cast<int>(SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(static_cast<intptr_t>(startAfter)), reinterpret_cast<LPARAM>(text))); }
int CListBox::GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
int CListBox::SetTopIndex(int index) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index))); }
int CListBox::GetItemRect(int index, LPRECT rect) const { return static_cast<int>(SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect))); }
int CListBox::GetItemHeight(int index) const { return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index))); }

void CCheckListBox::SetCheck(int index, int check)
{
    ListState* s = CheckListState(m_hWnd);
    // The index is tested while still signed, before the cast to size_t could turn a negative one
    // into a huge position. A missing state or a bad index leaves everything as it was.
    if (s && index >= 0 && index < static_cast<int>(s->items.size())) {
        s->items[static_cast<size_t>(index)].check = check;
        // The new check is stored before the change is announced, so whatever reacts to it reads
        // the new value.
        if (WindowData* w = Lookup(m_hWnd))
            Changed(*w, ChangeContent);
    }
}
int CCheckListBox::GetCheck(int index) const
{
    ListState* s = CheckListState(m_hWnd);
    // The whole && chain is the condition of the ?:, so a missing state or a bad index gives -1,
    // which is distinct from the BST_ check values 0, 1 and 2.
    return s && index >= 0 && index < static_cast<int>(s->items.size()) ? s->items[static_cast<size_t>(index)].check : -1;
}
void CCheckListBox::Enable(int index, BOOL enabled)
{
    ListState* s = CheckListState(m_hWnd);
    if (s && index >= 0 && index < static_cast<int>(s->items.size()))
        s->items[static_cast<size_t>(index)].enabled = enabled != 0;
}
BOOL CCheckListBox::IsEnabled(int index) const
{
    ListState* s = CheckListState(m_hWnd);
    // A bad index answers FALSE just as a disabled item does; GetCheck can tell the two apart by
    // its -1.
    return s && index >= 0 && index < static_cast<int>(s->items.size()) && s->items[static_cast<size_t>(index)].enabled;
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("ComboBox", nullptr, style, rect, parent, id);
}
int CComboBox::GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
int CComboBox::SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(static_cast<intptr_t>(index)))); }
int CComboBox::AddString(LPCSTR text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
int CComboBox::InsertString(int index, LPCSTR text) { return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(static_cast<intptr_t>(index)), reinterpret_cast<LPARAM>(text))); }
int CComboBox::DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::GetLBText(int index, LPSTR buf) const { return static_cast<int>(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf))); }
void CComboBox::GetLBText(int index, CString& text) const
{
    int n = GetLBTextLen(index);
    // As in CListBox::GetText, a negative length must stop here, because the buffer size and the
    // final resize are both computed from it.
    if (n < 0) {
        text.Empty();
        return;
    }
    std::string s(static_cast<size_t>(n) + 1, '\0');
    GetLBText(index, s.data());
    s.resize(static_cast<size_t>(n));
    text = s;
}
int CComboBox::GetLBTextLen(int index) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index))); }
DWORD_PTR CComboBox::GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index))); }
int CComboBox::SetItemData(int index, DWORD_PTR data) { return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data))); }
int CComboBox::FindString(int startAfter, LPCSTR text) const { return static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(static_cast<intptr_t>(startAfter)), reinterpret_cast<LPARAM>(text))); }
int CComboBox::FindStringExact(int startAfter, LPCSTR text) const { return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(static_cast<intptr_t>(startAfter)), reinterpret_cast<LPARAM>(text))); }
int CComboBox::SelectString(int startAfter, LPCSTR text) { return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(static_cast<intptr_t>(startAfter)), reinterpret_cast<LPARAM>(text))); }
BOOL CComboBox::LimitText(int max) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(max))); }
void CComboBox::ShowDropDown(BOOL show) { SendMessage(CB_SHOWDROPDOWN, show); }
BOOL CComboBox::GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("msctls_progress32", nullptr, style, rect, parent, id);
}
// The lower limit goes in the low word and the upper in the high word: 0 to 100 is sent as
// 0x00640000. The WORD casts keep the bits of negative limits, so -10 travels as 0xFFF6.
// SetRange32 takes limits beyond 16 bits.
void CProgressCtrl::SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(lower), static_cast<WORD>(upper))); }
void CProgressCtrl::SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(static_cast<intptr_t>(lower)), upper); }
void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    // The two ints match the layout the message fills: low limit first, then high.
    int r[2] = {0, 0};
    SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(r));
    lower = r[0];
    upper = r[1];
}
int CProgressCtrl::GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
int CProgressCtrl::SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(static_cast<intptr_t>(pos)))); }
int CProgressCtrl::OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(static_cast<intptr_t>(delta)))); }
int CProgressCtrl::SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(static_cast<intptr_t>(step)))); }
int CProgressCtrl::StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("msctls_updown32", nullptr, style, rect, parent, id);
}
// The up-down control packs its range the other way round from the progress bar, with the upper
// limit in the low word: 0 to 100 is sent as 0x00000064. SetRange32 keeps lower first.
void CSpinButtonCtrl::SetRange(short lower, short upper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(upper), static_cast<WORD>(lower))); }
void CSpinButtonCtrl::SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(static_cast<intptr_t>(lower)), upper); }
void CSpinButtonCtrl::GetRange(int& lower, int& upper) const
{
    LRESULT r = SendMessage(UDM_GETRANGE);
    // This undoes the packing of SetRange, with upper in the low word. The SHORT casts restore
    // negative limits, and only 16-bit limits fit in this reply.
    upper = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(r)));
    lower = static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(r)));
}
// The 32-bit position messages are used in both directions, so a position is not cut to 16 bits as
// it would be by the packed form.
int CSpinButtonCtrl::GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS32)); }
int CSpinButtonCtrl::SetPos(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos)); }
// A null buddy is sent as a null handle instead of being dereferenced. The handle that comes back
// is turned into a wrapper by FromHandle.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr)))); }
CWnd* CSpinButtonCtrl::GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }
