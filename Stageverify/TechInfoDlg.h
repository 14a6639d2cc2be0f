// CTechInfoDlg: "Technical Support Information" (template 1075): the router's technical-support
// output and the session transcript, with the support contacts (the template's own, or the
// provider's eleven details). The text is shown, saved and printed with its secrets removed; Save
// writes it owner-only, Print hands it to the system's print command. Both stay disabled until
// the text arrives.
#pragma once

#include "Platform/CString.h"
#include "Widgetry/StaticLink.h"
#include "Window/Dialog.h"

#include <vector>

class CTechInfoDlg : public CDialog {
public:
    static constexpr UINT IDD = 1075;
    static constexpr int kText = 1212, kHeading = 1223, kPhoneLabel = 1227, kMailLabel = 1228, kWebLabel = 1229;
    static constexpr int kMail = 1225, kWeb = 1226, kSave = 1234, kPrint = 1235;
    static constexpr int kRegionLabels[4] = {1231, 1233, 1236, 1237};
    static constexpr int kPhones[4] = {1224, 1238, 1239, 1240};

    explicit CTechInfoDlg(CWnd* parent);

    // Exactly eleven: heading, four pairs of region label and phone, e-mail, web address. E_FAIL
    // otherwise (nothing kept).
    HRESULT SetContactDetails(const std::vector<CString>& details);
    // Keeps the text (secrets removed) and, with the window made, shows it and enables Save and
    // Print.
    void SetText(const CString& text);
    // Shows the plain text of a help section as the text.
    void ShowHelpTextAsText(UINT helpTextId);
    const CString& GetText() const { return m_text; }
    // The e-mail link's target: "mailto:" and the address, or empty for an address refused.
    const CString& GetMailLink() const { return m_mailLink; }

    BOOL OnInitDialog() override;

protected:
    afx_msg void OnSave();
    afx_msg void OnPrint();
    // The text grows with the window; the buttons and the contact rows keep their distance to the
    // bottom edge; the contacts above stay. The window is never made smaller than at start.
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* mmi);
    DECLARE_MESSAGE_MAP()

private:
    void ApplyContacts();
    void ShowText();

    CStaticLink m_mail, m_web;
    CString m_text;
    CString m_mailLink;
    std::vector<CString> m_details;
    bool m_usesTemplateContacts = true;
    CSize m_startSize;     // the window at start
    CSize m_startClient;   // its client area at start
    CSize m_lastClient;    // the client area last laid out
    CFont m_bold;
};
