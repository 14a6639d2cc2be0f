// CARAPTopic: the AppleTalk settings page (template 3900): network number, zone name, cable range
// and the name of the LAN it is for.
#pragma once

#include "Platform/CString.h"
#include "Widgetry/WizardTopic.h"

class CARAPTopic : public CWizardTopic {
public:
    static constexpr UINT IDD = 3900;
    static constexpr int kNetworkNumber = 1017, kZoneName = 1012, kCableStart = 1020, kCableEnd = 1021, kLanName = 1022;

    explicit CARAPTopic(CWnd* parent) : CWizardTopic(IDD, parent) { m_nHelpPaneID = 9990; }

    void SetLanName(const CString& text)
    {
        if (CWnd* item = ::IsWindow(m_hWnd) ? GetDlgItem(kLanName) : nullptr)
            item->SetWindowText(text);
    }
};
