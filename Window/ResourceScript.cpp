// Parsing of resource files (JSON read with nlohmann-json) into templates, with file and line in
// every error.
#include "Window/Resources.h"

#include "Window/Controls.h"
#include "Window/ListCtrl.h"
#include "Window/Menu.h"
#include "Window/RichEditCtrl.h"
#include "Window/TreeCtrl.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <strings.h>

namespace window {
namespace {

using json = nlohmann::json;

// Limit on nesting, checked in the parse callback while the text is still being read, before
// ParseInto sees anything.
constexpr int kMaxNesting = 32;
// Name of a hidden member that the parse callback adds to each object to hold the line of its
// opening brace. Code that walks an object's members has to skip it, as CheckKeys and the table
// lambda do.
const char* const kLineKey = "\x01line";

// Walks the text for the reader and counts the lines it has passed.
struct CountingIterator {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;
    const char* p = nullptr;
    // Points at a counter shared by the copies of the iterator, so the parse callback can read the
    // current line. The text must be walked once from front to back; a second pass would count its
    // lines again.
    int* line = nullptr;
    reference operator*() const { return *p; }
    CountingIterator& operator++()
    {
        // The count rises when a newline is stepped over, not when it is looked at, so the last
        // token of a line still belongs to that line.
        if (*p == '\n')
            ++*line;
        ++p;
        return *this;
    }
    CountingIterator operator++(int)
    {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const CountingIterator& o) const { return p == o.p; }
    bool operator!=(const CountingIterator& o) const { return p != o.p; }
};

// Thrown by Fail and by the parse callback, and turned into text by ParseResourceScript. It does
// not derive from std::exception, so it needs its own catch clause there.
struct Failure {
    int line;
    std::string what;
};

[[noreturn]] void Fail(const json& at, const std::string& what)
{
    int line = 1;
    if (at.is_object() && at.contains(kLineKey))
        line = at[kLineKey].get<int>();
    throw Failure{line, what};
}

// Answers 0 when no line is known, unlike Fail, which assumes 1.
int LineOf(const json& j)
{
    return j.is_object() && j.contains(kLineKey) ? j[kLineKey].get<int>() : 0;
}

// Turns a misspelt field into an error instead of letting it pass unnoticed. A field added to one
// of the parsers must also be added to the list it hands in here.
void CheckKeys(const json& obj, std::initializer_list<const char*> allowed)
{
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (it.key() == kLineKey)
            continue;
        bool ok = false;
        for (const char* a : allowed)
            ok = ok || it.key() == a;
        if (!ok)
            Fail(obj, "unknown field \"" + it.key() + "\"");
    }
}

// Reads a whole number from min to max, both included. A missing optional field answers fallback,
// which is not checked against the range.
int Int(const json& obj, const char* key, int min, int max, bool required, int fallback = 0)
{
    if (!obj.contains(key)) {
        if (required)
            Fail(obj, std::string("field \"") + key + "\" is missing");
        return fallback;
    }
    const json& v = obj[key];
    // A value written with a fraction, such as 5.0, is refused too, because the JSON reader stores
    // it as floating point.
    if (!v.is_number_integer())
        Fail(obj, std::string("field \"") + key + "\" must be a whole number");
    // The range is checked before the value is narrowed; 70000 cut to 16 bits would otherwise pass
    // as 4464.
    const long long n = v.get<long long>();
    if (n < min || n > max)
        Fail(obj, std::string("field \"") + key + "\" is out of range (" + std::to_string(min) + " to " +
                      std::to_string(max) + ")");
    return static_cast<int>(n);
}

// A missing optional text and an empty one give the same answer, so a caller that must tell them
// apart tests contains first. Required means present, not filled.
std::string Str(const json& obj, const char* key, bool required = false)
{
    if (!obj.contains(key)) {
        if (required)
            Fail(obj, std::string("field \"") + key + "\" is missing");
        return {};
    }
    if (!obj[key].is_string())
        Fail(obj, std::string("field \"") + key + "\" must be text");
    return obj[key].get<std::string>();
}

// A missing field counts as false; a number such as 1 is refused.
bool Flag(const json& obj, const char* key)
{
    if (!obj.contains(key))
        return false;
    if (!obj[key].is_boolean())
        Fail(obj, std::string("field \"") + key + "\" must be true or false");
    return obj[key].get<bool>();
}

// The result holds exactly count values, zeros when an optional field is missing, so callers index
// it without a check. The 16-bit limits also keep the sum of a position and a size well within an
// int.
std::vector<int> Numbers(const json& obj, const char* key, size_t count, bool required)
{
    if (!obj.contains(key)) {
        if (required)
            Fail(obj, std::string("field \"") + key + "\" is missing");
        return std::vector<int>(count, 0);
    }
    const json& a = obj[key];
    if (!a.is_array() || a.size() != count)
        Fail(obj, std::string("field \"") + key + "\" must hold " + std::to_string(count) + " numbers");
    std::vector<int> out;
    for (const json& v : a) {
        if (!v.is_number_integer() || v.get<long long>() < -32768 || v.get<long long>() > 32767)
            Fail(obj, std::string("field \"") + key + "\" must hold whole numbers from -32768 to 32767");
        out.push_back(v.get<int>());
    }
    return out;
}

// Keys of a JSON object are text, so the ids of the bitmap, icon and cursor sections arrive as
// strings. The conversion must reach the end of the text: "12a" stops at the letter and fails.
// Refusing 0 also covers text without digits.
UINT Id(const std::string& key, const json& at)
{
    char* end = nullptr;
    const unsigned long v = std::strtoul(key.c_str(), &end, 10);
    if (key.empty() || !end || *end || v == 0 || v > 65535)
        Fail(at, "resource id \"" + key + "\" must be a number from 1 to 65535");
    return static_cast<UINT>(v);
}

// Ties a control kind of the file to a window class and the style bits it starts with.
struct Kind {
    const char* name;
    const char* cls;
    DWORD style;
};

// Several kinds share one class and differ in style only, such as button, checkbox and groupbox.
// The custom row supplies no class; ParseControl takes it from the "class" field. WS_VISIBLE is
// not listed because ParseControl adds it.
const Kind kKinds[] = {
    {"button", "Button", BS_PUSHBUTTON | WS_TABSTOP},
    {"defbutton", "Button", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"checkbox", "Button", BS_AUTOCHECKBOX | WS_TABSTOP},
    {"radio", "Button", BS_AUTORADIOBUTTON},
    {"groupbox", "Button", BS_GROUPBOX},
    {"edit", "Edit", ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"label", "Static", SS_LEFT | WS_GROUP},
    {"picture", "Static", SS_BITMAP},
    {"icon", "Static", SS_ICON},
    {"listbox", "ListBox", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP},
    {"checklistbox", "CheckListBox", LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_BORDER | WS_VSCROLL | WS_TABSTOP},
    {"combobox", "ComboBox", CBS_DROPDOWN | WS_TABSTOP},
    {"listview", "SysListView32", WS_BORDER | WS_TABSTOP},
    {"treeview", "SysTreeView32", WS_BORDER | WS_TABSTOP},
    {"richedit", "RichEdit20A", ES_MULTILINE | WS_BORDER | WS_TABSTOP},
    {"progress", "msctls_progress32", WS_BORDER},
    {"spin", "msctls_updown32", 0},
    {"custom", "", 0},
};

// One style word of the file: the bits of clear are removed first, then those of set are added.
// With ex the change goes to the extended style instead of the style.
struct Word {
    const char* word;
    DWORD set;
    DWORD clear;
    bool ex;
};

// Words open to every control kind. They are searched before the kind's own words, so a name added
// here would hide the same name in a kind's table.
const Word kCommon[] = {
    {"hidden", 0, WS_VISIBLE, false},   {"disabled", WS_DISABLED, 0, false}, {"tabstop", WS_TABSTOP, 0, false},
    {"notabstop", 0, WS_TABSTOP, false}, {"group", WS_GROUP, 0, false},     {"border", WS_BORDER, 0, false},
    {"noborder", 0, WS_BORDER, false},  {"vscroll", WS_VSCROLL, 0, false},  {"hscroll", WS_HSCROLL, 0, false},
    {"clientedge", WS_EX_CLIENTEDGE, 0, true}, {"staticedge", WS_EX_STATICEDGE, 0, true},
    {"transparent", WS_EX_TRANSPARENT, 0, true}, {"controlparent", WS_EX_CONTROLPARENT, 0, true},
};

// Keyed by window class, not by kind, so a checkbox and a groupbox accept the same words. Where
// words exclude each other, clear covers the whole field they share, so the last one in the file
// decides.
const std::map<std::string, std::vector<Word>>& KindWords()
{
    // Built on first use and never freed, so it stays usable during program exit. ParseControl
    // takes pointers into these vectors, which hold because the map does not change after it is
    // built.
    static const auto* m = new std::map<std::string, std::vector<Word>>{
        {"Button",
         {{"bitmap", BS_BITMAP, 0, false}, {"icon", BS_ICON, 0, false}, {"auto", 0, 0, false},
          {"ownerdraw", BS_OWNERDRAW, BS_TYPEMASK, false}, {"default", BS_DEFPUSHBUTTON, BS_TYPEMASK, false}}},
        {"Edit",
         {{"readonly", ES_READONLY, 0, false}, {"password", ES_PASSWORD, 0, false}, {"multiline", ES_MULTILINE, 0, false},
          {"number", ES_NUMBER, 0, false}, {"autohscroll", ES_AUTOHSCROLL, 0, false},
          {"noautohscroll", 0, ES_AUTOHSCROLL, false}, {"autovscroll", ES_AUTOVSCROLL, 0, false},
          {"right", ES_RIGHT, 0, false}, {"center", ES_CENTER, 0, false}, {"uppercase", ES_UPPERCASE, 0, false},
          {"lowercase", ES_LOWERCASE, 0, false}, {"wantreturn", ES_WANTRETURN, 0, false}}},
        {"Static",
         {{"left", SS_LEFT, SS_TYPEMASK, false}, {"center", SS_CENTER, SS_TYPEMASK, false},
          {"right", SS_RIGHT, SS_TYPEMASK, false}, {"notify", SS_NOTIFY, 0, false}, {"sunken", SS_SUNKEN, 0, false},
          {"centerimage", SS_CENTERIMAGE, 0, false}, {"blackrect", SS_BLACKRECT, SS_TYPEMASK, false},
          {"etched", SS_ETCHEDHORZ, SS_TYPEMASK, false}, {"noprefix", SS_NOPREFIX, 0, false}}},
        {"ListBox",
         {{"sort", LBS_SORT, 0, false}, {"nointegralheight", LBS_NOINTEGRALHEIGHT, 0, false},
          {"multiplesel", LBS_MULTIPLESEL, 0, false}, {"hasstrings", LBS_HASSTRINGS, 0, false},
          {"nonotify", 0, LBS_NOTIFY, false}}},
        {"CheckListBox", {{"sort", LBS_SORT, 0, false}, {"nointegralheight", LBS_NOINTEGRALHEIGHT, 0, false}}},
        {"ComboBox",
         {{"dropdown", CBS_DROPDOWN, 3, false}, {"dropdownlist", CBS_DROPDOWNLIST, 3, false},
          {"simple", CBS_SIMPLE, 3, false}, {"sort", CBS_SORT, 0, false}, {"autohscroll", CBS_AUTOHSCROLL, 0, false},
          {"hasstrings", CBS_HASSTRINGS, 0, false}}},
        {"SysListView32",
         {{"report", LVS_REPORT, LVS_TYPEMASK, false}, {"icon", LVS_ICON, LVS_TYPEMASK, false},
          {"smallicon", LVS_SMALLICON, LVS_TYPEMASK, false}, {"list", LVS_LIST, LVS_TYPEMASK, false},
          {"singlesel", LVS_SINGLESEL, 0, false}, {"showselalways", LVS_SHOWSELALWAYS, 0, false},
          {"sortascending", LVS_SORTASCENDING, 0, false}, {"nosortheader", LVS_NOSORTHEADER, 0, false},
          {"autoarrange", LVS_AUTOARRANGE, 0, false}}},
        {"SysTreeView32",
         {{"hasbuttons", TVS_HASBUTTONS, 0, false}, {"haslines", TVS_HASLINES, 0, false},
          {"linesatroot", TVS_LINESATROOT, 0, false}, {"showselalways", TVS_SHOWSELALWAYS, 0, false},
          {"checkboxes", TVS_CHECKBOXES, 0, false}}},
        {"RichEdit20A",
         {{"readonly", ES_READONLY, 0, false}, {"multiline", ES_MULTILINE, 0, false},
          {"autovscroll", ES_AUTOVSCROLL, 0, false}, {"wantreturn", ES_WANTRETURN, 0, false}}},
        {"msctls_progress32", {{"smooth", PBS_SMOOTH, 0, false}}},
        {"msctls_updown32",
         {{"wrap", UDS_WRAP, 0, false}, {"setbuddyint", UDS_SETBUDDYINT, 0, false},
          {"arrowkeys", UDS_ARROWKEYS, 0, false}, {"alignright", UDS_ALIGNRIGHT, 0, false},
          {"autobuddy", UDS_AUTOBUDDY, 0, false}}},
    };
    return *m;
}

// Dialogs use these words only, not kCommon. "child" and "popup" each clear the other's bit, so
// the later of the two decides.
const Word kDialogWords[] = {
    {"child", WS_CHILD, WS_POPUP, false}, {"popup", WS_POPUP, WS_CHILD, false}, {"control", DS_CONTROL, 0, false},
    {"modalframe", DS_MODALFRAME, 0, false}, {"caption", WS_CAPTION, 0, false}, {"sysmenu", WS_SYSMENU, 0, false},
    {"visible", WS_VISIBLE, 0, false}, {"border", WS_BORDER, 0, false}, {"center", DS_CENTER, 0, false},
    {"thickframe", WS_THICKFRAME, 0, false}, {"minimizebox", WS_MINIMIZEBOX, 0, false},
    {"maximizebox", WS_MAXIMIZEBOX, 0, false}, {"clipchildren", WS_CLIPCHILDREN, 0, false},
    {"clipsiblings", WS_CLIPSIBLINGS, 0, false}, {"controlparent", WS_EX_CONTROLPARENT, 0, true},
    {"disabled", WS_DISABLED, 0, false},
};

// Tables and sizes run in parallel: sizes[t] is the number of entries in tables[t]. The list is
// applied in order, so a later word can undo an earlier one: "border" followed by "noborder"
// leaves the border off. An unknown word is an error that names kindName.
void ApplyStyles(const json& obj, const char* key, DWORD& style, DWORD& exStyle, const std::vector<const Word*>& tables,
                 const std::vector<size_t>& sizes, const std::string& kindName)
{
    if (!obj.contains(key))
        return;
    const json& a = obj[key];
    if (!a.is_array())
        Fail(obj, std::string("field \"") + key + "\" must be a list");
    for (const json& v : a) {
        if (v.is_number_unsigned() || v.is_number_integer()) {
            const long long n = v.get<long long>();
            // A number must fit in 32 bits. It is only added to style, so it can neither clear a
            // bit nor reach exStyle.
            if (n < 0 || n > 0xFFFFFFFFLL)
                Fail(obj, "style number out of range");
            style |= static_cast<DWORD>(n);
            continue;
        }
        if (!v.is_string())
            Fail(obj, std::string("field \"") + key + "\" must hold words or numbers");
        const std::string w = v.get<std::string>();
        bool found = false;
        // The first table that knows the word wins: the break leaves the inner loop, and found
        // ends the outer one.
        for (size_t t = 0; t < tables.size() && !found; ++t)
            for (size_t i = 0; i < sizes[t]; ++i)
                if (w == tables[t][i].word) {
                    const Word& wd = tables[t][i];
                    DWORD& target = wd.ex ? exStyle : style;
                    // Clearing comes first because some styles are values of a field of several
                    // bits, where a plain OR could mix two of them. For a label, "center" empties
                    // the SS_TYPEMASK bits and then sets SS_CENTER.
                    target = (target & ~wd.clear) | wd.set;
                    found = true;
                    break;
                }
        if (!found)
            Fail(obj, "unknown style \"" + w + "\" for " + kindName);
    }
}

// Builds the template of one entry of a dialog's "controls" list. The kind fixes the class and the
// starting style, and the class then selects the style words, so the steps have to stay in this
// order.
ControlTemplate ParseControl(const json& c)
{
    if (!c.is_object())
        Fail(c, "a control must be an object");
    CheckKeys(c, {"id", "kind", "class", "text", "rect", "style", "image", "data"});
    ControlTemplate t;
    t.line = LineOf(c);
    // A control without an id gets -1, which may also be written out in the file.
    t.id = Int(c, "id", -1, 65535, false, -1);
    const std::string kind = Str(c, "kind", true);
    const Kind* k = nullptr;
    for (const Kind& kk : kKinds)
        if (kind == kk.name)
            k = &kk;
    if (!k)
        Fail(c, "unknown control kind \"" + kind + "\"");
    t.className = k->cls;
    // The class must be final before the lookup in KindWords further down. Naming a class on
    // another kind is an error, as the kind already decides it.
    if (kind == "custom")
        t.className = Str(c, "class", true);
    else if (c.contains("class"))
        Fail(c, "only a custom control names its class");
    // Controls are visible by default. This has to come before ApplyStyles so that "hidden" can
    // clear the bit again.
    t.style = k->style | WS_VISIBLE;
    t.text = Str(c, "text");
    auto r = Numbers(c, "rect", 4, true);
    // Numbers lets negative values through, which suits x and y, so width and height need a check
    // of their own.
    if (r[2] < 0 || r[3] < 0)
        Fail(c, "a control's width and height must not be negative");
    // The file gives x, y, width and height while CRect takes edges: [10, 20, 50, 14] becomes 10,
    // 20, 60, 34.
    t.rect = CRect(r[0], r[1], r[0] + r[2], r[1] + r[3]);
    std::vector<const Word*> tables{kCommon};
    std::vector<size_t> sizes{std::size(kCommon)};
    // A custom control that names a listed class, such as Edit, gets the words of that class as
    // well; a class not listed has the common words only. Both vectors must grow together.
    auto kw = KindWords().find(t.className);
    if (kw != KindWords().end()) {
        tables.push_back(kw->second.data());
        sizes.push_back(kw->second.size());
    }
    ApplyStyles(c, "style", t.style, t.exStyle, tables, sizes, "kind " + kind);
    if (c.contains("style") && kind == "checkbox")
        for (const json& v : c["style"]) {
            if (v == "3state")
                t.style = (t.style & ~BS_TYPEMASK) | BS_AUTO3STATE;
            if (v == "manual")
                t.style = (t.style & ~BS_TYPEMASK) | BS_CHECKBOX;
        }
    if (c.contains("style") && kind == "radio")
        for (const json& v : c["style"])
            if (v == "manual")
                t.style = (t.style & ~BS_TYPEMASK) | BS_RADIOBUTTON;
    // A missing field gives 0. The range excludes negative numbers, so the cast keeps the value.
    t.image = static_cast<UINT>(Int(c, "image", 0, 65535, false));
    // The texts keep the order of the file, and a single entry that is not text fails the control.
    if (c.contains("data")) {
        const json& d = c["data"];
        if (!d.is_array())
            Fail(c, "field \"data\" must be a list of texts");
        for (const json& s : d) {
            if (!s.is_string())
                Fail(c, "field \"data\" must be a list of texts");
            t.data.push_back(s.get<std::string>());
        }
    }
    return t;
}

// Builds the template of one entry of the "dialogs" list. File and line are kept in the template
// along with the content.
DialogTemplate ParseDialog(const json& d, const std::string& file)
{
    if (!d.is_object())
        Fail(d, "a dialog must be an object");
    CheckKeys(d, {"id", "caption", "style", "exstyle", "pos", "size", "font", "controls"});
    DialogTemplate t;
    t.file = file;
    t.line = LineOf(d);
    t.id = static_cast<UINT>(Int(d, "id", 1, 65535, true));
    t.caption = Str(d, "caption");
    // The starting style must be set before ApplyStyles, where "child" swaps it for WS_CHILD.
    t.style = WS_POPUP;
    ApplyStyles(d, "style", t.style, t.exStyle, {kDialogWords}, {std::size(kDialogWords)}, "a dialog");
    // The position may be missing and is then 0, 0; the size may not. Position [5, 5] with size
    // [200, 100] gives the edges 5, 5, 205, 105.
    auto pos = Numbers(d, "pos", 2, false);
    auto size = Numbers(d, "size", 2, true);
    if (size[0] < 0 || size[1] < 0)
        Fail(d, "a dialog's size must not be negative");
    t.rect = CRect(pos[0], pos[1], pos[0] + size[0], pos[1] + size[1]);
    if (d.contains("font")) {
        const json& f = d["font"];
        // The order of the tests matters: the list's size is checked before its elements are read,
        // and the type of the second before its value. Without a "font" field the template keeps
        // its own defaults.
        if (!f.is_array() || f.size() != 2 || !f[0].is_string() || !f[1].is_number_integer() || f[1].get<long long>() < 1 ||
            f[1].get<long long>() > 72)
            Fail(d, "field \"font\" must be [face, points from 1 to 72]");
        t.fontFace = f[0].get<std::string>();
        t.fontPoints = f[1].get<int>();
    }
    if (d.contains("controls")) {
        const json& cs = d["controls"];
        if (!cs.is_array())
            Fail(d, "field \"controls\" must be a list");
        // Most errors inside a control are reported at the control's own line, because
        // ParseControl hands the control object to Fail.
        for (const json& c : cs)
            t.controls.push_back(ParseControl(c));
    }
    return t;
}

// Reads one list of items and calls itself for each pop-up. The owner is the object that holds the
// list; it serves for error lines only, since a list carries none.
std::vector<MenuItemTemplate> ParseMenuItems(const json& owner, const json& items, int depth)
{
    if (!items.is_array())
        Fail(owner, "field \"items\" must be a list");
    // The top list has depth 0, so nine levels of lists are accepted and a tenth fails.
    if (depth > 8)
        Fail(owner, "menus nested too deep");
    std::vector<MenuItemTemplate> out;
    for (const json& it : items) {
        if (!it.is_object())
            Fail(owner, "a menu item must be an object");
        CheckKeys(it, {"text", "id", "separator", "popup", "items", "grayed", "checked", "break"});
        MenuItemTemplate m;
        m.grayed = Flag(it, "grayed");
        m.checked = Flag(it, "checked");
        m.menuBarBreak = Flag(it, "break");
        // The separator test comes first, so such an item takes no text, id or pop-up from the
        // file.
        if (Flag(it, "separator")) {
            m.separator = true;
        } else if (it.contains("popup")) {
            // The "popup" field holds the title itself, not a flag. A pop-up reads no id but must
            // have a list of items, which may be empty.
            m.popup = true;
            m.text = Str(it, "popup");
            if (!it.contains("items"))
                Fail(it, "a pop-up needs \"items\"");
            m.items = ParseMenuItems(it, it["items"], depth + 1);
        } else {
            m.text = Str(it, "text");
            // The id may be left out only on an item with "break", where it becomes 0. An id of 0
            // may also be written out.
            m.id = static_cast<UINT>(Int(it, "id", 0, 65535, !m.menuBarBreak));
        }
        out.push_back(std::move(m));
    }
    return out;
}

// Turns the key name of an accelerator into a virtual key code. Apart from single letters, names
// must match exactly, case included.
WORD KeyCode(const std::string& k, const json& at)
{
    // The virtual key code of a letter or digit equals its upper-case ASCII character, so "s" and
    // "S" both give 0x53. The casts matter because isalnum and toupper are undefined for negative
    // char values.
    if (k.size() == 1 && std::isalnum(static_cast<unsigned char>(k[0])))
        return static_cast<WORD>(std::toupper(static_cast<unsigned char>(k[0])));
    static const std::map<std::string, WORD> named = {
        {"Back", VK_BACK},  {"Tab", VK_TAB},     {"Enter", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Space", VK_SPACE},
        {"PageUp", VK_PRIOR}, {"PageDown", VK_NEXT}, {"End", VK_END}, {"Home", VK_HOME},    {"Left", VK_LEFT},
        {"Up", VK_UP},      {"Right", VK_RIGHT}, {"Down", VK_DOWN},  {"Insert", VK_INSERT}, {"Delete", VK_DELETE}};
    auto it = named.find(k);
    if (it != named.end())
        return it->second;
    // atoi stops at the first character that is no digit, so it is find_first_not_of that refuses
    // "F1x". "F12" gives VK_F1 + 11. A lone "F" has already been answered as a letter above.
    if (k.size() >= 2 && k[0] == 'F') {
        int n = std::atoi(k.c_str() + 1);
        if (n >= 1 && n <= 24 && k.find_first_not_of("0123456789", 1) == std::string::npos)
            return static_cast<WORD>(VK_F1 + n - 1);
    }
    Fail(at, "unknown key \"" + k + "\"");
}

// Fills out section by section; a section may be missing. The first error throws and leaves out
// partly filled, so the caller has to pass one it can throw away.
void ParseInto(const json& root, const std::string& file, ResourceScript& out)
{
    if (!root.is_object())
        Fail(root, "the file must hold one object");
    CheckKeys(root, {"dialogs", "menus", "accelerators", "bitmaps", "icons", "cursors"});
    if (root.contains("dialogs")) {
        if (!root["dialogs"].is_array())
            Fail(root, "\"dialogs\" must be a list");
        for (const json& d : root["dialogs"]) {
            DialogTemplate t = ParseDialog(d, file);
            // A repeated id is an error at the line of the second dialog, not a replacement of the
            // first.
            if (out.dialogs.count(t.id))
                Fail(d, "dialog " + std::to_string(t.id) + " is given twice");
            out.dialogs.emplace(t.id, std::move(t));
        }
    }
    if (root.contains("menus")) {
        if (!root["menus"].is_array())
            Fail(root, "\"menus\" must be a list");
        for (const json& m : root["menus"]) {
            if (!m.is_object())
                Fail(root, "a menu must be an object");
            CheckKeys(m, {"id", "items"});
            UINT id = static_cast<UINT>(Int(m, "id", 1, 65535, true));
            if (!m.contains("items"))
                Fail(m, "a menu needs \"items\"");
            // This check has to come before the assignment below, which would overwrite the
            // earlier menu.
            if (out.menus.count(id))
                Fail(m, "menu " + std::to_string(id) + " is given twice");
            out.menus[id] = ParseMenuItems(m, m["items"], 0);
        }
    }
    if (root.contains("accelerators")) {
        if (!root["accelerators"].is_array())
            Fail(root, "\"accelerators\" must be a list");
        for (const json& a : root["accelerators"]) {
            if (!a.is_object())
                Fail(root, "an accelerator table must be an object");
            CheckKeys(a, {"id", "keys"});
            UINT id = static_cast<UINT>(Int(a, "id", 1, 65535, true));
            if (!a.contains("keys") || !a["keys"].is_array())
                Fail(a, "an accelerator table needs a list \"keys\"");
            std::vector<AccelTemplate> keys;
            for (const json& k : a["keys"]) {
                if (!k.is_object())
                    Fail(a, "a key must be an object");
                CheckKeys(k, {"key", "ctrl", "shift", "alt", "id"});
                AccelTemplate t;
                t.key = KeyCode(Str(k, "key", true), k);
                // KeyCode answers virtual key codes, so FVIRTKEY is set on each entry. Ctrl with
                // Shift gives 0x1 | 0x8 | 0x4, which is 0xD.
                t.virt = FVIRTKEY | (Flag(k, "ctrl") ? FCONTROL : 0) | (Flag(k, "shift") ? FSHIFT : 0) | (Flag(k, "alt") ? FALT : 0);
                t.cmd = static_cast<WORD>(Int(k, "id", 1, 65535, true));
                keys.push_back(t);
            }
            out.accelerators[id] = std::move(keys);
        }
    }
    // Shared walk over the sections that map an id to a file. The callback gets the checked id,
    // the value and the section object, whose line is used for errors, as a plain file name
    // carries none.
    auto table = [&](const char* name, auto&& each) {
        if (!root.contains(name))
            return;
        const json& t = root[name];
        if (!t.is_object())
            Fail(root, std::string("\"") + name + "\" must be an object of id: file");
        // The section is an object too and so holds the hidden line member, which Id would refuse
        // as a number.
        for (auto it = t.begin(); it != t.end(); ++it)
            if (it.key() != kLineKey)
                each(Id(it.key(), t), it.value(), t);
    };
    table("bitmaps", [&](UINT id, const json& v, const json& at) {
        if (!v.is_string())
            Fail(at, "bitmap " + std::to_string(id) + " must name a file");
        out.bitmaps[id] = v.get<std::string>();
    });
    table("icons", [&](UINT id, const json& v, const json& at) {
        std::vector<std::string> files;
        if (v.is_string())
            files.push_back(v.get<std::string>());
        else if (v.is_array())
            for (const json& f : v) {
                if (!f.is_string())
                    Fail(at, "icon " + std::to_string(id) + " must name files");
                files.push_back(f.get<std::string>());
            }
        // Catches both an empty list and a value that is neither text nor a list, since each
        // leaves files empty.
        if (files.empty())
            Fail(at, "icon " + std::to_string(id) + " must name a file");
        out.icons[id] = std::move(files);
    });
    table("cursors", [&](UINT id, const json& v, const json& at) {
        CursorTemplate c;
        if (v.is_string()) {
            c.file = v.get<std::string>();
        } else if (v.is_object()) {
            CheckKeys(v, {"file", "hotspot"});
            c.file = Str(v, "file", true);
            // A missing hotspot gives two zeros here. A cursor written as plain text sets the file
            // only and keeps the hotspot of a new CursorTemplate.
            auto hs = Numbers(v, "hotspot", 2, false);
            c.hotspot = POINT{hs[0], hs[1]};
        } else {
            Fail(at, "cursor " + std::to_string(id) + " must name a file");
        }
        out.cursors[id] = c;
    });
}

}  // namespace

// Works in two steps: the JSON reader builds a tree, into which the callback puts line numbers,
// and ParseInto then checks the tree and fills the result. On failure it answers false, describes
// the problem in error and leaves out untouched; on success it clears error.
bool ParseResourceScript(const std::string& text, const std::string& file, ResourceScript& out, std::string& error)
{
    int line = 1;
    // Stack of the lines where the open objects began. Objects nest, so the one that closes is the
    // last that was opened.
    std::vector<int> starts;
    bool tooDeep = false;
    json root;
    try {
        CountingIterator first{text.data(), &line}, last{text.data() + text.size(), &line};
        root = json::parse(first, last, [&](int depth, json::parse_event_t event, json& parsed) {
            // Throwing leaves json::parse at once and ends in the Failure handler below, so the
            // rest of the text is not read.
            if (depth > kMaxNesting) {
                tooDeep = true;
                throw Failure{line, "nested too deep"};
            }
            // At this event the reader has passed the brace and nothing after it, so the counter
            // still gives the brace's line.
            if (event == json::parse_event_t::object_start)
                starts.push_back(line);
            if (event == json::parse_event_t::object_end && !starts.empty()) {
                // The object can take the extra member only now that it is complete, so the line
                // saved at its start is added at its end.
                parsed[kLineKey] = starts.back();
                starts.pop_back();
            }
            return true;
        });
    } catch (const Failure& f) {
        error = file + ":" + std::to_string(f.line) + ": " + f.what;
        return false;
    } catch (const json::parse_error& e) {
        size_t upto = std::min<size_t>(e.byte ? e.byte - 1 : 0, text.size());
        int errLine = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(upto), '\n'));
        std::string what = e.what();
        // Drops the library's own prefix, which carries its own position, because file and line
        // already stand in front.
        size_t cut = what.find("syntax error");
        error = file + ":" + std::to_string(errLine) + ": " + (cut == std::string::npos ? what : what.substr(cut));
        return false;
    } catch (const std::exception& e) {
        error = file + ":" + std::to_string(line) + ": " + e.what();
        return false;
    }
    (void)tooDeep;
    // Filled apart from out, so an error halfway through ParseInto leaves the caller's script as
    // it was.
    ResourceScript result;
    result.path = file;
    try {
        ParseInto(root, file, result);
    } catch (const Failure& f) {
        error = file + ":" + std::to_string(f.line) + ": " + f.what;
        return false;
    } catch (const std::exception& e) {
        error = file + ": " + e.what();
        return false;
    }
    out = std::move(result);
    error.clear();
    return true;
}

}  // namespace window
