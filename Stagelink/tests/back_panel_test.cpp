// The line and link pages show the router's back panel with the connection's port as the router's
// package pictures it (the Frame Relay page the port's second connection), and the PPP page its
// network picture: the LAN, the router and the connection's destination lit.
#include "Devstore/FrameRelayNode.h"
#include "Localsys/ProductManager.h"
#include "Stagelink/PPPDlg.h"
#include "LinkPageTest.h"
#include "Window/Controls.h"
#include "Window/Gdi.h"
#include "Window/Image.h"
#include "Window/Resources.h"

#include <string>
#include <tuple>
#include <vector>

namespace {

class BackPanelTest : public link_test::LinkPageTest {
protected:
    // The pixels of the page's back panel, empty when it shows none.
    std::vector<uint32_t> Shown()
    {
        CWnd* panel = Page() ? Page()->GetDlgItem(1047) : nullptr;
        if (!panel || !panel->IsWindowVisible())
            return {};
        const auto bitmap = reinterpret_cast<HBITMAP>(panel->SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0));
        auto image = bitmap ? window::BitmapImage(bitmap) : nullptr;
        return image ? image->pixels : std::vector<uint32_t>{};
    }
    // The pixels of the package's picture of the interface's port (503 or 511).
    std::vector<uint32_t> Expected(UINT logical)
    {
        IResourceManager* manager = itf->GetResourceManager();
        EXPECT_NE(manager, nullptr);
        if (!manager)
            return {};
        HINSTANCE module = nullptr;
        UINT id = 0;
        const HRESULT hr = manager->GetResource(logical, &module, &id, itf);
        manager->Release();
        EXPECT_EQ(hr, S_OK);
        HBITMAP bitmap = ::LoadBitmap(module, MAKEINTRESOURCE(id));
        auto image = window::BitmapImage(bitmap);
        std::vector<uint32_t> pixels = image ? image->pixels : std::vector<uint32_t>{};
        ::DeleteObject(bitmap);
        return pixels;
    }
};

TEST_F(BackPanelTest, EachPageShowsTheConnectionsPortOnTheRoutersBackPanel)
{
    const struct {
        const char* state;
        INTERFACE_TYPE kind;
        LAYER_2_TYPE type;
    } pages[] = {
        {"SetupLayer12\\LDNDState", INTERFACE_BRI, LAYER_2_PPP},
        {"SetupLayer12\\ISDNSettingsDState", INTERFACE_BRI, LAYER_2_PPP},
        {"SetupLayer12\\ISDNPhoneDState", INTERFACE_BRI, LAYER_2_PPP},
        {"SetupLayer12\\SelectEncapsulationDState", INTERFACE_SERIAL, LAYER_2_HDLC},
        {"SetupLayer12\\PPPDState", INTERFACE_SERIAL, LAYER_2_PPP},
        {"SetupLayer12\\FrameRelayDState", INTERFACE_SERIAL, LAYER_2_FRAME_RELAY},
    };
    for (page_test::Family family : {page_test::Family::Wren, page_test::Family::Heron})
        for (const auto& p : pages) {
            SCOPED_TRACE(std::string(p.state) + (family == page_test::Family::Wren ? " (Wren)" : " (Heron)"));
            Prepare("United States", p.kind, p.type, family);
            RouterData().AddSupportedService(SERVICE_AUTO_SPID);
            ASSERT_EQ(Open(p.state), S_OK);
            ASSERT_NE(Page(), nullptr);
            const std::vector<uint32_t> shown = Shown();
            EXPECT_FALSE(shown.empty()) << "no back panel";
            EXPECT_TRUE(shown == Expected(PR_WAN_PORT_PICTURE)) << "not the package's picture of the port";
            TearDown();
            SetUp();
        }
}

TEST_F(BackPanelTest, TheFrameRelayPageOfThePortsSecondConnectionShowsBoth)
{
    Prepare("United States", INTERFACE_SERIAL, LAYER_2_FRAME_RELAY);
    CLayer2Node* second = nullptr;
    ASSERT_EQ(itf->AddLayer2Node(LAYER_2_FRAME_RELAY, &second), S_OK);
    node = second;
    ASSERT_EQ(Open("SetupLayer12\\FrameRelayDState"), S_OK);
    EXPECT_TRUE(Shown() == Expected(PR_WAN_PORT2_PICTURE));
    EXPECT_FALSE(Shown() == Expected(PR_WAN_PORT_PICTURE));
}

TEST_F(BackPanelTest, ThePppPageShowsItsConnectionLitInTheNetworkPicture)
{
    Prepare("United States", INTERFACE_SERIAL, LAYER_2_PPP);
    ASSERT_EQ(Open("SetupLayer12\\PPPDState"), S_OK);
    auto* page = dynamic_cast<CPPPDlg*>(Page());
    ASSERT_NE(page, nullptr);
    std::vector<std::tuple<UINT, int, int>> parts;
    for (const BMP_ENTRY& e : page->Connections().Bitmaps())
        parts.emplace_back(e.nResourceID, e.x, e.y);
    // The router over its bus, the LAN, and the provider of this connection lit (2424).
    EXPECT_EQ(parts, (std::vector<std::tuple<UINT, int, int>>{{2426, 4, 76}, {2420, 7, 0}, {2424, 21, 117}}));
}

}  // namespace
