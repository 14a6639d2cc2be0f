#include "Heronwatch/HeronView.h"

#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Watchcore/MonitorIds.h"
#include "Watchcore/MonitorModule.h"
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

CHeronView::CHeronView()
{
    if (watchcore::LoadResourceModule())
        watchcore::UseResourceModule();
    const auto pages = heronwatch::Pages();
    m_list.assign(pages.begin(), pages.end());
    m_pages.assign(m_list.size(), nullptr);
}

// The requests end with the model (its destruction cancels them all).
CHeronView::~CHeronView() = default;

void CHeronView::OnInitialUpdate()
{
    CTabView::OnInitialUpdate();
    HeronPageContext context;
    context.view = this;
    AddPages(context, true);
}

CRouterStatusPage* CHeronView::StatusPage() const
{
    for (CWnd* page : m_pages)
        if (auto* status = dynamic_cast<CRouterStatusPage*>(page))
            return status;
    return nullptr;
}

HRESULT CHeronView::AddPages(const HeronPageContext& context, bool withWindow)
{
    HINSTANCE module = watchcore::ResourceModule();
    for (size_t i = 0; i < m_list.size(); ++i) {
        const HeronPage& entry = m_list[i];
        if (entry.withWindow != withWindow)
            continue;
        CWnd* page = nullptr;
        HRESULT hr = entry.make(context, &page);
        if (FAILED(hr))
            return hr;
        if (hr == S_FALSE || !page)
            continue;
        m_pages[i] = page;
        // A page made once connected is filled before it is shown.
        if (!withWindow && entry.fill && FAILED(hr = entry.fill(context, page)))
            return hr;
        HICON icon = module ? ::LoadIcon(module, MAKEINTRESOURCE(entry.icon)) : nullptr;
        if (FAILED(hr = AddPage(m_nPageCount, watchcore::LoadText(entry.text), page->m_hWnd, icon)))
            return hr;
        ++m_nPageCount;
    }
    return S_OK;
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
    bool watched[4] = {};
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
        watched[s] = true;
    }
    if (m_bPagesBuilt)
        return S_OK;
    m_bPagesBuilt = TRUE;

    HeronPageContext context;
    context.view = this;
    context.model = model;
    unsigned long group = 0;
    if (FAILED(hr = data->GetGroupID(&group)))
        return hr;
    context.group = static_cast<DWORD>(group);
    for (int s = 0; s < 4; ++s) {
        context.slots[s] = slots[s];
        context.watched[s] = watched[s];
    }
    // The pages made with the window are filled first, then those of a connected router added.
    for (size_t i = 0; i < m_list.size(); ++i)
        if (m_list[i].withWindow && m_pages[i] && m_list[i].fill && FAILED(hr = m_list[i].fill(context, m_pages[i])))
            return hr;
    return AddPages(context, false);
}
