// CRadioPictureTopic: the base of the multi-router pages: a group of radio buttons whose choice
// is pictured by a package bitmap, refreshed on each click.
#pragma once

#include "Widgetry/BitmapControl.h"
#include "Widgetry/WizardTopic.h"

#include <vector>

class CRadioPictureTopic : public CWizardTopic {
public:
    static constexpr int kHelpPane = 9990;

    // radios: the buttons in index order; bitmaps: the picture of each index (fallback: the first).
    CRadioPictureTopic(UINT templateId, CWnd* parent, int pictureId, std::vector<int> radios,
                       std::vector<UINT> bitmaps);

    // Checks the radio of the index (-1: none) and pictures it.
    void Select(int index);
    // The checked index; -1 when none.
    int Selected();
    UINT PictureShown() const { return m_shown; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void Picture(int index);

    int m_pictureId;
    std::vector<int> m_radios;
    std::vector<UINT> m_bitmaps;
    CBitmapControl m_picture;
    UINT m_shown = 0;
};
