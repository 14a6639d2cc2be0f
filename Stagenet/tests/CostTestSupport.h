// The cost control page's tests: a Wren router with a BRI interface whose PPP connection calls an
// ISP, the page in the real host, and the time fields on it.
#pragma once

#include "Cmdengine/tests/EndToEndModels.h"
#include "Localsys/HostPC.h"
#include "Stagenet/CostControlTopic.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Window/Backend.h"

#include <algorithm>
#include <string>

namespace cost_test {

constexpr const char* kCostControl = "SetupLayer3\\CostControl";

class CostTest : public page_test::PageTest {
protected:
    using PageTest::PageTest;

    // The router and the PC's clock form; the page is shown (Start's result in started).
    void Open(bool twentyFour = true, page_test::Family family = page_test::Family::Wren, bool bri = true)
    {
        UsePlugin("Stagenet");
        if (!m_chosen)  // a test may have chosen it to set the model up first
            UsePackage(family);
        m_chosen = false;
        CRouterData* root = &RouterData();
        e2e::Basics(root);
        e2e::LAN(root, 0, "10.1.1.1", "255.255.255.0", 1);
        if (bri) {
            m_dialer = dynamic_cast<CPPPNode*>(e2e::Dialer(e2e::Interface(root, INTERFACE_BRI, 0), DEST_ISP));
            e2e::IP(m_dialer, nullptr, nullptr)->SetIPNegotiatedEnabled(1);
            m_dialer->SetMultiLink(1);
        }
        CHostPC* host = nullptr;
        ASSERT_EQ(CHostPC::Instance(&host), S_OK);
        host->Set24HourFormat(twentyFour ? 1 : 0);
        ASSERT_EQ(Start(kCostControl), S_OK);
    }
    // The package, chosen before Open to set the model up first.
    void ChoosePackage(page_test::Family family)
    {
        UsePackage(family);
        m_chosen = true;
    }
    CCostControlTopic* CostPage() { return static_cast<CCostControlTopic*>(Page()); }
    CTimeEdit& TimeField(int id) { return CostPage()->TimeField(id); }
    // The texts of a time field's fields, joined with "|".
    std::string Fields(int id)
    {
        CTimeEdit& edit = TimeField(id);
        std::string out;
        for (int n = 0; n < (edit.Is24Hour() ? 2 : 3); ++n) {
            CString text;
            edit.Field(n).GetWindowText(text);
            out += (n ? "|" : "") + text.Str();
        }
        return out;
    }
    void ClickOnPage(int id)
    {
        User().SetRoot(Page());
        EXPECT_TRUE(User().Click(id)) << id;
        User().SetRoot(Frame());
        Settle();
    }
    void Next()
    {
        User().SetRoot(Frame());
        User().Click(CWizardNavBar::kNext);
        Settle();
    }
    // The user works inside a time field: focus a part by its id (the field's FieldId).
    void FocusPart(int field, int part)
    {
        User().SetRoot(&TimeField(field));
        EXPECT_TRUE(User().Focus(part)) << part;
        Settle();
    }
    // Types into the focus.
    void Type(const std::string& text)
    {
        User().TypeText(text);
        Settle();
    }
    // The id of the focused window and, when it is a part of a time field, that part's id.
    int FocusId()
    {
        CWnd* focus = CWnd::GetFocus();
        return focus ? focus->GetDlgCtrlID() : 0;
    }
    size_t Beeps()
    {
        auto* headless = dynamic_cast<window::HeadlessBackend*>(&window::Backend());
        return headless ? headless->beeps.size() : 0;
    }

    CPPPNode* m_dialer = nullptr;
    bool m_chosen = false;
};

}  // namespace cost_test
