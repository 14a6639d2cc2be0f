/*
 * Builds and paints the wizard's welcome page. The state's OnInit creates the dialog, hands it to
 * the base state and announces it to the wizard frame; the dialog then assigns its pictures on
 * initialisation and draws its text on each paint. Both come from whichever resource module is
 * current at that moment.
 */
#include "Stagemain/SplashState.h"

#include "Platform/Resource.h"
#include "Widgetry/WizardFrame.h"
#include "Window/DC.h"
#include "Window/DataExchange.h"

BEGIN_MESSAGE_MAP(CSplashDlg, CWizardTopic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CSplashDlg::CSplashDlg(CWnd* parent) : CWizardTopic(parent) {}

BOOL CSplashDlg::OnInitDialog()
{
    CWizardTopic::OnInitDialog();
    m_nWinHelpID = 1;
    // kPictureIds and kPictures run in parallel: index 0 puts bitmap 2402 into control 1081, index
    // 1 puts 2401 into 1080, so reorder both together.
    for (int i = 0; i < 4; ++i)
        m_pictures[i].SetResourceID(AfxGetResourceHandle(), kPictures[i]);
    return TRUE;
}

void CSplashDlg::DoDataExchange(CDataExchange* dx)
{
    CWizardTopic::DoDataExchange(dx);
    for (int i = 0; i < 4; ++i)
        DDX_Control(dx, kPictureIds[i], m_pictures[i]);
}

CString CSplashDlg::WelcomeText()
{
    return stagemain::ResourceText(IDS_SPLASH_TEXT1) + "\n\n" + stagemain::ResourceText(IDS_SPLASH_TEXT2) +
           "\n\n" + stagemain::ResourceText(IDS_SPLASH_TEXT3);
}

void CSplashDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    dc.SetTextColor(RGB(0, 0, 255));
    dc.SetBkColor(RGB(255, 255, 255));
    CRect text;
    if (CWnd* place = GetDlgItem(kTextId)) {
        // The control lends its place to the text; its rectangle comes in screen coordinates and
        // must be converted before drawing in the client area.
        place->GetWindowRect(&text);
        ScreenToClient(&text);
        dc.DrawText(WelcomeText(), &text, DT_WORDBREAK);
    }
}

HRESULT CSplashState::OnInit(DWORD)
{
    ITLApplication* application = nullptr;
    if (FAILED(GetApplication(&application)) || !application)
        return E_FAIL;
    application->Release();
    CWizardFrame* frame = nullptr;
    GetWizardFrame(frame);
    auto* page = new (std::nothrow) CSplashDlg(frame);
    if (!page)
        return E_OUTOFMEMORY;
    SetPage(page);
    if (!page->Create(IDD_SPLASH, frame))
        return E_FAIL;
    page->SetTitle(stagemain::ResourceText(IDS_WELCOME));
    if (frame)
        frame->NewTopic(reinterpret_cast<CWizardTopic**>(&page));
    return S_OK;
}
