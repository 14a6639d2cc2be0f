// The fixture of the line and link page tests: a router of the Wren family with one WAN interface
// carrying the connection the pages configure, published as the connection folder does.
#pragma once

#include "Devstore/BRIInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Localsys/Country.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardNavBar.h"
#include "Widgetry/WizardTopic.h"
#include "Wizcore/StateTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace link_test {

class LinkPageTest : public page_test::PageTest {
protected:
    explicit LinkPageTest(page_test::Display display = page_test::Display::Headless) : PageTest(display) {}

    void SetUp() override
    {
        PageTest::SetUp();
        m_country = CCountry::m_strCountryName;
    }
    void TearDown() override
    {
        PageTest::TearDown();
        CCountry::m_strCountryName = m_country;
    }

    // The PC's country, the package and a WAN interface of that kind with one connection.
    void Prepare(const char* country, INTERFACE_TYPE kind = INTERFACE_BRI, LAYER_2_TYPE type = LAYER_2_PPP,
                 page_test::Family family = page_test::Family::Wren)
    {
        CCountry::m_strCountryName = country;
        UsePlugin("Stagelink");
        UsePackage(family);
        ASSERT_EQ(RouterData().AddInterface(kind, &itf), S_OK);
        itf->SetInterfaceNumber(0);
        ASSERT_EQ(itf->AddLayer2Node(type, &node), S_OK);
        node->SetDestinationType(DEST_ISP);
    }
    // Publishes the connection and starts at the page.
    HRESULT Open(const std::string& state)
    {
        SetStateData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(node));
        return Start(state);
    }
    CBRILine* Line(CInterface* on = nullptr)
    {
        CBRILine* line = nullptr;
        auto* bri = dynamic_cast<CBRIInterface*>(on ? on : itf);
        EXPECT_NE(bri, nullptr);
        if (bri)
            bri->GetBRILine(&line);
        return line;
    }
    CChannel* Channel(int n, CInterface* on = nullptr)
    {
        CChannel* channel = nullptr;
        if (CBRILine* line = Line(on))
            n == 1 ? line->GetChannel1(&channel) : line->GetChannel2(&channel);
        return channel;
    }
    std::string Spid(int n, CInterface* on = nullptr)
    {
        char text[32] = {};
        if (CChannel* channel = Channel(n, on))
            channel->GetSPID(text, sizeof text);
        return text;
    }
    SWITCH_TYPE SwitchType(CInterface* on = nullptr)
    {
        CSwitch* sw = nullptr;
        SWITCH_TYPE type = SWITCH_UNKNOWN;
        if (CBRILine* line = Line(on); line && SUCCEEDED(line->GetSwitch(&sw)))
            sw->GetSwitchType(&type);
        return type;
    }
    std::string Text(int id)
    {
        CString text;
        if (CWnd* w = Page() ? Page()->GetDlgItem(id) : nullptr)
            w->GetWindowText(text);
        return text.Str();
    }
    bool Shown(int id) { return Page()->GetDlgItem(id)->IsWindowVisible() != FALSE; }
    bool Enabled(int id) { return Page()->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    void Next() { User().Click(CWizardNavBar::kNext); }
    void Back() { User().Click(CWizardNavBar::kBack); }
    // Offers a returned result to the state as the test pop-ups do (no sender) and answers its answer.
    HRESULT Claim(const std::string& state, DWORD code)
    {
        ITLState* slot = nullptr;
        ITLState* target = State(state);
        EXPECT_NE(target, nullptr);
        const HRESULT hr = target ? target->ProcessMessage(0, code, reinterpret_cast<LPARAM>(&slot), 0) : E_FAIL;
        if (hr == 0) {
            EXPECT_EQ(slot, target);
        }
        return hr;
    }

    CInterface* itf = nullptr;
    CLayer2Node* node = nullptr;

private:
    CString m_country;
};

inline constexpr const char* kEnd = "PageHarness\\End";

}  // namespace link_test
