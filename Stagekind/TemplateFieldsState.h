// "SetupTFile\TFileD": the values of a configuration template's fields. Entered while the model
// holds a template parser (the setup-type page chose a ".tpl"), it lists the parser's fields with
// their values (template 4100: list 1032, value 1000); the selected field's value is typed below
// the list. Leaving it forward checks every value against its field's type, hands the values to
// the parser and generates the configuration ("Template.out") that the apply step sends; a field
// left empty or a value of the wrong form marks the value (7031), a configuration that cannot be
// made keeps the page (7032). Without a parser the page is passed over. Its archive record keeps
// each field's token, the value the parser took and the value the page shows (both sealed: a
// template's value may be a secret) and the field selected; the restored values go back into the
// parser chosen again by the setup-type page, and a generated configuration is made again.
#pragma once

#include "Platform/CString.h"
#include "Widgetry/WizardTopic.h"
#include "Window/ListCtrl.h"
#include "Wizcore/TopicState.h"

#include <vector>

class CArchiver;
class CTemplateFileParser;

class CTemplateFieldsDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 4100;
    static constexpr int kFields = 1032, kValue = 1000, kIndicator = 1033, kHelpPane = 1031;

    explicit CTemplateFieldsDlg(CWnd* parent);
    BOOL OnInitDialog() override;

    // Lists the parser's fields (display text, or the token when it has none) with their values;
    // the first is selected.
    void ShowFields(CTemplateFileParser& parser);
    int FieldCount() const { return static_cast<int>(m_values.size()); }
    // The value shown for a field (empty for a bad index).
    CString Value(int field) const;
    // Selects a field: its value goes into the value field.
    void SelectField(int field);
    // Shows another value for a field (as if typed).
    void SetValue(int field, const CString& value);
    int SelectedField() const { return m_selected; }
    CListCtrl& Fields() { return m_fields; }

    afx_msg void OnFieldChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnValueChanged();

private:
    DECLARE_MESSAGE_MAP()

    CListCtrl m_fields;
    std::vector<CString> m_values;
    int m_selected = -1;
    bool m_filling = false;
};

class CTemplateFieldsState : public CTopicState {
public:
    CTemplateFieldsDlg* Page() const { return m_pPage; }

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;
    // 1 without a template parser in the model.
    HRESULT OnOKToSkip() override;

private:
    CTemplateFileParser* Parser();
    // Marks the value of field with help (as an error); answers 1 (the page stays).
    HRESULT Refuse(int field, UINT help);
    HRESULT WriteRecord(CArchiver& ar);
    HRESULT ReadRecord(CArchiver& ar);

    CTemplateFieldsDlg* m_pPage = nullptr;
    CTemplateFileParser* m_pShown = nullptr;  // the parser whose fields the page lists
    bool m_bRestoredShown = false;            // the page shows the values of the archive
};
