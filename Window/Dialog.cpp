/*
 * Builds dialog windows from templates, runs them modeless or modal, and handles their keyboard.
 * The Create overloads, CreateIndirect and DoModal lead to CreateFrom, which sets the base units
 * first, creates the window hidden, adds the controls, sends WM_INITDIALOG and only then shows the
 * dialog. EndDialog records a result and hides the window; DoModal destroys it once the backend's
 * modal loop returns. Keys go from PreTranslateMessage to IsDialogMessage, which turns them into
 * focus moves, clicks or WM_COMMAND, and the message map carries IDOK and IDCANCEL to OnOK and
 * OnCancel.
 */
#include "Window/Dialog.h"

#include "Platform/LastError.h"
#include "Platform/Resource.h"
#include "Window/App.h"
#include "Window/Backend.h"
#include "Window/Controls.h"
#include "Window/ControlsImpl.h"
#include "Window/DataExchange.h"
#include "Window/WindowImpl.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

using namespace window;

CSize DialogBaseUnits(const char* face, int points)
{
    FontDesc f;
    f.face = face ? face : "MS Sans Serif";
    // The size is passed in tenths of a point, so 8 points goes in as 80. The result is held at 1
    // pixel or more, even for a size of 0.
    f.height = std::max(1, PointToPixels(points * 10));
    if (::strcasecmp(f.face.c_str(), "System") == 0)
        return CSize(8, 16);
    return CSize(Backend().DialogBaseUnits(f));
}

BOOL MapDialogRect(HWND dlg, LPRECT r)
{
    // The cast also gives null for a null window object, so a handle that is not a CDialog answers
    // FALSE and leaves the rectangle untouched.
    auto* d = dynamic_cast<CDialog*>(CWnd::FromHandle(dlg));
    if (!d || !r)
        return FALSE;
    d->MapDialogRect(r);
    return TRUE;
}

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
    ON_MESSAGE(DM_GETDEFID, OnGetDefId)
    ON_MESSAGE(DM_SETDEFID, OnSetDefId)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent)
{
    m_nIDHelp = templateId;
}

// Keeps the name pointer without copying its text. Only an integer resource name becomes
// m_nIDTemplate, the id that DoModal looks up; a real string leaves that id at 0.
CDialog::CDialog(LPCSTR templateName, CWnd* parent) : m_lpszTemplateName(templateName), m_pParentWnd(parent)
{
    if (IS_INTRESOURCE(templateName))
        m_nIDTemplate = static_cast<UINT>(reinterpret_cast<uintptr_t>(templateName));
}

CDialog::~CDialog()
{
    // The window goes first, while this object is still a CDialog.
    if (::IsWindow(m_hWnd) && FromHandle(m_hWnd) == this) {
        // Cleared so that destroying the window cannot delete this object again while its
        // destructor is running.
        m_bAutoDelete = false;
        DestroyWindow();
    }
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    // The lookup comes before any member changes, so a missing template leaves the object as it
    // was.
    const DialogTemplate* t = FindDialogTemplate(AfxGetResourceHandle(), templateId);
    if (!t) {
        SetLastError(static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        return FALSE;
    }
    m_nIDTemplate = templateId;
    if (!m_nIDHelp)
        m_nIDHelp = templateId;
    m_pParentWnd = parent;
    return CreateFrom(*t, parent, false);
}

BOOL CDialog::Create(LPCSTR templateName, CWnd* parent)
{
    // Only integer resource names are accepted here. They go on to the virtual overload that takes
    // an id, so a derived class that overrides that one is still called.
    if (!templateName || !IS_INTRESOURCE(templateName))
        return FALSE;
    return Create(static_cast<UINT>(reinterpret_cast<uintptr_t>(templateName)), parent);
}

BOOL CDialog::CreateIndirect(const DialogTemplate& tmpl, CWnd* parent)
{
    m_pParentWnd = parent;
    return CreateFrom(tmpl, parent, false);
}

BOOL CDialog::CreateFrom(const DialogTemplate& t, CWnd* parent, bool modal)
{
    // State of an earlier run is reset, so the same object can be shown again and ModalEnded does
    // not report the previous end.
    m_ended = false;
    m_modal = modal;
    m_nModalResult = -1;
    m_baseUnits = DialogBaseUnits(t.fontFace.c_str(), t.fontPoints);
    // The controls get only this font's handle through WM_SETFONT, so the dialog keeps the font
    // object alive for them.
    m_font = std::make_unique<CFont>();
    m_font->CreatePointFont(t.fontPoints * 10, t.fontFace.c_str());

    DWORD style = t.style;
    DWORD exStyle = t.exStyle;
    if (style & DS_CONTROL)
        exStyle |= WS_EX_CONTROLPARENT;
    // The wish to be visible is remembered and the style bit removed, so that controls and
    // OnInitDialog are finished before anything shows. A modal dialog is shown whatever its
    // template says.
    const bool visible = (style & WS_VISIBLE) != 0 || modal;
    style &= ~WS_VISIBLE;
    // A modal dialog must not be a child window: DoModal disables the owner, and a child of a
    // disabled window gets no input.
    if (modal)
        style = (style & ~WS_CHILD) | WS_POPUP;
    CRect r = t.rect;
    MapDialogRect(&r);
    // The template gives the client size: the window adds its border.
    WindowData probe;
    // The probe is never a real window; it only works out the border for the final styles, so it
    // must be filled after the modal change above. With insets of 3 left and right, a 200 pixel
    // client width gives a 206 pixel window.
    probe.style = style;
    probe.exStyle = exStyle;
    CRect in = probe.ClientInsets();
    HWND parentHwnd = parent ? parent->m_hWnd : nullptr;
    // Without a parent, a modal dialog takes the active window as its owner, while a modeless one
    // stays unowned.
    if (!parentHwnd && !(style & WS_CHILD))
        if (CWnd* main = FromHandle(GetActiveWindow()))
            parentHwnd = modal ? main->m_hWnd : nullptr;
    if (!CreateEx(exStyle, "#32770", t.caption.c_str(), style, r.left, r.top,
                  r.Width() + in.left + in.right, r.Height() + in.top + in.bottom, parentHwnd, nullptr, nullptr))
        return FALSE;
    // The handle is kept in a local because handlers that run during the build may destroy the
    // window; the IsWindow checks below test this copy.
    const HWND self = m_hWnd;
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font->m_hObject), FALSE);
    HINSTANCE module = AfxGetResourceHandle();
    for (const ControlTemplate& c : t.controls) {
        const WindowClass* cls = FindClass(c.className);
        if (!cls) {
            SetLastResourceError(t.file + ":" + std::to_string(c.line) + ": unknown control class \"" + c.className + "\"");
            ::DestroyWindow(self);
            return FALSE;
        }
        CWnd* obj = cls->makeObject ? cls->makeObject() : new CWnd;
        // From here the control object belongs to its window and goes with it. If CreateEx fails
        // there is no window to do that, hence the explicit delete below.
        obj->m_bAutoDelete = true;
        CRect cr = c.rect;
        MapDialogRect(&cr);
        if (!obj->CreateEx(c.exStyle, cls->name.c_str(), c.text.c_str(), c.style | WS_CHILD, cr.left, cr.top,
                           cr.Width(), cr.Height(), self,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(static_cast<UINT>(c.id))), nullptr)) {
            delete obj;
            ::DestroyWindow(self);
            return FALSE;
        }
        obj->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font->m_hObject), FALSE);
        for (const std::string& d : c.data) {
            // The template's strings fill a combo box or, for any other class, are sent as list
            // box items.
            if (::strcasecmp(cls->name.c_str(), "ComboBox") == 0)
                obj->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.c_str()));
            else
                obj->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.c_str()));
        }
        if (c.image) {
            // The static type bits choose the message: SS_ICON loads an icon, any other type a
            // bitmap. A bitmap that does not load sends nothing.
            if ((c.style & SS_TYPEMASK) == SS_ICON)
                obj->SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(::LoadIcon(module, MAKEINTRESOURCE(c.image))));
            else if (HBITMAP bitmap = ::LoadBitmap(module, MAKEINTRESOURCE(c.image))) {
                obj->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
                if (window::WindowData* data = window::Lookup(obj->m_hWnd); data && obj->GetClassName() == "Static")
                    window::OwnTemplateBitmap(*data, bitmap);
            }
        }
    }
    if (!::IsWindow(self))
        return FALSE;
    if ((t.style & DS_CENTER) && !(style & WS_CHILD))
        CenterWindow(parentHwnd ? FromHandle(parentHwnd) : nullptr);
    // The position is noted before WM_INITDIALOG so that a move made by OnInitDialog can be
    // recognised afterwards.
    CRect before;
    GetWindowRect(&before);
    HWND first = ::GetNextDlgTabItem(self, nullptr, FALSE);
    const LRESULT focusFirst = SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0);
    if (!::IsWindow(self))
        return FALSE;
    // A modal dialog that did not place itself while it started sits over its owner, as the
    // platform's framework does.
    if (modal) {
        CRect after;
        GetWindowRect(&after);
        // Only the top left corner is compared, so a dialog that merely resized itself is still
        // centred. One that has already shown itself is left where it is.
        if (after.TopLeft() == before.TopLeft() && !(GetStyle() & (WS_CHILD | WS_VISIBLE)))
            CenterWindow(parentHwnd ? FromHandle(parentHwnd) : nullptr);
    }
    if (visible)
        ShowWindow(SW_SHOW);
    if (focusFirst && ::IsWindowVisible(self)) {
        // The first tab stop is looked up again because OnInitDialog may have disabled, hidden or
        // added controls since the first lookup.
        HWND f = ::GetNextDlgTabItem(self, nullptr, FALSE);
        if (f) {
            ::SetFocus(f);
            if (::SendMessage(f, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
                ::SendMessage(f, EM_SETSEL, 0, -1);
        }
    }
    return TRUE;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    // The answer travels back through SendMessage to CreateFrom, where FALSE means the focus is
    // left as OnInitDialog set it.
    return OnInitDialog();
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

INT_PTR CDialog::DoModal()
{
    const DialogTemplate* t = FindDialogTemplate(AfxGetResourceHandle(), m_nIDTemplate);
    if (!t)
        return -1;
    CWnd* owner = m_pParentWnd;
    // A missing or already destroyed parent is replaced by the active window. The top-level parent
    // is then used, so the whole window is blocked and not just a child in it.
    if (!owner || !::IsWindow(owner->m_hWnd))
        owner = FromHandle(::GetActiveWindow());
    if (owner)
        owner = owner->GetTopLevelParent();
    const HWND ownerHwnd = owner ? owner->m_hWnd : nullptr;
    // Remembered so that an owner that was already disabled, for example by an outer modal dialog,
    // is not enabled too early when this one ends.
    const BOOL ownerWasEnabled = ::IsWindowEnabled(ownerHwnd);
    if (ownerHwnd && ownerWasEnabled)
        ::EnableWindow(ownerHwnd, FALSE);
    const HWND previousFocus = ::GetFocus();
    INT_PTR result = -1;
    if (CreateFrom(*t, owner, true)) {
        Backend().RunModal(*this);
        result = m_nModalResult;
        // EndDialog only hides the window, so it normally still exists here; a handler may also
        // have destroyed it already.
        if (::IsWindow(m_hWnd))
            DestroyWindow();
    }
    if (ownerHwnd && ownerWasEnabled)
        ::EnableWindow(ownerHwnd, TRUE);
    // This follows the enabling of the owner, since the previous focus may lie inside it and a
    // disabled window cannot take the keyboard.
    if (::IsWindow(previousFocus))
        ::SetFocus(previousFocus);
    return result;
}

// Does not destroy the window. A modeless dialog ended this way stays alive but hidden until
// something destroys it.
void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    m_ended = true;
    if (::IsWindow(m_hWnd))
        ShowWindow(SW_HIDE);
}

void CDialog::OnOK()
{
    // When an entry is refused the dialog stays open, so the user can correct it.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    // No UpdateData here: what was typed is not read into the members.
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // A child dialog inside another dialog leaves the keys to the outer one.
    if ((GetStyle() & WS_CHILD) && dynamic_cast<CDialog*>(GetParent()))
        return FALSE;
    return ::IsDialogMessage(m_hWnd, msg);
}

void CDialog::NextDlgCtrl() const
{
    HWND next = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), FALSE);
    if (next)
        ::SetFocus(next);
}

void CDialog::PrevDlgCtrl() const
{
    HWND prev = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), TRUE);
    if (prev)
        ::SetFocus(prev);
}

void CDialog::GotoDlgCtrl(CWnd* ctl)
{
    if (!ctl || !::IsWindow(ctl->m_hWnd))
        return;
    ::SetFocus(ctl->m_hWnd);
    // Asking first keeps EM_SETSEL to controls that understand it; 0 to -1 selects the whole text.
    if (ctl->SendMessage(WM_GETDLGCODE) & DLGC_HASSETSEL)
        ctl->SendMessage(EM_SETSEL, 0, -1);
}

void CDialog::SetDefID(UINT id)
{
    SendMessage(DM_SETDEFID, id);
}

DWORD CDialog::GetDefID() const
{
    return static_cast<DWORD>(SendMessage(DM_GETDEFID));
}

LRESULT CDialog::OnGetDefId(WPARAM, LPARAM)
{
    // The high word marks the answer as valid, so IsDialogMessage can tell it from a window that
    // does not handle the message. For IDOK (1) the result is 0x534B0001. Only the low 16 bits of
    // the id survive.
    return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(m_defId), DC_HASDEFID));
}

LRESULT CDialog::OnSetDefId(WPARAM wp, LPARAM)
{
    m_defId = static_cast<UINT>(wp);
    return TRUE;
}

void CDialog::MapDialogRect(LPRECT r) const
{
    if (!r)
        return;
    // Horizontal units are quarters of the base width, vertical units eighths of the base height.
    // With base units of 6 by 13, a size of 100 by 40 becomes 150 by 65 pixels.
    r->left = MulDiv(r->left, m_baseUnits.cx, 4);
    r->right = MulDiv(r->right, m_baseUnits.cx, 4);
    r->top = MulDiv(r->top, m_baseUnits.cy, 8);
    r->bottom = MulDiv(r->bottom, m_baseUnits.cy, 8);
}

// ---- Keyboard handling of dialogs ----

namespace {

// The character a single '&' marks in a text, upper-cased; 0 when none.
char MnemonicOf(const std::string& text)
{
    // A doubled '&' stands for a literal one and is skipped as a pair: "Save && E&xit" passes over
    // the pair and gives 'X'. The loop bound keeps a trailing '&' from reading past the end.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
        ++i;
    }
    return 0;
}

bool IsLabel(const WindowData& w)
{
    if (::strcasecmp(w.className.c_str(), "Static") == 0) {
        const DWORD type = w.style & SS_TYPEMASK;
        return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
    }
    // A group box has the class Button but acts as a label, since it cannot take the focus itself.
    return ::strcasecmp(w.className.c_str(), "Button") == 0 && (w.style & BS_TYPEMASK) == BS_GROUPBOX;
}

// Whether an enabled button or label marks the letter (upper-cased) in its text.
bool Marks(const WindowData* w, char letter)
{
    if (!w || (w->style & WS_DISABLED))
        return false;
    // A static with SS_NOPREFIX shows '&' as plain text, so it marks nothing.
    const bool takes = ::strcasecmp(w->className.c_str(), "Static") == 0
                           ? IsLabel(*w) && !(w->style & SS_NOPREFIX)
                           : ::strcasecmp(w->className.c_str(), "Button") == 0;
    return takes && MnemonicOf(w->text) == letter;
}

// The dialog's visible controls in Tab order, those of the pages inside it included.
void CollectControls(HWND dlg, std::vector<HWND>& out)
{
    WindowData* d = Lookup(dlg);
    if (!d)
        return;
    for (HWND c : d->children) {
        WindowData* w = Lookup(c);
        if (!w || !(w->style & WS_VISIBLE))
            continue;
        // A container is replaced by its own controls and is not listed itself. A hidden one was
        // skipped above, so a hidden page adds nothing.
        if (w->exStyle & WS_EX_CONTROLPARENT)
            CollectControls(c, out);
        else
            out.push_back(c);
    }
}

void FocusControl(HWND h)
{
    ::SetFocus(h);
    if (::SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        ::SendMessage(h, EM_SETSEL, 0, -1);
}

// Alt and a letter: the control whose text marks it. A button is clicked (a check box or radio
// button takes the focus too); a label or group box hands the focus to the next control in Tab
// order. When several controls mark the letter, each press moves the focus to the next of them.
BOOL Mnemonic(HWND dlg, HWND focus, UINT vk)
{
    std::vector<HWND> order;
    CollectControls(dlg, order);
    size_t start = order.size();
    // The focus may be on a window inside a listed control, so the walk goes up through the
    // parents until one is found in the list. A start equal to order.size() means none was.
    for (HWND h = focus; h && h != dlg && start == order.size(); h = ::GetParent(h))
        start = static_cast<size_t>(std::find(order.begin(), order.end(), h) - order.begin());
    const char wanted = static_cast<char>(std::toupper(static_cast<int>(vk)));
    std::vector<size_t> hits;
    for (size_t k = 1; k <= order.size(); ++k) {
        // The search begins after the focused control and ends with it. With 5 controls and the
        // focus at 2 it visits 3, 4, 0, 1, 2; with no start it visits 0 to 4.
        const size_t i = (start == order.size() ? k - 1 : start + k) % order.size();
        if (Marks(Lookup(order[i]), wanted))
            hits.push_back(i);
    }
    if (hits.empty())
        return FALSE;
    const size_t at = hits.front();
    const HWND hit = order[at];
    WindowData* w = Lookup(hit);
    if (IsLabel(*w)) {
        // Wraps past the end but stops short of the label itself. The key counts as handled even
        // when no enabled tab stop is found.
        for (size_t k = 1; k < order.size(); ++k) {
            const HWND next = order[(at + k) % order.size()];
            WindowData* n = Lookup(next);
            if (n && (n->style & WS_TABSTOP) && !(n->style & WS_DISABLED)) {
                FocusControl(next);
                break;
            }
        }
        return TRUE;
    }
    const DWORD type = w->style & BS_TYPEMASK;
    const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
    if (hits.size() > 1 || !push)
        FocusControl(hit);
    // The click comes last because its handler may close the dialog and destroy the control.
    if (hits.size() == 1)
        ::SendMessage(hit, BM_CLICK, 0, 0);
    return TRUE;
}

}  // namespace

namespace window {

bool HasMnemonic(HWND dlg, UINT vk)
{
    std::vector<HWND> order;
    CollectControls(dlg, order);
    const char wanted = static_cast<char>(std::toupper(static_cast<int>(vk)));
    // Uses the same list and the same test as Mnemonic, so both agree on whether a letter is
    // taken, but moves no focus and clicks nothing.
    return std::any_of(order.begin(), order.end(), [wanted](HWND h) { return Marks(Lookup(h), wanted); });
}

}  // namespace window

// TRUE means the key has been used up and the caller should not dispatch it. Anything but a key
// press, or a key for a window outside this dialog, is answered FALSE.
BOOL IsDialogMessage(HWND dlg, LPMSG msg)
{
    if (!msg || !::IsWindow(dlg) || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    if (msg->hwnd != dlg && !::IsChild(dlg, msg->hwnd))
        return FALSE;
    const HWND focus = msg->hwnd;
    const bool alt = msg->message == WM_SYSKEYDOWN || (::GetKeyState(static_cast<int>(VK_MENU)) & 0x8000);
    if (alt) {
        const bool letter = (msg->wParam >= 'A' && msg->wParam <= 'Z') || (msg->wParam >= '0' && msg->wParam <= '9');
        // Ctrl held with Alt is left alone because AltGr arrives as that pair on many keyboard
        // layouts and is used to type characters.
        return letter && !(::GetKeyState(static_cast<int>(VK_CONTROL)) & 0x8000) ? Mnemonic(dlg, focus, static_cast<UINT>(msg->wParam))
                                                                             : FALSE;
    }
    // The focused control is asked which keys it wants for itself, and gets the message so that it
    // can decide by key. The dialog window itself is not asked.
    const LRESULT code = focus != dlg ? ::SendMessage(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) : 0;
    if (code & DLGC_WANTALLKEYS)
        return FALSE;
    switch (msg->wParam) {
    case VK_TAB: {
        if (code & DLGC_WANTTAB)
            return FALSE;
        const bool back = (::GetKeyState(static_cast<int>(VK_SHIFT)) & 0x8000) != 0;
        HWND next = ::GetNextDlgTabItem(dlg, focus, back);
        if (next) {
            ::SetFocus(next);
            if (::SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
                ::SendMessage(next, EM_SETSEL, 0, -1);
        }
        return TRUE;
    }
    case VK_RETURN: {
        // Enter on a focused push button clicks that button rather than the default one.
        if ((code & DLGC_BUTTON) && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
            ::SendMessage(focus, BM_CLICK, 0, 0);
            return TRUE;
        }
        LRESULT def = ::SendMessage(dlg, DM_GETDEFID, 0, 0);
        const int id = HIWORD(static_cast<uintptr_t>(def)) == DC_HASDEFID ? LOWORD(static_cast<uintptr_t>(def)) : IDOK;
        HWND button = ::GetDlgItem(dlg, id);
        // A disabled default button blocks Enter with a beep. When no control has the id, the
        // command is still sent, with a null control handle.
        if (button && !::IsWindowEnabled(button)) {
            ::MessageBeep(0);
            return TRUE;
        }
        ::SendMessage(dlg, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
    }
    // The command goes out even if the dialog has no Cancel button, so Esc still reaches OnCancel.
    case VK_ESCAPE:
        ::SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dlg, IDCANCEL)));
        return TRUE;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if (code & DLGC_WANTARROWS)
            return FALSE;
        // The group is searched in the control's direct parent, not in dlg, so arrow keys also
        // work for controls on a page inside the dialog.
        CWnd* parent = CWnd::FromHandle(::GetParent(focus));
        CWnd* cur = CWnd::FromHandle(focus);
        if (!parent || !cur)
            return TRUE;
        CWnd* next = parent->GetNextDlgGroupItem(cur, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
        if (next) {
            ::SetFocus(next->m_hWnd);
            const LRESULT nc = next->SendMessage(WM_GETDLGCODE);
            // Only an automatic radio button is clicked on arrival, so the choice follows the
            // arrows; other controls just take the focus.
            if ((nc & DLGC_RADIOBUTTON) && (next->GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                next->SendMessage(BM_CLICK);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}
