// CTopicAreaDlg: the wizard frame's hidden page-area placeholder (template 2504); its size is the
// size of every page.
#pragma once

#include "Window/Dialog.h"

class CTopicAreaDlg : public CDialog {
public:
    static constexpr UINT kTemplateId = 2504;
    CTopicAreaDlg() : CDialog(kTemplateId) {}
};
