#include "Widgetry/AboutDlg.h"

#include "Localsys/HostPC.h"
#include "Localsys/IniFile.h"
#include "Platform/Bstr.h"
#include "Platform/Files.h"
#include "Platform/Resource.h"
#include "Platform/ShippedFiles.h"
#include "Widgetry/ResourceText.h"
#include "Window/DataExchange.h"

#include <string>

namespace {

constexpr int kTreeId = 3100;
constexpr int kLegalNoticeId = 3104;

std::string TagFileVersion(IProductManager* manager)
{
    std::string version = "0.0.0.0";
    BSTR name = nullptr;
    // SysFreeString accepts null, so this one exit serves a missing manager, a failed call and a
    // null name.
    if (!manager || FAILED(manager->get_TagFileName(&name)) || !name) {
        SysFreeString(name);
        return version;
    }
    std::string file = platform::BstrToUtf8(name);
    SysFreeString(name);
    if (file.size() > 256)
        file.resize(256);
    // The tag files are shipped beside the program, whatever the data folder.
    CIniFile tags(platform::ShippedFile(file).c_str());
    char value[128] = {};
    if (SUCCEEDED(tags.ReadString(value, "TAGINFO", "VERSION", "0.0.0.0", sizeof value)))
        version = value;
    return version;
}

}  // namespace

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
    ON_NOTIFY(NM_DBLCLK, kTreeId, OnTreeDoubleClick)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(CWnd*) : CDialog(kTemplateId, nullptr) {}

void CAboutDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kTreeId, m_tree);
}

BOOL CAboutDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches m_tree, so it has to come before the first
    // use of the tree.
    CDialog::OnInitDialog();
    CHostPC* host = nullptr;
    CHostPC::Instance(&host);
    m_tree.DeleteAllItems();
    int count = 0;
    if (!host || FAILED(host->GetNumberOfPackages(&count)) || count <= 0)
        return TRUE;
    // Ends as the readable package with the lowest index: of three packages that is 0, or 1 when 0
    // cannot be read.
    const _PACKAGE_INFO* lastRead = nullptr;
    for (int i = count - 1; i >= 0; --i) {
        const _PACKAGE_INFO* package = nullptr;
        if (FAILED(host->GetPackage(i, &package)) || !package)
            continue;
        lastRead = package;
        HTREEITEM item = m_tree.InsertItem(package->szName);
        CString models = package->szSupportedTypes;
        // Only this exact run of names is shortened; a list with another order or a gap is shown
        // as it is.
        models.Replace("WN-H,WN-J,WN-K,WN-L,WN-M,WN-N,WN-P,WN-Q,WN-R,WN-S", "WN-U");
        m_tree.InsertItem(widgetry::FillText(widgetry::LoadText(3780), {TagFileVersion(package->pProductManager)}),
                          item);
        m_tree.InsertItem(widgetry::FillText(widgetry::LoadText(3781), {models.Str()}), item);
        m_tree.InsertItem(widgetry::LoadText(3782), item);
        m_tree.Expand(item, TVE_EXPAND);
    }
    void* block = nullptr;
    // Compared with S_OK rather than tested with SUCCEEDED, so S_FALSE also counts as having no
    // version data.
    if (lastRead && lastRead->pProductManager && lastRead->pProductManager->get_VersionInfo(&block) == S_OK &&
        block) {
        void* value = nullptr;
        UINT length = 0;
        if (::VerQueryValue(block, "\\StringFileInfo\\040904B0\\LegalCopyright", &value, &length) && value) {
            CString notice(static_cast<const char*>(value));
            notice += widgetry::LoadText(3783);
            SetDlgItemText(kLegalNoticeId, notice);
        }
    }
    return TRUE;
}

void CAboutDlg::OnTreeDoubleClick(NMHDR*, LRESULT* result)
{
    *result = 1;
}
