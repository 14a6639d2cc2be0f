// CAddressTopic: the base of the IP and IPX address pages: the prompt, the caption of the address
// group, the network picture composed of the package's bitmaps and the back-panel picture.
#pragma once

#include "Platform/CString.h"
#include "Stagenet/NetworkPicture.h"
#include "Widgetry/BitmapControl.h"
#include "Widgetry/WizardTopic.h"

#include <vector>

class CAddressTopic : public CWizardTopic {
public:
    static constexpr int kNetworkPicture = 1007, kPrompt = 1008, kBackPanel = 1047, kHelpPane = 1031;

    CAddressTopic(UINT templateId, int captionId, CWnd* parent);

    // The connection's kind (1 LAN, 0 WAN): the hover texts, help ids and indicators of the fields.
    virtual void SetKind(DWORD kind) = 0;
    DWORD Kind() const { return m_kind; }

    void SetPrompt(const CString& text);
    void SetCaption(const CString& text);
    // The bitmap of the module (null: the current resource module); 0 hides the picture.
    void SetBackPanel(UINT bitmap, HINSTANCE module = nullptr);
    UINT BackPanel() const { return m_backPanelId; }
    void SetNetworkPicture(const std::vector<NetworkPicturePart>& parts);
    const std::vector<BMP_ENTRY>& NetworkBitmaps() const { return m_network.Bitmaps(); }

    BOOL OnInitDialog() override;

protected:
    void SetText(int id, const CString& text);

    DWORD m_kind = 1;

private:
    int m_captionId;
    CBitmapControl m_network;
    CBitmapControl m_backPanel;
    UINT m_backPanelId = 0;
};
