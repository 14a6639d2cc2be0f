#include "Heronwatch/HeronView.h"

#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Watchcore/MonitorIds.h"
#include "Watchcore/MonitorModule.h"
#include "Watchparts/IsdnUsagePage.h"
#include "Watchparts/RouterStatusPage.h"

IMPLEMENT_DYNCREATE(CHeronDocument, CDocument)
IMPLEMENT_DYNCREATE(CHeronView, CTabView)

BEGIN_MESSAGE_MAP(CHeronView, CTabView)
    ON_MESSAGE(WM_MON_ROUTER_NOT_READY, OnRouterNotReady)
END_MESSAGE_MAP()

LRESULT CHeronView::OnRouterNotReady(WPARAM, LPARAM reason)
{
    if (reason == MON_NOT_READY_SESSION_LOST)
        CancelRefreshRequests();
    return 0;
}

namespace {
constexpr UINT kHomeText = 2701, kHomeIcon = 2052;
}

CHeronView::CHeronView()
{
    if (watchcore::LoadResourceModule())
        watchcore::UseResourceModule();
}

// The requests end with the model (its destruction cancels them all).
CHeronView::~CHeronView() = default;

void CHeronView::OnInitialUpdate()
{
    CTabView::OnInitialUpdate();
    if (FAILED(CRouterStatusPage::Create(&m_pStatusPage, this)) || !m_pStatusPage)
        return;
    HINSTANCE module = watchcore::ResourceModule();
    HICON icon = module ? ::LoadIcon(module, MAKEINTRESOURCE(kHomeIcon)) : nullptr;
    if (SUCCEEDED(AddPage(m_nPageCount, watchcore::LoadText(kHomeText), m_pStatusPage->m_hWnd, icon)))
        ++m_nPageCount;
}

void CHeronView::CancelRefreshRequests()
{
    if (m_pModel)
        for (DWORD handle : m_requests)
            m_pModel->CancelRequest(handle, FALSE);
    m_requests.clear();
}

HRESULT CHeronView::OnInit(CModel* model)
{
    // A reconnection renews the requests: the earlier ones end first.
    CancelRefreshRequests();
    CMonitorView::OnInit(model);
    if (!model)
        return E_POINTER;
    CRouterData* data = nullptr;
    HRESULT hr = model->GetRouterData(&data);
    if (FAILED(hr))
        return hr;
    if (!data)
        return E_UNEXPECTED;
    int lanCount = 0, wanCount = 0;
    if (FAILED(hr = data->get_NumberOfLANInterfaces(&lanCount)) || FAILED(hr = data->get_NumberOfWANInterfaces(&wanCount)))
        return hr;

    CInterface* slots[4] = {};  // LAN 0, LAN 1, WAN 0, WAN 1
    const DWORD period = static_cast<DWORD>(lanCount + wanCount) * 10000u;
    for (int s = 0; s < 4; ++s) {
        const bool lan = s < 2;
        const int index = s % 2;
        if (index >= (lan ? lanCount : wanCount))
            continue;
        CInterface* item = nullptr;
        hr = lan ? data->GetLANInterface(index, &item) : data->GetWANInterface(index, &item);
        if (FAILED(hr))
            return hr;
        slots[s] = item;
        if (!item)
            continue;
        INTERFACE_STATUS status = INTERFACE_STATUS_DOWN;
        if (FAILED(item->GetInterfaceStatus(&status)))
            continue;  // kept, not watched
        if (status == INTERFACE_STATUS_ADMIN_DOWN) {
            slots[s] = nullptr;
            continue;
        }
        DWORD handle = 0;
        hr = model->KeepInterfaceCurrent(&handle, item, 0, period);
        if (hr != E_PENDING)
            return hr;
        m_requests.push_back(handle);
    }
    if (m_bPagesBuilt)
        return S_OK;
    m_bPagesBuilt = TRUE;

    unsigned long group = 0;
    if (FAILED(hr = data->GetGroupID(&group)))
        return hr;
    if (m_pStatusPage) {
        ITLModel* itl = model->GetModel();
        hr = m_pStatusPage->SetInfo(itl, group, slots[0], slots[1], slots[2], slots[3]);
        if (FAILED(hr))
            return hr;
    }
    if (FAILED(hr = watchparts::AddIsdnUsagePage(*this, m_nPageCount, model, group, slots[2], slots[3])))
        return hr;
    return S_OK;
}
