/*
 * Captures the contents of a page's child controls as a list of fields, puts such a list back, and
 * moves it through an archive. KindOf sorts each control by window class and style, and that kind
 * decides both what is read and how it is restored. Reading seals secrets before they enter the
 * list, and showing opens them only for the moment of filling the edit. The archive reader
 * enforces the limits and value rules, so a malformed list is refused before it reaches a page.
 */
#include "Widgetry/PageFields.h"

#include "Parcelo/Archiver.h"
#include "Platform/Protect.h"

#include "Window/CmdTarget.h"
#include "Window/Controls.h"
#include "Window/WinDefs.h"
#include "Window/Wnd.h"

#include <algorithm>
#include <cstring>

namespace widgetry {

namespace {

std::vector<CWnd*> Children(const CWnd* parent)
{
    std::vector<CWnd*> out;
    // The cap also ends the walk should the sibling chain change under it and not come to an end.
    for (CWnd* w = parent->GetWindow(GW_CHILD); w && out.size() < 1000; w = w->GetNextWindow(GW_HWNDNEXT))
        out.push_back(w);
    return out;
}

bool IsClass(const CWnd* w, const char* name) { return w->GetClassName().CompareNoCase(name) == 0; }

bool Secret(const CWnd* edit)
{
    // Either sign is enough: a password character can be set on an edit whose style lacks
    // ES_PASSWORD.
    return (edit->GetStyle() & ES_PASSWORD) != 0 || edit->SendMessage(EM_GETPASSWORDCHAR) != 0;
}

std::string TextOf(const CWnd* w)
{
    CString text;
    w->GetWindowText(text);
    return text.Str();
}

// Returns 0 for a control that is not kept, such as a push button. A window of another class
// counts as Parts only if it has children, no more than the limit, and all are plain edits; one
// password edit among them rules it out, as parts are stored unsealed.
int KindOf(const CWnd* w)
{
    if (IsClass(w, "Edit"))
        return Secret(w) ? PageField::Secret : PageField::Text;
    if (IsClass(w, "Button")) {
        switch (w->GetStyle() & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return PageField::Check;
        default:
            return 0;
        }
    }
    // The low two style bits hold the combo box type. A pure drop-down list is kept by its index;
    // the other types have an edit part and are kept by their text.
    if (IsClass(w, "ComboBox"))
        return (w->GetStyle() & 0x3u) == CBS_DROPDOWNLIST ? PageField::Pick : PageField::Text;
    const std::vector<CWnd*> parts = Children(w);
    if (parts.empty() || parts.size() > static_cast<size_t>(kPageFieldPartsMax))
        return 0;
    for (const CWnd* part : parts)
        if (!IsClass(part, "Edit") || Secret(part))
            return 0;
    return PageField::Parts;
}

bool IsRadio(const CWnd* w)
{
    const unsigned type = w->GetStyle() & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// A box holds unticked and ticked; a three-state box the third state too.
bool Holds(const CWnd* box, int value)
{
    const unsigned type = box->GetStyle() & BS_TYPEMASK;
    return value == BST_UNCHECKED || value == BST_CHECKED ||
           (value == BST_INDETERMINATE && (type == BS_3STATE || type == BS_AUTO3STATE));
}

// explicit_bzero is not optimized away as a plain memset could be. It has to run before clear(),
// which sets the size to 0 and would leave nothing to overwrite.
void Wipe(std::string& text)
{
    ::explicit_bzero(text.data(), text.size());
    text.clear();
}

void SetText(CWnd* edit, const std::string& text)
{
    // Setting equal text again would send the page a needless change notification.
    if (TextOf(edit) != text)
        edit->SetWindowText(text.c_str());
}

}  // namespace

std::vector<PageField> ReadPageFields(CWnd* page)
{
    std::vector<PageField> out;
    if (!page)
        return out;
    for (CWnd* w : Children(page)) {
        PageField field;
        field.id = w->GetDlgCtrlID();
        field.kind = KindOf(w);
        // Controls with id 0 cannot be found again through GetDlgItem, so they are left out; so is
        // whatever comes after the list is full.
        if (field.kind == 0 || field.id == 0 || out.size() >= static_cast<size_t>(kPageFieldsMax))
            continue;
        if (field.kind == PageField::Text) {
            field.texts.push_back(TextOf(w));
        } else if (field.kind == PageField::Secret) {
            std::string clear = TextOf(w);
            // An empty secret is kept as an empty text, which tells it apart from one whose
            // sealing failed; the latter drops the field.
            const bool typed = !clear.empty();
            std::string sealed = typed ? platform::ProtectSecret(clear) : std::string();
            Wipe(clear);
            if (typed && sealed.empty())
                continue;  // a secret is never kept in the clear
            field.texts.push_back(std::move(sealed));
        }
        else if (field.kind == PageField::Parts)
            for (CWnd* part : Children(w))
                field.texts.push_back(TextOf(part));
        else if (field.kind == PageField::Check)
            field.value = static_cast<int>(w->SendMessage(BM_GETCHECK));
        else
            field.value = static_cast<int>(w->SendMessage(CB_GETCURSEL));
        // One overlong text drops its whole field rather than cutting it. Checks and picks carry
        // no texts, so all_of is true for them. For a secret it is the sealed length that counts.
        if (std::all_of(field.texts.begin(), field.texts.end(),
                        [](const std::string& t) { return t.size() <= kPageFieldTextMax; }))
            out.push_back(std::move(field));
    }
    return out;
}

bool ShowPageFields(CWnd* page, const std::vector<PageField>& fields)
{
    if (!page)
        return true;
    // All or nothing: a field whose control cannot hold its value leaves the page as it is.
    for (const PageField& field : fields) {
        CWnd* w = page->GetDlgItem(field.id);
        // A control that is absent or of another kind is passed over and does not make the call
        // fail.
        if (!w || KindOf(w) != field.kind)
            continue;
        if (field.kind == PageField::Check && !Holds(w, field.value))
            return false;
        for (const std::string& text : field.texts)
            if (text.find('\0') != std::string::npos || text.size() > kPageFieldTextMax)
                return false;
    }
    // The boxes and picks first: they may open the fields they govern.
    for (int pass : {PageField::Check, PageField::Pick, PageField::Text}) {
        for (const PageField& field : fields) {
            // Secrets and parts go in the last pass together with plain text.
            const int kind = field.kind == PageField::Parts || field.kind == PageField::Secret ? PageField::Text : field.kind;
            if (kind != pass)
                continue;
            // Looked up anew in each pass, because the clicks and selections sent earlier may have
            // made the page replace or remove controls.
            CWnd* w = page->GetDlgItem(field.id);
            if (!w || KindOf(w) != field.kind)
                continue;
            if (field.kind == PageField::Check) {
                // A radio button is only ever set by its click; a three-state box may take two.
                const bool radio = IsRadio(w);
                // An automatic three-state box steps 0, 1, 2 and back to 0, so going from 0 to 2
                // takes two clicks and no change takes more.
                const int clicks = Holds(w, BST_INDETERMINATE) ? 2 : 1;
                for (int click = 0; click < clicks; ++click) {
                    const int now = static_cast<int>(w->SendMessage(BM_GETCHECK));
                    // A radio button saved as 0 is left alone, since a click would select it; the
                    // click on the chosen button of its group clears it.
                    if (now == field.value || (radio && field.value == 0))
                        break;
                    w->SendMessage(BM_CLICK);
                    // The click runs the page's own handler, which may have removed the control; w
                    // must not be used after that.
                    if (page->GetDlgItem(field.id) != w)
                        break;
                }
            } else if (field.kind == PageField::Pick) {
                const int count = static_cast<int>(w->SendMessage(CB_GETCOUNT));
                // An index of -1, or one beyond the present list, leaves the selection as it is.
                if (field.value >= 0 && field.value < count &&
                    static_cast<int>(w->SendMessage(CB_GETCURSEL)) != field.value) {
                    w->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(field.value));
                    // CB_SETCURSEL does not notify the parent, so the page is told by hand, as if
                    // the user had picked the entry.
                    page->SendMessage(WM_COMMAND, MAKEWPARAM(field.id, CBN_SELCHANGE),
                                      reinterpret_cast<LPARAM>(w->m_hWnd));
                }
            } else if (field.kind == PageField::Text) {
                SetText(w, field.texts.empty() ? std::string() : field.texts.front());
            } else if (field.kind == PageField::Secret) {
                std::string clear;
                // A saved empty secret empties the edit. A sealed one that cannot be opened leaves
                // the edit untouched instead of blanking it.
                if (field.texts.size() == 1 && (field.texts.front().empty() ||
                                                platform::UnprotectSecret(field.texts.front(), clear) ==
                                                    platform::SecretState::Opened))
                    SetText(w, clear);
                Wipe(clear);
            } else {
                const std::vector<CWnd*> parts = Children(w);
                // With a different number of edits the texts could land in the wrong ones, so the
                // field is skipped.
                if (parts.size() != field.texts.size())
                    continue;
                for (size_t i = 0; i < parts.size(); ++i)
                    SetText(parts[i], field.texts[i]);
            }
        }
    }
    return true;
}

void WritePageFields(CArchiver& ar, const std::vector<PageField>& fields)
{
    // Counts come ahead of what they count. The order (id, kind, value, number of texts, texts)
    // must stay in step with the reader below.
    ar << static_cast<int>(fields.size());
    for (const PageField& field : fields) {
        ar << field.id << field.kind << field.value << static_cast<int>(field.texts.size());
        for (const std::string& text : field.texts)
            ar << text;
    }
}

void ReadPageFields(CArchiver& ar, std::vector<PageField>& fields)
{
    // The old contents go first; if an exception is thrown later, the list holds the fields
    // completed up to then.
    fields.clear();
    int count = 0;
    ar >> count;
    // Checked before the loop, so a damaged count cannot make it run on.
    if (count < 0 || count > kPageFieldsMax)
        throw CArchiveException(CArchiveException::badLength, "too many fields");
    for (int i = 0; i < count; ++i) {
        PageField field;
        int texts = 0;
        ar >> field.id >> field.kind >> field.value >> texts;
        // The number of texts must suit the kind: one for text or secret, one up to the limit for
        // parts, none for a check or pick. An unknown kind matches none of the three and is
        // refused.
        const bool one = (field.kind == PageField::Text || field.kind == PageField::Secret) && texts == 1;
        const bool parts = field.kind == PageField::Parts && texts >= 1 && texts <= kPageFieldPartsMax;
        const bool none = (field.kind == PageField::Check || field.kind == PageField::Pick) && texts == 0;
        if (!one && !parts && !none)
            throw CArchiveException(CArchiveException::badLength, "a field out of bounds");
        // What a page gives: a control's own id, once; a box unticked, ticked or neither; a pick
        // or none (-1); no value beside texts.
        const bool value = field.kind == PageField::Check  ? field.value >= BST_UNCHECKED && field.value <= BST_INDETERMINATE
                           : field.kind == PageField::Pick ? field.value >= -1
                                                           : field.value == 0;
        // Ids must be unique because ShowPageFields finds controls by id; two fields with one id
        // would both be applied to the same control.
        if (field.id == 0 || !value ||
            std::any_of(fields.begin(), fields.end(), [&](const PageField& f) { return f.id == field.id; }))
            throw CArchiveException(CArchiveException::badLength, "a field out of bounds");
        for (int t = 0; t < texts; ++t) {
            std::string text;
            ar >> text;
            if (text.size() > kPageFieldTextMax)
                throw CArchiveException(CArchiveException::badLength, "text too long");
            // A control's text ends at a zero byte: one inside could not be shown whole.
            if (text.find('\0') != std::string::npos)
                throw CArchiveException(CArchiveException::badLength, "a text with a zero byte");
            field.texts.push_back(std::move(text));
        }
        fields.push_back(std::move(field));
    }
}

}  // namespace widgetry
