/*
 * Measures the visible child controls of a live window as they are drawn and reports what is cut
 * off, unreadable, overlapping or ambiguous. CheckLayout first copies each child into an Item,
 * runs the checks of single controls over that list, and then compares the controls with one
 * another for shared Alt letters and overlapping rectangles. The checks append to one result
 * vector, so the problems come out in the order the checks run, and Describe turns them into text.
 * An Item keeps only a handle to its control: fonts, combo entries, pictures and Qt widgets are
 * looked up during the checks, so the window has to stay alive until CheckLayout returns.
 */
#include "WindowQt/LayoutCheck.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>

#include "Window/Controls.h"
#include "Window/DC.h"
#include "Window/Gdi.h"
#include "Window/Image.h"
#include "WindowQt/Backend.h"
#include "WindowQt/Fonts.h"
#include "WindowQt/Look.h"
#include "WindowQt/Widgets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>
#include <strings.h>

namespace window::qt {
namespace {

// A snapshot of one child, taken once so that the later passes agree on the same geometry and
// text. The text is raw, with its '&' marks still in it; Shown strips them for measuring and
// messages.
struct Item {
    HWND hwnd;
    int id;
    std::string className;
    DWORD style;
    CRect rect;  // in the window's client coordinates, as shown
    std::string text;
};

// Window class names are case-insensitive, so "BUTTON" and "Button" must match alike.
bool Is(const Item& c, const char* name)
{
    return ::strcasecmp(c.className.c_str(), name) == 0;
}

bool IsGroupBox(const Item& c)
{
    // Button types are numbers in the low bits, not flags, so they are masked and compared whole.
    // BS_GROUPBOX is 7 and BS_AUTOCHECKBOX is 3: a plain bit test for 3 would also accept a group
    // box.
    return Is(c, "Button") && (c.style & BS_TYPEMASK) == BS_GROUPBOX;
}

bool IsCheckOrRadio(const Item& c)
{
    if (!Is(c, "Button"))
        return false;
    switch (c.style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return true;
    default:
        return false;
    }
}

bool IsRichEdit(const Item& c)
{
    for (const char* rich : {"RICHEDIT", "RichEdit20A", "RichEdit20W", "RICHEDIT50W"})
        if (Is(c, rich))
            return true;
    return false;
}

// Gives null when there is no current backend or it has no widget for the handle; the checks built
// on this then skip the control without reporting anything.
QWidget* WidgetOfItem(const Item& c)
{
    QtBackend* backend = Current();
    return backend ? backend->WidgetOf(c.hwnd) : nullptr;
}

// The letter Alt reaches the control by: a button's, a label's (which gives the focus on).
char MnemonicOf(const Item& c)
{
    if (Is(c, "Button")) {
        // An owner-drawn or picture button doesn't show its text as an ordinary label, so an '&'
        // in it marks no visible letter.
        if ((c.style & BS_TYPEMASK) == BS_OWNERDRAW || (c.style & (BS_BITMAP | BS_ICON)))
            return 0;
        return Mnemonic(c.text);
    }
    if (Is(c, "Static")) {
        const DWORD type = c.style & SS_TYPEMASK;
        // Only the three plain text types count, and with SS_NOPREFIX an '&' is an ordinary
        // character.
        if ((type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT) ||
            (c.style & SS_NOPREFIX))
            return 0;
        return Mnemonic(c.text);
    }
    return 0;
}

// Every entry of a tree or list shown whole: its label on one line, or wrapped onto the lines of its
// row when the view wraps, in the room the view's style gives it beside its picture.
void CheckItems(const Item& c, const std::string& where, std::vector<LayoutProblem>& out)
{
    // The cast also yields null for a widget of another class, so a tree or list not shown through
    // a QTreeWidget is passed over.
    auto* view = qobject_cast<QTreeWidget*>(WidgetOfItem(c));
    if (!view)
        return;
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        items.push_back(view->topLevelItem(i));
    // The list grows while it is walked: the children of an expanded entry go to its end and are
    // reached later, level by level. This needs an index, since push_back may reallocate and
    // invalidate iterators. Children of collapsed entries are never added, as they are not on
    // show.
    for (size_t k = 0; k < items.size(); ++k) {
        QTreeWidgetItem* item = items[k];
        if (item->isExpanded())
            for (int i = 0; i < item->childCount(); ++i)
                items.push_back(item->child(i));
        if (item->isHidden() || view->isColumnHidden(0))
            continue;
        const QRect rect = view->visualItemRect(item);
        const QString text = item->text(0);
        if (text.isEmpty() || rect.isEmpty())
            continue;
        // an entry without a font of its own is drawn in the view's
        const QFontMetrics fm(item->data(0, Qt::FontRole).isValid() ? item->font(0) : view->font());
        const int room = TreeEntryLayout(view, item, rect.width()).textWidth;
        // The height of 100000 leaves wrapping limited by the width alone. Without wrapping, a
        // long label shows up as too wide; with wrapping it shows up as too tall, or as too wide
        // when a single word exceeds the room.
        const QRect needed = fm.boundingRect(QRect(0, 0, room, 100000),
                                             view->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine, text);
        if (needed.width() > room || needed.height() > rect.height()) {
            std::ostringstream s;
            s << "entry \"" << ToUtf8(text) << "\" needs " << needed.width() << " x " << needed.height()
              << " px, it has " << room << " x " << rect.height();
            out.push_back(LayoutProblem{where, LayoutProblem::TextClipped, c.id, 0, s.str()});
        }
    }
}

// A rich edit (a help pane) holds its whole text.
void CheckRichText(const Item& c, const std::string& where, std::vector<LayoutProblem>& out)
{
    auto* edit = qobject_cast<QTextEdit*>(WidgetOfItem(c));
    if (!edit || edit->document()->isEmpty())
        return;
    QTextDocument* doc = edit->document();
    // The height of a document depends on the width it is wrapped to, so the width is set before
    // the size is read. This acts on the document of the live widget, not on a copy.
    doc->setTextWidth(edit->viewport()->width());
    const int tall = static_cast<int>(doc->documentLayout()->documentSize().height());
    if (tall > edit->viewport()->height()) {
        std::ostringstream s;
        s << "the text \"" << ToUtf8(doc->toPlainText().left(40)) << "...\" takes " << tall
          << " px, the pane shows " << edit->viewport()->height();
        out.push_back(LayoutProblem{where, LayoutProblem::TextClipped, c.id, 0, s.str()});
    }
}

// The text of a check box, radio button or group box against the window's colour beneath it.
void CheckContrast(const Item& c, const QImage* surface, const std::string& where, std::vector<LayoutProblem>& out)
{
    QWidget* widget = WidgetOfItem(c);
    if (!widget || !surface || surface->isNull() || c.text.empty())
        return;
    // The sample point lies one pixel inside the left edge. For a group box it is also one pixel
    // below the top; for the others it is at mid-height, so a check box from 20 to 36 is sampled
    // at 28. The point is in client coordinates and is used directly as a pixel position in the
    // surface.
    const QPoint at(c.rect.left + 1, IsGroupBox(c) ? c.rect.top + 1 : (c.rect.top + c.rect.bottom) / 2);
    if (!surface->rect().contains(at))
        return;
    const QColor beneath = surface->pixelColor(at);
    const bool enabled = widget->isEnabled();
    const QColor text = widget->palette().color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    const double contrast = Contrast(text, beneath);
    // Disabled text is meant to look faint and gets a lower limit: a contrast of 3.1 is reported
    // for an enabled control and accepted for a disabled one.
    const double need = enabled ? 4.5 : 2.0;
    if (contrast < need) {
        std::ostringstream s;
        s.precision(2);
        s << (enabled ? "" : "disabled ") << "text " << ToUtf8(text.name()) << " on " << ToUtf8(beneath.name())
          << ": contrast " << std::fixed << contrast << ", at least " << need;
        out.push_back(LayoutProblem{where, LayoutProblem::LowContrast, c.id, 0, s.str()});
    }
}

// Text as shown: "&&" is one '&', a single '&' marks the next character.
std::string Shown(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Skipping the '&' and copying whatever follows handles both cases at once: "Save &&
        // E&xit" becomes "Save & Exit". An '&' at the very end has nothing to mark and is dropped.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        out += text[i];
    }
    return out;
}

// Metrics such as indicator width differ between styles, so the widget's own style is preferred
// and the application's is the fallback.
QStyle* StyleOf(HWND hwnd)
{
    if (QtBackend* backend = Current())
        if (QWidget* w = backend->WidgetOf(hwnd))
            return w->style();
    return QApplication::style();
}

FontDesc FontOfControl(HWND hwnd)
{
    auto font = reinterpret_cast<HFONT>(::SendMessage(hwnd, WM_GETFONT, 0, 0));
    // WM_GETFONT answers null for a control that was never given a font, hence the stock font.
    return FontOf(font ? font : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
}

// The combo box's shown height: Qt's widget when it has one, else one line and its frame.
int ComboHeight(const Item& c, const QFontMetrics& fm)
{
    if (QtBackend* backend = Current())
        if (QWidget* w = backend->WidgetOf(c.hwnd))
            return std::min(c.rect.Height(), w->height());
    // The rectangle of a combo box can include its drop-down list. With a font 16 px high, a
    // rectangle of 120 px counts as 24 px; the minimum means that the height is never enlarged.
    return std::min(c.rect.Height(), fm.height() + 8);
}

// Adds at most one problem per control: each branch stops after its first report. Classes other
// than Static, Button and ComboBox are not measured here.
void CheckText(const Item& c, const std::string& where, std::vector<LayoutProblem>& out)
{
    const FontDesc font = FontOfControl(c.hwnd);
    const QFontMetrics fm(ToQFont(font));
    const int width = c.rect.Width(), height = c.rect.Height();
    auto clipped = [&](const std::string& detail) {
        out.push_back(LayoutProblem{where, LayoutProblem::TextClipped, c.id, 0, detail});
    };
    auto wide = [&](int need, const std::string& text) {
        std::ostringstream s;
        s << "\"" << text << "\" needs " << need << " px, the control is " << width << " px wide";
        clipped(s.str());
    };
    QStyle* style = StyleOf(c.hwnd);
    if (Is(c, "Static")) {
        const DWORD type = c.style & SS_TYPEMASK;
        if ((type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT) || c.text.empty())
            return;
        // The text is broken into lines at the control's width, with '&' treated as the control
        // itself would treat it.
        const UINT format = DT_WORDBREAK | ((c.style & SS_NOPREFIX) ? DT_NOPREFIX : 0u);
        const std::vector<std::string> lines = LayoutText(font, c.text, width, format);
        int widest = 0;
        for (const std::string& l : lines)
            widest = std::max(widest, static_cast<int>(Backend().Extent(font, l).cx));
        const int tall = static_cast<int>(lines.size()) * static_cast<int>(Backend().Metrics(font).tmHeight);
        // Width comes first because a line still too wide after wrapping can't be helped by more
        // height. Otherwise the lines are added up: three lines of 16 px take 48 px and do not fit
        // a control 40 px high.
        if (widest > width) {
            wide(widest, Shown(c.text));
        } else if (tall > height) {
            std::ostringstream s;
            s << "\"" << Shown(c.text) << "\" takes " << lines.size() << " lines, " << tall << " px; the control is "
              << height << " px high";
            clipped(s.str());
        }
        return;
    }
    if (Is(c, "Button")) {
        const std::string text = Shown(c.text);
        if (text.empty() || (c.style & (BS_BITMAP | BS_ICON)))
            return;
        // A text of several lines needs its widest line.
        int advance = 0;
        for (const QString& line : ToQString(text).split(QLatin1Char('\n')))
            advance = std::max(advance, fm.horizontalAdvance(line));
        // To the text is added what the button type draws beside or around it. For a group box
        // with a text of 80 px and an average character of 6 px, that makes 80 + 12 + 4 = 96 px.
        int need = advance;
        switch (c.style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            need += style->pixelMetric(QStyle::PM_IndicatorWidth) + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
            break;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            need += style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                    style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
            break;
        case BS_GROUPBOX:
            need += 2 * fm.averageCharWidth() + 4;
            break;
        case BS_OWNERDRAW:
            // The owner paints this button, so its text says nothing about the width needed.
            return;
        default:
            need += 2 * style->pixelMetric(QStyle::PM_ButtonMargin) + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
            break;
        }
        if (need > width)
            wide(need, text);
        return;
    }
    if (Is(c, "ComboBox")) {
        // Room taken by the drop-down arrow and the frame, which every entry has to do without.
        const int arrow = style->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8;
        const int n = static_cast<int>(::SendMessage(c.hwnd, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            const int length = static_cast<int>(::SendMessage(c.hwnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0));
            // Covers both an empty entry and the negative CB_ERR. A negative count likewise just
            // keeps the loop from running.
            if (length <= 0)
                continue;
            // CB_GETLBTEXT writes a terminating null after the text, so the buffer needs one more
            // character than the reported length; the resize below removes it again.
            std::string entry(static_cast<size_t>(length) + 1, '\0');
            ::SendMessage(c.hwnd, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry.data()));
            entry.resize(static_cast<size_t>(length));
            const int need = fm.horizontalAdvance(ToQString(entry)) + arrow;
            if (need > width) {
                // The first entry that is too wide is enough; further ones would repeat the same
                // problem for the same control.
                wide(need, entry);
                return;
            }
        }
    }
}

// A picture (a bitmap or icon static) as shown: something other than one plain colour, and a
// bitmap that fits the control.
void CheckPicture(const Item& c, const std::string& where, std::vector<LayoutProblem>& out)
{
    const DWORD type = c.style & SS_TYPEMASK;
    if (!Is(c, "Static") || (type != SS_BITMAP && type != SS_ICON))
        return;
    auto problem = [&](const std::string& detail) {
        out.push_back(LayoutProblem{where, LayoutProblem::Picture, c.id, 0, detail});
    };
    const auto bitmap = reinterpret_cast<HBITMAP>(::SendMessage(c.hwnd, STM_GETIMAGE, IMAGE_BITMAP, 0));
    // Only a bitmap has its size compared; for an icon this stays null and just the check for a
    // blank picture applies.
    const auto image = type == SS_BITMAP && bitmap ? BitmapImage(bitmap) : nullptr;
    // As drawn: pictures shrink with the dialog units.
    auto drawn = [](int v) { return std::max(1, static_cast<int>(std::floor(v * PictureScale()))); };
    // Sizes are scaled and rounded down, but to no less than one pixel: at a scale of 0.75, 33 px
    // become 24 and 1 px stays 1.
    if (image && (drawn(image->width) > c.rect.Width() || drawn(image->height) > c.rect.Height())) {
        std::ostringstream s;
        s << "its " << drawn(image->width) << " x " << drawn(image->height) << " picture is cut to " << c.rect.Width()
          << " x " << c.rect.Height();
        problem(s.str());
    }
    QtBackend* backend = Current();
    QWidget* widget = backend ? backend->WidgetOf(c.hwnd) : nullptr;
    if (!widget)
        return;
    const QImage shown = widget->grab().toImage();
    // Leaves at the first pixel that differs from the top left one. Only a grab of a single
    // colour, or one without pixels, gets past the loops and is reported, possibly in addition to
    // the size problem above.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != shown.pixel(0, 0))
                return;
    problem("it shows nothing");
}

}  // namespace

// Returns the first marked character in upper case, or 0 if there is none: "Save && E&xit" gives
// 'X', because the pair "&&" is skipped as a whole. Writing the bound as i + 1 < size keeps empty
// text from underflowing and ignores an '&' at the end.
char Mnemonic(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

// Takes in taken the letters the frame already uses, in either case. Only direct children are
// examined; a handle that is no window gives an empty result.
std::vector<LayoutProblem> CheckLayout(CWnd& window, const std::string& where, const std::string& taken)
{
    std::vector<LayoutProblem> out;
    if (!::IsWindow(window.m_hWnd))
        return out;
    CRect client;
    window.GetClientRect(&client);
    std::vector<Item> items;
    for (CWnd* child = window.GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        // Tests the child's own style bit, which stays set even while the parent is hidden, so a
        // window can be checked before it is shown.
        if (!(child->GetStyle() & WS_VISIBLE))
            continue;
        Item c{child->m_hWnd, child->GetDlgCtrlID(), {}, child->GetStyle(), {}, {}};
        c.className = child->GetClassName().GetString();
        // The rectangle arrives in screen coordinates and must be converted before it can be
        // compared with the client area or used to sample the surface.
        child->GetWindowRect(&c.rect);
        window.ScreenToClient(&c.rect);
        CString text;
        child->GetWindowText(text);
        c.text = text.GetString();
        // Done before the item is stored, so that the closed height is what the bounds and overlap
        // tests see; a drop-down list would otherwise appear to cover the controls below.
        if (Is(c, "ComboBox")) {
            const QFontMetrics fm(ToQFont(FontOfControl(c.hwnd)));
            c.rect.bottom = c.rect.top + ComboHeight(c, fm);
        }
        items.push_back(std::move(c));
    }
    for (const Item& c : items) {
        // Right and bottom are exclusive edges, so touching the border is allowed: in a client
        // area 300 px wide, a right edge of 300 passes and 301 is reported.
        if (c.rect.left < client.left || c.rect.top < client.top || c.rect.right > client.right ||
            c.rect.bottom > client.bottom) {
            std::ostringstream s;
            s << "(" << c.rect.left << ", " << c.rect.top << ", " << c.rect.right << ", " << c.rect.bottom
              << ") leaves the client area (" << client.Width() << " x " << client.Height() << ")";
            out.push_back(LayoutProblem{where, LayoutProblem::Outside, c.id, 0, s.str()});
        }
        CheckText(c, where, out);
        CheckPicture(c, where, out);
        if (Is(c, "SysTreeView32") || Is(c, "SysListView32"))
            CheckItems(c, where, out);
        if (IsRichEdit(c))
            CheckRichText(c, where, out);
        if (IsCheckOrRadio(c) || IsGroupBox(c))
            CheckContrast(c, Current() ? Current()->SurfaceOf(window.m_hWnd) : nullptr, where, out);
    }
    // Maps each letter to the first control that uses it. The pointers lead into items, which must
    // not grow or be reordered from here on.
    std::map<char, const Item*> marks;
    for (const Item& c : items) {
        const char letter = MnemonicOf(c);
        if (!letter)
            continue;
        std::ostringstream s;
        // The letter is in upper case, so its lower case form is looked up as well.
        if (std::string::npos != taken.find(letter) ||
            std::string::npos != taken.find(static_cast<char>(std::tolower(static_cast<unsigned char>(letter))))) {
            s << "Alt+" << letter << " of \"" << Shown(c.text) << "\" is the frame's";
            out.push_back(LayoutProblem{where, LayoutProblem::MnemonicClash, c.id, 0, s.str()});
            // A letter of the frame never enters marks, so two controls using it are each reported
            // against the frame and not against each other.
            continue;
        }
        // emplace leaves an existing entry alone, so a third control with the same letter is again
        // reported against the first one.
        auto [at, fresh] = marks.emplace(letter, &c);
        if (!fresh) {
            s << "Alt+" << letter << " of \"" << Shown(at->second->text) << "\" and \"" << Shown(c.text) << "\"";
            out.push_back(LayoutProblem{where, LayoutProblem::MnemonicClash, at->second->id, c.id, s.str()});
        }
    }
    // Starting k after i visits each pair once and never compares a control with itself.
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t k = i + 1; k < items.size(); ++k) {
            const Item& a = items[i];
            const Item& b = items[k];
            CRect both;
            // IntersectRect returns false for an empty intersection, so controls that merely share
            // an edge do not overlap.
            if (!both.IntersectRect(&a.rect, &b.rect))
                continue;
            // A group box may enclose other controls. The union equals the box only if the inner
            // rectangle lies wholly within it: (20, 30, 80, 50) inside (10, 10, 200, 100) is
            // accepted, but a right edge of 210 widens the union and the pair is reported.
            auto holds = [](const Item& box, const Item& inner) {
                CRect u;
                u.UnionRect(&box.rect, &inner.rect);
                return IsGroupBox(box) && u == box.rect;
            };
            // Tried both ways round, because either of the two may be the group box.
            if (holds(a, b) || holds(b, a))
                continue;
            std::ostringstream s;
            s << "(" << a.rect.left << ", " << a.rect.top << ", " << a.rect.right << ", " << a.rect.bottom << ") and ("
              << b.rect.left << ", " << b.rect.top << ", " << b.rect.right << ", " << b.rect.bottom << ")";
            out.push_back(LayoutProblem{where, LayoutProblem::Overlap, a.id, b.id, s.str()});
        }
    return out;
}

// Builds one line without a line break: place, control, kind of problem and then the measured
// detail.
std::string Describe(const LayoutProblem& p)
{
    std::ostringstream s;
    s << p.where << ": control " << p.control;
    switch (p.kind) {
    case LayoutProblem::TextClipped:
        s << ": text does not fit: ";
        break;
    case LayoutProblem::Overlap:
        s << " overlaps control " << p.other << ": ";
        break;
    case LayoutProblem::Outside:
        s << " leaves the window: ";
        break;
    case LayoutProblem::Picture:
        s << ": picture: ";
        break;
    case LayoutProblem::MnemonicClash:
        // A clash with the frame has no second control and carries 0 here, so only the detail
        // names the frame.
        if (p.other)
            s << " and control " << p.other;
        s << " share a mnemonic: ";
        break;
    case LayoutProblem::LowContrast:
        s << ": text hard to read: ";
        break;
    }
    s << p.detail;
    return s.str();
}

// Puts each problem on a line of its own; no problems give an empty string.
std::string Describe(const std::vector<LayoutProblem>& problems)
{
    std::string out;
    for (const LayoutProblem& p : problems)
        out += Describe(p) + "\n";
    return out;
}

}  // namespace window::qt
