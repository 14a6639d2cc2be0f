// CRouterLoginTopic: the router login page (template 3304): the router's name, its read-only
// password and its enable password, each with its error indicator. The password fields are
// password edits; the page keeps no copy of what is typed and empties its fields on Wipe.
#pragma once

#include "Platform/CString.h"
#include "Widgetry/WizardTopic.h"

class CRouterLoginTopic : public CWizardTopic {
public:
    static constexpr UINT IDD = 3304;
    static constexpr int kRouterName = 1011, kPassword = 1012, kEnablePassword = 1013;
    static constexpr int kNameIndicator = 1025, kPasswordIndicator = 1026, kEnableIndicator = 1027;
    static constexpr int kPicture = 1041, kHelpPane = 1004;
    static constexpr int kNameLimit = 29, kPasswordLimit = 25;

    explicit CRouterLoginTopic(CWnd* parent);

    // E_FAIL when the page's window or the field is missing.
    HRESULT GetRouterName(CString& name);
    HRESULT GetRouterPassword(CString& password);
    HRESULT GetEnableSecret(CString& secret);
    // Empties the three fields.
    void Wipe();

    BOOL OnInitDialog() override;

private:
    HRESULT GetField(int id, CString& text);
};
