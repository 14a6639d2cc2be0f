/*
 * Runs the wizard page where a country and a service file are chosen, with an add button and an
 * unlisted choice. Setters and click handlers change the members, RefreshPage draws the controls
 * from them, and SaveSelection takes the choice back when the page is left. m_strCountry holds the
 * display name, while files are looked up by the English name. List entries reach their file
 * through item data that points into m_lstServiceFiles, so list and vector have to be filled
 * together. The two derived pages differ in what they keep on leaving.
 */
#include "Stagemain/ProviderPages.h"

#include "Parcelo/MessageTarget.h"
#include "Platform/Files.h"
#include "Platform/Path.h"
#include "Stagemain/CountryNames.h"
#include "Stagemain/ServiceFiles.h"
#include "Stagemain/StagemainShared.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/WizardFrame.h"
#include "Window/App.h"
#include "Window/DC.h"
#include "Window/DataExchange.h"

BEGIN_MESSAGE_MAP(CProviderTopic, CWizardTopic)
    ON_BN_CLICKED(CProviderTopic::kAddId, OnAddServiceFile)
    ON_BN_CLICKED(CProviderTopic::kUnlistedId, OnUnlistedClicked)
    ON_LBN_DBLCLK(CProviderTopic::kServicesId, OnServiceDblClk)
    ON_CONTROL(LBN_SETFOCUS, CProviderTopic::kServicesId, OnServiceSetFocus)
    ON_CONTROL(CBN_SETFOCUS, CProviderTopic::kCountryId, OnCountrySetFocus)
    ON_LBN_SELCHANGE(CProviderTopic::kServicesId, OnServiceSelChange)
    ON_CBN_SELCHANGE(CProviderTopic::kCountryId, OnCountrySelChange)
END_MESSAGE_MAP()

CString ServiceFileMessage(UINT id, const std::string& file, const std::string& why)
{
    // The first mark still left in the text takes the next value, so the file fills the first and
    // the reason the second; a text with one mark shows no reason.
    std::string text = stagemain::ResourceText(id).Str();
    for (const std::string* value : {&file, &why})
        if (const size_t at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, *value);
    return CString(text);
}

CProviderTopic::CProviderTopic(CWnd* parent) : CWizardTopic(parent) { m_nHelpPaneID = kHelpPaneId; }

void CProviderTopic::Create(CWnd* parent) { CWizardTopic::Create(IDD_SERVICE_SELECTION, parent); }

CProviderTopic::~CProviderTopic() = default;

void CProviderTopic::DoDataExchange(CDataExchange* dx)
{
    CWizardTopic::DoDataExchange(dx);
    DDX_Control(dx, kAddId, m_btnAddFile);
    DDX_Control(dx, kServicesId, m_lstServices);
    DDX_Control(dx, kCountryId, m_cboCountry);
    DDX_CBString(dx, kCountryId, m_strCountry);
}

BOOL CProviderTopic::OnInitDialog()
{
    SetHelpID(kCountryId, 8037, 20020, -1);
    SetHelpID(kServicesId, 8038, 20030, -1);
    SetHelpID(kAddId, 8039, 20040, -1);
    SetHelpID(kUnlistedId, 8040, 20050, -1);
    SetHelpID(20010);
    // m_strCountry has to hold the PC's country before FillServiceList, which picks the folder by
    // it.
    stagemain::LookupCountryDisplayName(ReadCountryFile(), &m_strCountry);
    CWizardTopic::OnInitDialog();
    m_nWinHelpID = 301;
    FillCountryList();
    FillServiceList();
    return TRUE;
}

CString CProviderTopic::ReadCountryFile() { return CString(stagemain::ReadCountryFile()); }

void CProviderTopic::FillCountryList()
{
    m_cboCountry.ResetContent();
    for (const std::string& folder : stagemain::CountryFolders()) {
        CString shown;
        stagemain::LookupCountryDisplayName(CString(folder), &shown);
        if (!shown.IsEmpty())
            m_cboCountry.AddString(shown.GetString());
    }
}

void CProviderTopic::AddEntry(const std::string& file, std::string shown)
{
    // The item data is the file's position counted from 1: the third file pushed gets 3 and is
    // read back as m_lstServiceFiles[2]. It stays with its entry wherever the list box puts it,
    // and 0 is left to mean an entry without a file.
    m_lstServiceFiles.push_back(file);
    const int at = m_lstServices.AddString(shown.c_str());
    if (at >= 0)
        m_lstServices.SetItemData(at, static_cast<DWORD_PTR>(m_lstServiceFiles.size()));
}

void CProviderTopic::FillServiceList()
{
    // List and vector are emptied together, because old item data would point at the wrong files
    // in a refilled vector.
    m_lstServices.ResetContent();
    m_lstServiceFiles.clear();
    if (m_strCountry.IsEmpty()) {
        UpdateData(TRUE);
        return;
    }
    CString english;
    stagemain::LookupCountryEnglishName(m_strCountry, &english);
    for (const std::string& file : stagemain::ServiceFileNames(english, ".cfg"))
        AddEntry(file, FitToList(stagemain::ShownFileName(file)));
    for (const std::string& file : stagemain::ServiceFileNames(english, ".tpl")) {
        std::string shown = FitToList(stagemain::ShownFileName(file));
        // A .tpl whose shown text is already listed gets a suffix to tell it apart: with Acme.cfg
        // shown as Acme, Acme.tpl becomes Acme_tpl. This relies on the .cfg files going in first.
        if (m_lstServices.FindStringExact(-1, shown.c_str()) >= 0)
            shown += "_tpl";
        AddEntry(file, shown);
    }
}

std::string CProviderTopic::FitToList(const std::string& name)
{
    // Names under four characters pass unchanged, since the cut below takes four off and size() -
    // 4 would wrap around.
    if (!::IsWindow(m_lstServices.m_hWnd) || name.size() < 4)
        return name;
    CRect client;
    m_lstServices.GetClientRect(&client);
    CClientDC dc(&m_lstServices);
    TEXTMETRIC metrics{};
    if (!dc.GetTextMetrics(&metrics) || metrics.tmAveCharWidth <= 0)
        return name;
    // An estimate from the average character width. With 20 characters, 2 extra and an average of
    // 6 pixels, 22 * 6 = 132 are needed; in a list 120 wide the name becomes its first 16
    // characters and three dots.
    const long needed = static_cast<long>(name.size() + static_cast<size_t>(ExtraFitCharacters())) * metrics.tmAveCharWidth;
    if (client.Width() >= needed)
        return name;
    return name.substr(0, name.size() - 4) + "...";
}

void CProviderTopic::RefreshPage()
{
    FillCountryList();
    if (m_cboCountry.GetCount() > 0) {
        // A country missing from the combo gives way to the first one, and the selection is
        // forgotten because its index belonged to the other country's files.
        if (m_cboCountry.FindStringExact(-1, m_strCountry.GetString()) < 0) {
            m_nSelection = -1;
            m_cboCountry.SetCurSel(0);
            m_cboCountry.GetLBText(0, m_strCountry);
        }
        m_cboCountry.SetCurSel(m_cboCountry.FindStringExact(-1, m_strCountry.GetString()));
        m_btnAddFile.EnableWindow(TRUE);
    } else {
        m_btnAddFile.EnableWindow(FALSE);
        m_strCountry.Empty();
        m_nSelection = -1;
    }
    FillServiceList();
    if (m_lstServices.GetCount() > 0 && m_nSelection == -1)
        m_nSelection = m_lstServices.GetTopIndex();
    if (m_bUnlisted == 0)
        m_lstServices.SetCurSel(m_nSelection);
    CheckDlgButton(kUnlistedId, m_bUnlisted ? BST_CHECKED : BST_UNCHECKED);
    if (m_bUnlisted)
        if (CWnd* unlisted = GetDlgItem(kUnlistedId))
            unlisted->SetFocus();
    // Set last: while it is 0, OnServiceSetFocus leaves m_bUnlisted alone, so focus moving onto
    // the list during the first showing does not undo the unlisted choice. SaveSelection sets it
    // back to 0.
    m_bShown = 1;
}

// Goes from the selected entry through its item data to the file, undoing the count from 1. Item
// data outside 1 to size(), such as the -1 of a failed GetItemData, falls back to
// m_strServiceFile.
CString CProviderTopic::GetListedServiceFile()
{
    if (m_nSelection < 0 || m_nSelection >= m_lstServices.GetCount())
        return m_nSelection == -1 ? CString() : m_strServiceFile;
    const DWORD_PTR position = m_lstServices.GetItemData(m_nSelection);
    if (position == 0 || position > m_lstServiceFiles.size())
        return m_strServiceFile;
    return CString(m_lstServiceFiles[position - 1]);
}

HRESULT CProviderTopic::GetUnlisted(int* out)
{
    if (out)
        *out = m_bUnlisted;
    return S_OK;
}

// Changes the member alone; the check box follows at the next RefreshPage. The other setters
// likewise leave the controls untouched.
HRESULT CProviderTopic::SetUnlisted(int unlisted)
{
    m_bUnlisted = unlisted;
    return S_OK;
}

HRESULT CProviderTopic::SetServiceFile(CString file)
{
    m_strServiceFile = file;
    return S_OK;
}

HRESULT CProviderTopic::GetCountryName(CString& out)
{
    stagemain::LookupCountryEnglishName(m_strCountry, &out);
    return S_OK;
}

HRESULT CProviderTopic::SetCountryName(const CString& english)
{
    stagemain::LookupCountryDisplayName(english, &m_strCountry);
    return S_OK;
}

HRESULT CProviderTopic::GetSelection(int* out)
{
    if (out)
        *out = m_nSelection;
    return S_OK;
}

HRESULT CProviderTopic::SetSelection(const int* in)
{
    if (in)
        m_nSelection = *in;
    return S_OK;
}

// Compares the files behind the entries, not the shown texts, which may be cut or carry _tpl. Case
// and extension are ignored, so Acme.cfg finds an entry for acme.tpl; the first match in list
// order wins.
int CProviderTopic::FindEntryOf(const std::string& file)
{
    const std::string stem = stagemain::ShownFileName(file);
    for (int i = 0; i < m_lstServices.GetCount(); ++i) {
        const DWORD_PTR position = m_lstServices.GetItemData(i);
        if (position > 0 && position <= m_lstServiceFiles.size() &&
            platform::EqualNoCase(stagemain::ShownFileName(m_lstServiceFiles[position - 1]), stem))
            return i;
    }
    return -1;
}

void CProviderTopic::OnAddServiceFile()
{
    UpdateData(TRUE);
    // Adding a file is a listed choice, so the unlisted one is undone before the dialog opens and
    // stays undone if the dialog is cancelled.
    if (m_bUnlisted == 1) {
        m_bUnlisted = 0;
        CheckDlgButton(kUnlistedId, BST_UNCHECKED);
        if (m_nSelection != -1)
            m_lstServices.SetCurSel(m_nSelection);
    } else if (TakesSelectionBeforeAdding() && m_lstServices.GetCurSel() >= 0) {
        m_nSelection = m_lstServices.GetCurSel();
    }
    std::string filter = stagemain::ResourceText(IDS_OPEN_FILTER).Str();
    const std::string wide = "(*.cfg;*.tpl;*.qorv)|*.cfg; *.tpl; *.qorv";
    if (const size_t at = filter.find(wide); at != std::string::npos)
        filter.replace(at, wide.size(), "(*.cfg;*.tpl)|*.cfg; *.tpl");
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_LONGNAMES | OFN_NOCHANGEDIR,
                       filter.c_str(), this);
    char folder[1025] = {};
    GetCurrentDirectory(sizeof folder, folder);
    // The structure keeps just the pointer, so folder must live until DoModal returns.
    dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() == IDOK) {
        CString english;
        stagemain::LookupCountryEnglishName(m_strCountry, &english);
        std::string copied, why;
        const auto outcome = stagemain::CopyServiceFile(dialog.GetPathName().Str(), english, copied, why);
        if (outcome != stagemain::CopyOutcome::Copied) {
            const int found = stagemain::IsServiceFile(copied) ? FindEntryOf(copied) : -1;
            if (found >= 0 && found != m_nSelection) {
                m_nSelection = found;
                m_lstServices.SetCurSel(found);
            }
            // The file onto itself is the listed service already; anything else is told.
            if (outcome == stagemain::CopyOutcome::SameFile)
                return;
            MessageBox(ServiceFileMessage(IDS_SERVICE_FILE_NOT_ADDED, copied, why).GetString(), nullptr,
                       MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        const int found = FindEntryOf(copied);
        if (found < 0) {
            AddEntry(copied, FitToList(stagemain::ShownFileName(copied)));
            m_nSelection = m_lstServices.FindStringExact(-1, FitToList(stagemain::ShownFileName(copied)).c_str());
        } else {
            // FindEntryOf returns entries whose item data lies within the vector, so this index is
            // valid. A copy with another extension replaces the older file: copying Acme.cfg while
            // Acme.tpl is listed deletes the .tpl. If that deletion fails, the user is told and
            // the entry still moves to the new file.
            std::string& older = m_lstServiceFiles[m_lstServices.GetItemData(found) - 1];
            if (older != copied) {
                if (!stagemain::DeleteReplacedFile(english, older, copied)) {
                    MessageBox(ServiceFileMessage(IDS_SERVICE_FILE_NOT_ADDED, older,
                                                  "the older file it replaces cannot be deleted")
                                   .GetString(),
                               nullptr, MB_OK | MB_ICONEXCLAMATION);
                }
                older = copied;
            }
            m_nSelection = found;
        }
        // The refill orders the entries anew: keep the copied file chosen.
        FillServiceList();
        const int entry = FindEntryOf(copied);
        if (entry >= 0)
            m_nSelection = entry;
    } else {
        FillServiceList();
    }
    // Both branches refilled the list, so the index may lie past its end; the top entry then takes
    // over.
    if (m_nSelection < 0 || m_nSelection >= m_lstServices.GetCount())
        m_nSelection = m_lstServices.GetTopIndex();
    m_lstServices.SetCurSel(m_nSelection);
}

// Sets the choice rather than toggling it. The highlight goes, but m_nSelection remembers the
// entry so that OnAddServiceFile can bring it back.
void CProviderTopic::OnUnlistedClicked()
{
    m_bUnlisted = 1;
    const int selected = m_lstServices.GetCurSel();
    if (selected >= 0) {
        m_nSelection = selected;
        m_lstServices.SetCurSel(-1);
    }
}

void CProviderTopic::OnServiceDblClk()
{
    m_bUnlisted = 0;
    SaveSelection();
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_NEXT, 0, 0);
}

void CProviderTopic::OnServiceSetFocus()
{
    if (m_bShown == 1)
        m_bUnlisted = 0;
    CheckDlgButton(kUnlistedId, BST_UNCHECKED);
}

void CProviderTopic::OnCountrySetFocus() { OnServiceSetFocus(); }

void CProviderTopic::OnServiceSelChange()
{
    m_bUnlisted = 0;
    m_nSelection = m_lstServices.GetCurSel();
}

void CProviderTopic::OnCountrySelChange()
{
    m_bUnlisted = 0;
    UpdateData(TRUE);
    // UpdateData has just put the new country into m_strCountry for the fill; the old index means
    // nothing among its files.
    m_nSelection = -1;
    FillServiceList();
    m_nSelection = m_lstServices.GetTopIndex();
    m_lstServices.SetCurSel(m_nSelection);
}

// ---- the ISP selection page ----

ISPSelectionDlg::ISPSelectionDlg(CWnd* parent) : CProviderTopic(parent) { Create(parent); }

// Fixes the file at the moment of leaving. With the unlisted choice the highlight is gone, so
// m_nSelection stays as OnUnlistedClicked left it; otherwise a list without a highlight gives -1
// and thereby an empty file.
void ISPSelectionDlg::SaveSelection()
{
    if (m_bUnlisted == 0)
        m_nSelection = m_lstServices.GetCurSel();
    m_strServiceFile = GetListedServiceFile();
    m_bShown = 0;
}

HRESULT ISPSelectionDlg::GetServiceFile(CString& out)
{
    out = m_strServiceFile;
    return S_OK;
}

// ---- the service provider page ----

ServiceProviderDlg::ServiceProviderDlg(CWnd* parent) : CProviderTopic(parent) { Create(parent); }

void ServiceProviderDlg::SaveSelection()
{
    UpdateData(TRUE);
    const int selected = m_lstServices.GetCurSel();
    // A missing highlight does not overwrite the index, so the entry remembered by
    // OnUnlistedClicked survives.
    if (selected >= 0)
        m_nSelection = selected;
    m_bShown = 0;
}

HRESULT ServiceProviderDlg::GetServiceFile(CString& out)
{
    out = GetListedServiceFile();
    if (out.IsEmpty())
        out = m_strServiceFile;
    return S_OK;
}
