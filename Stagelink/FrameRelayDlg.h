// CFrameRelayDlg: the Frame Relay DLCI page (template 3605): the prompt, the DLCI and its error
// indicator.
#pragma once

#include "Widgetry/WizardTopic.h"

class CFrameRelayDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3605;
    static constexpr int kPrompt = 1048, kDlci = 1028, kIndicator = 1029, kHelpPane = 9990;
    // GetDLCI's answer for an empty field.
    static constexpr HRESULT kEmpty = MAKE_HRESULT_VALUE(0x80040001u);

    explicit CFrameRelayDlg(CWnd* parent);

    // -1 shows an empty field.
    HRESULT SetDLCI(int dlci);
    // The number the text begins with (blanks and a sign allowed; 0 without digits); kEmpty for
    // an empty field.
    HRESULT GetDLCI(int* dlci);
    HRESULT SetPrompt(UINT stringId);

    BOOL OnInitDialog() override;
};
