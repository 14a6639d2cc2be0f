// CAboutDlg: the about box of the wizard and the monitor (template 2500): a tree with one item per
// registered product package (the last registered first), each with its help data's version (key
// "VERSION" of section "TAGINFO" of the package's tag file in the current folder, "0.0.0.0" when
// missing), its supported models and its language, and the first package's legal notice. The box
// is always made without a parent, so its owner is the application's main window.
#pragma once

#include "Window/Dialog.h"
#include "Window/TreeCtrl.h"

class CAboutDlg : public CDialog {
public:
    static constexpr UINT kTemplateId = 2500;
    // parent is not used.
    explicit CAboutDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    CTreeCtrl m_tree;

protected:
    // A double click neither expands nor collapses an item.
    afx_msg void OnTreeDoubleClick(NMHDR* hdr, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};
