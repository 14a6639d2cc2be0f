/*
 * Lets the user fill in the fields of a configuration template and turns them into a
 * configuration. The state asks the model for the parser at each step and remembers in m_pShown
 * which one the page lists, so a differing pointer means that the list is out of date. The page
 * keeps the typed values itself; they reach the parser on leaving forward, where each is checked
 * and the output is then generated. The archive record carries both the parser's and the page's
 * values, and reading it back needs the same template in the model already.
 */
#include "Stagekind/TemplateFieldsState.h"

#include "Hubcore/Model.h"
#include "Hubcore/TemplateFileParser.h"
#include "Parcelo/Archiver.h"
#include "Platform/Path.h"
#include "Platform/Protect.h"
#include "Widgetry/ResourceText.h"
#include "Window/Controls.h"
#include "Wizcore/StateRecord.h"
#include "Wizcore/StateTypes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr UINT kTitle = 4008, kFieldColumn = 4009, kValueColumn = 4010, kDisplayName = 7000;
constexpr UINT kHelp = 7030, kValueHelp = 7033, kValueRefused = 7031, kNotMade = 7032;

// A value as the archive keeps it: sealed for the user (empty stays empty).
std::string Sealed(const CString& value)
{
    std::string stored;
    // A failed or empty sealing throws, so the value is not written in clear, and an empty record
    // can only mean an empty value.
    if (!value.IsEmpty() && (!platform::ProtectSecret(value.View(), stored) || stored.empty()))
        throw CArchiveException(CArchiveException::objectFailed, "a template value could not be protected");
    return stored;
}

// A kept value opened; false when it is sealed for another user or damaged.
bool Opened(const std::string& stored, CString& value)
{
    std::string clear;
    // The counterpart of Sealed: an empty record skips the opening and gives an empty value. On
    // failure value is left untouched.
    if (!stored.empty() && platform::UnprotectSecret(stored, clear) != platform::SecretState::Opened)
        return false;
    value = clear.c_str();
    return true;
}

}  // namespace

// ---- page ----

BEGIN_MESSAGE_MAP(CTemplateFieldsDlg, CWizardTopic)
    ON_NOTIFY(LVN_ITEMCHANGED, kFields, OnFieldChanged)
    ON_EN_CHANGE(kValue, OnValueChanged)
END_MESSAGE_MAP()

CTemplateFieldsDlg::CTemplateFieldsDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
}

BOOL CTemplateFieldsDlg::OnInitDialog()
{
    SetHelpID(kHelp);
    SetHelpID(kValue, kValueColumn, kValueHelp, kIndicator);
    CWizardTopic::OnInitDialog();
    m_fields.SubclassDlgItem(kFields, this);
    m_fields.InsertColumn(0, widgetry::LoadText(kFieldColumn), LVCFMT_LEFT, 220);
    m_fields.InsertColumn(1, widgetry::LoadText(kValueColumn), LVCFMT_LEFT, 200);
    m_fields.SetExtendedStyle(m_fields.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    return TRUE;
}

void CTemplateFieldsDlg::ShowFields(CTemplateFileParser& parser)
{
    // Before the window exists nothing is done, and m_values stays as it was.
    if (!::IsWindow(m_fields.m_hWnd))
        return;
    // Deleting and inserting rows can send LVN_ITEMCHANGED while m_values is half built; the flag
    // makes both handlers ignore it until list and values match again.
    m_filling = true;
    m_fields.DeleteAllItems();
    m_values.clear();
    m_selected = -1;
    int count = 0;
    parser.GetNumberOfFields(&count);
    for (int i = 0; i < count; ++i) {
        CString name, value;
        if (FAILED(parser.GetFieldDisplayText(i, name)) || name.IsEmpty())
            parser.GetFieldToken(i, name);
        parser.GetFieldValue(i, value);
        m_fields.InsertItem(i, name);
        m_fields.SetItemText(i, 1, value);
        // List row i and m_values[i] are the same field; the index checks rely on this through
        // FieldCount(), the size of m_values.
        m_values.push_back(value);
    }
    m_filling = false;
    // Called after the flag is lowered, so that the list's notice gets through OnFieldChanged and
    // the first value reaches the value field. Without fields it returns at once and m_selected
    // stays -1.
    SelectField(0);
}

CString CTemplateFieldsDlg::Value(int field) const
{
    return field >= 0 && field < FieldCount() ? m_values[static_cast<size_t>(field)] : CString();
}

void CTemplateFieldsDlg::SelectField(int field)
{
    if (field < 0 || field >= FieldCount())
        return;
    // m_selected is not set here: the new state makes the list send LVN_ITEMCHANGED, and
    // OnFieldChanged records the row and loads its value.
    m_fields.SetItemState(field, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_fields.EnsureVisible(field, FALSE);
}

void CTemplateFieldsDlg::OnFieldChanged(NMHDR* header, LRESULT* result)
{
    auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    if (result)
        *result = 0;
    // Only a row becoming selected counts. The row losing its selection sends a notice too,
    // without LVIS_SELECTED in its new state, and is passed over.
    if (m_filling || !change || !(change->uNewState & LVIS_SELECTED) || change->iItem < 0 ||
        change->iItem >= FieldCount())
        return;
    m_selected = change->iItem;
    if (CWnd* value = GetDlgItem(kValue)) {
        // SetWindowText raises EN_CHANGE; with the flag up OnValueChanged does not take it for
        // typing.
        m_filling = true;
        value->SetWindowText(m_values[static_cast<size_t>(m_selected)]);
        m_filling = false;
    }
    ClearErrorIndicator(kValue);
}

void CTemplateFieldsDlg::OnValueChanged()
{
    CWnd* value = GetDlgItem(kValue);
    if (m_filling || !value || m_selected < 0 || m_selected >= FieldCount())
        return;
    CString text;
    value->GetWindowText(text);
    // Each change goes to m_values and to the list at once, so nothing typed is still pending when
    // the page is left or archived.
    m_values[static_cast<size_t>(m_selected)] = text;
    m_fields.SetItemText(m_selected, 1, text);
}

void CTemplateFieldsDlg::SetValue(int field, const CString& value)
{
    if (field < 0 || field >= FieldCount())
        return;
    m_values[static_cast<size_t>(field)] = value;
    m_fields.SetItemText(field, 1, value);
    // Any row may be set, but the value field shows the selected one alone, so it is rewritten
    // only for that row.
    if (field == m_selected)
        if (CWnd* edit = GetDlgItem(kValue)) {
            m_filling = true;
            edit->SetWindowText(value);
            m_filling = false;
        }
}

// ---- state ----

HRESULT CTemplateFieldsState::OnInit(DWORD)
{
    // Only lack of memory stops the state here; the later tests of m_pPage deal with a page that
    // was not made for another reason.
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

CTemplateFileParser* CTemplateFieldsState::Parser()
{
    CModel* model = nullptr;
    CTemplateFileParser* parser = nullptr;
    // The pointer is borrowed: the setup-type page deletes and replaces the parser, so it is
    // fetched anew for each use. Every failure gives null, which leaves callers a single test.
    if (FAILED(GetModel(model)) || !model || FAILED(model->GetTFP(&parser)))
        return nullptr;
    return parser;
}

HRESULT CTemplateFieldsState::OnOKToSkip()
{
    return Parser() ? 0 : 1;
}

HRESULT CTemplateFieldsState::OnEnterState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    CTemplateFileParser* parser = Parser();
    if (!parser || !m_pPage)
        return 1;
    // The setup-type page makes a new parser for every choice: coming forward the fields are
    // listed afresh; coming back from a later page, or the wizard started again here, they stay as
    // typed.
    const bool resumed = m_bRestoredShown && (flags & TRANSITION_JUMP) && parser == m_pShown;
    // The mark serves one entry only; a later entry forward lists the parser's values again.
    m_bRestoredShown = false;
    // Forward lists the same parser again unless resumed, backward keeps what was typed, and
    // another parser is listed in either direction. Example: ReadRecord has set the mark and
    // m_pShown, and the first entry carries FORWARD and JUMP; resumed is then true, the pointers
    // are equal and the restored values stay.
    if (((flags & TRANSITION_FORWARD) && !resumed) || parser != m_pShown) {
        m_pPage->ShowFields(*parser);
        m_pShown = parser;
    }
    m_pPage->ClearErrorIndicator();
    ShowTopic(true);
    return 0;
}

HRESULT CTemplateFieldsState::Refuse(int field, UINT help)
{
    // Selecting comes first: OnFieldChanged clears the mark on the value, so an indicator set
    // before it could be lost.
    m_pPage->SelectField(field);
    m_pPage->SetErrorIndicator(CTemplateFieldsDlg::kValue, 1);
    m_pPage->DisplayHelpText(help, 1, 1);
    return 1;
}

HRESULT CTemplateFieldsState::OnExitState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    // Only a checked move forward hands values over; going back leaves unfinished ones in the
    // page.
    if (!(flags & TRANSITION_FORWARD) || (flags & TRANSITION_NO_CHECK))
        return 0;
    CTemplateFileParser* parser = Parser();
    // With another parser in the model, the page's values belong to other fields and must not be
    // set by index.
    if (!parser || !m_pPage || parser != m_pShown)
        return 0;
    m_pPage->ClearErrorIndicator();
    // Every field needs a value of its form: they all go into router commands.
    for (int i = 0; i < m_pPage->FieldCount(); ++i) {
        const CString value = m_pPage->Value(i);
        // SetFieldValue both checks and stores. With a bad value in field 2 of 0 to 3, fields 0
        // and 1 are already in the parser, field 3 is not, and nothing is generated.
        if (value.IsEmpty() || FAILED(parser->SetFieldValue(i, value)))
            return Refuse(i, kValueRefused);
    }
    if (FAILED(parser->Generate())) {
        m_pPage->DisplayHelpText(kNotMade, 1, 1);
        return 1;
    }
    // Set only once the configuration exists, since ReadRecord looks at the completed mark to
    // decide whether to generate again.
    put_Completed(1);
    return 0;
}

HRESULT CTemplateFieldsState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    return wizcore::StreamStateRecord(msg, param, this, &CTemplateFieldsState::WriteRecord, &CTemplateFieldsState::ReadRecord);
}

HRESULT CTemplateFieldsState::WriteRecord(CArchiver& ar)
{
    CTemplateFileParser* parser = Parser();
    int count = 0;
    if (parser)
        parser->GetNumberOfFields(&count);
    // The page's values while it lists this parser's fields, typed or not yet taken.
    const bool listed = m_pPage && parser && parser == m_pShown && m_pPage->FieldCount() == count;
    // The count goes first because ReadRecord compares it with the parser and loops by it; without
    // a parser it is 0 and no fields follow.
    ar << count;
    for (int i = 0; i < count; ++i) {
        CString token, taken;
        parser->GetFieldToken(i, token);
        parser->GetFieldValue(i, taken);
        // Token, taken value, shown value: ReadRecord reads them in this order. When the page does
        // not list this parser, the taken value is written twice.
        ar << token << Sealed(taken) << Sealed(listed ? m_pPage->Value(i) : taken);
    }
    ar << (listed ? m_pPage->SelectedField() : 0);
    return S_OK;
}

HRESULT CTemplateFieldsState::ReadRecord(CArchiver& ar)
{
    int count = 0;
    ar >> count;
    // The count comes from the archive and is bounded before it drives the loop.
    if (count < 0 || count > TEMPLATE_MAX_FIELDS)
        return E_FAIL;
    // The setup-type page, restored before, has read the template again: the same fields.
    CTemplateFileParser* parser = Parser();
    int fields = 0;
    if (parser)
        parser->GetNumberOfFields(&fields);
    // Without a parser fields stays 0, so this match also ensures that parser is not null whenever
    // the loop below runs.
    if (fields != count)
        return E_FAIL;
    std::vector<CString> shown;
    for (int i = 0; i < count; ++i) {
        CString token, kept, taken, value;
        std::string sealedTaken, sealedShown;
        ar >> token >> sealedTaken >> sealedShown;
        // The token ties an entry to its field: a template whose fields were renamed or reordered
        // is refused, though letter case may differ.
        if (FAILED(parser->GetFieldToken(i, kept)) || !platform::EqualNoCase(kept.View(), token.View()) ||
            !Opened(sealedTaken, taken) || !Opened(sealedShown, value))
            return E_FAIL;
        // A value the parser took once passes its check again.
        if (!taken.IsEmpty() && FAILED(parser->SetFieldValue(i, taken)))
            return E_FAIL;
        shown.push_back(value);
    }
    int selected = 0;
    ar >> selected;
    // A count of 3 allows -1 to 2. A count of 0 allows -1 and 0, because WriteRecord writes 0 when
    // the page lists nothing.
    if (selected < -1 || selected >= std::max(count, 1))
        return E_FAIL;
    DWORD completed = 0;
    get_Completed(&completed);
    // The configuration the later pages send.
    if (completed == STATE_DONE && parser && FAILED(parser->Generate()))
        return E_FAIL;
    if (m_pPage && parser) {
        // The list is filled from the parser first and the shown values are laid over it, as they
        // may have been typed but not yet taken. Selecting comes last, so that the value field
        // gets the final text.
        m_pPage->ShowFields(*parser);
        for (int i = 0; i < count; ++i)
            m_pPage->SetValue(i, shown[static_cast<size_t>(i)]);
        m_pPage->SelectField(selected);
        m_pShown = parser;
        m_bRestoredShown = true;
    }
    return S_OK;
}

HRESULT CTemplateFieldsState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(kDisplayName);
    return text.IsEmpty() ? E_FAIL : S_OK;
}

HRESULT CTemplateFieldsState::GetName(CString& name)
{
    name = widgetry::LoadText(kTitle);
    return name.IsEmpty() ? E_FAIL : S_OK;
}
