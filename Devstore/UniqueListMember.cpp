/*
 * Ties a model object to its root and gives it an identity. Construction makes the lock, notes the
 * root and registers with it; from then on the identity and root pointer are read and written
 * through Locked, which also turns a throw into E_FAIL. Whatever needs the root, such as sending a
 * change message or finding the product manager, first copies the pointer through GetRouterDataPtr
 * and calls the root after that lock is left. Copying and comparing work on identity and root
 * alone.
 */
#include "Devstore/UniqueListMember.h"

#include "Devstore/ModelUtil.h"
#include "Devstore/routerdata.h"
#include "Localsys/HostPC.h"
#include "Localsys/IniFile.h"
#include "Localsys/ProductManager.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Guids.h"

CUniqueListMember::CUniqueListMember(CRouterData** root)
{
    // The lock has to exist before Register, which hands this object to the root: GetUniqueID and
    // SetUniqueID both enter it. During that call only this base part is built, so virtual calls
    // reach the versions of this class.
    InitializeCriticalSection(&m_cs);
    m_pRouterData = root ? *root : nullptr;
    Register();
}

CUniqueListMember::CUniqueListMember(CUniqueListMember& source)
{
    InitializeCriticalSection(&m_cs);
    CRouterData* root = nullptr;
    source.GetRouterDataPtr(&root);
    m_pRouterData = root;
    Register();
    // Replaces the identity just drawn: with 7 in the source and 12 drawn, the copy ends at 7. A
    // source still at -1 is refused by SetUniqueID, and the copy keeps its own number.
    CUniqueListMember::operator=(source);
}

CUniqueListMember::~CUniqueListMember()
{
    DeleteCriticalSection(&m_cs);
}

void CUniqueListMember::Register()
{
    if (m_pRouterData != nullptr)
        m_pRouterData->RegisterNewMember(this);
}

CUniqueListMember& CUniqueListMember::operator=(CUniqueListMember& source)
{
    if (&source == this)
        return *this;
    // Each getter leaves the source's lock before the setter enters this object's lock. The two
    // are not held together, so opposite assignments on two threads cannot block each other.
    long id = -1;
    if (SUCCEEDED(source.GetUniqueID(&id)))
        SetUniqueID(id);
    CRouterData* root = nullptr;
    if (SUCCEEDED(source.GetRouterDataPtr(&root)))
        SetRouterDataPtr(&root);
    return *this;
}

int CUniqueListMember::operator==(CUniqueListMember& other)
{
    long a = -1, b = -1;
    if (FAILED(GetUniqueID(&a)) || FAILED(other.GetUniqueID(&b)))
        return 0;
    return a == b ? 1 : 0;
}

HRESULT CUniqueListMember::GetRouterDataPtr(CRouterData** out)
{
    if (out == nullptr)
        return E_POINTER;
    return Locked([&] {
        *out = m_pRouterData;
        return S_OK;
    });
}

HRESULT CUniqueListMember::SetRouterDataPtr(CRouterData** root)
{
    if (root == nullptr || *root == nullptr)
        return E_POINTER;
    // Changes the pointer only: the identity stays and the object is not registered with the new
    // root.
    return Locked([&] {
        m_pRouterData = *root;
        return S_OK;
    });
}

HRESULT CUniqueListMember::MoveToRoot(CRouterData* root)
{
    return SetRouterDataPtr(&root);
}

HRESULT CUniqueListMember::GetUniqueID(long* out)
{
    if (out == nullptr)
        return E_POINTER;
    return Locked([&] {
        *out = m_lUniqueID;
        return S_OK;
    });
}

HRESULT CUniqueListMember::SetUniqueID(long id)
{
    // Keeps -1 as the mark of an object without identity. Restoring an archive and reading a file
    // store into the field directly and do not pass this check.
    if (id < 0)
        return E_INVALIDARG;
    return Locked([&] {
        m_lUniqueID = id;
        return S_OK;
    });
}

HRESULT CUniqueListMember::SendChangedMessage(unsigned int message, const char* file, int line)
{
    if (message == 0)
        return S_OK;
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    // Group 0 is used when there is no root or it gives no group.
    DWORD group = 0;
    if (root != nullptr) {
        unsigned long g = 0;
        if (SUCCEEDED(root->GetGroupID(&g)))
            group = static_cast<DWORD>(g);
    }
    CMessageTarget::SendMessageEx(file, line, message, reinterpret_cast<LPARAM>(this), group);
    return S_OK;
}

IProductManager* CUniqueListMember::GetProductManager()
{
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    if (root == nullptr)
        return nullptr;
    const _PACKAGE_INFO* package = nullptr;
    if (FAILED(root->GetRoutersPackage(&package)) || package == nullptr)
        return nullptr;
    return package->pProductManager;
}

IResourceManager* CUniqueListMember::GetResourceManager()
{
    IProductManager* manager = GetProductManager();
    if (manager == nullptr)
        return nullptr;
    IUnknown* unknown = nullptr;
    if (FAILED(manager->get_ResourceManager(&unknown)) || unknown == nullptr)
        return nullptr;
    IResourceManager* resources = nullptr;
    // A successful query adds a reference of its own, so releasing unknown below leaves the caller
    // exactly one. On failure the pointer is set back to null and nothing is owed.
    if (FAILED(unknown->QueryInterface(IID_IResourceManager, reinterpret_cast<void**>(&resources))))
        resources = nullptr;
    unknown->Release();
    return resources;
}

HINSTANCE CUniqueListMember::GetResourceHandle()
{
    IResourceManager* resources = GetResourceManager();
    if (resources == nullptr)
        return nullptr;
    HINSTANCE module = nullptr;
    HRESULT hr = resources->get_Module(&module);
    // Gives back the reference from GetResourceManager before the result is looked at, so success
    // and failure both release it.
    resources->Release();
    return FAILED(hr) ? nullptr : module;
}

long CUniqueListMember::OnSaveToArchive(CArchiver& ar)
{
    return Locked([&] {
        ar << m_lUniqueID;
        return S_OK;
    });
}

long CUniqueListMember::OnRestoreFromArchive(CArchiver& ar)
{
    return Locked([&] {
        // Read into a local first: if the archive throws, the identity is untouched and Locked
        // answers E_FAIL.
        long id = -1;
        ar >> id;
        m_lUniqueID = id;
        return S_OK;
    });
}

long CUniqueListMember::SaveConfigFile(CIniFile& file, const char* section)
{
    return Locked([&] {
        return devstore::WriteIniInt(file, section, "UniqueID", static_cast<int>(m_lUniqueID)) ? S_OK
                                                                                            : E_FAIL;
    });
}

long CUniqueListMember::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE&)
{
    return Locked([&] {
        m_lUniqueID = devstore::ReadIniInt(file, section, "UniqueID", static_cast<int>(m_lUniqueID));
        return S_OK;
    });
}
