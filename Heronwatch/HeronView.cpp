#include "Heronwatch/HeronView.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Parcelo/MessageTarget.h"
#include "Watchcore/MonitorIds.h"
#include "Watchcore/MonitorModule.h"
#include "Watchcore/RouterErrorHandler.h"
#include "Watchparts/RouterStatusPage.h"
#include "Watchparts/UsagePage.h"

#include <algorithm>

namespace {

// Bus messages of the router's group handed to the view's own thread.
constexpr UINT WM_HERON_REQUEST_DONE = WM_USER + 1140;     // wParam: the request's handle
constexpr UINT WM_HERON_SESSION_CLOSED = WM_USER + 1141;

class GroupListener : public CMessageTarget {
public:
    GroupListener(DWORD group, HWND view) : CMessageTarget(group), m_group(group), m_view(view) { JoinBus(); }
    ~GroupListener() override { LeaveBus(); }

    long OnMessage(DWORD group, DWORD message, LPARAM param) override
    {
        if (group != m_group)
            return 0;  // another router's requests
        if (message == MT_MODEL_REQUEST_COMPLETE)
            ::PostMessage(m_view, WM_HERON_REQUEST_DONE, static_cast<WPARAM>(param), 0);
        else if (message == MT_QORV_ROUTER_DISCONNECTED)
            ::PostMessage(m_view, WM_HERON_SESSION_CLOSED, 0, 0);
        return 0;
    }

private:
    DWORD m_group;
    HWND m_view;
};

}  // namespace

IMPLEMENT_DYNCREATE(CHeronDocument, CDocument)
IMPLEMENT_DYNCREATE(CHeronView, CTabView)

BEGIN_MESSAGE_MAP(CHeronView, CTabView)
    ON_MESSAGE(WM_MON_ROUTER_NOT_READY, OnRouterNotReady)
    ON_MESSAGE(WM_HERON_REQUEST_DONE, OnRequestDone)
    ON_MESSAGE(WM_HERON_SESSION_CLOSED, OnSessionClosed)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

LRESULT CHeronView::OnRouterNotReady(WPARAM, LPARAM reason)
{
    if (reason != MON_NOT_READY_SESSION_LOST)
        return 0;
    // Told before the user is asked whether to reconnect: a session lost under a reading (the
    // link went in the middle of a command) leaves the router unreachable too.
    m_bSessionClosed = TRUE;
    if (m_pModel && m_bPagesBuilt && !m_bUnreachable)
        MarkUnreachable(false);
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

CUsagePage* CHeronView::UsagePage() const
{
    for (CWnd* page : m_pages)
        if (auto* usage = dynamic_cast<CUsagePage*>(page))
            return usage;
    return nullptr;
}

std::vector<DWORD> CHeronView::RefreshRequests() const
{
    std::vector<DWORD> handles;
    for (const Reading& reading : m_readings)
        handles.push_back(reading.handle);
    return handles;
}

void CHeronView::OnDestroy()
{
    // No request end is posted to a window that is going.
    m_listener.reset();
    CTabView::OnDestroy();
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
        for (const Reading& reading : m_readings)
            m_pModel->CancelRequest(reading.handle, FALSE);
    m_readings.clear();
}

HRESULT CHeronView::StartReading(CInterface* item)
{
    DWORD handle = 0;
    const HRESULT hr = m_pModel->KeepInterfaceCurrent(&handle, item, 1, m_dwPeriod);
    if (hr == E_PENDING)
        m_readings.push_back({handle, item});
    return hr;
}

LRESULT CHeronView::OnRequestDone(WPARAM handle, LPARAM)
{
    auto it = std::find_if(m_readings.begin(), m_readings.end(),
                           [handle](const Reading& r) { return r.handle == static_cast<DWORD>(handle); });
    if (it == m_readings.end())
        return 0;  // not a reading of this view
    CInterface* item = it->item;
    m_readings.erase(it);
    if (!m_pModel || m_bSessionClosed)
        return 0;
    LONG result = S_OK;
    // E_PENDING: the slot already serves a newer request; the reading ended all the same.
    if (m_pModel->GetRequestResult(static_cast<DWORD>(handle), &result) == S_OK) {
        if (result == E_ABORT)
            return 0;  // cancelled: the session is ending
        // A command the router refused was still answered.
        if (FAILED(result) && result != CMDTARGET_E_REFUSED) {
            // Closing the dead session ends the readings; if it cannot be asked for, they go on.
            if (++m_nFailedReadings >= kFailedReadings && !m_bUnreachable && MarkUnreachable(true))
                return 0;
        } else {
            m_nFailedReadings = 0;
            if (m_bUnreachable) {
                m_bUnreachable = FALSE;
                if (CRouterStatusPage* status = StatusPage())
                    status->SetUnreachable(FALSE);
            }
        }
    }
    StartReading(item);
    return 0;
}

LRESULT CHeronView::OnSessionClosed(WPARAM, LPARAM)
{
    m_bSessionClosed = TRUE;
    return 0;
}

bool CHeronView::MarkUnreachable(bool closeSession)
{
    m_bUnreachable = TRUE;
    if (CRouterStatusPage* status = StatusPage())
        status->SetUnreachable(TRUE);
    // The error log, and the mail when the user marked the error critical.
    CRouterErrorHandler::Instance().ReportUnreachable(m_pModel);
    // The dead session is closed: the state then asks whether to connect again. The readings
    // it cancels end without a call, which says nothing of the router.
    if (!closeSession)
        return true;
    if (m_pModel->Disconnect() != E_PENDING)
        return false;
    m_bSessionClosed = TRUE;
    return true;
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
    m_dwPeriod = static_cast<DWORD>(lanCount + wanCount) * 10000u;
    m_nFailedReadings = 0;
    m_bSessionClosed = FALSE;
    if (m_bUnreachable) {
        m_bUnreachable = FALSE;
        if (CRouterStatusPage* status = StatusPage())
            status->SetUnreachable(FALSE);
    }
    if (FAILED(hr = model->get_Group(&m_dwGroup)))
        return hr;
    if (!m_listener)
        m_listener = std::make_unique<GroupListener>(m_dwGroup, m_hWnd);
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
        if ((hr = StartReading(item)) != E_PENDING)
            return hr;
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
    context.period = m_dwPeriod;
    // The pages made with the window are filled first, then those of a connected router added.
    for (size_t i = 0; i < m_list.size(); ++i)
        if (m_list[i].withWindow && m_pages[i] && m_list[i].fill && FAILED(hr = m_list[i].fill(context, m_pages[i])))
            return hr;
    return AddPages(context, false);
}
