// CEraseConfigTopic: the page asking whether the setup is appended to the router's configuration
// or the configuration is erased first (template 3308; choice 0 append, 1 erase).
#pragma once

#include "Widgetry/WizardTopic.h"

class CEraseConfigTopic : public CWizardTopic {
public:
    static constexpr UINT IDD = 3308;
    static constexpr int kAppend = 1001, kErase = 1002, kHelpPane = 9990;

    explicit CEraseConfigTopic(CWnd* parent);

    // E_FAIL when the page's window is missing.
    HRESULT SetErase(BOOL erase);
    HRESULT GetErase(BOOL* erase);

    BOOL OnInitDialog() override;
};
