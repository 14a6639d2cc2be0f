// The pages on which the user picks a country and one service file of a service provider, or the
// unlisted choice, and can copy a further service file into the country's folder. ISPSelectionDlg
// serves the ISP selection state, ServiceProviderDlg the service provider state; they differ in
// what they remember on leaving and in when a name is too wide for the list.
#pragma once

#include "Widgetry/WizardTopic.h"
#include "Window/Controls.h"

#include <string>
#include <vector>

inline constexpr UINT IDD_SERVICE_SELECTION = 3003;
inline constexpr UINT IDS_TEMPLATE_OUT = 4011;
inline constexpr UINT IDS_OPEN_FILTER = 4024;
inline constexpr UINT IDS_SERVICE_FILE_UNUSABLE = 8041;
inline constexpr UINT IDS_SERVICE_FILE_NOT_ADDED = 8042;

// A message of the current resources with "%s" filled by the file's name, then the reason.
CString ServiceFileMessage(UINT id, const std::string& file, const std::string& why);

class CProviderTopic : public CWizardTopic {
public:
    static constexpr int kCountryId = 1100, kServicesId = 1101, kAddId = 1102, kUnlistedId = 1103,
                         kHelpPaneId = 9990;

    ~CProviderTopic() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    // Brings the controls up to date with the members; the state calls it on every showing.
    void RefreshPage();
    // Records the user's choice on leaving.
    virtual void SaveSelection() = 0;

    HRESULT GetUnlisted(int* out);
    HRESULT SetUnlisted(int unlisted);
    virtual HRESULT GetServiceFile(CString& out) = 0;
    HRESULT SetServiceFile(CString file);
    // The English name of the shown country; empty when it is not in the table.
    HRESULT GetCountryName(CString& out);
    HRESULT SetCountryName(const CString& english);
    HRESULT GetSelection(int* out);
    HRESULT SetSelection(const int* in);
    // The PC's country from "Country.dat".
    CString ReadCountryFile();

    // Controls, for the tests.
    CComboBox& Countries() { return m_cboCountry; }
    CListBox& Services() { return m_lstServices; }

protected:
    CProviderTopic(CWnd* parent);
    void Create(CWnd* parent);

    // The file of entry m_nSelection; m_strServiceFile when the entry carries none; empty for none.
    CString GetListedServiceFile();
    void FillCountryList();
    void FillServiceList();
    // The shown name of a file name, shortened when it does not fit the list.
    std::string FitToList(const std::string& name);
    virtual int ExtraFitCharacters() const = 0;
    // The position of the entry showing a file of that name without extension; -1 none.
    int FindEntryOf(const std::string& file);
    void AddEntry(const std::string& file, std::string shown);

    afx_msg void OnAddServiceFile();
    afx_msg void OnUnlistedClicked();
    afx_msg void OnServiceDblClk();
    afx_msg void OnServiceSetFocus();
    afx_msg void OnCountrySetFocus();
    afx_msg void OnServiceSelChange();
    afx_msg void OnCountrySelChange();
    DECLARE_MESSAGE_MAP()

    // Whether the add button keeps the list's selection before the file dialog.
    virtual bool TakesSelectionBeforeAdding() const = 0;

    CButton m_btnAddFile;
    CListBox m_lstServices;
    CComboBox m_cboCountry;
    CString m_strCountry;
    std::vector<std::string> m_lstServiceFiles;
    CString m_strServiceFile;
    int m_bUnlisted = 0;
    int m_nSelection = -1;
    int m_bShown = 0;
};

class ISPSelectionDlg : public CProviderTopic {
public:
    explicit ISPSelectionDlg(CWnd* parent);
    // Keeps the selected entry (unless the unlisted choice is made) and its file.
    void SaveSelection() override;
    HRESULT GetServiceFile(CString& out) override;

protected:
    int ExtraFitCharacters() const override { return 2; }
    bool TakesSelectionBeforeAdding() const override { return true; }
};

class ServiceProviderDlg : public CProviderTopic {
public:
    explicit ServiceProviderDlg(CWnd* parent);
    // Keeps the selected entry when there is one; the remembered file stays.
    void SaveSelection() override;
    // The file of the remembered entry in the list as now filled, else the remembered file.
    HRESULT GetServiceFile(CString& out) override;

protected:
    int ExtraFitCharacters() const override { return 0; }
    bool TakesSelectionBeforeAdding() const override { return false; }
};
