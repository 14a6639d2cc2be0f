/*
 * Moves values between a dialog's controls and variables, in the direction m_bSaveAndValidate
 * gives. UpdateData creates the exchange object and calls DoDataExchange, whose overrides call the
 * DDX functions to transfer and the DDV functions to check. Each DDX call notes its control as the
 * last one, so a check must directly follow the transfer it belongs to. A failed check shows a
 * message, puts the focus on that control and throws, which ends the exchange and makes UpdateData
 * answer FALSE.
 */
#include "Window/DataExchange.h"

#include "Window/App.h"
#include "Window/Controls.h"

#include <cerrno>
#include <cstdlib>

HWND CDataExchange::PrepareCtrl(int id)
{
    HWND h = ::GetDlgItem(m_pDlgWnd ? m_pDlgWnd->m_hWnd : nullptr, id);
    // Noted even when null, so a later failure does not send the focus to an earlier control.
    m_hWndLastControl = h;
    m_bEditLastControl = false;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    HWND h = PrepareCtrl(id);
    // Set after PrepareCtrl, which clears it.
    m_bEditLastControl = true;
    return h;
}

// Never returns: the throw keeps the caller from storing a bad value. In an edit all text is
// selected, so typing replaces it.
void CDataExchange::Fail()
{
    if (m_bSaveAndValidate && ::IsWindow(m_hWndLastControl)) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl)
            ::SendMessage(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    throw CUserException();
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    if (!::IsWindow(m_hWnd))
        return FALSE;
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        // Variables transferred before the failure keep their new values; there is no rollback.
        // Other exceptions pass through.
        return FALSE;
    }
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

namespace {

CString TextOf(HWND h)
{
    CString s;
    if (CWnd* w = CWnd::FromHandle(h))
        w->GetWindowText(s);
    return s;
}

void Message(CDataExchange* dx, const char* text)
{
    // The box comes before Fail so that the focus is set after it has closed. Callers rely on this
    // function not returning.
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    dx->Fail();
}

// Shared by the integer overloads. Text is parsed as a 64-bit number and then held against the
// range of T, so "300" fails for a BYTE instead of wrapping to 44.
template <class T>
void TextNumber(CDataExchange* dx, int id, T& value, bool isSigned, const char* failText)
{
    HWND h = dx->PrepareEditCtrl(id);
    if (!h)
        return;
    if (!dx->m_bSaveAndValidate) {
        CString s;
        if (isSigned)
            s.Format("%lld", static_cast<long long>(value));
        else
            s.Format("%llu", static_cast<unsigned long long>(value));
        ::SetWindowText(h, s);
        return;
    }
    CString s = TextOf(h);
    s.Trim();
    const char* p = s.GetString();
    char* end = nullptr;
    // The parser sets errno on overflow but doesn't reset it on success, so an old value would
    // look like a failure.
    errno = 0;
    long long v = 0;
    if (isSigned)
        v = std::strtoll(p, &end, 10);
    else if (*p != '-')
        v = static_cast<long long>(std::strtoull(p, &end, 10));
    const long long lo = isSigned ? static_cast<long long>(std::numeric_limits<T>::min()) : 0;
    const long long hi = static_cast<long long>(std::numeric_limits<T>::max());
    // Empty text needs its own test, since the parser then stops at the terminator as it does
    // after a full number. "12a" fails because end points at 'a'.
    if (s.IsEmpty() || !end || *end != '\0' || errno != 0 || v < lo || v > hi)
        Message(dx, failText);
    value = static_cast<T>(v);
}

void ListString(CDataExchange* dx, int id, CString& value, bool combo, bool exact)
{
    HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate) {
        if (combo) {
            value = TextOf(h);
        } else {
            // No selection answers a negative index and empties the value.
            int i = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
            if (i < 0) {
                value.Empty();
            } else {
                int n = static_cast<int>(::SendMessage(h, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
                // One byte more than the length, for the terminator the control writes; the resize
                // below takes it off again.
                std::string buf(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
                ::SendMessage(h, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
                buf.resize(static_cast<size_t>(std::max(n, 0)));
                value = buf;
            }
        }
        return;
    }
    const UINT find = combo ? (exact ? CB_FINDSTRINGEXACT : CB_FINDSTRING) : (exact ? LB_FINDSTRINGEXACT : LB_FINDSTRING);
    // Starting at -1 searches from the first item. The forms that aren't exact match an item that
    // begins with the value.
    const int i = static_cast<int>(::SendMessage(h, find, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString())));
    if (i >= 0)
        ::SendMessage(h, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    else if (combo && (CWnd::FromHandle(h)->GetStyle() & 3) != CBS_DROPDOWNLIST)
        ::SetWindowText(h, value);
    else
        ::SendMessage(h, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND h = dx->PrepareEditCtrl(id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        value = TextOf(h);
    else
        ::SetWindowText(h, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) { TextNumber(dx, id, value, true, "Please enter an integer."); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { TextNumber(dx, id, value, false, "Please enter a positive integer."); }
void DDX_Text(CDataExchange* dx, int id, long& value) { TextNumber(dx, id, value, true, "Please enter an integer."); }
void DDX_Text(CDataExchange* dx, int id, BYTE& value) { TextNumber(dx, id, value, false, "Please enter an integer between 0 and 255."); }
void DDX_Text(CDataExchange* dx, int id, short& value) { TextNumber(dx, id, value, true, "Please enter an integer."); }

void DDX_Text(CDataExchange* dx, int id, double& value)
{
    HWND h = dx->PrepareEditCtrl(id);
    if (!h)
        return;
    if (!dx->m_bSaveAndValidate) {
        CString s;
        // Fifteen significant digits show 0.1 as "0.1" and not as its nearest binary value; digits
        // beyond that are lost when the text is read back.
        s.Format("%.*g", 15, value);
        ::SetWindowText(h, s);
        return;
    }
    CString s = TextOf(h);
    s.Trim();
    char* end = nullptr;
    double v = std::strtod(s.GetString(), &end);
    if (s.IsEmpty() || !end || *end != '\0')
        Message(dx, "Please enter a number.");
    value = v;
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
    else
        ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// The id names the first button of the group, and value is the checked button's position from 0,
// or -1 for none. With the second of three checked it is 1.
void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    HWND h = dx->PrepareCtrl(id);
    CWnd* first = CWnd::FromHandle(h);
    if (!first)
        return;
    if (dx->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (CWnd* w = first; w; w = w->GetWindow(GW_HWNDNEXT)) {
        // The next control with WS_GROUP starts another group; the first one usually has that
        // style itself, so it is exempt.
        if (w != first && (w->GetStyle() & WS_GROUP))
            break;
        // Other controls between the buttons are passed over without being counted.
        if (!(w->SendMessage(WM_GETDLGCODE) & DLGC_RADIOBUTTON))
            continue;
        if (dx->m_bSaveAndValidate) {
            if (w->SendMessage(BM_GETCHECK))
                value = index;
        } else {
            // Each button is set or cleared, so -1 leaves the whole group unchecked.
            w->SendMessage(BM_SETCHECK, index == value ? 1 : 0);
        }
        ++index;
    }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // DoDataExchange runs on each UpdateData, so a control already attached must not be subclassed
    // again.
    if (control.m_hWnd && ::IsWindow(control.m_hWnd))
        return;
    HWND h = dx->PrepareCtrl(id);
    if (h)
        control.SubclassWindow(h);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) { ListString(dx, id, value, true, false); }
void DDX_CBStringExact(CDataExchange* dx, int id, CString& value) { ListString(dx, id, value, true, true); }
void DDX_LBString(CDataExchange* dx, int id, CString& value) { ListString(dx, id, value, false, false); }
void DDX_LBStringExact(CDataExchange* dx, int id, CString& value) { ListString(dx, id, value, false, true); }

// An index of -1 stands for no selection in both directions.
void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0));
    else
        ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(static_cast<intptr_t>(index)), 0);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index)
{
    HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
    else
        ::SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(static_cast<intptr_t>(index)), 0);
}

// When saving, a text of exactly max characters passes. When loading, the limit goes to the edit
// prepared last, so typing stops there; a control that wasn't prepared as an edit gets none.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int max)
{
    if (dx->m_bSaveAndValidate) {
        if (value.GetLength() > max) {
            CString msg;
            msg.Format("Please enter no more than %d characters.", max);
            Message(dx, msg);
        }
    } else if (dx->m_hWndLastControl && dx->m_bEditLastControl) {
        ::SendMessage(dx->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(max), 0);
    }
}

namespace {
// Both bounds are allowed values, and nothing is checked when loading. The format must hold two
// conversions that fit T, because min and max are passed to it as they are.
template <class T>
void MinMax(CDataExchange* dx, T value, T min, T max, const char* fmt)
{
    if (!dx->m_bSaveAndValidate || (value >= min && value <= max))
        return;
    CString msg;
    msg.Format(fmt, min, max);
    Message(dx, msg);
}
}  // namespace

void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max) { MinMax(dx, value, min, max, "Please enter an integer between %d and %d."); }
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT min, UINT max) { MinMax(dx, value, min, max, "Please enter an integer between %u and %u."); }
void DDV_MinMaxLong(CDataExchange* dx, long value, long min, long max) { MinMax(dx, value, min, max, "Please enter an integer between %ld and %ld."); }
void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD min, DWORD max) { MinMax(dx, value, min, max, "Please enter an integer between %u and %u."); }
void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE min, BYTE max)
{
    MinMax(dx, static_cast<int>(value), static_cast<int>(min), static_cast<int>(max), "Please enter an integer between %d and %d.");
}
