/*
 * Shows a support text beside contact details and lets the user save or print it once it has
 * arrived. After construction SetText is the one way in: it redacts before storing m_text, and
 * showing, saving and printing read that member, so they work on the same redacted text. The text
 * may come before or after the window exists, and OnInitDialog catches up on the first case.
 * Contact details are applied only in OnInitDialog, so SetContactDetails has to come before the
 * window is made.
 */
#include "Stageverify/TechInfoDlg.h"

#include "Stageverify/TechInfoText.h"
#include "Widgetry/ResourceText.h"
#include "Widgetry/RichControlDlg.h"
#include "Widgetry/RtfBufManList.h"
#include "Window/App.h"
#include "Window/Controls.h"
#include "Window/RichEditCtrl.h"

#include <string>

BEGIN_MESSAGE_MAP(CTechInfoDlg, CDialog)
    ON_BN_CLICKED(kSave, OnSave)
    ON_BN_CLICKED(kPrint, OnPrint)
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

namespace {

constexpr UINT kInProgress = 6038, kSaveName = 6043, kSaveFilter = 6042;
constexpr UINT kSaveFailed = 6046, kNoPrinter = 6047, kPrintFailed = 6048;

}  // namespace

CTechInfoDlg::CTechInfoDlg(CWnd* parent) : CDialog(IDD, parent)
{
    // The placeholder doubles as the mark for "no text yet": OnInitDialog compares m_text with the
    // same resource string.
    m_text = widgetry::LoadText(kInProgress);
}

HRESULT CTechInfoDlg::SetContactDetails(const std::vector<CString>& details)
{
    // ApplyContacts reads indexes 0 to 10 without checking the size again, so any other count has
    // to be turned away here.
    if (details.size() != 11)
        return E_FAIL;
    m_details = details;
    return S_OK;
}

BOOL CTechInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Both links must be attached before ApplyContacts, which reads and writes their text through
    // m_mail and m_web.
    m_mail.SubclassDlgItem(kMail, this);
    m_web.SubclassDlgItem(kWeb, this);
    ApplyContacts();
    if (CWnd* heading = GetDlgItem(kHeading)) {
        LOGFONT lf{};
        // A negative height asks for the character height instead of the cell height. The font is
        // a member because the control only borrows the handle, which must stay valid as long as
        // the heading is drawn.
        lf.lfHeight = -16;
        lf.lfWeight = FW_BOLD;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "CG Times");
        m_bold.CreateFontIndirect(&lf);
        heading->SetFont(&m_bold);
    }
    const bool ready = m_text != widgetry::LoadText(kInProgress);
    for (int id : {kSave, kPrint, kText})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(ready ? TRUE : FALSE);
    ShowText();
    CenterWindow();
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // These sizes are recorded last. Until then OnSize returns early and OnGetMinMaxInfo sets no
    // minimum, so messages sent during creation do no layout.
    m_startSize = CSize(window.Width(), window.Height());
    m_startClient = CSize(client.Width(), client.Height());
    return TRUE;
}

void CTechInfoDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // A minimized window reports a zero client size; returning here keeps m_lastClient at the last
    // real layout, from which the next margins are derived.
    if (m_startClient.cx == 0 || cx <= 0 || cy <= 0)
        return;
    // Layout is from the template's positions: the buttons sit on the bottom edge, the text fills
    // what is between the contacts and the buttons.
    CRect text;
    CWnd* box = GetDlgItem(kText);
    CWnd* ok = GetDlgItem(IDOK);
    if (!box || !ok)
        return;
    CRect okAt;
    ok->GetWindowRect(&okAt);
    ScreenToClient(&okAt);
    box->GetWindowRect(&text);
    ScreenToClient(&text);
    const int gap = okAt.top - text.bottom;
    // Margins come from the client size the controls were last laid out for, or the starting size
    // the first time. With an old width of 400 and OK ending at 390 the right margin is 10; at a
    // new width of 500, dx is 500 - 10 - 390 = 100, so OK moves right by 100 and the text widens
    // by 100.
    const int bottomMargin = m_lastClient.cy > 0 ? m_lastClient.cy - okAt.bottom : m_startClient.cy - okAt.bottom;
    const int rightMargin = (m_lastClient.cx > 0 ? m_lastClient.cx : m_startClient.cx) - okAt.right;
    const int buttonTop = cy - bottomMargin - okAt.Height();
    const int dx = cx - rightMargin - okAt.right;
    for (int id : {kSave, kPrint}) {
        if (CWnd* button = GetDlgItem(id)) {
            CRect r;
            button->GetWindowRect(&r);
            ScreenToClient(&r);
            button->MoveWindow(r.left, buttonTop, r.Width(), r.Height());
        }
    }
    ok->MoveWindow(okAt.left + dx, buttonTop, okAt.Width(), okAt.Height());
    box->MoveWindow(text.left, text.top, text.Width() + dx, buttonTop - gap - text.top);
    m_lastClient = CSize(cx, cy);
    Invalidate();
}

void CTechInfoDlg::OnGetMinMaxInfo(MINMAXINFO* mmi)
{
    if (mmi && m_startSize.cx > 0) {
        mmi->ptMinTrackSize.x = m_startSize.cx;
        mmi->ptMinTrackSize.y = m_startSize.cy;
    }
}

void CTechInfoDlg::ApplyContacts()
{
    bool given = false;
    // Eleven empty strings count as no details at all, and the template's own contacts then stay
    // untouched.
    for (const CString& d : m_details)
        given = given || !d.IsEmpty();
    if (given) {
        m_usesTemplateContacts = false;
        // The order matches m_details: 0 is the heading, then each region label is followed by its
        // phone, so row i has its label at 1 + 2i and its phone at 2 + 2i. Empty entries leave the
        // template's text in the control.
        const int texts[9] = {kHeading,          kRegionLabels[0], kPhones[0], kRegionLabels[1], kPhones[1],
                              kRegionLabels[2], kPhones[2],       kRegionLabels[3], kPhones[3]};
        for (int i = 0; i < 9; ++i)
            if (!m_details[i].IsEmpty())
                SetDlgItemText(texts[i], m_details[i].GetString());
        if (!m_details[9].IsEmpty())
            m_mail.SetWindowText(m_details[9].GetString());
        if (!m_details[10].IsEmpty())
            m_web.SetWindowText(m_details[10].GetString());

        // Rows without a phone go; the rows below move up into their place.
        CRect first;
        GetDlgItem(kRegionLabels[0])->GetWindowRect(&first);
        ScreenToClient(&first);
        CRect second;
        GetDlgItem(kRegionLabels[1])->GetWindowRect(&second);
        ScreenToClient(&second);
        // The row distance is measured before any row moves, because the loop below shifts the
        // very controls it is taken from.
        const int step = second.top - first.top;
        int row = 0;
        bool anyPhone = false;
        for (int i = 0; i < 4; ++i) {
            const bool phone = !m_details[2 + 2 * i].IsEmpty();
            CWnd* label = GetDlgItem(kRegionLabels[i]);
            CWnd* number = GetDlgItem(kPhones[i]);
            if (!phone) {
                label->ShowWindow(SW_HIDE);
                number->ShowWindow(SW_HIDE);
                continue;
            }
            anyPhone = true;
            for (CWnd* w : {label, number}) {
                CRect r;
                w->GetWindowRect(&r);
                ScreenToClient(&r);
                // row counts only the rows kept. With phones in rows 0 and 2, row 2 is placed at
                // first.top + 1 * step, where row 1 stood.
                w->MoveWindow(r.left, first.top + row * step, r.Width(), r.Height());
            }
            // A phone without a region name keeps its row, but the template's label would be
            // misleading, so it is hidden.
            if (m_details[1 + 2 * i].IsEmpty())
                label->ShowWindow(SW_HIDE);
            ++row;
        }
        if (!anyPhone)
            GetDlgItem(kPhoneLabel)->ShowWindow(SW_HIDE);
        if (m_details[9].IsEmpty()) {
            GetDlgItem(kMailLabel)->ShowWindow(SW_HIDE);
            m_mail.ShowWindow(SW_HIDE);
            // The web row takes the e-mail row's place.
            for (auto [from, to] : {std::pair{kWebLabel, kMailLabel}, std::pair{kWeb, kMail}}) {
                CRect target, r;
                GetDlgItem(to)->GetWindowRect(&target);
                ScreenToClient(&target);
                GetDlgItem(from)->GetWindowRect(&r);
                ScreenToClient(&r);
                GetDlgItem(from)->MoveWindow(r.left, target.top, r.Width(), r.Height());
            }
        }
        if (m_details[10].IsEmpty()) {
            GetDlgItem(kWebLabel)->ShowWindow(SW_HIDE);
            m_web.ShowWindow(SW_HIDE);
        }
    }
    // Links: mailto only for a valid address; the web link opens only http and https.
    CString mail;
    m_mail.GetWindowText(mail);
    const std::string address(mail.GetString());
    // The template flag is tested first because m_details may be empty then and index 9 would not
    // exist. When the provider gave no e-mail, the hidden control still holds the template's
    // address, which must not become the link.
    const bool shown = m_usesTemplateContacts || !m_details[9].IsEmpty();
    m_mailLink = shown && stageverify::IsMailAddress(address) ? CString(("mailto:" + address).c_str()) : CString();
    // A refused address stays plain text: "-" is a link the control never opens.
    m_mail.SetString(m_mailLink.IsEmpty() ? CString("-") : m_mailLink);
    CString web;
    m_web.GetWindowText(web);
    m_web.SetString(web);
}

void CTechInfoDlg::SetText(const CString& text)
{
    m_text = CString(stageverify::RedactSecrets(std::string(text.GetString())).c_str());
    // Without a window the text is only kept; OnInitDialog later sees that it differs from the
    // placeholder, shows it and enables the controls.
    if (!::IsWindow(m_hWnd))
        return;
    for (int id : {kSave, kPrint, kText})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(TRUE);
    ShowText();
    Invalidate();
}

void CTechInfoDlg::ShowText()
{
    if (::IsWindow(m_hWnd))
        SetDlgItemText(kText, m_text.GetString());
}

void CTechInfoDlg::ShowHelpTextAsText(UINT helpTextId)
{
    // The control is a throwaway converter: it is created without a visible style, loads the
    // section as rich text, gives back the plain text and is destroyed. If it cannot be created
    // the present text stays; if the section cannot be loaded, SetText gets an empty string.
    CRichEditCtrl plain;
    CRect area(0, 0, 10, 10);
    if (!plain.Create(ES_MULTILINE | ES_READONLY, area, this, 0xFFF0))
        return;
    std::string text;
    if (SUCCEEDED(CRtfBufManList::SetRtfBuffer(&plain, helpTextId)))
        text = plain.Document().PlainText();
    plain.DestroyWindow();
    SetText(CString(text.c_str()));
}

void CTechInfoDlg::OnSave()
{
    const CString name = widgetry::LoadText(kSaveName);
    const CString filter = widgetry::LoadText(kSaveFilter);
    // OFN_NOCHANGEDIR keeps browsing from changing the process's current directory, on which
    // relative paths elsewhere would depend.
    CFileDialog dialog(FALSE, ".txt", name.GetString(), OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                       filter.GetString(), this);
    if (dialog.DoModal() != IDOK)
        return;
    if (!stageverify::SaveOwnerOnly(std::string(dialog.GetPathName().GetString()), std::string(m_text.GetString())))
        AfxMessageBox(widgetry::LoadText(kSaveFailed).GetString(), MB_OK | MB_ICONEXCLAMATION);
}

void CTechInfoDlg::OnPrint()
{
    // The call blocks the dialog until printing has ended. A missing print command is told as
    // information, a failed run as a warning.
    switch (stageverify::PrintText(std::string(m_text.GetString()))) {
    case stageverify::PrintResult::Printed:
        break;
    case stageverify::PrintResult::NoPrintCommand:
        AfxMessageBox(widgetry::LoadText(kNoPrinter).GetString(), MB_OK | MB_ICONINFORMATION);
        break;
    case stageverify::PrintResult::Failed:
        AfxMessageBox(widgetry::LoadText(kPrintFailed).GetString(), MB_OK | MB_ICONEXCLAMATION);
        break;
    }
}
