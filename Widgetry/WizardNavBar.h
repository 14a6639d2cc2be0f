// CWizardNavBar: the wizard frame's navigation bar (template 2501): Back 1502, Next 1503, Exit 1504,
// Help 9 and Jump 1512 (hidden at first), with tooltips. Every button, and Escape, posts its
// command (Escape: Exit) to the frame.
#pragma once

#include "Window/Dialog.h"
#include "Window/ToolTipCtrl.h"

class CWizardFrame;

class CWizardNavBar : public CDialog {
public:
    static constexpr UINT kTemplateId = 2501;
    static constexpr int kBack = 1502, kNext = 1503, kExit = 1504, kHelp = 9, kJump = 1512;

    explicit CWizardNavBar(CWizardFrame* frame);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override;
    void OnCancel() override;

    CToolTipCtrl& ToolTip() { return m_toolTip; }

protected:
    afx_msg void OnPaint();
    afx_msg void OnButton(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    void PostToFrame(UINT id);

    CRect m_rect;
    CToolTipCtrl m_toolTip;
    CWizardFrame* m_pFrame;
};
