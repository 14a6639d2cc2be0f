/*
 * Runs the page's controls: the check box decides whether the rest can be used, and the chosen
 * format decides which suffix and filter Browse applies. The getters read the controls directly,
 * so no copy of their state is kept.
 */
#include "Stageverify/SaveToFileDlg.h"

#include "Stageverify/SaveCopy.h"
#include "Widgetry/ResourceText.h"
#include "Window/App.h"
#include "Window/Controls.h"

BEGIN_MESSAGE_MAP(CSaveToFileDlg, CWizardTopic)
    ON_BN_CLICKED(kMakeCopy, OnMakeCopy)
    ON_BN_CLICKED(kBrowse, OnBrowse)
END_MESSAGE_MAP()

CSaveToFileDlg::CSaveToFileDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 5001;
}

BOOL CSaveToFileDlg::OnInitDialog()
{
    SetHelpID(9020);
    SetHelpID(kMakeCopy, 6001, 9021, -1);
    SetHelpID(kFileName, 6002, 9022, kNameIndicator);
    SetHelpID(kBrowse, 6003, 9023, -1);
    SetHelpID(kConfigFormat, 6004, 9024, -1);
    SetHelpID(kCommandFormat, 6005, 9025, -1);
    CWizardTopic::OnInitDialog();
    // The configuration format is the default. The enabling call follows so that the controls
    // match the check box from the start.
    CheckRadioButton(kConfigFormat, kCommandFormat, kConfigFormat);
    EnableCopyControls();
    return TRUE;
}

void CSaveToFileDlg::EnableCopyControls()
{
    const BOOL on = GetMakeCopy() ? TRUE : FALSE;
    for (int id : {kFileName, kBrowse, kConfigFormat, kCommandFormat})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on);
}

void CSaveToFileDlg::OnMakeCopy()
{
    EnableCopyControls();
}

// Without a window this answers 0, as if the box were not checked.
int CSaveToFileDlg::GetMakeCopy()
{
    return ::IsWindow(m_hWnd) && IsDlgButtonChecked(kMakeCopy) == BST_CHECKED ? 1 : 0;
}

int CSaveToFileDlg::GetFormat()
{
    return ::IsWindow(m_hWnd) && IsDlgButtonChecked(kCommandFormat) == BST_CHECKED ? 1 : 0;
}

CString CSaveToFileDlg::GetFileName()
{
    CString name;
    if (CWnd* field = ::IsWindow(m_hWnd) ? GetDlgItem(kFileName) : nullptr)
        field->GetWindowText(name);
    return name;
}

void CSaveToFileDlg::SetDefaultFileName(const CString& name)
{
    if (CWnd* field = ::IsWindow(m_hWnd) ? GetDlgItem(kDefaultName) : nullptr)
        field->SetWindowText(name);
}

// With the command format, "backup" becomes "backup.qorv" and "backup.cfg" becomes
// "backup.cfg.qorv", since a different suffix is kept and not replaced.
void CSaveToFileDlg::ChooseFile(const CString& path, bool formatFilter)
{
    std::string chosen = path.GetString();
    if (formatFilter)
        chosen = stageverify::CopyFileName(chosen, GetFormat() ? "qorv" : "cfg");
    CWnd* box = ::IsWindow(m_hWnd) ? GetDlgItem(kFileName) : nullptr;
    if (!box)
        return;
    const LPARAM text = reinterpret_cast<LPARAM>(chosen.c_str());
    // Searches the whole list first, so choosing the same file again selects its entry and adds no
    // duplicate. A negative index means not found.
    LRESULT index = box->SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), text);
    if (index < 0)
        index = box->SendMessage(CB_ADDSTRING, 0, text);
    box->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void CSaveToFileDlg::OnBrowse()
{
    const CString filter = widgetry::LoadText(GetFormat() ? 2432 : 2433);
    // OFN_NOCHANGEDIR keeps browsing from changing the program's current folder, on which relative
    // names depend.
    CFileDialog dialog(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST, filter, this);
    if (dialog.DoModal() != IDOK)
        return;
    // The dialog does not tell which filter was in use: the format's own is taken.
    ChooseFile(dialog.GetPathName(), true);
}
