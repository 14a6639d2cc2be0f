#include "Trellan/PageView.h"

#include "Widgetry/FrameMessages.h"
#include "Widgetry/RefusalNote.h"
#include "Widgetry/ToolCtrl.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Widgetry/WizardTopic.h"
#include "Window/ConsoleBackend.h"
#include "Window/Window.h"
#include "Window/WindowImpl.h"

#include <algorithm>
#include <strings.h>
#include <vector>

namespace page_view {

namespace {

// Checks: a list whose rows are check boxes; Tools: a bar of icon items.
enum class Kind {
    Text, Picture, Group, Push, Check, Radio, Edit, Fields, List, Checks, Combo, Rows, Tools, Tree, Rich, Gauge, Box,
    Other
};

constexpr int kNoId = 0xFFFF;

bool Is(const CString& className, const char* name) { return ::strcasecmp(className.GetString(), name) == 0; }

std::string TextOf(const CWnd* w)
{
    CString text;
    w->GetWindowText(text);
    return text.Str();
}

// A caption without its mnemonic marks ("&&" is a plain "&").
std::string Plain(const std::string& caption)
{
    std::string out;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size())
            ++i;
        else if (caption[i] == '&')
            continue;
        out += caption[i];
    }
    return out;
}

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n')
            out += "\n      ";  // a text of several lines goes on, indented, on the next line
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out + "\"";
}

// The child windows of parent in their order (owned windows such as tool tips left out).
std::vector<CWnd*> Children(const CWnd* parent)
{
    std::vector<CWnd*> out;
    const window::WindowData* data = window::Lookup(parent->m_hWnd);
    if (!data)
        return out;
    for (HWND h : data->children) {
        const window::WindowData* child = window::Lookup(h);
        if (child && child->parent == parent->m_hWnd && !child->destroying && child->object && out.size() < 1000)
            out.push_back(child->object);
    }
    return out;
}

bool AllEdits(const std::vector<CWnd*>& children)
{
    if (children.empty())
        return false;
    for (CWnd* c : children)
        if (!Is(c->GetClassName(), "Edit"))
            return false;
    return true;
}

Kind KindOf(const CWnd* w)
{
    const CString cls = w->GetClassName();
    const DWORD style = w->GetStyle();
    if (Is(cls, "Button")) {
        switch (style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            return Kind::Check;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return Kind::Radio;
        case BS_GROUPBOX:
            return Kind::Group;
        default:
            return Kind::Push;
        }
    }
    if (Is(cls, "Static")) {
        const DWORD type = style & SS_TYPEMASK;
        if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == 0xB /* SS_SIMPLE */ || type == 0xC)
            return Kind::Text;
        return Kind::Picture;
    }
    if (Is(cls, "Edit"))
        return Kind::Edit;
    if (Is(cls, "CheckListBox"))
        return Kind::Checks;
    if (Is(cls, "ListBox"))
        return Kind::List;
    if (Is(cls, "ComboBox"))
        return Kind::Combo;
    if (Is(cls, "SysListView32"))
        return Kind::Rows;
    if (Is(cls, "SysTreeView32"))
        return Kind::Tree;
    if (Is(cls, "RICHEDIT") || dynamic_cast<const CRichEditCtrl*>(w))
        return Kind::Rich;
    if (Is(cls, "msctls_progress32"))
        return Kind::Gauge;
    if (Is(cls, "#32770"))
        return Kind::Box;
    if (dynamic_cast<const CToolCtrl*>(w))
        return Kind::Tools;
    std::vector<CWnd*> children = Children(w);
    if (AllEdits(children))
        return Kind::Fields;
    return children.empty() ? Kind::Other : Kind::Box;
}

// A static text as the label of the control after it: without mnemonic marks and the closing colon.
std::string LabelOf(const CWnd* text)
{
    std::string label = Plain(TextOf(text));
    std::erase(label, '\r');
    while (!label.empty() && (label.back() == ' ' || label.back() == ':'))
        label.pop_back();
    return label;
}

bool TakesLabel(Kind kind)
{
    return kind == Kind::Edit || kind == Kind::Fields || kind == Kind::List || kind == Kind::Checks ||
           kind == Kind::Combo || kind == Kind::Rows || kind == Kind::Tools || kind == Kind::Tree ||
           kind == Kind::Gauge;
}

bool Secret(const CWnd* edit)
{
    return (edit->GetStyle() & ES_PASSWORD) != 0 || edit->SendMessage(EM_GETPASSWORDCHAR) != 0;
}

std::string EditValue(const CWnd* edit) { return Secret(edit) ? "****" : Quoted(TextOf(edit)); }

std::string FieldsValue(const CWnd* w)
{
    std::string joined;
    bool secret = false, empty = true;
    std::vector<CWnd*> parts = Children(w);
    for (size_t i = 0; i < parts.size(); ++i) {
        secret = secret || Secret(parts[i]);
        const std::string part = TextOf(parts[i]);
        empty = empty && part.empty();
        joined += (i ? "." : "") + part;
    }
    if (secret)
        return "****";
    return Quoted(empty ? std::string() : joined);
}

std::string ListItem(const CWnd* w, bool combo, int index)
{
    const UINT lenMsg = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
    const UINT textMsg = combo ? CB_GETLBTEXT : LB_GETTEXT;
    const LRESULT len = w->SendMessage(lenMsg, static_cast<WPARAM>(index));
    if (len < 0)
        return "";
    std::string text(static_cast<size_t>(len) + 1, '\0');
    w->SendMessage(textMsg, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::vector<std::string> Items(const CWnd* w, Kind kind)
{
    std::vector<std::string> items;
    if (kind == Kind::List || kind == Kind::Checks || kind == Kind::Combo) {
        const bool combo = kind == Kind::Combo;
        const LRESULT count = w->SendMessage(combo ? CB_GETCOUNT : LB_GETCOUNT);
        for (LRESULT i = 0; i < count && i < 10000; ++i)
            items.push_back(ListItem(w, combo, static_cast<int>(i)));
    } else if (kind == Kind::Rows) {
        if (auto* list = dynamic_cast<const CListCtrl*>(w)) {
            for (int i = 0; i < list->GetItemCount() && i < 10000; ++i)
                items.push_back(list->GetItemText(i, 0).Str());
        }
    } else if (kind == Kind::Tools) {
        if (auto* tools = dynamic_cast<const CToolCtrl*>(w))
            for (int i = 0; i < tools->GetItemCount() && i < 10000; ++i)
                items.push_back(tools->GetItemText(i).Str());
    }
    return items;
}

bool Selected(const CWnd* w, Kind kind, int index)
{
    if (kind == Kind::List || kind == Kind::Checks) {
        const DWORD style = w->GetStyle();
        if (style & LBS_MULTIPLESEL)
            return w->SendMessage(LB_GETSEL, static_cast<WPARAM>(index)) > 0;
        return w->SendMessage(LB_GETCURSEL) == index;
    }
    if (kind == Kind::Combo)
        return w->SendMessage(CB_GETCURSEL) == index;
    if (auto* tools = dynamic_cast<const CToolCtrl*>(w))
        return tools->GetCurSel() == index;
    if (auto* list = dynamic_cast<const CListCtrl*>(w))
        return (list->GetItemState(index, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    return false;
}

// One row of a list view: its columns joined.
std::string Row(const CWnd* w, int index)
{
    auto* list = dynamic_cast<const CListCtrl*>(w);
    if (!list)
        return "";
    std::vector<std::string> cells;
    LVCOLUMN column{};
    column.mask = LVCF_WIDTH;
    for (int c = 0; c < 64 && list->GetColumn(c, &column); ++c)
        cells.push_back(list->GetItemText(index, c).Str());
    // Empty columns at the end are not shown.
    while (!cells.empty() && cells.back().empty())
        cells.pop_back();
    if (cells.empty())
        return list->GetItemText(index, 0).Str();
    std::string row;
    for (size_t c = 0; c < cells.size(); ++c)
        row += (c ? " | " : "") + cells[c];
    return row;
}

void TreeLines(const CTreeCtrl* tree, HTREEITEM item, int depth, bool tasks, std::string& out)
{
    for (int n = 0; item && n < 10000; ++n, item = tree->GetNextSiblingItem(item)) {
        const bool selected = tree->GetSelectedItem() == item;
        std::string mark;
        if (tasks && depth > 0) {
            const UINT image = (tree->GetItemState(item, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >> 12;
            mark = image == 2 ? "[x] " : "[ ] ";
        }
        out += std::string(selected ? "  > " : "    ") + std::string(static_cast<size_t>(depth) * 2, ' ') + mark +
               tree->GetItemText(item).Str() + "\n";
        if (depth < 16)
            TreeLines(tree, tree->GetChildItem(item), depth + 1, tasks, out);
    }
}

// Text as lines of the view: each line indented (an empty one left empty), CR LF as one line end.
std::string Indented(const std::string& text)
{
    std::string out, line;
    auto flush = [&] {
        out += (line.empty() ? "" : "  " + line) + "\n";
        line.clear();
    };
    for (char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n')
            flush();
        else
            line += c;
    }
    flush();
    return out;
}

// The texts a window drew itself (not its controls) when it was last painted, in their order.
std::string PaintedText(const CWnd* w)
{
    std::string out;
    const window::WindowData* data = window::Lookup(w->m_hWnd);
    if (!data)
        return out;
    for (const window::DrawOp& op : data->lastPaint)
        if (op.kind == window::DrawKind::Text && !op.text.empty())
            out += Indented(op.text);
    return out;
}

// Whether the user can reach w: it and every window it sits in are enabled (a disabled window takes
// no input for its controls either).
bool Reachable(const CWnd* w)
{
    const window::WindowData* d = window::Lookup(w->m_hWnd);
    for (int depth = 0; d && depth < 64; ++depth, d = window::Lookup(d->parent)) {
        if (d->style & WS_DISABLED)
            return false;
        if (!(d->style & WS_CHILD))
            return true;
    }
    return false;
}

std::string IdText(int id) { return (id == kNoId || id == -1 || id == 0) ? std::string("-") : std::to_string(id); }

// The line(s) of one control; label: the static text before it, for kinds that take one.
std::string Line(const CWnd* w, Kind kind, const std::string& label)
{
    const int id = w->GetDlgCtrlID();
    std::string head = "  " + IdText(id) + " ";
    std::string tail;
    if (!Reachable(w))
        tail += " (disabled)";
    const std::string named = label.empty() ? "" : " " + Quoted(label);
    switch (kind) {
    case Kind::Text:
        return Indented(Plain(TextOf(w)));
    case Kind::Group: {
        const std::string caption = Plain(TextOf(w));
        return caption.empty() ? std::string() : "  -- " + caption + " --\n";
    }
    case Kind::Push:
        return head + "button " + Quoted(Plain(TextOf(w))) + tail + "\n";
    case Kind::Check:
    case Kind::Radio: {
        const LRESULT state = w->SendMessage(BM_GETCHECK);
        const bool radio = kind == Kind::Radio;
        std::string box = radio ? (state == BST_CHECKED ? "(*)" : "( )")
                                : (state == BST_CHECKED ? "[x]" : state == BST_INDETERMINATE ? "[-]" : "[ ]");
        return head + (radio ? "radio " : "check ") + Quoted(Plain(TextOf(w))) + ": " + box + tail + "\n";
    }
    case Kind::Edit: {
        if (w->GetStyle() & ES_READONLY)
            tail += " (read-only)";
        return head + (Secret(w) ? "password" : "edit") + named + ": " + EditValue(w) + tail + "\n";
    }
    case Kind::Fields:
        return head + "edit" + named + ": " + FieldsValue(w) + tail + "\n";
    case Kind::Combo: {
        std::vector<std::string> items = Items(w, kind);
        const LRESULT sel = w->SendMessage(CB_GETCURSEL);
        const bool typed = (w->GetStyle() & 0x3u) != CBS_DROPDOWNLIST;
        std::string value = typed ? Quoted(TextOf(w)) : (sel >= 0 && static_cast<size_t>(sel) < items.size() ? Quoted(items[static_cast<size_t>(sel)]) : "(none)");
        std::string out = head + "combo" + named + ": " + value + tail + "\n";
        for (size_t i = 0; i < items.size(); ++i)
            out += std::string("      ") + (static_cast<LRESULT>(i) == sel ? "* " : "  ") + items[i] + "\n";
        return out;
    }
    case Kind::List:
    case Kind::Checks:
    case Kind::Rows:
    case Kind::Tools: {
        std::vector<std::string> items = Items(w, kind);
        std::string out = head + "list" + named + ":" + (items.empty() ? " (empty)" : "") + tail + "\n";
        auto* checks = kind == Kind::Checks ? dynamic_cast<const CCheckListBox*>(w) : nullptr;
        for (size_t i = 0; i < items.size(); ++i) {
            const int index = static_cast<int>(i);
            std::string row = kind == Kind::Rows ? Row(w, index) : items[i];
            if (checks) {
                const int state = checks->GetCheck(index);
                row = (state == 1 ? "[x] " : state == 2 ? "[-] " : "[ ] ") + row +
                      (checks->IsEnabled(index) ? "" : " (disabled)");
            }
            out += std::string("      ") + (Selected(w, kind, index) ? "* " : "  ") + row + "\n";
        }
        return out;
    }
    case Kind::Tree: {
        std::string out = head + "tree" + named + ":" + tail + "\n";
        if (auto* tree = dynamic_cast<const CTreeCtrl*>(w))
            TreeLines(tree, tree->GetRootItem(), 1, false, out);
        return out;
    }
    case Kind::Gauge:
        return head + "gauge" + named + ": " + std::to_string(w->SendMessage(PBM_GETPOS)) + "\n";
    case Kind::Rich: {
        auto* rich = dynamic_cast<const CRichEditCtrl*>(w);
        std::string text = rich ? rich->Document().PlainText() : TextOf(w);
        return text.empty() ? "" : "  " + text + "\n";
    }
    case Kind::Picture:
    case Kind::Box:
    case Kind::Other:
        break;
    }
    return "";
}

// The controls of parent, in order; a static text right before a control that takes a label is
// that control's label. skip: a window shown elsewhere (the help pane).
void Controls(const CWnd* parent, const CWnd* skip, int depth, std::string& out)
{
    std::string label;
    const CWnd* labelWnd = nullptr;
    auto flush = [&] {
        if (labelWnd)
            out += Line(labelWnd, Kind::Text, "");
        labelWnd = nullptr;
        label.clear();
    };
    for (CWnd* w : Children(parent)) {
        if (w == skip || !w->IsWindowVisible())
            continue;
        const Kind kind = KindOf(w);
        if (kind == Kind::Text) {
            flush();
            labelWnd = w;
            label = LabelOf(w);
            if (label.empty())
                labelWnd = nullptr;
            continue;
        }
        if (kind == Kind::Picture || kind == Kind::Other)
            continue;
        if (TakesLabel(kind)) {
            out += Line(w, kind, label);
            labelWnd = nullptr;
            label.clear();
            continue;
        }
        flush();
        if (kind == Kind::Box) {
            if (depth < 8)
                Controls(w, skip, depth + 1, out);
            continue;
        }
        out += Line(w, kind, "");
    }
    flush();
}

CWnd* MainWindow()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

// The latest visible window that main owns (a pop-up dialog, a message box), tool tips left out;
// null when none.
CWnd* PopupOver(CWnd* main)
{
    CWnd* found = nullptr;
    auto consider = [&found, main](HWND h) {
        const window::WindowData* w = window::Lookup(h);
        if (w && w->owner == main->m_hWnd && w->parent != main->m_hWnd && !w->destroying && w->object &&
            (w->style & WS_VISIBLE) && !Is(w->object->GetClassName(), "tooltips_class32"))
            found = w->object;
    };
    for (HWND h : window::TopLevelWindows())
        consider(h);
    if (const window::WindowData* data = window::Lookup(main->m_hWnd))
        for (HWND h : data->children)
            consider(h);
    return found;
}

// The page of a wizard frame, when the main window is one.
CWizardTopic* FramePage(CWnd* main, CWizardFrame** frameOut)
{
    auto* frame = dynamic_cast<CWizardFrame*>(main);
    if (frameOut)
        *frameOut = frame;
    return frame ? frame->GetTopic() : nullptr;
}

// Whether the view lists a window of this kind as a control the user works.
bool Listed(Kind kind)
{
    return kind != Kind::Text && kind != Kind::Picture && kind != Kind::Group && kind != Kind::Box &&
           kind != Kind::Other;
}

// The visible control with that id among root's descendants (direct children first) that the view
// lists; a hidden one of the same id (on a page not shown), or a drawing of that id, does not hide
// it. Null when none.
CWnd* FindShown(CWnd* root, int id, int depth = 0)
{
    if (!root || depth > 32)
        return nullptr;
    const std::vector<CWnd*> children = Children(root);
    for (CWnd* c : children)
        if (c->GetDlgCtrlID() == id && c->IsWindowVisible() && Listed(KindOf(c)))
            return c;
    for (CWnd* c : children)
        if (c->IsWindowVisible())
            if (CWnd* found = FindShown(c, id, depth + 1))
                return found;
    return nullptr;
}

// The navigation bar of the wizard frame whose page shown is; null for another window.
CWnd* NavBarBeside(const CWnd* shown)
{
    CWizardFrame* frame = nullptr;
    CWizardTopic* page = FramePage(MainWindow(), &frame);
    CWnd* bar = page && shown == page ? frame->GetNavBar() : nullptr;
    return bar && ::IsWindow(bar->m_hWnd) ? bar : nullptr;
}

// The control with that id in the window the user works in (or the frame's buttons beside its
// page), with the checks every action makes.
CWnd* Usable(int id, std::string& error)
{
    CWnd* root = ShownWindow();
    CWnd* w = root ? FindShown(root, id) : nullptr;
    if (!w || !w->IsWindowVisible())
        if (CWnd* bar = NavBarBeside(root))
            w = FindShown(bar, id);
    if (!w || !w->IsWindowVisible()) {
        error = "no control " + std::to_string(id) + " on this page";
        return nullptr;
    }
    if (!Reachable(w)) {
        error = "control " + std::to_string(id) + " is disabled" +
                (w->IsWindowEnabled() ? " (the window it is in is disabled)" : "");
        return nullptr;
    }
    return w;
}

std::string NotA(int id, const char* what) { return "control " + std::to_string(id) + " is not " + what; }

// Types text one character at a time, as a person does; raised (when given) gets each error the
// shown page's help area took on the way (a field may refuse a key and say why, and take its
// help back at the next key).
void TypeKeys(CWnd* parent, const std::string& text, std::vector<std::string>* raised)
{
    window::ScriptedUser user(parent);
    std::string seen = ShownError();
    for (size_t i = 0; i < text.size();) {
        size_t n = 1;  // the bytes of one character
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
            ++n;
        user.TypeText(text.substr(i, n));
        i += n;
        const std::string now = ShownError();
        if (raised && !now.empty() && now != seen)
            raised->push_back(now);
        seen = now;
    }
}

// An editable combo box that holds its text itself (no edit inside): focused, its text erased
// with Backspace, the new text typed.
std::string TypeIntoCombo(CWnd* combo, int id, const std::string& text, std::vector<std::string>* raised)
{
    ::SetFocus(combo->m_hWnd);
    window::MessageQueue::ForThisThread()->RunUntilIdle();
    if (::GetFocus() != combo->m_hWnd)
        return "control " + std::to_string(id) + " does not take the focus";
    CString old;
    combo->GetWindowText(old);
    TypeKeys(combo->GetParent(), std::string(old.GetLength(), '\b') + text, raised);
    return "";
}

}  // namespace

CWnd* ShownWindow()
{
    if (window::ConsoleBackend* console = window::Console())
        if (CDialog* modal = console->Modal())
            return modal;
    CWnd* main = MainWindow();
    if (!main || !::IsWindow(main->m_hWnd))
        return nullptr;
    // A dialog opened over a dialog is owned by that one: the latest of the chain is in front.
    if (CWnd* popup = PopupOver(main)) {
        for (int depth = 0; depth < 64; ++depth) {
            CWnd* over = PopupOver(popup);
            if (!over)
                break;
            popup = over;
        }
        return popup;
    }
    if (CWizardTopic* page = FramePage(main, nullptr))
        return page;
    return main->IsWindowVisible() ? main : nullptr;
}

CDialog* ModalDialog()
{
    if (window::ConsoleBackend* console = window::Console())
        return console->Modal();
    auto* dialog = dynamic_cast<CDialog*>(ShownWindow());
    if (!dialog || dialog == MainWindow() || dynamic_cast<CWizardTopic*>(dialog) || dialog->ModalEnded())
        return nullptr;
    // A modal dialog keeps its owner disabled while it runs.
    const window::WindowData* data = window::Lookup(dialog->m_hWnd);
    return data && data->owner && !::IsWindowEnabled(data->owner) ? dialog : nullptr;
}

namespace {

// The help or error text of a page's help pane; error: whether it is the page's error.
std::string PaneText(CWizardTopic* page, bool& error)
{
    error = false;
    if (!page || !::IsWindow(page->HelpPane().m_hWnd) || !page->HelpPane().IsWindowVisible())
        return "";
    int errorId = 0;
    page->GetErrorID(&errorId);
    error = errorId != 0 && page->ShownRtfID() == errorId;
    std::string text = page->HelpPane().Document().PlainText();
    std::erase(text, '\r');  // CR LF paragraphs end as the console's lines do
    return text;
}

}  // namespace

std::string ShownError()
{
    bool error = false;
    CWnd* shown = ShownWindow();
    std::string text = PaneText(dynamic_cast<CWizardTopic*>(shown), error);
    if (error)
        return text;
    // A dialog without a help pane shows what a field refused in a note at its foot.
    CWnd* note = shown ? shown->GetDlgItem(static_cast<int>(widgetry::RefusalNote::kId)) : nullptr;
    if (!note || !note->IsWindowVisible())
        return "";
    CString words;
    note->GetWindowText(words);
    return words.Str();
}

std::string ShownHelp(bool& error)
{
    return PaneText(dynamic_cast<CWizardTopic*>(ShownWindow()), error);
}

std::string Describe(const std::string& stateName)
{
    CWnd* shown = ShownWindow();
    CWizardFrame* frame = nullptr;
    FramePage(MainWindow(), &frame);
    auto* page = dynamic_cast<CWizardTopic*>(shown);

    const bool modal = shown && ModalDialog() == shown;
    std::string title;
    if (page) {
        CString text;
        page->GetTitle(text);
        title = text.Str();
    } else if (shown) {
        title = TextOf(shown);
    }
    std::string out;
    if (modal) {
        out = "== " + title + " ==  (dialog)\n";
    } else {
        if (title.empty())
            title = stateName;
        out = "== " + title + " ==" + (title != stateName && !stateName.empty() ? "  (" + stateName + ")" : "") + "\n";
    }

    // The task list beside the frame's page (not beside a window over it).
    if (frame && shown && shown == frame->GetTopic()) {
        CTaskListCtrl* tasks = nullptr;
        if (SUCCEEDED(frame->GetTaskListControl(&tasks)) && tasks && ::IsWindow(tasks->m_hWnd) &&
            tasks->IsWindowVisible() && tasks->GetRootItem()) {
            out += "Tasks:\n";
            TreeLines(tasks, tasks->GetRootItem(), 0, true, out);
        }
    }
    if (!shown) {
        out += "(no page shown)\n";
        return out;
    }
    const CWnd* pane = page && ::IsWindow(page->HelpPane().m_hWnd) ? &page->HelpPane() : nullptr;
    std::string controls;
    Controls(shown, pane, 0, controls);
    controls += PaintedText(shown);
    out += "Page:\n" + (controls.empty() ? std::string("  (no controls)\n") : controls);
    bool error = false;
    const std::string help = PaneText(page, error);
    if (!help.empty())
        out += std::string(error ? "Error: " : "Help: ") + help + "\n";
    // The frame's buttons below its page.
    if (CWnd* bar = NavBarBeside(shown)) {
        std::string buttons;
        for (CWnd* b : Children(bar))
            if (b->IsWindowVisible() && KindOf(b) == Kind::Push)
                buttons += (buttons.empty() ? "" : ", ") + IdText(b->GetDlgCtrlID()) + " " + Quoted(Plain(TextOf(b))) +
                           (Reachable(b) ? "" : " (disabled)");
        if (!buttons.empty())
            out += "Buttons: " + buttons + "\n";
    }
    return out;
}

std::string DescribeControl(int id)
{
    CWnd* root = ShownWindow();
    CWnd* w = root ? FindShown(root, id) : nullptr;
    if (!w || !w->IsWindowVisible())
        if (CWnd* bar = NavBarBeside(root))
            w = FindShown(bar, id);
    if (!w || !w->IsWindowVisible())
        return "";
    // The label, as the whole view gives it.
    std::string label;
    if (CWnd* parent = w->GetParent()) {
        CWnd* before = nullptr;
        for (CWnd* c : Children(parent)) {
            if (c == w)
                break;
            if (c->IsWindowVisible())
                before = c;
        }
        if (before && KindOf(before) == Kind::Text)
            label = LabelOf(before);
    }
    const Kind kind = KindOf(w);
    return Line(w, kind, TakesLabel(kind) ? label : "");
}

std::string SetText(int id, const std::string& text, std::vector<std::string>* raised)
{
    std::string error;
    CWnd* w = Usable(id, error);
    if (!w)
        return error;
    const Kind kind = KindOf(w);
    std::vector<CWnd*> edits;
    if (kind == Kind::Edit) {
        if (w->GetStyle() & ES_READONLY)
            return "control " + std::to_string(id) + " is read-only";
        edits.push_back(w);
    } else if (kind == Kind::Fields) {
        edits = Children(w);
        for (CWnd* e : edits)
            if (e->GetStyle() & ES_READONLY)
                return "control " + std::to_string(id) + " is read-only";
    } else if (kind == Kind::Combo && (w->GetStyle() & 0x3u) != CBS_DROPDOWNLIST) {
        CWnd* edit = w->GetWindow(GW_CHILD);
        if (!edit)
            return TypeIntoCombo(w, id, text, raised);
        edits.push_back(edit);
    } else {
        return NotA(id, "a text field");
    }
    // The typing goes where the focus is: it must be in the field before anything changes (a
    // field may move it on to another of its parts as it takes it).
    ::SetFocus(edits.front()->m_hWnd);
    window::MessageQueue::ForThisThread()->RunUntilIdle();
    const HWND focus = ::GetFocus();
    if (std::none_of(edits.begin(), edits.end(), [focus](CWnd* e) { return e->m_hWnd == focus; }))
        return "control " + std::to_string(id) + " does not take the focus";
    // Each part emptied, then the text typed from the first part on.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        ::SetFocus((*it)->m_hWnd);
        (*it)->SendMessage(EM_SETSEL, 0, static_cast<LPARAM>(-1));
        (*it)->SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(""));
    }
    ::SetFocus(edits.front()->m_hWnd);
    window::MessageQueue::ForThisThread()->RunUntilIdle();
    TypeKeys(w->GetParent(), text, raised);
    // The command's typing is a run of its own: what is typed after it at the keyboard begins anew.
    if (::IsWindow(w->m_hWnd))
        w->SendMessage(WM_FIELD_TYPED_BY_COMMAND);
    return "";
}

namespace {

// text without the blanks at either end.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whether an entry's text names item: case-blind, the blanks at either end of both left out.
bool Names(const std::string& entry, const std::string& item)
{
    return ::strcasecmp(Trimmed(entry).c_str(), Trimmed(item).c_str()) == 0;
}

// The index of the entry whose text matches item; -1 when none.
int IndexOf(const std::vector<std::string>& items, const std::string& item)
{
    auto it = std::find_if(items.begin(), items.end(), [&item](const std::string& entry) { return Names(entry, item); });
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

std::string NoItem(int id, const std::string& item)
{
    return "no item \"" + item + "\" in control " + std::to_string(id);
}

// A row of a list of check boxes ticked or cleared: the row picked, then Space, as the keyboard does.
std::string TickRow(CWnd* w, int id, bool checked, const std::string& item)
{
    auto* list = dynamic_cast<CCheckListBox*>(w);
    const int index = list ? IndexOf(Items(w, Kind::Checks), item) : -1;
    if (index < 0)
        return NoItem(id, item);
    if (!list->IsEnabled(index))
        return "item \"" + item + "\" of control " + std::to_string(id) + " is disabled";
    if ((list->GetCheck(index) == 1) == checked)
        return "";
    window::ScriptedUser user(w->GetParent());
    user.Select(id, index);
    if (::GetFocus() != w->m_hWnd)
        return "control " + std::to_string(id) + " does not take the focus";
    user.PressKey(VK_SPACE);
    if ((list->GetCheck(index) == 1) != checked)
        return "control " + std::to_string(id) + " did not change";
    return "";
}

// An item of a bar of icons clicked, the bar scrolled by its arrows first when the item is out of
// sight.
std::string ClickTool(CWnd* w, int id, const std::string& item)
{
    auto* tools = dynamic_cast<CToolCtrl*>(w);
    const int index = tools ? IndexOf(Items(w, Kind::Tools), item) : -1;
    if (index < 0)
        return NoItem(id, item);
    CRect client;
    tools->GetClientRect(&client);
    CRect cell;
    for (int n = 0; n <= tools->GetItemCount(); ++n) {
        tools->GetItemRect(index, cell);
        if (!cell.IsRectEmpty() && client.PtInRect(cell.CenterPoint()))
            break;
        const int arrow = index < tools->GetFirstVisible() ? CToolCtrl::kUpButtonId : CToolCtrl::kDownButtonId;
        if (!window::ScriptedUser(tools).Click(arrow))
            break;
    }
    if (cell.IsRectEmpty() || !client.PtInRect(cell.CenterPoint()))
        return "item \"" + item + "\" of control " + std::to_string(id) + " cannot be brought into sight";
    window::ScriptedUser(w->GetParent()).Click(w, cell.CenterPoint());
    return "";
}

HTREEITEM FindTreeItem(const CTreeCtrl* tree, HTREEITEM item, const std::string& text, int depth)
{
    for (int n = 0; item && n < 10000; ++n, item = tree->GetNextSiblingItem(item)) {
        if (Names(tree->GetItemText(item).Str(), text))
            return item;
        if (depth < 16)
            if (HTREEITEM below = FindTreeItem(tree, tree->GetChildItem(item), text, depth + 1))
                return below;
    }
    return nullptr;
}

}  // namespace

std::string SetCheck(int id, bool checked, const std::string& item)
{
    std::string error;
    CWnd* w = Usable(id, error);
    if (!w)
        return error;
    const Kind kind = KindOf(w);
    const char* verb = checked ? "check" : "uncheck";
    if (kind == Kind::Checks) {
        if (item.empty())
            return "control " + std::to_string(id) + " is a list of check boxes: " + verb + " " + std::to_string(id) +
                   " ITEM";
        return TickRow(w, id, checked, item);
    }
    if (kind != Kind::Check && kind != Kind::Radio)
        return NotA(id, "a check box or radio button");
    if (!item.empty())
        return "control " + std::to_string(id) + " has no items: " + verb + " " + std::to_string(id);
    if (kind == Kind::Radio && !checked && w->SendMessage(BM_GETCHECK) == BST_CHECKED)
        return "a radio button is unchecked by checking another";
    window::ScriptedUser user(w->GetParent());
    user.Check(id, checked);
    if ((w->SendMessage(BM_GETCHECK) == BST_CHECKED) != checked)
        return "control " + std::to_string(id) + " did not change";
    return "";
}

std::string Select(int id, const std::string& item)
{
    std::string error;
    CWnd* w = Usable(id, error);
    if (!w)
        return error;
    const Kind kind = KindOf(w);
    if (kind == Kind::Tools)
        return ClickTool(w, id, item);
    if (kind == Kind::Tree) {
        auto* tree = dynamic_cast<CTreeCtrl*>(w);
        HTREEITEM found = tree ? FindTreeItem(tree, tree->GetRootItem(), item, 0) : nullptr;
        if (!found)
            return NoItem(id, item);
        if (!window::ScriptedUser(w->GetParent()).SelectTreeItem(id, found))
            return "item \"" + item + "\" of control " + std::to_string(id) + " cannot be chosen";
        return "";
    }
    if (kind != Kind::List && kind != Kind::Checks && kind != Kind::Combo && kind != Kind::Rows)
        return NotA(id, "a list");
    const int index = IndexOf(Items(w, kind), item);
    if (index < 0)
        return NoItem(id, item);
    window::ScriptedUser user(w->GetParent());
    user.Select(id, index);
    return "";
}

std::string Click(int id)
{
    std::string error;
    CWnd* w = Usable(id, error);
    if (!w)
        return error;
    const Kind kind = KindOf(w);
    if (kind != Kind::Push && kind != Kind::Check && kind != Kind::Radio)
        return NotA(id, "a button");
    window::ScriptedUser user(w->GetParent());
    user.Click(id);
    return "";
}

std::string ClickCaption(const std::string& word, const std::vector<std::string>& words)
{
    CWnd* shown = ShownWindow();
    std::string known;
    std::vector<CWnd*> buttons;
    std::vector<CWnd*> boxes = shown ? std::vector<CWnd*>{shown} : std::vector<CWnd*>{};
    for (size_t i = 0; i < boxes.size() && i < 1000; ++i)
        for (CWnd* w : Children(boxes[i])) {
            if (!w->IsWindowVisible())
                continue;
            const Kind kind = KindOf(w);
            if (kind == Kind::Box)
                boxes.push_back(w);
            else if (kind == Kind::Push)
                buttons.push_back(w);
        }
    for (CWnd* w : buttons) {
        const std::string caption = Plain(TextOf(w));
        if (::strcasecmp(caption.c_str(), word.c_str()) == 0)
            return Click(w->GetDlgCtrlID());
        for (const std::string& other : words)
            if (::strcasecmp(caption.c_str(), other.c_str()) == 0)
                known += (known.empty() ? "" : "|") + other;
    }
    return "the dialog has no button \"" + word + "\": " + (known.empty() ? "" : "answer " + known + ", or ") +
           "click ID";
}

void LetFramePaint()
{
    CWizardFrame* frame = nullptr;
    FramePage(MainWindow(), &frame);
    if (frame && ::IsWindow(frame->m_hWnd) && frame->IsWindowVisible())
        frame->Invalidate(FALSE);
    window::MessageQueue::ForThisThread()->RunUntilIdle();
}

namespace {

CWnd* FrameButtonOf(int id, CWnd** bar)
{
    CWizardFrame* frame = nullptr;
    FramePage(MainWindow(), &frame);
    *bar = frame ? frame->GetNavBar() : nullptr;
    return *bar && ::IsWindow((*bar)->m_hWnd) ? (*bar)->GetDlgItem(id) : nullptr;
}

}  // namespace

std::string FrameButtonRefusal(int id)
{
    CWnd* bar = nullptr;
    CWnd* button = FrameButtonOf(id, &bar);
    if (!button)
        return "the window has no button " + std::to_string(id);
    const std::string name = "the \"" + Plain(TextOf(button)) + "\" button";
    if (!button->IsWindowVisible())
        return name + " is not shown on this page";
    if (!Reachable(button))
        return name + " is disabled on this page";
    return "";
}

std::string PressFrameButton(int id)
{
    if (std::string why = FrameButtonRefusal(id); !why.empty())
        return why;
    CWnd* bar = nullptr;
    FrameButtonOf(id, &bar);
    if (!window::ScriptedUser(bar).Click(id))
        return "the button " + std::to_string(id) + " cannot be clicked";
    return "";
}

}  // namespace page_view
