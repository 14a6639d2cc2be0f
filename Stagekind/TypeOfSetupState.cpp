/*
 * Lets the user choose between the wizard and a setup file, and loads that file into the model as
 * a configuration or as a template. Leaving forward hands the name to LoadSetupFile, which reads
 * it as a configuration into scratch data first and, if it is not taken as one, tries it as a
 * template. The file name is shared module-wide and cleared when the file is refused; the
 * template's parser belongs to the model, and its presence opens the page for the template's
 * fields. An autoload.cfg in the working directory takes the same path before the page is ever
 * shown.
 */
#include "Stagekind/TypeOfSetupState.h"

#include "Cmdengine/CommandTarget.h"
#include "Devstore/BRIInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/Switch.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Hubcore/TemplateFileParser.h"
#include "Localsys/HostPC.h"
#include "Localsys/Country.h"
#include "Localsys/IniFile.h"
#include "Stagekind/ModelDB.h"
#include "Stagekind/SetupFileName.h"
#include "Widgetry/ResourceText.h"
#include "Window/Controls.h"
#include "Window/App.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/StateRecord.h"
#include "Wizcore/StateTypes.h"
#include "Parcelo/Archiver.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// The longest file name a record gives back.
constexpr int kSetupFileNameMax = 4096;

bool IsTemplateName(const CString& file)
{
    // A name shorter than four characters is taken whole, as substr would throw on a start beyond
    // its end. Upper case makes the test blind to case: "Office.Tpl" gives ".TPL" and passes.
    std::string tail = file.Str().size() >= 4 ? file.Str().substr(file.Str().size() - 4) : file.Str();
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::toupper(c); });
    return tail == ".TPL";
}

std::vector<SERVICE_TYPE> Supported(CRouterData& data)
{
    std::vector<SERVICE_TYPE> out;
    int count = 0;
    data.GetNumberOfSupportedServices(&count);
    for (int i = 0; i < count; ++i) {
        SERVICE_TYPE* type = nullptr;
        // An entry that cannot be read is left out, so the result may be shorter than the count.
        if (SUCCEEDED(data.GetServiceSupported(i, &type)) && type)
            out.push_back(*type);
    }
    return out;
}

std::vector<INTERFACE_TYPE> InterfaceTypes(CRouterData& data)
{
    std::vector<INTERFACE_TYPE> out;
    int count = 0;
    data.GetNumberOfInterfaces(&count);
    for (int i = 0; i < count; ++i) {
        CInterface* itf = nullptr;
        INTERFACE_TYPE type = INTERFACE_UNKNOWN;
        if (SUCCEEDED(data.GetInterface(i, &itf)) && itf)
            itf->GetType(&type);
        // Added even when the interface cannot be read, as INTERFACE_UNKNOWN, so that positions
        // stay aligned for the comparison in Fits.
        out.push_back(type);
    }
    return out;
}

bool IsSupported(CRouterData& data, SERVICE_TYPE type)
{
    int supported = 0;
    return SUCCEEDED(data.GetServiceSupported(type, &supported)) && supported != 0;
}

bool HasService(CRouterData& data, SERVICE_TYPE type)
{
    CService* service = nullptr;
    return SUCCEEDED(data.GetService(&service, type, 0)) && service;
}

// The provider-provisioning flag of the data.
bool Provisioning(CRouterData& data)
{
    COstraSystemService* ostra = nullptr;
    int on = 0;
    return SUCCEEDED(data.GetOstraSystemService(&ostra)) && ostra &&
           SUCCEEDED(ostra->GetEnableOstraSystemSupport(on)) && on != 0;
}

// What the service check noted of the DHCP server.
struct DHCPMarks {
    bool fileHasServer = false;
    bool toBeAdded = false;
};

// The file's hardware and services fit the router's: the router supports every service type the
// file does, and the interfaces match in number, order and type.
bool Fits(CRouterData& router, CRouterData& file, DHCPMarks& marks)
{
    std::vector<SERVICE_TYPE> mine = Supported(router);
    std::vector<SERVICE_TYPE> theirs = Supported(file);
    marks.fileHasServer = std::find(theirs.begin(), theirs.end(), SERVICE_DHCPSERVER) != theirs.end();
    // Set when the file turns provisioning on without supporting a DHCP server while the router
    // does; LoadSetupFile then adds the service after the read.
    marks.toBeAdded = Provisioning(file) && !marks.fileHasServer && IsSupported(router, SERVICE_DHCPSERVER);
    if (mine.size() < theirs.size())
        return false;
    // The router may support more than the file asks for: {A, B, C} accepts a file with {A, C} but
    // not one with {A, D}.
    for (SERVICE_TYPE t : theirs)
        if (std::find(mine.begin(), mine.end(), t) == mine.end())
            return false;
    // Vector equality wants the same length and order: Ethernet then BRI does not match BRI then
    // Ethernet.
    return InterfaceTypes(router) == InterfaceTypes(file);
}

// Calls f on every IP node of the interface's connections.
template <class F>
void ForEachIPNode(CInterface& itf, F f)
{
    int nodes = 0;
    itf.GetNumberOfLayer2Nodes(&nodes);
    for (int n = 0; n < nodes; ++n) {
        CLayer2Node* node = nullptr;
        CLayer3Node* leaf = nullptr;
        // A connection without an IP layer, or whose leaf is of another class, is passed over and
        // f is not called for it.
        if (SUCCEEDED(itf.GetLayer2Node(n, &node)) && node && SUCCEEDED(node->GetLayer3Node(&leaf, LAYER_3_IP)))
            if (auto* ip = dynamic_cast<CIPNode*>(leaf))
                f(*ip);
    }
}

// Some IP node of some Ethernet interface runs a DHCP server.
bool LanDHCPOn(CRouterData& data)
{
    int count = 0;
    bool on = false;
    data.GetNumberOfInterfaces(&count);
    for (int i = 0; i < count && !on; ++i) {
        CInterface* itf = nullptr;
        INTERFACE_TYPE type = INTERFACE_UNKNOWN;
        if (FAILED(data.GetInterface(i, &itf)) || !itf || FAILED(itf->GetType(&type)) || type != INTERFACE_ETHERNET)
            continue;
        // The lambda can only raise the flag, so a later node without a server does not undo an
        // earlier find; the loop condition then ends the search.
        ForEachIPNode(*itf, [&](CIPNode& ip) {
            int enabled = 0;
            if (SUCCEEDED(ip.GetDHCPServerEnabled(&enabled)) && enabled)
                on = true;
        });
    }
    return on;
}

// The number of the Ethernet interface the PC is connected through; -1 when none is known.
int ConnectedEthernetNumber(CRouterData& data)
{
    CCurrentConnection* cc = nullptr;
    CInterface* itf = nullptr;
    INTERFACE_TYPE type = INTERFACE_UNKNOWN;
    int number = -1;
    // Every step must succeed and the interface must be Ethernet. LoadSetupFile takes -1 as no
    // interface to put back.
    if (FAILED(data.GetCurrentConnection(&cc)) || !cc || FAILED(cc->GetConnectedInterface(&itf)) || !itf ||
        FAILED(itf->GetType(&type)) || type != INTERFACE_ETHERNET || FAILED(itf->GetInterfaceNumber(&number)))
        return -1;
    return number;
}

CInterface* Ethernet(CRouterData& data, int number)
{
    CInterface* itf = nullptr;
    return SUCCEEDED(data.GetInterface(&itf, INTERFACE_ETHERNET, number, -1)) ? itf : nullptr;
}

// A BRI line's switch type must be one of those the PC's country lists; a value that cannot be
// read decides nothing.
bool SwitchFitsCountry(CRouterData& file)
{
    CInterface* itf = nullptr;
    CBRILine* line = nullptr;
    CSwitch* sw = nullptr;
    SWITCH_TYPE type = SWITCH_UNKNOWN;
    CCountryType country = COUNTRY_NONE;
    int count = 0;
    auto* bri = SUCCEEDED(file.GetInterface(&itf, INTERFACE_BRI, -1, -1)) ? dynamic_cast<CBRIInterface*>(itf) : nullptr;
    // Each test needs what the one before it fetched, so their order is fixed. A break anywhere in
    // the chain accepts the file, as with one that has no BRI interface.
    if (!bri || FAILED(bri->GetBRILine(&line)) || !line || FAILED(line->GetSwitch(&sw)) || !sw ||
        FAILED(sw->GetSwitchType(&type)) || FAILED(CCountry().GetType(&country)) ||
        FAILED(CSwitch::GetNumberOfSwitches(&count, country)))
        return true;
    // Only a full walk without a match refuses the file; a country whose list is empty therefore
    // refuses too.
    for (int i = 0; i < count; ++i) {
        SWITCH_TYPE listed = SWITCH_UNKNOWN;
        if (FAILED(CSwitch::GetSwitch(i, country, &listed)))
            return true;
        if (listed == type)
            return true;
    }
    return false;
}

// A parser of the template file with the output file the apply step sends: S_OK; S_FALSE when the
// file is no template that parses; E_OUTOFMEMORY.
HRESULT ParseTemplate(const CString& file, std::unique_ptr<CTemplateFileParser>& out)
{
    auto parser = std::unique_ptr<CTemplateFileParser>(new (std::nothrow) CTemplateFileParser);
    if (!parser)
        return E_OUTOFMEMORY;
    // The input name must be there before Parse. out is filled only for S_OK; with the other
    // answers the caller's pointer stays as it was.
    parser->SetInputFileName(file);
    if (FAILED(parser->Parse()))
        return S_FALSE;
    parser->SetOutputFileName(widgetry::LoadText(4011).IsEmpty() ? CString("Template.out") : widgetry::LoadText(4011));
    out = std::move(parser);
    return S_OK;
}

void RemovePOTS(CRouterData& data)
{
    CService* pots = nullptr;
    // The first POTS service is asked for again after each release until none is left. A failed
    // release must end the loop, or the same service could come back for ever.
    while (SUCCEEDED(data.GetService(&pots, SERVICE_POTS, 0)) && pots)
        if (FAILED(data.ReleaseService(&pots)))
            break;
    // The supported type goes as well, so that Fits no longer asks the router for it.
    data.RemoveSupportedService(SERVICE_POTS);
}

}  // namespace

// ---- page ----

BEGIN_MESSAGE_MAP(CTypeOfSetupDlg, CWizardTopic)
    ON_BN_CLICKED(kWizard, OnWizard)
    ON_BN_CLICKED(kFile, OnFile)
    ON_BN_CLICKED(kBrowse, OnBrowse)
END_MESSAGE_MAP()

CTypeOfSetupDlg::CTypeOfSetupDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 1002;
}

BOOL CTypeOfSetupDlg::OnInitDialog()
{
    SetHelpID(7000);
    SetHelpID(kWizard, 4000, 7001, -1);
    SetHelpID(kFile, 4001, 7002, -1);
    SetHelpID(kFileName, 4004, 7004, kIndicator);
    SetHelpID(kBrowse, 4005, 7005, -1);
    CWizardTopic::OnInitDialog();
    // Starts on the wizard choice, which also disables the file name and the browse button.
    SetSetupType(0);
    return TRUE;
}

void CTypeOfSetupDlg::EnableFile(BOOL enable)
{
    for (int id : {kFileName, kBrowse})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(enable);
}

void CTypeOfSetupDlg::SetRouterModel(const CString& model)
{
    m_strRouterModel = model;
    const bool only = CModelDB::IsTemplateOnly(model.Str());
    // A template-only model forces the file choice and disables the wizard button. For other
    // models the choice is left alone, so the one OnEnterState has just made stands.
    if (only)
        SetSetupType(1);
    if (CWnd* wizard = GetDlgItem(kWizard))
        wizard->EnableWindow(!only);
    SetHelpID(only ? 7018u : 7000u);
}

HRESULT CTypeOfSetupDlg::GetSetupType(int* type)
{
    if (!type)
        return E_POINTER;
    if (!::IsWindow(m_hWnd) || !GetDlgItem(kFile))
        return E_FAIL;
    *type = IsDlgButtonChecked(kFile) ? 1 : 0;
    return S_OK;
}

HRESULT CTypeOfSetupDlg::SetSetupType(int type)
{
    if (!::IsWindow(m_hWnd) || !GetDlgItem(kFile))
        return E_FAIL;
    // Type 0 is the wizard; every other value counts as the file choice.
    CheckRadioButton(kWizard, kFile, type == 0 ? kWizard : kFile);
    EnableFile(type != 0);
    return S_OK;
}

HRESULT CTypeOfSetupDlg::GetFileName(CString& name)
{
    CWnd* field = ::IsWindow(m_hWnd) ? GetDlgItem(kFileName) : nullptr;
    if (!field)
        return E_FAIL;
    field->GetWindowText(name);
    return S_OK;
}

HRESULT CTypeOfSetupDlg::SetFileName(const CString& name)
{
    auto* combo = ::IsWindow(m_hWnd) ? static_cast<CComboBox*>(GetDlgItem(kFileName)) : nullptr;
    if (!combo)
        return E_FAIL;
    // Added only when not listed yet, so coming back to the page does not pile up the same name.
    // An empty name is not added but still blanks the field below.
    if (!name.IsEmpty() && combo->FindStringExact(-1, name) < 0)
        combo->AddString(name);
    combo->SetWindowText(name);
    return S_OK;
}

void CTypeOfSetupDlg::OnWizard() { EnableFile(FALSE); }
void CTypeOfSetupDlg::OnFile() { EnableFile(TRUE); }

CString CTypeOfSetupDlg::TemplatesFolder()
{
    char cwd[4096] = {};
    // getcwd fails when the path does not fit the buffer; a relative folder name is the answer
    // then.
    if (!::getcwd(cwd, sizeof cwd))
        return CString("Templates");
    return CString((std::filesystem::path(cwd) / "Templates").string().c_str());
}

void CTypeOfSetupDlg::OnBrowse()
{
    const bool only = CModelDB::IsTemplateOnly(m_strRouterModel.Str());
    CString filter = widgetry::LoadText(4024);
    if (filter.IsEmpty())
        filter = "All Trellan Files (*.cfg;*.tpl;*.qorv)|*.cfg; *.tpl; *.qorv|All Files (*.*)|*.*|";
    // Replace looks for this exact piece. The built-in filter holds it and becomes "All Trellan
    // Files (*.tpl)|*.tpl|All Files (*.*)|*.*|"; a resource text worded otherwise stays unchanged.
    if (only)
        filter.Replace("(*.cfg;*.tpl;*.qorv)|*.cfg; *.tpl; *.qorv", "(*.tpl)|*.tpl");
    // OFN_NOCHANGEDIR matters because TemplatesFolder builds on the working directory: a dialog
    // that moved it would open in another folder the next time.
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST, filter, this);
    // There is no floppy drive: the dialog opens in the program's templates.
    const CString folder = TemplatesFolder();
    // m_ofn takes a bare pointer to the text, so folder has to outlive DoModal.
    dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() == IDOK)
        SetFileName(dialog.GetPathName());
}

// ---- state ----

HRESULT CTypeOfSetupState::OnInit(DWORD)
{
    HRESULT hr = CreateTopic(&m_pPage);
    if (hr == E_OUTOFMEMORY)
        return hr;
    // Looked for once, when the state is made; a restored record later replaces the flag with the
    // archived one.
    CheckAutoLoad();
    return 0;
}

void CTypeOfSetupState::CheckAutoLoad()
{
    char cwd[261] = {};
    const std::string folder = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
    const std::filesystem::path path = std::filesystem::path(folder) / "autoload.cfg";
    m_strAutoLoadPath = path.string().c_str();
    std::error_code ec;
    // The overload with an error code does not throw: a path that cannot be examined counts as no
    // file.
    m_bAutoLoadExists = std::filesystem::is_regular_file(path, ec) ? 1 : 0;
}

HRESULT CTypeOfSetupState::OnOKToSkip()
{
    CHostPC* host = nullptr;
    int selection = 0;
    // 0 lets the page be entered, 1 passes it over. Without service selection, or with any package
    // but "Wren Router", the page is entered.
    if (FAILED(CHostPC::Instance(&host)) || !host || FAILED(host->IsServiceSelectionEnabled(&selection)) || !selection)
        return 0;
    CRouterData* data = nullptr;
    const _PACKAGE_INFO* package = nullptr;
    if (FAILED(GetRouterData(data)) || !data || FAILED(data->GetRoutersPackage(&package)) || !package ||
        std::strcmp(package->szName, "Wren Router") != 0)
        return 0;
    CCurrentConnection* cc = nullptr;
    CONNECTION_C_TYPE desired = CONNECTION_C_UNKNOWN;
    int packages = 0;
    // From here on a value that cannot be read passes the page over, the opposite of the tests
    // above.
    if (FAILED(data->GetCurrentConnection(&cc)) || !cc || FAILED(cc->GetDesiredConnectionType(&desired)) ||
        FAILED(host->GetNumberOfPackages(&packages)))
        return 1;
    // The number of packages decides which flag counts. With one package, bWrenUnListed at 1 and
    // CONNECTION_C_FILE desired, the answer is 0 and the page is entered; another desired type
    // gives 1.
    const bool unlisted = packages == 1 ? CHostPC::bWrenUnListed == 1 : CHostPC::bWren_HeronUnListed == 1;
    return unlisted && desired == CONNECTION_C_FILE ? 0 : 1;
}

HRESULT CTypeOfSetupState::OnEnterState(DWORD, ITLState** next)
{
    if (next)
        *next = nullptr;
    if (OnOKToSkip() != 0)
        return 1;
    // The file is loaded once. After a success this entry and the later ones pass the page over; a
    // refused file clears m_bAutoLoadExists, and the page is shown from then on.
    if (m_bAutoLoadExists) {
        if (m_bAutoLoadDone)
            return 1;
        int isTemplate = 0, failed = 0;
        const HRESULT hr = LoadSetupFile(m_strAutoLoadPath, &isTemplate, &failed);
        // Returning before m_bAutoLoadDone is set means that the next entry tries the file again.
        if (FAILED(hr))
            return hr;
        m_bAutoLoadDone = 1;
        if (!failed)
            return 1;
        m_bAutoLoadExists = 0;
    }
    if (!m_pPage)
        return E_FAIL;
    m_pPage->ClearErrorIndicator();
    // A stored name brings the page back with the file choice made. After a refused autoload.cfg
    // LoadSetupFile has cleared the name, so the wizard choice comes up.
    const CString file = GetSetupFileName();
    m_pPage->SetFileName(file);
    m_pPage->SetSetupType(file.IsEmpty() ? 0 : 1);
    m_pPage->DisplayHelpText(7000, 0, 0);
    CRouterData* data = nullptr;
    if (SUCCEEDED(GetRouterData(data)) && data) {
        char model[512] = {};
        data->GetRouterModel(model, sizeof model);
        // Follows SetSetupType because a template-only model has to override the choice just made.
        m_pPage->SetRouterModel(model);
    }
    ShowTopic(true);
    return 0;
}

// Marks the file name and shows help as an error; the 1 keeps the wizard on this page.
HRESULT CTypeOfSetupState::Refuse(UINT help)
{
    m_pPage->SetErrorIndicator(CTypeOfSetupDlg::kFileName, 1);
    m_pPage->DisplayHelpText(help, 1, 1);
    return 1;
}

void CTypeOfSetupState::DropTemplate()
{
    CModel* model = nullptr;
    CTemplateFileParser* parser = nullptr;
    if (SUCCEEDED(GetModel(model)) && model && SUCCEEDED(model->GetTFP(&parser))) {
        // The model lets go of the parser before it is deleted, so that it does not hold a dead
        // pointer.
        model->SetTFP(nullptr);
        delete parser;
    }
}

HRESULT CTypeOfSetupState::OnExitState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    if (!m_pPage)
        return E_FAIL;
    int type = 0;
    CString file;
    if (FAILED(m_pPage->GetSetupType(&type)) || FAILED(m_pPage->GetFileName(file)))
        return 1;
    // A name of blanks thus counts as empty, and trailing blanks do not hide the extension from
    // IsTemplateName.
    file.Trim();
    CRouterData* data = nullptr;
    char model[512] = {};
    if (SUCCEEDED(GetRouterData(data)) && data && SUCCEEDED(data->GetRouterModel(model, sizeof model)) &&
        CModelDB::IsTemplateOnly(model) && !IsTemplateName(file))
        return Refuse(7007);
    if (flags & TRANSITION_FORWARD) {
        m_pPage->ClearErrorIndicator();
        if (type == 1 && file.IsEmpty())
            return Refuse(7006);
        if (type == 1) {
            int isTemplate = 0, failed = 0;
            const HRESULT hr = LoadSetupFile(file, &isTemplate, &failed);
            // An error such as lack of memory goes up unchanged, while a file that merely cannot
            // be used marks the name and keeps the page.
            if (FAILED(hr))
                return hr;
            return failed ? Refuse(7007) : 0;
        }
        // With the wizard chosen, the file and template of an earlier visit have to go: a parser
        // left in the model would still open the page for the template's fields.
        SetSetupFileName("");
        DropTemplate();
        return 0;
    }
    // Going back loads nothing; the name is kept so that OnEnterState can show it again.
    if ((flags & TRANSITION_BACKWARD) && type == 1)
        SetSetupFileName(file);
    return 0;
}

// A file that is refused gives 0 with *failed set to 1; a failure code means that no parser could
// be allocated. Both out pointers are written untested and must not be null.
HRESULT CTypeOfSetupState::LoadSetupFile(const CString& file, int* isTemplate, int* failed)
{
    SetSetupFileName(file);
    *failed = 0;
    // Stays 1 until a configuration has been taken over completely. One that does not fit the
    // router therefore goes on to the template attempt below and is refused there unless it
    // parses.
    int templateMark = 1;
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    if (SUCCEEDED(GetModel(model)) && model && SUCCEEDED(model->GetRouterData(&data)) && data) {
        CIniFile ini(file);
        // The first read goes into scratch, so the model's data is untouched while the file is
        // still being judged.
        CRouterData scratch(0);
        if (scratch.ReadConfigFile(&ini) == S_OK) {
            // A switch type foreign to the country refuses the file at once, without the template
            // attempt.
            if (!SwitchFitsCountry(scratch)) {
                SetSetupFileName("");
                *failed = 1;
                *isTemplate = 0;
                return 0;
            }
            DWORD device = 0;
            model->GetDeviceType(&device);
            // Without a router there is no hardware to compare, so fits stays true and only the
            // file's own content counts.
            const bool router = device != DEVICE_TYPE_FILE;
            bool fits = true;
            bool potsStays = true;
            bool dropPOTS = false;
            DHCPMarks marks;
            int connectedEthernet = -1;
            bool fileHasPOTS = HasService(scratch, SERVICE_POTS);
            if (router) {
                // Noted before the read refills *data. A number is kept instead of a pointer,
                // because the read may replace the interface objects.
                connectedEthernet = ConnectedEthernetNumber(*data);
                CRouterData candidate(0);
                fits = candidate.ReadConfigFile(&ini) == S_OK;
                // Analog phone ports follow the router.
                if (fits && !IsSupported(*data, SERVICE_POTS)) {
                    // Removed from the candidate before Fits, or a file with phone ports would
                    // fail on a router without them. dropPOTS repeats the removal on the model's
                    // data after the read.
                    RemovePOTS(candidate);
                    potsStays = false;
                    dropPOTS = true;
                }
                fits = fits && Fits(*data, candidate, marks);
            }
            CCurrentConnection* cc = nullptr;
            CONNECTION_C_TYPE desired = CONNECTION_C_UNKNOWN;
            if (SUCCEEDED(data->GetCurrentConnection(&cc)) && cc)
                cc->GetDesiredConnectionType(&desired);
            // The read is all or nothing: a refused file leaves the model as it was.
            if (fits && data->ReadConfigFile(&ini) == S_OK) {
                // The router supports POTS but the file has no such service: the services are
                // cleared, and the support that RemovePOTS takes away with them is put back.
                if (router && potsStays && !fileHasPOTS) {
                    RemovePOTS(*data);
                    data->AddSupportedService(SERVICE_POTS);
                }
                if (router && dropPOTS)
                    RemovePOTS(*data);
                // Fetched again, since the pointer from before the read may no longer hold. The
                // desired type and the connected interface noted earlier then replace what the
                // file brought.
                cc = nullptr;
                if (SUCCEEDED(data->GetCurrentConnection(&cc)) && cc) {
                    if (desired != CONNECTION_C_UNKNOWN)
                        cc->SetDesiredConnectionType(desired);
                    if (router && connectedEthernet >= 0)
                        if (CInterface* itf = Ethernet(*data, connectedEthernet))
                            cc->SetConnectedInterface(itf);
                }
                // The DHCP server follows provider provisioning and the LAN's own servers.
                const bool provisioning = Provisioning(*data);
                const bool lanDHCP = LanDHCPOn(*data);
                // Without a router, provisioning or a LAN server is enough; with one,
                // marks.toBeAdded is needed too. Example: the file has provisioning on and no DHCP
                // server type, and the router supports it; toBeAdded is true and the service is
                // added unless already there.
                if ((provisioning || lanDHCP) && (!router || marks.toBeAdded) &&
                    !IsSupported(*data, SERVICE_DHCPSERVER))
                    data->AddSupportedService(SERVICE_DHCPSERVER);
                if (provisioning) {
                    CONNECTION_C_TYPE current = CONNECTION_C_UNKNOWN;
                    if (cc)
                        cc->GetCurrentConnectionType(&current);
                    CInterface* pcSide = nullptr;
                    // Over Telnet to a router the servers are enabled on the interface the PC is
                    // connected through, in all other cases on Ethernet 0.
                    if (router && current == CONNECTION_C_TELNET && cc)
                        cc->GetConnectedInterface(&pcSide);
                    else
                        pcSide = Ethernet(*data, 0);
                    if (pcSide)
                        ForEachIPNode(*pcSide, [](CIPNode& ip) { ip.SetDHCPServerEnabled(1); });
                }
                templateMark = 0;
                ITLState* root = nullptr;
                if (StateMachine() && SUCCEEDED(StateMachine()->GetRootState(&root)) && root) {
                    // Sent after the last correction to the data, so a state that reads it in
                    // answer sees the final values.
                    BroadcastStateMessage(root, MT_MODEL_BROADCAST_ROUTER_CONNECTED, 0);
                    BroadcastStateMessage(root, MT_STATE_REBUILD, 0);
                }
            }
        }
    }
    if (templateMark == 0) {
        *isTemplate = 0;
        // A configuration in force and a template exclude each other; without a parser the page
        // for the fields is passed over.
        DropTemplate();
        return 0;
    }
    *isTemplate = 1;
    // The old parser goes before the new file is tried, so a refused file leaves none in the
    // model.
    DropTemplate();
    if (model == nullptr) {
        *failed = 1;
        SetSetupFileName("");
        *isTemplate = 0;
        return 0;
    }
    std::unique_ptr<CTemplateFileParser> parser;
    const HRESULT hr = ParseTemplate(file, parser);
    if (FAILED(hr))
        return hr;
    // S_FALSE is a success code and gets past the FAILED test above, hence the comparison with
    // S_OK.
    if (hr != S_OK) {
        *failed = 1;
        SetSetupFileName("");
        *isTemplate = 0;
        return 0;
    }
    // Ownership passes to the model here; DropTemplate deletes the parser later.
    model->SetTFP(parser.release());
    return 0;
}

HRESULT CTypeOfSetupState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    return wizcore::StreamStateRecord(msg, param, this, &CTypeOfSetupState::WriteRecord, &CTypeOfSetupState::ReadRecord);
}

HRESULT CTypeOfSetupState::WriteRecord(CArchiver& ar)
{
    CModel* model = nullptr;
    CTemplateFileParser* parser = nullptr;
    const int isTemplate = SUCCEEDED(GetModel(model)) && model && SUCCEEDED(model->GetTFP(&parser)) && parser ? 1 : 0;
    CString file;
    if (isTemplate)
        parser->GetInputFileName(file);
    else
        file = GetSetupFileName();
    // ReadRecord takes these four in the same order. For a template the name is the parser's own
    // input file, as that is what gets parsed again.
    ar << m_bAutoLoadExists << m_bAutoLoadDone << file << isTemplate;
    return S_OK;
}

HRESULT CTypeOfSetupState::ReadRecord(CArchiver& ar)
{
    int exists = 0, done = 0, isTemplate = 0;
    CString file;
    ar >> exists >> done >> file >> isTemplate;
    // The three flags together may have only the lowest bit set: 1, 0, 1 gives 1 and passes, 0, 2,
    // 0 leaves 2 and is refused. All checks come before the first member is set, so a bad record
    // changes nothing.
    if (((exists | done | isTemplate) & ~1) != 0 || file.GetLength() > kSetupFileNameMax || (isTemplate && file.IsEmpty()))
        return E_FAIL;
    m_bAutoLoadExists = exists;
    m_bAutoLoadDone = done;
    SetSetupFileName(file);
    if (!isTemplate)
        return S_OK;
    // The template chosen is read again; one that is gone or changed cannot go on.
    CModel* model = nullptr;
    if (FAILED(GetModel(model)) || !model)
        return E_FAIL;
    std::unique_ptr<CTemplateFileParser> parser;
    if (ParseTemplate(file, parser) != S_OK)
        return E_FAIL;
    // The old parser is dropped only once the new one is ready. The record of the fields page is
    // checked against this new parser, so it has to be read after this one.
    DropTemplate();
    model->SetTFP(parser.release());
    return S_OK;
}

HRESULT CTypeOfSetupState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(4006);
    return S_OK;
}

HRESULT CTypeOfSetupState::GetName(CString& name)
{
    name = widgetry::LoadText(4012);
    return S_OK;
}
