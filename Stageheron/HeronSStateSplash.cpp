/*
 * Builds the family welcome page while the state initialises and hands it to the wizard frame, if
 * there is one. The page attaches its picture controls in DoDataExchange, gives them their images
 * in OnInitDialog and paints its background and text itself. Both skip queries answer 0, which
 * keeps the page from being left out.
 */
#include "Stageheron/HeronSStateSplash.h"

#include "Platform/Resource.h"
#include "Widgetry/BitmapControl.h"
#include "Widgetry/ResourceText.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardTopic.h"
#include "Window/DC.h"
#include "Window/DataExchange.h"

#include <new>

namespace {

// The welcome page: four pictures and the two welcome texts painted blue on white.
class CHeronWelcomeTopic : public CWizardTopic {
public:
    static constexpr int kTextId = 1073;
    // Pairs with kPictures by index: control 1080 shows picture 2401 and control 1083 shows 2404,
    // so both arrays must keep the same order and length.
    static constexpr int kPictureIds[4] = {1080, 1081, 1082, 1083};
    static constexpr UINT kPictures[4] = {2401, 2402, 2403, 2404};

    explicit CHeronWelcomeTopic(CWnd* parent) : CWizardTopic(3105, parent) { m_nWinHelpID = 1; }

    BOOL OnInitDialog() override
    {
        CWizardTopic::OnInitDialog();
        for (int i = 0; i < 4; ++i)
            m_pictures[i].SetResourceID(AfxGetResourceHandle(), kPictures[i]);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override
    {
        CWizardTopic::DoDataExchange(dx);
        for (int i = 0; i < 4; ++i)
            DDX_Control(dx, kPictureIds[i], m_pictures[i]);
    }

protected:
    afx_msg void OnPaint()
    {
        // Constructing CPaintDC validates the update region; without it Windows would keep sending
        // WM_PAINT.
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(255, 255, 255));
        dc.SetBkColor(RGB(255, 255, 255));
        dc.SetTextColor(RGB(0, 0, 255));
        if (CWnd* place = GetDlgItem(kTextId)) {
            CRect text;
            place->GetWindowRect(&text);
            // The control only lends its rectangle to the text. GetWindowRect answers in screen
            // coordinates and the DC draws in client ones: with the client area at (100, 100), a
            // corner at (110, 130) becomes (10, 30).
            ScreenToClient(&text);
            dc.DrawText(widgetry::LoadText(3019) + "\n\n" + widgetry::LoadText(3020), &text, DT_WORDBREAK);
        }
    }
    DECLARE_MESSAGE_MAP()

private:
    CBitmapControl m_pictures[4];
};

BEGIN_MESSAGE_MAP(CHeronWelcomeTopic, CWizardTopic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

}  // namespace

HRESULT CHeronSStateSplash::OnInit(DWORD)
{
    ITLApplication* application = nullptr;
    if (FAILED(GetApplication(&application)) || !application)
        return E_FAIL;
    // The application is asked for only to prove that it exists, so its reference is dropped at
    // once.
    application->Release();
    CWizardFrame* frame = nullptr;
    GetWizardFrame(frame);
    auto* page = new (std::nothrow) CHeronWelcomeTopic(frame);
    if (!page)
        return E_OUTOFMEMORY;
    SetPage(page);
    if (!page->CreateTopic())
        return E_FAIL;
    page->SetTitle(widgetry::LoadText(3022));
    if (frame) {
        // NewTopic takes the address of a CWizardTopic pointer, and the address of a derived
        // pointer does not convert to that, hence this local.
        CWizardTopic* shown = page;
        frame->NewTopic(&shown);
    }
    return 0;
}

HRESULT CHeronSStateSplash::IsSkippable(int* skipped)
{
    if (skipped)
        *skipped = 0;
    return 0;
}

HRESULT CHeronSStateSplash::OnRegisterStateForSkipping(BSTR*, int* registered)
{
    if (registered)
        *registered = 0;
    return 0;
}
