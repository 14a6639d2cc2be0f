// The bitmap control (palette from the first bitmap's DIB header, entries, text items, bitmaps
// whose pixels lie outside their resource), the hyperlink and the drive combo.
#include "Platform/Drives.h"
#include "Widgetry/BitmapControl.h"
#include "Widgetry/DiskDriveCombo.h"
#include "Widgetry/StaticLink.h"
#include "WidgetryTest.h"

#include <cstdint>

namespace {

using window::DrawKind;
using window::DrawOp;

// A BMP file: bits per pixel, a colour table of `colours` entries (biClrUsed as given).
std::string Bmp(int width, int height, int bits, int colours, uint32_t clrUsed)
{
    // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits are 72 bits and take 12
    // bytes, not 9.
    const int row = (width * bits + 31) / 32 * 4;
    // The pixels follow the 14-byte file header, the 40-byte info header and four bytes per
    // colour; with 4 colours they start at byte 70.
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(colours) * 4;
    const uint32_t size = offset + static_cast<uint32_t>(row * height);
    std::string out(size, '\0');
    // Writes the low n bytes of v, lowest first, as the BMP format stores its numbers.
    auto put = [&out](size_t at, uint32_t v, int n) {
        for (int k = 0; k < n; ++k)
            out[at + static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
    };
    out[0] = 'B';
    out[1] = 'M';
    put(2, size, 4);
    put(10, offset, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, static_cast<uint32_t>(bits), 2);
    // The number of colours used. Zero stands for the full table of the bit depth, which the
    // caller has to supply in `colours`.
    put(46, clrUsed, 4);
    // The mask keeps the fourth byte of the entry, which is reserved, at zero.
    for (int i = 0; i < colours; ++i)
        put(54 + static_cast<size_t>(i) * 4, static_cast<uint32_t>(0x00102030 * (i + 1)) & 0xFFFFFF, 4);
    return out;
}

// Writes four small bitmaps and a copy of the test pages that names them as resources 900 to 903,
// then puts the control under test on a page loaded from that copy. Painted repaints the control
// and returns what it drew.
class PicturesTest : public widgetry_test::WidgetryTest {
protected:
    void SetUp() override
    {
        WidgetryTest::SetUp();
        // The four differ in how the colour count is found: stated in the header, implied by 1
        // bit, implied by 8 bits, and no table at all for 24 bits.
        WriteFile("four.bmp", Bmp(4, 2, 8, 4, 4));
        WriteFile("mono.bmp", Bmp(8, 2, 1, 2, 0));
        WriteFile("full.bmp", Bmp(2, 2, 8, 256, 0));
        WriteFile("true.bmp", Bmp(3, 2, 24, 0, 0));
        std::ifstream pages(widgetry_test::PagesFile());
        std::string text((std::istreambuf_iterator<char>(pages)), std::istreambuf_iterator<char>());
        // The test pages with the pictures beside them.
        text.insert(text.rfind('}'), ",\n\"bitmaps\": {\"900\": \"four.bmp\", \"901\": \"mono.bmp\", \"902\": \"full.bmp\","
                                     " \"903\": \"true.bmp\"}\n");
        WriteFile("pages.rc.json", text);
        // Has to come before CreatePage, which then finds the page in the new resource file.
        ASSERT_TRUE(window::SetModuleResourceFile(nullptr, m_folder + "/pages.rc.json")) << window::LastResourceError();
        ASSERT_TRUE(CreatePage(host, 3003, nullptr));
        host.ShowWindow(SW_SHOW);
        // The 100 by 60 size is what the expected text positions are worked out from.
        ASSERT_TRUE(picture.Create("", WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(0, 0, 100, 60), &host, 800));
    }
    void TearDown() override
    {
        host.DestroyWindow();
        WidgetryTest::TearDown();
    }
    std::vector<DrawOp> Painted(DrawKind kind)
    {
        picture.Invalidate();
        Pump();
        std::vector<DrawOp> out;
        for (const DrawOp& op : window::LastPaint(picture.m_hWnd))
            if (op.kind == kind)
                out.push_back(op);
        return out;
    }
    HINSTANCE Program() { return GetModuleHandle(nullptr); }

    CDialog host;
    CBitmapControl picture;
};

TEST_F(PicturesTest, ThePaletteComesFromTheFirstBitmapsHeader)
{
    // 900 states 4 colours; 901 and 902 state 0, which means 2 and 256 for their bit depths; 903
    // has 24 bits and no table.
    const struct {
        UINT id;
        int colours;
    } cases[] = {{900, 4}, {901, 2}, {902, 256}, {903, 0}};
    for (const auto& c : cases) {
        picture.SetResourceID(Program(), c.id);
        EXPECT_EQ(picture.GetPaletteColors(), c.colours) << c.id;
        // A picture without a colour table still gets a palette object, one with no entries; a
        // null palette means that the bitmap was not found.
        ASSERT_NE(picture.GetPalette(), nullptr);
        CPalette* palette = CPalette::FromHandle(picture.GetPalette());
        EXPECT_EQ(palette->GetEntryCount(), c.colours);
        // An empty palette has no second entry to read.
        if (c.colours) {
            PALETTEENTRY second{};
            palette->GetPaletteEntries(1, 1, &second);
            EXPECT_EQ(second.peFlags, PC_NOCOLLAPSE);
        }
    }
    EXPECT_EQ(picture.Bitmaps().size(), 1u);  // entry 0 replaced each time
    EXPECT_TRUE(picture.GetExStyle() & WS_EX_TOPMOST);
    const auto images = Painted(DrawKind::Image);
    ASSERT_EQ(images.size(), 1u);
    // The last bitmap set was 903, which is 3 by 2.
    EXPECT_EQ(images[0].rect, CRect(0, 0, 3, 2));
}

TEST_F(PicturesTest, APictureDrawnAgainAndAgainKeepsNoObjectPerPaint)
{
    picture.SetResourceID(Program(), 903);
    ASSERT_EQ(Painted(DrawKind::Image).size(), 1u);
    // Counted after one paint, so objects the control creates once and keeps are part of the
    // baseline.
    const size_t live = window::LiveGdiObjects();
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(Painted(DrawKind::Image).size(), 1u);
    EXPECT_EQ(window::LiveGdiObjects(), live);
}

TEST_F(PicturesTest, EntriesKeepThePaletteOfTheFirstAndPixelsOutsideTheResourceAreNotDrawn)
{
    picture.SetResourceID(Program(), 900);
    // The return value is the index of the new entry; entry 0 is the one set by SetResourceID.
    EXPECT_EQ(picture.AddBitmap(900, 10, 20, Program(), 1), 1);
    EXPECT_EQ(Painted(DrawKind::Image).size(), 2u);
    // SetBitmap keeps the palette; the 2-colour picture's pixels, read after a 4-colour table,
    // would run past its end.
    picture.SetBitmap(0, 901, 0, 0, Program(), 1);
    EXPECT_EQ(picture.GetPaletteColors(), 4);
    // The file of 901 is 54 + 8 + 8 = 70 bytes long. With four colours assumed, its pixels would
    // start at byte 70, exactly at the end, so entry 0 is skipped and entry 1 is still drawn.
    EXPECT_EQ(Painted(DrawKind::Image).size(), 1u);

    // The first bitmap's 256-colour table puts the 24-bit picture's pixels past its end.
    picture.SetResourceID(Program(), 902);
    picture.SetBitmap(1, 903, 10, 20, Program(), 1);
    const auto images = Painted(DrawKind::Image);
    // The file of 903 has 78 bytes, while a 256-colour table would put its pixels at byte 1078.
    // What remains is the 2 by 2 picture of 902.
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].rect, CRect(0, 0, 2, 2));

    // A missing first bitmap leaves no palette: nothing is drawn.
    picture.SetResourceID(Program(), 4242);
    EXPECT_EQ(picture.GetPalette(), nullptr);
    EXPECT_TRUE(Painted(DrawKind::Image).empty());
}

TEST_F(PicturesTest, TextItemsArePlacedOnTheEdgesOrCentredAndOutliveClearAll)
{
    picture.SetResourceID(Program(), 903);
    ASSERT_TRUE(picture.AddTextItem(CBitmapControl::kCentred, CBitmapControl::kRightOrBottom, "Router"));
    ASSERT_TRUE(picture.AddTextItem(CBitmapControl::kRightOrBottom, CBitmapControl::kLeftOrTop, "WAN", RGB(255, 0, 0)));
    ASSERT_TRUE(picture.AddTextItem(5, 7, Program(), 4242));
    picture.ClearAll(1);
    const auto texts = Painted(DrawKind::Text);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE(Painted(DrawKind::Image).empty());
    const int charWidth = 5, height = 13;  // "MS Sans Serif" 8 points
    // "Router" is 6 * 5 = 30 pixels wide, which puts it at x = (100 - 30) / 2 = 35 and y = 60 - 13
    // = 47. "WAN" is 15 wide and starts at 85.
    EXPECT_EQ(texts[0].rect.TopLeft(), CPoint((100 - 6 * charWidth) / 2, 60 - height));
    // Without a colour argument the item takes the system's window text colour.
    EXPECT_EQ(texts[0].color, ::GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(texts[1].rect.TopLeft(), CPoint(100 - 3 * charWidth, 0));
    EXPECT_EQ(texts[1].color, RGB(255, 0, 0));
    EXPECT_EQ(texts[2].rect.TopLeft(), CPoint(5, 7));
    EXPECT_FALSE(texts[0].opaque);
}

// Puts page 3002 on show and lets a scripted user click its controls by id. The backend records
// opened addresses and beeps in place of acting on them, and the tests read those records.
class LinkTest : public widgetry_test::WidgetryTest {
protected:
    void SetUp() override
    {
        WidgetryTest::SetUp();
        ASSERT_TRUE(CreatePage(dialog, 3002, nullptr));
        dialog.ShowWindow(SW_SHOW);
        user.SetRoot(&dialog);
    }
    void TearDown() override
    {
        dialog.DestroyWindow();
        WidgetryTest::TearDown();
    }
    CDialog dialog;
    window::ScriptedUser user;
};

TEST_F(LinkTest, OnlyMailAndWebLinksOpenAndAnOpenedLinkTurnsPurple)
{
    CStaticLink link;
    ASSERT_TRUE(link.SubclassDlgItem(1104, &dialog));
    // One link goes through all the cases. The refused targets come first, while nothing has been
    // opened, so `before` is still the unvisited colour for them. The upper-case scheme shows that
    // case does not matter.
    const struct {
        const char* target;
        bool opens;
    } cases[] = {
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"MAILTO:help@example.com", true},
        {"https://example.com/support", true},
    };
    for (const auto& c : cases) {
        CString target = c.target;
        // SetString accepts the refused schemes too; the decision falls at the click, which then
        // beeps instead of opening.
        EXPECT_EQ(link.SetString(target), 0);
        // Cleared per case, so the counts below belong to a single click.
        backend->ClearRecords();
        const COLORREF before = link.GetColor();
        user.Click(1104);
        EXPECT_EQ(backend->openedUrls.size(), c.opens ? 1u : 0u) << c.target;
        EXPECT_EQ(backend->beeps.size(), c.opens ? 0u : 1u) << c.target;
        EXPECT_EQ(link.GetColor(), c.opens ? CStaticLink::kVisited : before) << c.target;
    }
    CString empty;
    // An empty target is turned down with 1 and the previous one stays, as GetLink shows below.
    EXPECT_EQ(link.SetString(empty), 1);
    EXPECT_EQ(link.SetString(CString()), 1);
    EXPECT_EQ(link.GetLink(), "https://example.com/support");
    // The text is drawn underlined in the link's colour.
    link.Invalidate();
    Pump();
    bool drawn = false;
    for (const DrawOp& op : window::LastPaint(link.m_hWnd))
        drawn = drawn || (op.kind == DrawKind::Text && op.font.underline && op.color == CStaticLink::kVisited);
    EXPECT_TRUE(drawn);
    // TRUE tells Windows that the link has set the cursor itself, which stops further processing.
    EXPECT_EQ(link.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(link.m_hWnd), HTCLIENT), TRUE);
    // The window belongs to the dialog and lives on until TearDown, but `link` ends with this
    // scope, so it has to let go of the window first.
    link.UnsubclassWindow();
}

TEST_F(LinkTest, WithoutALinkTheWindowTextIsOpenedAndWithNeitherNothingHappens)
{
    // On the heap because of the TRUE: the object deletes itself with its window, so the test must
    // neither delete it nor use it after DestroyWindow.
    auto* link = new CStaticLink(nullptr, TRUE);
    ASSERT_TRUE(link->SubclassDlgItem(1104, &dialog));
    link->SetWindowText("http://example.com/");
    user.Click(1104);
    EXPECT_EQ(backend->openedUrls, (std::vector<std::string>{"http://example.com/"}));
    // With no target and no text the click is ignored without a beep, unlike a click on a refused
    // scheme.
    link->SetWindowText("");
    backend->ClearRecords();
    user.Click(1104);
    EXPECT_TRUE(backend->openedUrls.empty());
    EXPECT_TRUE(backend->beeps.empty());
    link->DestroyWindow();  // deletes itself
}

// Adds a mount table of its own to the link fixture, so that the drives listed do not depend on
// the machine: two local disks, one network share and one proc entry.
class DriveComboTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        WriteFile("mounts", "/dev/testdisk1 / ext4 rw 0 0\n"
                            "proc /proc proc rw 0 0\n"
                            "server:/export /mnt/share nfs rw 0 0\n"
                            "/dev/testdisk2 /home ext4 rw 0 0\n");
        platform::UseMountTable((m_folder + "/mounts").c_str());
    }
    void TearDown() override
    {
        // Undoes the table set in SetUp, so that later tests do not read it.
        platform::UseMountTable(nullptr);
        LinkTest::TearDown();
    }
    std::vector<std::string> Entries(CDiskDriveCombo& combo)
    {
        std::vector<std::string> out;
        for (int i = 0; i < combo.GetCount(); ++i) {
            CString text;
            combo.GetLBText(i, text);
            out.push_back(text.Str());
        }
        return out;
    }
};

TEST_F(DriveComboTest, ListsTheDrivesOfAKindAndSelectsTheStoredDriveOrTheFirst)
{
    CDiskDriveCombo combo;
    ASSERT_TRUE(combo.Create("ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(150, 10, 250, 80), &dialog,
                             1300));
    // -1 asks for drives of every kind. The proc entry is still left out, and the rest keep the
    // order of the mount table.
    EXPECT_EQ(combo.UpdateDriveList(-1), 0);
    EXPECT_EQ(Entries(combo), (std::vector<std::string>{"/", "/mnt/share", "/home"}));
    EXPECT_EQ(combo.GetCurSel(), 0);  // no drive "A": the first
    EXPECT_EQ(combo.UpdateDriveList(static_cast<int>(DRIVE_FIXED)), 0);
    EXPECT_EQ(Entries(combo), (std::vector<std::string>{"/", "/home"}));
    // "/home" begins with "/h", so it is chosen over "/", which is entry 0.
    CString drive = "/h";
    EXPECT_EQ(combo.SetDrive(drive), 0);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(combo.UpdateDriveList(static_cast<int>(DRIVE_REMOTE)), 0);
    EXPECT_EQ(Entries(combo), (std::vector<std::string>{"/mnt/share"}));
    // The stored "/h" matches nothing among the network drives, so the first entry is taken.
    EXPECT_EQ(combo.GetCurSel(), 0);
    EXPECT_EQ(combo.UpdateDriveList(static_cast<int>(DRIVE_CDROM)), 0);
    EXPECT_EQ(combo.GetCount(), 0);
    // A kind with no drives is not an error: the call returns 0, and the empty list has no
    // selection.
    EXPECT_EQ(combo.GetCurSel(), -1);
}

}  // namespace
