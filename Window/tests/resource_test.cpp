// Resources: malformed files refused with file and line, menus and accelerators, pictures (BMP,
// PNG), icons by size, cursors, and the packed DIB that bitmap resources serve.
#include "WindowTest.h"

#include <filesystem>
#include <fstream>

namespace {

// Feeds resource scripts and pictures to the loaders and checks both what they produce and how
// they refuse bad input. Script errors must carry file, line and reason, and a script that failed
// to load must make later dialogs fail with that same reason. Good resources are read through the
// window library's own functions and through the Win32 calls, and the two routes must agree on
// pixels and icon sizes. Some pictures are built byte by byte in the tests, so their offsets
// follow the BMP layout.
class ResourceTest : public WindowTest {
protected:
    // Binary mode keeps line ends as written, so the line numbers in errors match the text. The
    // stream is a temporary that closes at the end of its statement, so the file is complete when
    // the path is returned. The caller removes it.
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = (std::filesystem::temp_directory_path() / ("window_res_" + name)).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(ResourceTest, MalformedFilesAreRefusedWithFileAndLine)
{
    struct Case {
        const char* text;
        int line;
        // A part of the message, searched for anywhere in it, so the wording around it is free to
        // differ.
        const char* reason;
    } cases[] = {
        {"{\n  \"dialogs\": [\n    {\"id\": 1, \"size\": [10, 10],,}\n  ]\n}", 3, "syntax error"},
        {"{\n\"dialogs\": [\n{\"id\": 1, \"size\": [10, 10], \"controls\": [\n  {\"kind\": \"slider\", \"rect\": [0, 0, 1, 1]}\n]}]}",
         4, "unknown control kind \"slider\""},
        {"{\"dialogs\": [\n{\"size\": [1, 1]}]}", 2, "field \"id\" is missing"},
        {"{\"dialogs\": [{\"id\": 1,\n \"size\": [1, 1], \"controls\": [{\"kind\": \"edit\",\n \"rect\": [0, 0, 1, 1], \"style\": [\"shiny\"]}]}]}",
         2, "unknown style \"shiny\" for kind edit"},
        {"{\"dialogs\": [{\"id\": 70000, \"size\": [1, 1]}]}", 1, "field \"id\" is out of range"},
        {"{\"dialogs\": [{\"id\": 5, \"size\": [1, 1]},\n{\"id\": 5, \"size\": [1, 1]}]}", 2, "dialog 5 is given twice"},
        {"{\"menus\": [{\"id\": 1, \"items\": [\n{\"text\": \"&Open\"}]}]}", 2, "field \"id\" is missing"},
        {"{\"accelerators\": [{\"id\": 1, \"keys\": [\n{\"key\": \"Hyper\", \"id\": 4}]}]}", 2, "unknown key \"Hyper\""},
        {"{\"bitmaps\": {\"zero\": \"a.bmp\"}}", 1, "resource id \"zero\""},
        {"{\"colours\": 1}", 1, "unknown field \"colours\""},
        {"[1, 2]", 1, "the file must hold one object"},
        {"{\"dialogs\": [{\"id\": 1, \"size\": [1, 1], \"font\": [\"x\", 900]}]}", 1, "\"font\" must be"},
        {"", 1, "unexpected end of input"},
    };
    for (const Case& c : cases) {
        window::ResourceScript script;
        std::string error;
        EXPECT_FALSE(window::ParseResourceScript(c.text, "pages.rc.json", script, error)) << c.text;
        const std::string where = "pages.rc.json:" + std::to_string(c.line) + ": ";
        // With a start position of 0, rfind can match at the very beginning and nowhere else, so
        // this tests for a prefix such as "pages.rc.json:3: ".
        EXPECT_EQ(error.rfind(where, 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // Nesting deeper than any resource needs is refused without recursing.
    std::string deep = "{\"dialogs\": " + std::string(5000, '[') + std::string(5000, ']') + "}";
    window::ResourceScript script;
    std::string error;
    EXPECT_FALSE(window::ParseResourceScript(deep, "deep.rc.json", script, error));
}

TEST_F(ResourceTest, AMalformedModuleFileMakesDialogsFailWithTheReason)
{
    const std::string path = Write("bad.rc.json", "{\"dialogs\": [{\"id\": 1,\n \"size\": \"big\"}]}");
    EXPECT_FALSE(window::SetModuleResourceFile(nullptr, path));
    CDialog dlg;
    // The load failed earlier, yet its reason must still be there to explain why this dialog
    // cannot be created.
    EXPECT_FALSE(dlg.Create(1, nullptr));
    EXPECT_EQ(window::LastResourceError(), path + ":1: field \"size\" must hold 2 numbers");
    CDialog modal(1, nullptr);
    // DoModal answers -1 when the dialog could not be created, which keeps the failure apart from
    // the result of a button.
    EXPECT_EQ(modal.DoModal(), -1);
    std::filesystem::remove(path);
}

TEST_F(ResourceTest, MenusAndAcceleratorsLoad)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(3200));
    ASSERT_EQ(menu.GetMenuItemCount(), 3);
    CString text;
    menu.GetMenuString(1, text, MF_BYPOSITION);
    EXPECT_EQ(text, "&Tools");
    CMenu* tools = menu.GetSubMenu(1);
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->GetMenuItemID(0), 3758u);
    EXPECT_EQ(tools->GetMenuItemID(2), 0u);  // separator
    EXPECT_EQ(menu.GetMenuItemID(1), static_cast<UINT>(-1));  // a pop-up
    // EnableMenuItem returns the state before the change, hence MF_ENABLED here and MF_GRAYED from
    // the query that follows.
    EXPECT_EQ(menu.EnableMenuItem(1248, MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(menu.GetMenuState(1248, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    // The call is made on the top menu, but a search by command also descends into pop-ups. The
    // new item goes in before 3767, which puts it at index 1 of the Tools pop-up.
    EXPECT_TRUE(menu.InsertMenu(3767, MF_BYCOMMAND | MF_STRING, 4000, "Inserted"));
    EXPECT_EQ(tools->GetMenuItemID(1), 4000u);
    EXPECT_FALSE(menu.DeleteMenu(9999, MF_BYCOMMAND));
    EXPECT_EQ(::LoadMenu(nullptr, MAKEINTRESOURCE(9999)), nullptr);

    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "w", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));
    HACCEL accel = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(3200));
    ASSERT_NE(accel, nullptr);
    MSG key{wnd.m_hWnd, WM_KEYDOWN, 'N', 0, 0, {0, 0}};
    EXPECT_EQ(::TranslateAccelerator(wnd.m_hWnd, accel, &key), 0);  // Ctrl is not down
    MSG f1{wnd.m_hWnd, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
    // F1 needs no modifier key, so the same table that left N alone translates this one.
    EXPECT_EQ(::TranslateAccelerator(wnd.m_hWnd, accel, &f1), 1);
    EXPECT_TRUE(::DestroyAcceleratorTable(accel));
    // A destroyed table's handle is refused the second time.
    EXPECT_FALSE(::DestroyAcceleratorTable(accel));
}

TEST_F(ResourceTest, PicturesLoadFromBmpAndPngAndServeAsPackedDibs)
{
    auto bmp = window::LoadPicture(nullptr, 2500);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->width, 4);
    EXPECT_EQ(bmp->height, 2);
    EXPECT_EQ(bmp->bitCount, 8);
    // Pixels are held as 0xAARRGGBB with row 0 at the top. The mask drops the alpha byte, so the
    // comparison covers colour alone.
    EXPECT_EQ(bmp->At(0, 0) & 0xFFFFFF, 0xFF0000u);  // red, top left
    EXPECT_EQ(bmp->At(3, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(bmp->At(1, 0) & 0xFFFFFF, 0x00FF00u);
    auto png = window::LoadPicture(nullptr, 2600);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->width, 32);
    // All four bytes are compared here: alpha FF, then blue.
    EXPECT_EQ(png->At(5, 5), 0xFF0000FFu);

    HRSRC res = ::FindResource(nullptr, MAKEINTRESOURCE(2500), RT_BITMAP);
    ASSERT_NE(res, nullptr);
    // A bitmap resource has no 14-byte file header, so its data begins directly with the
    // BITMAPINFOHEADER.
    const auto* header = static_cast<const BITMAPINFOHEADER*>(::LockResource(::LoadResource(nullptr, res)));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biWidth, 4);
    EXPECT_EQ(header->biBitCount, 8);
    EXPECT_EQ(header->biClrUsed, 4u);
    // 40 bytes of header, 4 palette entries of 4 bytes and 2 rows of 4 one-byte pixels make 64. A
    // row of 4 bytes is already a multiple of 4 and needs no padding.
    EXPECT_EQ(::SizeofResource(nullptr, res), 40u + 4 * 4 + 4 * 2);
    window::Image again;
    std::string error;
    ASSERT_TRUE(window::ReadPackedDib(
        std::string_view(reinterpret_cast<const char*>(header), ::SizeofResource(nullptr, res)), again, error));
    // Reading the packed form back must give the pixels of the direct load, so the two routes
    // cannot drift apart.
    EXPECT_EQ(again.pixels, bmp->pixels);

    EXPECT_EQ(window::LoadPicture(nullptr, 2700), nullptr);  // a cut PNG
    EXPECT_NE(window::LastResourceError().find("broken.png"), std::string::npos);
    EXPECT_EQ(window::LoadPicture(nullptr, 2800), nullptr);  // a missing file
    EXPECT_EQ(window::LoadPicture(nullptr, 4242), nullptr);  // no such id
    // The Win32 lookup fails as well for a picture that cannot be decoded, although its id is
    // listed.
    EXPECT_EQ(::FindResource(nullptr, MAKEINTRESOURCE(2700), RT_BITMAP), nullptr);
}

TEST_F(ResourceTest, BadPicturesAreRefusedWithAReason)
{
    struct Case {
        std::string bytes;
        // The two BM cases differ in length: two bytes are too few for a BMP file header, while 14
        // bytes fill one whose pixel offset is zero.
        const char* reason;
    } cases[] = {
        {"BM", "not a BMP file"},
        {std::string("BM") + std::string(12, '\0'), "bad pixel offset"},
        {"GIF89a", "neither a PNG nor a BMP"},
        {std::string("\x89PNG\r\n\x1a\n", 8) + "junk", "PNG"},
    };
    for (const Case& c : cases) {
        window::Image img;
        std::string error;
        EXPECT_FALSE(window::ReadImage(c.bytes, img, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // A header that claims more pixels than the file holds.
    std::string dib(40, '\0');
    // The header's numbers are little-endian and the string starts out as zeros, so setting the
    // low byte is enough for values this small.
    dib[0] = 40;
    dib[4] = 100;            // width 100
    dib[8] = 100;            // height 100
    dib[12] = 1;             // planes
    dib[14] = 24;            // bits
    window::Image img;
    std::string error;
    // A row of 100 pixels at 24 bits takes 300 bytes, so 100 rows need 30000, and nothing follows
    // the header.
    EXPECT_FALSE(window::ReadPackedDib(dib, img, error));
    EXPECT_EQ(error, "pixel data cut short");
    // A 49-byte header with bit-field compression: the masks would lie past the end.
    const std::string shortMasks(
        "\x31\x00\x00\x00\x05\x00\x00\x00\x03\x00\x00\x00\xff\xfe\x10\x00\x03\x00\x00\x00\xff\xfe\x10\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x57\x00\x00\x00\xdc\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x03",
        49);
    // The three colour masks take 12 bytes after the first 40, so they would end at byte 52 of a
    // 49-byte block. The length is passed explicitly above because the data contains zero bytes.
    EXPECT_FALSE(window::ReadPackedDib(shortMasks, img, error));
    EXPECT_EQ(error, "bit masks missing");
}

// A 32-bit BMP whose header names an alpha mask keeps each pixel's alpha (see-through icons);
// without one the fourth byte is unused and every pixel is opaque.
TEST_F(ResourceTest, A32BitBmpKeepsItsAlphaChannelWhereItsHeaderNamesOne)
{
    // Two pixels, blue-green-red-alpha: a clear one, then an opaque red one.
    auto bmp = [](uint32_t header, uint32_t compression) {
        // File header, info header and one row of two 4-byte pixels, which needs no padding.
        std::string out(14 + header + 8, '\0');
        // Writes a 32-bit value with its low byte first, as BMP stores numbers.
        auto put = [&out](size_t at, uint32_t v) {
            for (int k = 0; k < 4; ++k)
                out[at + static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
        };
        out[0] = 'B';
        out[1] = 'M';
        // The pixel offset counts from the start of the file, so it covers both headers.
        put(10, 14 + header);
        put(14, header);
        put(18, 2);                  // width
        put(22, 1);                  // height
        // Two 16-bit fields written as one number: planes in the low half at 26, bits per pixel in
        // the high half at 28.
        put(26, 1 | (32u << 16));    // planes, bits
        put(30, compression);
        // Four masks after the first 40 bytes need a header of at least 56. With a 40-byte header,
        // offset 54 is already the first pixel, and the writes at 62 and 66 would run past the
        // 62-byte string.
        if (header >= 56) {
            put(54, 0x00FF0000u);
            put(58, 0x0000FF00u);
            put(62, 0x000000FFu);
            put(66, 0xFF000000u);
        }
        // White with alpha 0. Kept, the pixel reads 00FFFFFF; with the alpha ignored it becomes
        // the opaque FFFFFFFF.
        put(14 + header, 0x00FFFFFFu);
        put(14 + header + 4, 0xFFFF0000u);
        return out;
    };
    const struct {
        uint32_t header, compression;
        uint32_t first, second;
    } cases[] = {{108, BI_BITFIELDS, 0x00FFFFFFu, 0xFFFF0000u}, {40, BI_RGB, 0xFFFFFFFFu, 0xFFFF0000u}};
    // Both files carry identical pixel bytes, so a difference in the result can come from the
    // header alone.
    for (const auto& c : cases) {
        window::Image img;
        std::string error;
        ASSERT_TRUE(window::ReadImage(bmp(c.header, c.compression), img, error)) << error;
        EXPECT_EQ(img.At(0, 0), c.first) << c.header;
        EXPECT_EQ(img.At(1, 0), c.second) << c.header;
    }
}

TEST_F(ResourceTest, IconsPickTheBestSizeAndCursorsTheirFile)
{
    HICON big = ::LoadIcon(nullptr, MAKEINTRESOURCE(2501));
    EXPECT_EQ(window::IconSize(big), CSize(32, 32));
    HANDLE small = ::LoadImage(nullptr, MAKEINTRESOURCE(2501), IMAGE_ICON, 16, 16, 0);
    EXPECT_EQ(window::IconSize(static_cast<HICON>(small)), CSize(16, 16));
    HANDLE mid = ::LoadImage(nullptr, MAKEINTRESOURCE(2501), IMAGE_ICON, 20, 20, 0);
    // 20 lies between the two sizes, and the larger image wins even though 16 is nearer.
    EXPECT_EQ(window::IconSize(static_cast<HICON>(mid)), CSize(32, 32));  // the smallest larger one
    EXPECT_EQ(::LoadIcon(nullptr, MAKEINTRESOURCE(9999)), nullptr);
    // The same choice through the icon directory of the group.
    HRSRC group = ::FindResource(nullptr, MAKEINTRESOURCE(2501), RT_GROUP_ICON);
    auto* dir = static_cast<PBYTE>(::LockResource(::LoadResource(nullptr, group)));
    ASSERT_NE(dir, nullptr);
    for (int size : {16, 32, 20}) {
        // The lookup answers the id of a single image, which is then fetched as an RT_ICON
        // resource of its own.
        const int id = ::LookupIconIdFromDirectoryEx(dir, TRUE, size, size, 0);
        HRSRC one = ::FindResource(nullptr, MAKEINTRESOURCE(id), RT_ICON);
        ASSERT_NE(one, nullptr) << size;
        HICON icon = ::CreateIconFromResourceEx(static_cast<PBYTE>(::LockResource(::LoadResource(nullptr, one))),
                                                ::SizeofResource(nullptr, one), TRUE, 0x00030000, size, size, 0);
        // A request for 20 must again end at 32, in step with LoadImage above.
        EXPECT_EQ(window::IconSize(icon).cx, size == 16 ? 16 : 32) << size;
    }
    // Data that is not an icon directory gives 0, which stands for no icon.
    EXPECT_EQ(::LookupIconIdFromDirectoryEx(reinterpret_cast<PBYTE>(const_cast<char*>("junk")), TRUE, 16, 16, 0), 0);
    HICON copy = ::CopyIcon(big);
    EXPECT_TRUE(::DestroyIcon(copy));
    // The copy has its own handle: destroying it works once, and the second attempt is refused.
    EXPECT_FALSE(::DestroyIcon(copy));
    HCURSOR sizer = ::LoadCursor(nullptr, MAKEINTRESOURCE(3275));
    EXPECT_EQ(window::IconSize(sizer), CSize(16, 16));
    HCURSOR wait = ::LoadCursor(nullptr, IDC_WAIT);
    ASSERT_NE(wait, nullptr);
    ::SetCursor(wait);
    EXPECT_EQ(::GetCursor(), wait);
    // The cursor must reach the backend too, not just the value that GetCursor reports.
    EXPECT_EQ(backend->m_cursor, wait);
    ::SetCursor(sizer);
    {
        // Shows the wait cursor for the length of this block. Its destructor puts back the cursor
        // that was set before, which is why `sizer` is set first.
        CWaitCursor busy;
        EXPECT_EQ(::GetCursor(), wait);
    }
    EXPECT_EQ(::GetCursor(), sizer);
}

}  // namespace
