#include "Widgetry/RouterListCtrl.h"

#include "Widgetry/FrameMessages.h"
#include "Widgetry/PackageResources.h"
#include "Widgetry/ResourceText.h"
#include "Window/Resources.h"

#include <algorithm>
#include <cstring>
#include <new>

BEGIN_MESSAGE_MAP(CRouterListCtrl, CListCtrl)
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CRouterListCtrl::~CRouterListCtrl()
{
    if (::IsWindow(m_hWnd))
        DestroyWindow();
    for (CRouterInfo* r : m_aRouters)
        delete r;
    for (CPackageInfo* p : m_aPackages)
        delete p;
}

int CRouterListCtrl::SetupIcon(HINSTANCE module, UINT groupId, int size, CImageList* list)
{
    if (!list)
        return -1;
    HICON picture = static_cast<HICON>(::LoadImage(module, MAKEINTRESOURCE(groupId), IMAGE_ICON, size, size, 0));
    return picture ? list->Add(picture) : -1;
}

HRESULT CRouterListCtrl::Init(DWORD style, RECT* rect, CWnd* parent, UINT mode)
{
    if (mode != kReportView && mode != kIconView)
        return E_INVALIDARG;
    if (::IsWindow(m_hWnd) || !m_aPackages.empty())
        return E_UNEXPECTED;
    if (!rect)
        return E_POINTER;
    m_nMode = mode;
    CHostPC* host = nullptr;
    HRESULT hr = CHostPC::Instance(&host);
    if (FAILED(hr))
        return hr;
    if (!host)
        return E_FAIL;
    int count = 0;
    if (FAILED(hr = host->GetNumberOfPackages(&count)))
        return hr;
    if (!m_imlSmall.Create(16, 16, ILC_MASK | ILC_COLOR32, count, 1) ||
        !m_imlLarge.Create(32, 32, ILC_MASK | ILC_COLOR32, count, 1))
        return E_FAIL;
    CImageList& modeList = mode == kReportView ? m_imlSmall : m_imlLarge;
    const int modeSize = mode == kReportView ? 16 : 32;

    const HINSTANCE defaults = widgetry::FirstPackageModule();
    if (!defaults)
        return E_FAIL;
    int* slots[] = {&m_nDefaultRouterImage, &m_nDefaultAddImage, &m_nDefaultCreateFileImage};
    const UINT ids[] = {2503, 2502, 2501};
    for (int k = 0; k < 3; ++k) {
        HICON small = static_cast<HICON>(::LoadImage(defaults, MAKEINTRESOURCE(ids[k]), IMAGE_ICON, 16, 16, 0));
        HICON large = static_cast<HICON>(::LoadImage(defaults, MAKEINTRESOURCE(ids[k]), IMAGE_ICON, 32, 32, 0));
        if (!small || !large)
            return E_FAIL;
        const int smallIndex = m_imlSmall.Add(small);
        const int largeIndex = m_imlLarge.Add(large);
        if (smallIndex < 0 || largeIndex < 0)
            return E_FAIL;
        *slots[k] = mode == kReportView ? smallIndex : largeIndex;
    }

    for (int i = 0; i < count; ++i) {
        const _PACKAGE_INFO* info = nullptr;
        if (FAILED(hr = host->GetPackage(i, &info)))
            return hr;
        auto* entry = new (std::nothrow) CPackageInfo;
        if (!entry)
            return E_OUTOFMEMORY;
        entry->m_pInfo = info;
        entry->m_nRouterImage = m_nDefaultRouterImage;
        entry->m_nAddImage = m_nDefaultAddImage;
        entry->m_nCreateFileImage = m_nDefaultCreateFileImage;
        IProductManager* manager = info ? info->pProductManager : nullptr;
        if (manager) {
            IUnknown* unknown = nullptr;
            if (SUCCEEDED(manager->get_ResourceManager(&unknown)) && unknown) {
                IResourceManager* resources = nullptr;
                hr = unknown->QueryInterface(IID_IResourceManager, reinterpret_cast<void**>(&resources));
                unknown->Release();
                if (FAILED(hr) || !resources) {
                    delete entry;
                    return FAILED(hr) ? hr : E_NOINTERFACE;
                }
                const struct {
                    UINT logical;
                    int* image;
                } icons[] = {{PR_ROUTER_ICON, &entry->m_nRouterImage},
                             {PR_ADD_ROUTER_ICON, &entry->m_nAddImage},
                             {PR_CREATE_FILE_ICON, &entry->m_nCreateFileImage}};
                for (const auto& icon : icons) {
                    HINSTANCE module = nullptr;
                    UINT group = 0;
                    if (resources->GetResource(icon.logical, &module, &group, nullptr) != S_OK)
                        continue;
                    const int index = SetupIcon(module, group, modeSize, &modeList);
                    if (index >= 0)
                        *icon.image = index;
                }
                resources->Release();
            }
        }
        m_aPackages.push_back(entry);
        BOOL createFile = FALSE;
        if (manager && SUCCEEDED(manager->get_CreateFileSupported(&createFile)) && createFile) {
            auto* fileEntry = new (std::nothrow) CPackageInfo(*entry);
            if (!fileEntry)
                return E_OUTOFMEMORY;
            fileEntry->m_bCreateFile = TRUE;
            m_aPackages.push_back(fileEntry);
        }
    }

    DWORD full = style | WS_VISIBLE | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
    full |= mode == kReportView ? LVS_REPORT : (WS_BORDER | LVS_ICON | LVS_AUTOARRANGE);
    if (!Create(full, *rect, parent, kControlId))
        return E_FAIL;
    SetImageList(&m_imlSmall, LVSIL_SMALL);
    SetImageList(&m_imlLarge, LVSIL_NORMAL);
    InsertColumn(0, widgetry::LoadText(2524), LVCFMT_LEFT, 150);
    InsertColumn(1, widgetry::LoadText(2525), LVCFMT_LEFT, 150);
    return Refresh();
}

bool CRouterListCtrl::IsRouterEntry(const CRouterListItem* item) const
{
    return std::find(m_aRouters.begin(), m_aRouters.end(), item) != m_aRouters.end();
}

void CRouterListCtrl::RemoveRouterItems()
{
    for (int i = GetItemCount() - 1; i >= 0; --i)
        if (IsRouterEntry(reinterpret_cast<const CRouterListItem*>(GetItemData(i))))
            DeleteItem(i);
}

HRESULT CRouterListCtrl::RebuildRouters()
{
    CHostPC* host = nullptr;
    HRESULT hr = CHostPC::Instance(&host);
    if (FAILED(hr))
        return hr;
    if (!host)
        return E_FAIL;
    // The control's router items go before the entries they point at.
    RemoveRouterItems();
    for (CRouterInfo* r : m_aRouters)
        delete r;
    m_aRouters.clear();
    int count = 0;
    if (FAILED(hr = host->GetNumberOfRouters(&count)))
        return hr;
    for (int i = 0; i < count; ++i) {
        _ROUTER_INFO info{};
        if (FAILED(host->GetRouter(i, &info)))
            continue;
        auto* router = new (std::nothrow) CRouterInfo;
        if (!router)
            return E_OUTOFMEMORY;
        router->m_info = info;
        for (CPackageInfo* p : m_aPackages) {
            if (p->m_pInfo == info.pPackage) {
                router->m_pPackage = p;
                break;
            }
        }
        m_aRouters.push_back(router);
    }
    return S_OK;
}

HRESULT CRouterListCtrl::Refresh()
{
    CString selectedRouter;
    const CRouterListItem* selectedPackage = nullptr;
    const int selected = GetNextItem(-1, LVNI_SELECTED);
    if (selected >= 0) {
        const auto* item = reinterpret_cast<const CRouterListItem*>(GetItemData(selected));
        if (item && IsRouterEntry(item))
            selectedRouter = static_cast<const CRouterInfo*>(item)->m_info.szName;
        else if (item && std::find(m_aPackages.begin(), m_aPackages.end(), item) != m_aPackages.end())
            selectedPackage = item;
    }
    HRESULT hr = RebuildRouters();
    if (FAILED(hr))
        return hr;
    DeleteAllItems();
    if (m_nMode == kIconView) {
        for (CPackageInfo* p : m_aPackages) {
            CString text = widgetry::LoadText(p->m_bCreateFile ? 2521 : 2515);
            text += " ";
            text += p->m_pInfo ? p->m_pInfo->szName : "";
            InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, 0, text, 0, 0,
                       p->m_bCreateFile ? p->m_nCreateFileImage : p->m_nAddImage, reinterpret_cast<LPARAM>(p));
        }
    }
    for (CRouterInfo* r : m_aRouters) {
        const int image = r->m_pPackage ? r->m_pPackage->m_nRouterImage : m_nDefaultRouterImage;
        const int index =
            InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, 0, r->m_info.szName, 0, 0, image, reinterpret_cast<LPARAM>(r));
        if (index >= 0 && r->m_pPackage && r->m_pPackage->m_pInfo)
            SetItemText(index, 1, r->m_pPackage->m_pInfo->szName);
    }
    int select = GetItemCount() > 0 ? 0 : -1;
    for (int i = 0; i < GetItemCount(); ++i) {
        const auto* item = reinterpret_cast<const CRouterListItem*>(GetItemData(i));
        if ((selectedPackage && item == selectedPackage) ||
            (!selectedRouter.IsEmpty() && item->m_nType == ROUTER_LIST_ROUTER &&
             selectedRouter == static_cast<const CRouterInfo*>(item)->m_info.szName)) {
            select = i;
            break;
        }
    }
    if (select >= 0)
        SetItemState(select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return S_OK;
}

HRESULT CRouterListCtrl::GetSelRouter(CRouterInfo** router)
{
    if (!router)
        return E_POINTER;
    *router = nullptr;
    const int selected = GetNextItem(-1, LVNI_SELECTED);
    if (selected < 0)
        return E_FAIL;
    auto* item = reinterpret_cast<CRouterListItem*>(GetItemData(selected));
    if (!item || item->m_nType != ROUTER_LIST_ROUTER)
        return E_UNEXPECTED;
    *router = static_cast<CRouterInfo*>(item);
    return S_OK;
}

HRESULT CRouterListCtrl::GetSelPackage(CPackageInfo** package)
{
    if (m_nMode == kReportView)
        return E_UNEXPECTED;
    if (!package)
        return E_POINTER;
    *package = nullptr;
    const int selected = GetNextItem(-1, LVNI_SELECTED);
    if (selected < 0)
        return E_FAIL;
    auto* item = reinterpret_cast<CRouterListItem*>(GetItemData(selected));
    if (!item || item->m_nType != ROUTER_LIST_PACKAGE)
        return E_UNEXPECTED;
    *package = static_cast<CPackageInfo*>(item);
    return S_OK;
}

HRESULT CRouterListCtrl::GetSelType(int* type)
{
    if (!type)
        return E_POINTER;
    const int selected = GetNextItem(-1, LVNI_SELECTED);
    if (selected < 0)
        return E_FAIL;
    const auto* item = reinterpret_cast<const CRouterListItem*>(GetItemData(selected));
    *type = item ? item->m_nType : 0;
    return S_OK;
}

HRESULT CRouterListCtrl::FindRouter(ITLState* state, CRouterInfo** router)
{
    if (!router)
        return E_POINTER;
    *router = nullptr;
    for (int i = 0; i < GetItemCount(); ++i) {
        auto* item = reinterpret_cast<CRouterListItem*>(GetItemData(i));
        if (item && item->m_nType == ROUTER_LIST_ROUTER && static_cast<CRouterInfo*>(item)->m_pState == state) {
            *router = static_cast<CRouterInfo*>(item);
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

HRESULT CRouterListCtrl::SetToolTextIds(UINT routerTip, UINT addTip, UINT createFileTip, UINT noneTip, UINT routerRtf,
                                        UINT addRtf, UINT createFileRtf, UINT noneRtf)
{
    m_nRouterTip = routerTip;
    m_nAddTip = addTip;
    m_nCreateFileTip = createFileTip;
    m_nNoneTip = noneTip;
    m_nRouterRtf = routerRtf;
    m_nAddRtf = addRtf;
    m_nCreateFileRtf = createFileRtf;
    m_nNoneRtf = noneRtf;
    m_nLastTip = m_nLastRtf = static_cast<UINT>(-1);
    return S_OK;
}

BOOL CRouterListCtrl::OnSetCursor(CWnd*, UINT, UINT)
{
    UINT tip = m_nNoneTip, rtf = m_nNoneRtf;
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    UINT flags = 0;
    const int index = HitTest(CPoint(cursor), &flags);
    if (index >= 0 && (flags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL))) {
        const auto* item = reinterpret_cast<const CRouterListItem*>(GetItemData(index));
        if (item && item->m_nType == ROUTER_LIST_ROUTER) {
            tip = m_nRouterTip;
            rtf = m_nRouterRtf;
        } else if (item && item->m_nType == ROUTER_LIST_PACKAGE) {
            const bool createFile = static_cast<const CPackageInfo*>(item)->m_bCreateFile;
            tip = createFile ? m_nCreateFileTip : m_nAddTip;
            rtf = createFile ? m_nCreateFileRtf : m_nAddRtf;
        }
    }
    if (tip != m_nLastTip || rtf != m_nLastRtf) {
        m_nLastTip = tip;
        m_nLastRtf = rtf;
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_MOUSE_OVER_ICON, reinterpret_cast<WPARAM>(this),
                                MAKELPARAM(static_cast<WORD>(tip), static_cast<WORD>(rtf)));
    }
    return static_cast<BOOL>(Default());
}
