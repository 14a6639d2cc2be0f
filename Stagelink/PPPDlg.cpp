/*
 * Hands the PPP page's fields over as text and draws its connection picture. The text calls all
 * pass through GetField and SetField, which test for the window first and so answer E_FAIL before
 * the page exists. OnInitDialog attaches the picture control and sets the text limits; until then
 * ShowConnections does nothing.
 */
#include "Stagelink/PPPDlg.h"

#include "Window/Controls.h"

CPPPDlg::CPPPDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 2008;
}

BOOL CPPPDlg::OnInitDialog()
{
    SetHelpID(8060);
    SetHelpID(kUserName, 5031, 8061, kUserIndicator);
    SetHelpID(kPassword, 5032, 8062, kPasswordIndicator);
    SetHelpID(kCentral, 5041, 8067, kCentralIndicator);
    CWizardTopic::OnInitDialog();
    m_connections.SubclassDlgItem(kConnections, this);
    const struct {
        int id, limit;
    } limits[] = {{kUserName, kNameLimit}, {kPassword, kPasswordLimit}, {kCentral, kNameLimit}};
    // A missing control is passed over, so the page still opens.
    for (const auto& l : limits)
        if (auto* field = static_cast<CEdit*>(GetDlgItem(l.id)))
            field->SetLimitText(static_cast<UINT>(l.limit));
    return TRUE;
}

HRESULT CPPPDlg::GetField(int id, CString& text)
{
    CWnd* field = ::IsWindow(m_hWnd) ? GetDlgItem(id) : nullptr;
    if (!field)
        return E_FAIL;
    field->GetWindowText(text);
    return S_OK;
}

HRESULT CPPPDlg::SetField(int id, const char* text)
{
    if (!text)
        return E_INVALIDARG;
    CWnd* field = ::IsWindow(m_hWnd) ? GetDlgItem(id) : nullptr;
    if (!field)
        return E_FAIL;
    field->SetWindowText(text);
    return S_OK;
}

HRESULT CPPPDlg::EnableCentralName(BOOL enable)
{
    CWnd* field = GetDlgItem(kCentral);
    if (!field)
        return E_FAIL;
    field->EnableWindow(enable);
    return S_OK;
}

HRESULT CPPPDlg::HideCentralName(int flag)
{
    for (int id : {kCentral, kCentralLabel}) {
        CWnd* w = GetDlgItem(id);
        if (!w)
            return E_FAIL;
        // The field is switched before the label is looked up, so E_FAIL for a missing label
        // leaves the field already changed.
        w->ShowWindow(flag == 1 ? SW_HIDE : SW_SHOW);
    }
    return S_OK;
}

void CPPPDlg::ShowConnections(int kind1, int kind2, bool second)
{
    if (!::IsWindow(m_connections.m_hWnd))
        return;
    // A destination's bitmap: 2424 and 2423 drawn as this page's, 2421 and 2422 as the other.
    auto bitmap = [](int kind, bool mine) -> UINT {
        return kind == 1 ? (mine ? 2424 : 2421) : kind == 2 ? (mine ? 2423 : 2422) : 0;
    };
    // Kinds 1 and 2 with second false give 2424 and 2422: the first destination is this page's.
    const UINT first = bitmap(kind1, !second), other = bitmap(kind2, second);
    // The page is loaded on each entry; without clearing, bitmaps of earlier visits would remain.
    m_connections.ClearAll(0);
    m_connections.AddBitmap(2426, 4, 76, nullptr, 0);
    m_connections.AddBitmap(2420, 7, 0, nullptr, 0);
    // A lone first destination sits at 21; with a second one at 50 it moves to 0.
    if (first)
        m_connections.AddBitmap(first, other ? 0 : 21, 117, nullptr, 0);
    if (other)
        m_connections.AddBitmap(other, 50, 117, nullptr, 0);
    m_connections.Invalidate();
}
