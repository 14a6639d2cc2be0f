// A control that paints itself: its display list replayed with QPainter, drawing outside WM_PAINT
// kept until the next paint.
#include "QtWindowTest.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>

#include "WindowQt/Fonts.h"
#include "WindowQt/LayoutCheck.h"

#include <cmath>

namespace {

// Paints shapes at fixed places of its client area, so that the test can name the colour expected
// at single pixels, above all at the edges where Windows and Qt count differently.
class Swatch : public CWnd {
protected:
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, RGB(255, 255, 255));
        dc.FillSolidRect(0, 0, 20, 10, RGB(255, 0, 0));
        CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
        CPen* old = dc.SelectObject(&blue);
        dc.MoveTo(0, 30);
        // LineTo leaves out its end point: pixels 0 to 39 of row 30 turn blue and 40 stays white.
        dc.LineTo(40, 30);
        CPen black(PS_SOLID, 1, RGB(0, 0, 0));
        CBrush green(RGB(0, 255, 0));
        dc.SelectObject(&black);
        CBrush* oldBrush = dc.SelectObject(&green);
        // The right and bottom edges are exclusive, so the black outline runs from 50 to 69 across
        // and from 0 to 19 down, with green inside.
        dc.Rectangle(50, 0, 70, 20);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.TextOut(2, 40, "Hi", 2);
        // The first pen and brush go back before the local ones are destroyed, which happens
        // before dc is. The old pen is the one returned when blue was selected; what selecting
        // black returned is blue itself and is not needed.
        dc.SelectObject(old);
        dc.SelectObject(oldBrush);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Swatch, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

using DrawingTest = QtWindowTest;

TEST_F(DrawingTest, AnOwnerDrawnControlsDisplayListIsPainted)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "Swatches", WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20, 200, 120, nullptr, nullptr));
    Swatch swatch;
    // The rectangle is the outer one, 102 x 62; the border takes a pixel on each side and leaves a
    // client area of 100 x 60.
    ASSERT_TRUE(swatch.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 112, 72), &parent, 5));
    Settle();
    QWidget* w = WidgetOf(swatch.m_hWnd);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), QRect(10, 10, 102, 62));
    auto at = [w](int x, int y) {
        // Client (x, y): inside the 1-pixel border.
        return QColor(w->grab().toImage().pixel(x + 1, y + 1));
    };
    struct Case {
        int x, y;
        QColor colour;
    } cases[] = {
        {5, 5, Qt::red},      {25, 5, Qt::white},                   // filled rectangle
        {10, 30, Qt::blue},   {40, 30, Qt::white},                  // line without its last pixel
        {50, 10, Qt::black},  {60, 10, Qt::green}, {69, 10, Qt::black}, {70, 10, Qt::white},  // outline, inside
        {-1, 5, Qt::black},                                         // the border
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c.x, c.y), c.colour) << c.x << "," << c.y;
    // The text: some of its pixels are dark, none outside its extent.
    const QImage image = w->grab().toImage();
    // Counts dark pixels in the box where the text starts, rather than comparing glyphs, because
    // their shapes depend on the installed font.
    int dark = 0;
    for (int y = 40; y < 56; ++y)
        for (int x = 2; x < 30; ++x)
            dark += qGray(image.pixel(x + 1, y + 1)) < 128;
    EXPECT_GT(dark, 5);

    // Drawing outside WM_PAINT stays until the window paints again.
    {
        // The inner scope ends the device context before the loop runs. Inverting red gives cyan,
        // and only within 10 x 10: x 5 changes while x 15 keeps its red.
        CClientDC dc(&swatch);
        CRect r(0, 0, 10, 10);
        dc.InvertRect(&r);
    }
    Settle();
    EXPECT_EQ(at(5, 5), QColor(Qt::cyan));
    EXPECT_EQ(at(15, 5), QColor(Qt::red));
    // A full repaint draws the red again, so the inversion must be gone and not be laid over the
    // new picture.
    swatch.Invalidate();
    Settle();
    EXPECT_EQ(at(5, 5), QColor(Qt::red));
}

TEST_F(DrawingTest, TextAndDialogUnitsAreMeasuredWithTheRealFont)
{
    window::FontDesc font;
    font.face = "MS Sans Serif";
    font.height = window::PointToPixels(80);
    const QFontMetrics fm(window::qt::ToQFont(font));
    EXPECT_EQ(window::Backend().Extent(font, "Wren 100").cx, fm.horizontalAdvance(QStringLiteral("Wren 100")));
    EXPECT_EQ(window::Backend().Metrics(font).tmHeight, fm.height());
    // Tab stops lie every eight average characters, and a tab goes to the next stop after the
    // text. With an average of 6 the stops are 48 apart: text 12 wide gives (12 / 48 + 1) * 48 =
    // 48, where the c begins.
    const int tab = 8 * fm.averageCharWidth();
    EXPECT_EQ(window::Backend().Extent(font, "ab\tc").cx,
              (fm.horizontalAdvance(QStringLiteral("ab")) / tab + 1) * tab + fm.horizontalAdvance(QStringLiteral("c")));
    // The page's dialog units come from its font: (50, 5, 100 x 12) of the name edit.
    CDialog frame(100);
    CDialog page(200);
    ASSERT_TRUE(frame.Create(100));
    ASSERT_TRUE(page.Create(200, &frame));
    const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The average width of the 52 letters, rounded by integer steps: 340 pixels give 340 / 26 =
    // 13, plus 1 is 14, halved 7, while 330 give 12, 13 and then 6.
    const CSize units((letters / 26 + 1) / 2, fm.height());
    EXPECT_EQ(page.BaseUnits(), units);
    CRect edit;
    page.GetDlgItem(1001)->GetWindowRect(&edit);
    // GetWindowRect answers in screen coordinates; the template's numbers are relative to the
    // page's client area.
    page.ScreenToClient(&edit);
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height. The edges are converted, not the sizes: right is 50 + 100 and bottom 5 + 12. With a
    // base width of 6 the left edge is 50 * 6 / 4 = 75.
    const CRect expected(MulDiv(50, units.cx, 4), MulDiv(5, units.cy, 8), MulDiv(150, units.cx, 4), MulDiv(17, units.cy, 8));
    EXPECT_TRUE(edit == expected) << edit.left << "," << edit.top << " " << edit.right << "," << edit.bottom;
}

TEST_F(DrawingTest, SystemIconsAreTheDesktopsAndLabelsUnderlineTheirMarkedLetter)
{
    struct Case {
        LPCSTR id;
        QStyle::StandardPixmap desktop;
    } cases[] = {{IDI_WARNING, QStyle::SP_MessageBoxWarning},
                 {IDI_QUESTION, QStyle::SP_MessageBoxQuestion},
                 {IDI_ERROR, QStyle::SP_MessageBoxCritical},
                 {IDI_INFORMATION, QStyle::SP_MessageBoxInformation}};
    for (const Case& c : cases) {
        const QImage want = QApplication::style()->standardIcon(c.desktop).pixmap(32, 32).toImage();
        EXPECT_EQ(window::qt::IconPicture(::LoadIcon(nullptr, c.id)), want);
    }

    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "Labels", WS_POPUP | WS_VISIBLE, 20, 20, 220, 80, nullptr, nullptr));
    CStatic icon, marked, plain;
    ASSERT_TRUE(icon.Create("", WS_CHILD | WS_VISIBLE | SS_ICON, CRect(4, 4, 36, 36), &parent, 7));
    icon.SetIcon(::LoadIcon(nullptr, IDI_WARNING));
    // Both labels are 150 x 20 and share a font, so their surfaces can be compared pixel by pixel;
    // the ampersand is the only difference between them.
    ASSERT_TRUE(marked.Create("&Name:", WS_CHILD | WS_VISIBLE, CRect(50, 4, 200, 24), &parent, 8));
    ASSERT_TRUE(plain.Create("Name:", WS_CHILD | WS_VISIBLE, CRect(50, 30, 200, 50), &parent, 9));
    CFont font;
    font.CreatePointFont(80, "MS Sans Serif");
    marked.SetFont(&font);
    plain.SetFont(&font);
    Settle();
    // The static shows the desktop's warning sign, not a flat square.
    const QImage* sign = backend->SurfaceOf(icon.m_hWnd);
    ASSERT_NE(sign, nullptr);
    const QImage warning = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32).toImage();
    // Both sides are brought to one pixel format, so that only the picture decides and not how
    // each is stored.
    EXPECT_EQ(sign->copy(0, 0, 32, 32).convertToFormat(QImage::Format_ARGB32),
              warning.convertToFormat(QImage::Format_ARGB32));
    // The marked label differs from the plain one only below its first letter.
    const QImage* a = backend->SurfaceOf(marked.m_hWnd);
    const QImage* b = backend->SurfaceOf(plain.m_hWnd);
    ASSERT_TRUE(a && b);
    const QFontMetrics fm(window::qt::ToQFont(window::FontOf(static_cast<HFONT>(font.m_hObject))));
    int differ = 0, elsewhere = 0;
    for (int y = 0; y < a->height(); ++y)
        for (int x = 0; x < a->width(); ++x)
            if (a->pixel(x, y) != b->pixel(x, y)) {
                ++differ;
                // Counts differences to the right of the N or above the baseline. An underline
                // under the first letter causes neither, whereas a drawn ampersand or shifted text
                // would.
                elsewhere += x >= fm.horizontalAdvance(QStringLiteral("N")) || y < fm.ascent();
            }
    // There must be a difference at all; otherwise a label without any underline would pass the
    // check below.
    EXPECT_GT(differ, 3);
    EXPECT_EQ(elsewhere, 0);
}

// A picture static, and a window that draws a 40 x 20 red picture at (20, 10) of its client.
class PicturePainter : public CWnd {
protected:
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, RGB(255, 255, 255));
        // A positive height means the rows are stored bottom up, which does not show here because
        // all of them are alike.
        BITMAPINFOHEADER header{40, 40, 20, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        // 40 pixels of 3 bytes make 120 bytes a row, already a multiple of four as DIB rows must
        // be, so no padding is needed. The bytes run blue, green, red, so every third one from
        // index 2 is the red.
        std::vector<BYTE> red(120 * 20, 0);
        for (size_t i = 2; i < red.size(); i += 3)
            red[i] = 255;
        dc.SetDIBitsToDevice(20, 10, 40, 20, 0, 0, 0, 20, red.data(), reinterpret_cast<BITMAPINFO*>(&header),
                             DIB_RGB_COLORS);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PicturePainter, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

// The box around the pixels of a colour.
QRect Extent(const QImage& image, QRgb colour)
{
    // Starts as a null rectangle, which a union ignores, so the first match sets the box. It stays
    // null when the colour does not occur. Alpha is left out of the comparison.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
    return box;
}

// When the fonts are drawn smaller to fit a small screen, pictures shrink by the share the dialog
// units shrank, their places in the window with them, so they still fit the controls laid out in
// the smaller units.
TEST_F(DrawingTest, PicturesShrinkWithTheFonts)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "Pictures", WS_POPUP | WS_VISIBLE, 20, 20, 200, 120, nullptr, nullptr));
    PicturePainter painter;
    ASSERT_TRUE(painter.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 60), &parent, 5));
    CStatic picture;
    ASSERT_TRUE(picture.Create("", WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(110, 0, 140, 30), &parent, 6));
    picture.SetBitmap(::LoadBitmap(nullptr, MAKEINTRESOURCE(2600)));  // 32 x 32, blue
    // Tells whether the layout check reports a picture problem in the parent's windows, at the
    // scale in force when it is called.
    auto cut = [&parent] {
        for (const window::qt::LayoutProblem& problem : window::qt::CheckLayout(parent, "pictures"))
            if (problem.kind == window::qt::LayoutProblem::Picture)
                return true;
        return false;
    };

    // A screen too small for the largest window: the fonts, and so the pictures, shrink.
    window::qt::FitFontsToScreen(100, 100);
    ASSERT_LT(window::qt::FontScale(), 1.0);
    const double share = window::qt::PictureScale();
    ASSERT_LT(share, 1.0);
    // Places are rounded to the nearest pixel but sizes are rounded down, so a shrunken picture
    // does not outgrow its share. With a share of 0.66 the place 10 becomes 7 and the size 32
    // becomes 21.
    auto scaled = [share](int v) { return static_cast<int>(std::lround(v * share)); };
    auto size = [share](int v) { return static_cast<int>(std::floor(v * share)); };
    // Both have to paint again, since their surfaces still hold what was drawn at full size.
    painter.Invalidate();
    picture.Invalidate();
    Settle();
    const QRect red = Extent(WidgetOf(painter.m_hWnd)->grab().toImage(), qRgb(255, 0, 0));
    const QRect blue = Extent(WidgetOf(picture.m_hWnd)->grab().toImage(), qRgb(0, 0, 255));
    // Everything that depends on the small scale is measured before the next line restores full
    // size for the rest of the program; the expectations come after that.
    const bool cutSmaller = cut();
    // A screen of about a million pixels each way is no limit for any window, so the scale returns
    // to exactly 1.
    window::qt::FitFontsToScreen(1 << 20, 1 << 20);
    EXPECT_EQ(window::qt::FontScale(), 1.0);
    EXPECT_EQ(window::qt::PictureScale(), 1.0);
    EXPECT_EQ(red, QRect(scaled(20), scaled(10), size(40), size(20)));
    EXPECT_EQ(blue, QRect(0, 0, size(32), size(32)));
    EXPECT_FALSE(cutSmaller) << "the layout check measures the picture as drawn";
    EXPECT_TRUE(cut()) << "at full size, 32 pixels in a 30-pixel control";
}

}  // namespace
