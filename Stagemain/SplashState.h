// "SplashState": the welcome page with four pictures of the current package and the welcome text
// in blue on white.
#pragma once

#include "Stagemain/BaseSplashState.h"
#include "Widgetry/BitmapControl.h"
#include "Widgetry/WizardTopic.h"

inline constexpr UINT IDD_SPLASH = 3002;
inline constexpr UINT IDS_WELCOME = 8008;
inline constexpr UINT IDS_SPLASH_TEXT1 = 8001, IDS_SPLASH_TEXT2 = 8002, IDS_SPLASH_TEXT3 = 8003;

class CSplashDlg : public CWizardTopic {
public:
    static constexpr int kTextId = 1073;
    static constexpr int kPictureIds[4] = {1081, 1080, 1082, 1083};
    static constexpr UINT kPictures[4] = {2402, 2401, 2403, 2404};

    explicit CSplashDlg(CWnd* parent);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // The welcome text: strings 8001, 8002 and 8003 separated by empty lines.
    static CString WelcomeText();

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    CBitmapControl m_pictures[4];
};

class CSplashState : public CBaseSplashState {
protected:
    HRESULT OnInit(DWORD initFlags) override;
};
