/*
 * Turns the byte rates of a router's watched LAN and WAN interfaces into gauges, history graphs
 * and a tray picture. Watch stores the model, builds the tracks and may start a timer; from then
 * on bus messages and timer ticks both end in Recompute, which reads the tracks through SideLoads
 * and hands the loads to the controls. OnMessage can run on a worker thread, so it touches just
 * the atomics m_hPostTo and m_bPosted and leaves the work to OnBusMessage on the window's thread.
 * Recompute does nothing until the window and at least one track exist.
 */
#include "Watchparts/UsagePage.h"

#include "Devstore/DataMessages.h"
#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Watchcore/MonitorIds.h"
#include "Watchcore/MonitorModule.h"
#include "Watchparts/SelfOwnedPage.h"
#include "Watchparts/Watchparts.h"
#include "Watchparts/UsageMath.h"
#include "Window/App.h"
#include "Window/Frame.h"
#include "Window/Resources.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

// A burst of bus messages handed to the page's own thread.
constexpr UINT WM_USAGE_BUS = WM_USER + 1130;
constexpr UINT kUpdateTimer = 10063, kPageTimer = 1000;
constexpr UINT kNoTrayText = 4300;
constexpr COLORREF kLoadColour = RGB(0, 255, 0);
// Graph arguments: scroll step, grid, samples kept, top of the scale.
constexpr int kStep = 3, kGrid = 10, kSamples = 1024, kTop = 100;

// The first numbers are the control ids OnInitDialog gives the graphs (1000, 1001) and the gauges
// (1002, 1003); the zero pair ends the table.
const _TIPS kTips[] = {{1000, 1714}, {1001, 1716}, {1002, 1713}, {1003, 1715}, {0, 0}};

// The monitor says once per run that the desktop shows no tray icons.
std::atomic<bool> g_toldNoTray{false};

}  // namespace

BEGIN_MESSAGE_MAP(CUsagePage, CMonBaseDlg)
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_MESSAGE(WM_MON_TRAY_NOTIFY, OnTaskbarMessage)
    ON_MESSAGE(WM_USAGE_BUS, OnBusMessage)
END_MESSAGE_MAP()

CUsagePage::CUsagePage(UINT id) : CMonBaseDlg(IDD, nullptr), CMessageTarget(0, 1, 1), m_nId(id)
{
    CWatchparts::UseResourceModule();
    JoinBus();
}

CUsagePage::~CUsagePage()
{
    LeaveBus();
}

// The pages' resource module has to be current before the window is made, because the dialog
// template is looked up there. A failed allocation reaches MakeSelfOwnedPage as null.
HRESULT CUsagePage::Create(UINT id, CUsagePage** page, CWnd* parent)
{
    CWatchparts::UseResourceModule();
    return watchparts::MakeSelfOwnedPage(new (std::nothrow) CUsagePage(id), parent, page);
}

BOOL CUsagePage::OnInitDialog()
{
    CMonBaseDlg::OnInitDialog();
    // Taken before anything is resized: OnSize works out each later layout from these rectangles.
    // The items' ones are turned into client coordinates, while of the page's own rectangle just
    // the size is used.
    GetWindowRect(&m_initialPage);
    for (size_t i = 0; i < std::size(kLayoutIds); ++i) {
        if (CWnd* item = GetDlgItem(static_cast<int>(kLayoutIds[i]))) {
            item->GetWindowRect(&m_initial[i]);
            ScreenToClient(&m_initial[i]);
        }
    }
    auto placeOf = [this](UINT id) {
        CRect r;
        for (size_t i = 0; i < std::size(kLayoutIds); ++i)
            if (kLayoutIds[i] == id)
                r = m_initial[i];
        return r;
    };
    CRect r = placeOf(1221);
    m_lanHistory.Create(r, this, 1000, kStep, kGrid, kSamples, kTop);
    r = placeOf(1222);
    m_wanHistory.Create(r, this, 1001, kStep, kGrid, kSamples, kTop);
    r = placeOf(1218);
    m_lanGauge.Create(r, this, 1002);
    r = placeOf(1220);
    m_wanGauge.Create(r, this, 1003);
    for (int placeholder : {1218, 1220, 1221, 1222})
        if (CWnd* item = GetDlgItem(placeholder))
            item->ShowWindow(SW_HIDE);
    SetToolTips(CWatchparts::ResourceHandle(), kTips);
    // Set last, because a non-null handle is what lets OnMessage post; by now the gauges and
    // graphs an update writes to exist.
    m_hPostTo = m_hWnd;
    return TRUE;
}

HRESULT CUsagePage::SetInfo(CModel* model)
{
    if (!model)
        return E_POINTER;
    m_pModel = model;
    // Only this router's messages move its graphs.
    CRouterData* data = nullptr;
    unsigned long group = 0;
    if (SUCCEEDED(model->GetRouterData(&data)) && data && SUCCEEDED(data->GetGroupID(&group)) && group != 0)
        SetGroup(group);
    // m_bTrayAdded turns true only when the shell accepted the icon, so after a failure the next
    // call loads the pictures and tries again. LR_SHARED pictures belong to the system and must
    // not be destroyed here.
    if (!m_bTrayAdded) {
        HINSTANCE module = CWatchparts::ResourceHandle();
        m_nIcons = 0;
        for (int i = 0; i < kIcons; ++i) {
            m_hIcons[i] = module ? static_cast<HICON>(::LoadImage(module, MAKEINTRESOURCE(kTrayIcons[i]), IMAGE_ICON,
                                                                  16, 16, LR_SHARED))
                                 : nullptr;
            if (m_hIcons[i])
                ++m_nIcons;
        }
        if (!data)
            return E_UNEXPECTED;
        char name[256] = {};
        const HRESULT hr = data->GetRouterName(name, 255);
        if (FAILED(hr))
            return hr;
        AddTrayIcon(name);
    } else {
        SetTrayPicture(0);
    }
    // Matches the level-0 picture just set, so Recompute changes the picture at the first level
    // other than 0.
    m_nLevel = 0;
    return S_OK;
}

void CUsagePage::AddTrayIcon(const char* tip)
{
    // The exchange comes second, so the one notice per run is not used up while a tray is
    // available. Further pages find the flag set and stay silent.
    if (!window::TrayAvailable() && !g_toldNoTray.exchange(true)) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
            frame->SetMessageText(CWatchparts::LoadText(kNoTrayText));
    }
    NOTIFYICONDATA icon{};
    icon.cbSize = 88;
    icon.hWnd = m_hWnd;
    icon.uID = kTrayId;
    icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    icon.uCallbackMessage = WM_MON_TRAY_NOTIFY;
    icon.hIcon = m_hIcons[0];
    // The struct is zero-filled and the copy stops one byte short, so a long router name is cut
    // but still terminated.
    std::strncpy(icon.szTip, tip ? tip : "", sizeof icon.szTip - 1);
    m_bTrayAdded = ::Shell_NotifyIcon(NIM_ADD, &icon) != FALSE;
}

void CUsagePage::SetTrayPicture(int level)
{
    if (level < 0 || level >= kIcons)
        return;
    NOTIFYICONDATA icon{};
    icon.cbSize = 88;
    icon.hWnd = m_hWnd;
    icon.uID = kTrayId;
    icon.uFlags = NIF_ICON;
    icon.hIcon = m_hIcons[level];
    ::Shell_NotifyIcon(NIM_MODIFY, &icon);
}

HRESULT CUsagePage::AddInterface(CInterface* iface, UINT value, BOOL lan, COLORREF colour)
{
    if (!iface)
        return E_POINTER;
    auto& tracks = lan ? m_lanTracks : m_wanTracks;
    if (tracks.size() >= static_cast<size_t>(kMaxTracks))
        return E_OUTOFMEMORY;
    // value becomes the starting peak. For a WAN track that is the total its first load is
    // measured against; for a LAN track SideLoads overwrites it.
    auto track = std::unique_ptr<Track>(new (std::nothrow) Track{iface, value, colour, 0});
    if (!track)
        return E_OUTOFMEMORY;
    if (lan) {
        const HRESULT hr = iface->GetBandWidth(&track->bandwidth);
        if (FAILED(hr))
            return hr;
    }
    // Added only after the bandwidth was read, so a failed read leaves the side as it was.
    tracks.push_back(std::move(track));
    CMonitorCtrl& history = lan ? m_lanHistory : m_wanHistory;
    if (::IsWindow(history.m_hWnd))
        history.AddTrack(colour);
    return S_OK;
}

HRESULT CUsagePage::Watch(CModel* model, CInterface* const watched[4], UINT periodMs)
{
    HRESULT hr = SetInfo(model);
    if (FAILED(hr))
        return hr;
    for (int side = 0; side < 2; ++side) {
        bool firstAdded = false;
        for (int i = 0; i < 2; ++i) {
            // Two slots a side: side 1 with i 0 reads watched[2], the first WAN slot.
            CInterface* item = watched ? watched[side * 2 + i] : nullptr;
            INTERFACE_STATUS status = INTERFACE_STATUS_DOWN;
            if (!item || FAILED(item->GetInterfaceStatus(&status)) || status == INTERFACE_STATUS_ADMIN_DOWN)
                continue;
            // Orange needs a first track beside it: when slot 0 was skipped, slot 1 is its side's
            // first track and is drawn white.
            const COLORREF colour = i == 1 && firstAdded ? RGB(255, 128, 0) : RGB(255, 255, 255);
            if (FAILED(hr = AddInterface(item, 0, side == 0 ? TRUE : FALSE, colour)))
                return hr;
            firstAdded = firstAdded || i == 0;
        }
    }
    if (periodMs > 0 && ::IsWindow(m_hWnd))
        m_bTimedGraphs = SetTimer(kUpdateTimer, periodMs, nullptr) != 0;
    // The gauges show the loads from the start, an idle router's zero too.
    Recompute(true);
    return S_OK;
}

long CUsagePage::OnMessage(DWORD, DWORD message, LPARAM)
{
    if (message != MT_DATA_INTERFACE_STATUS_CHANGED && message != MT_DATA_INTERFACE_BYTES_IN_CHANGED &&
        message != MT_DATA_INTERFACE_BYTES_OUT_CHANGED)
        return 0;
    // One refresh sets several values: their messages become one update.
    if (HWND hwnd = m_hPostTo.load(); hwnd && !m_bPosted.exchange(true))
        ::PostMessage(hwnd, WM_USAGE_BUS, 0, 0);
    return 0;
}

LRESULT CUsagePage::OnBusMessage(WPARAM, LPARAM)
{
    // Cleared before the update, not after: a message that arrives while the loads are being read
    // then posts again, and its change is not missed.
    m_bPosted = false;
    UpdateUsage();
    return 0;
}

void CUsagePage::OnTimer(UINT_PTR id)
{
    // One sample a period, also when the readings changed nothing (and sent no message).
    if (id == kUpdateTimer)
        Recompute(true);
}

bool CUsagePage::SideLoads(std::vector<std::unique_ptr<Track>>& tracks, bool lan, std::vector<int>& values,
                           uint64_t& sum)
{
    values.clear();
    for (auto& track : tracks) {
        INTERFACE_STATUS status = INTERFACE_STATUS_DOWN;
        if (FAILED(track->iface->GetInterfaceStatus(&status)))
            return false;
        unsigned load = 0;
        // An interface that is down keeps its track with load 0, so the values stay in step with
        // the tracks and it still counts in the tray's average.
        if (status != INTERFACE_STATUS_DOWN && status != INTERFACE_STATUS_ADMIN_DOWN) {
            unsigned in = 0, out = 0;
            if (FAILED(track->iface->GetBytesPerSecIn(&in)) || FAILED(track->iface->GetBytesPerSecOut(&out)))
                return false;
            if (lan) {
                if (track->bandwidth == 0 && FAILED(track->iface->GetBandWidth(&track->bandwidth)))
                    return false;
                // 1 kbit/s counts as 1024 bits, which is 128 bytes: 10000 kbit/s gives 1280000
                // bytes/s. The cast comes before the product so that a fast link cannot overflow
                // 32 bits.
                track->peak = static_cast<uint64_t>(track->bandwidth) * 128;
                load = watchparts::LanLoad(in, out, track->bandwidth);
            } else {
                load = watchparts::WanLoad(in, out, track->peak);
            }
        }
        values.push_back(static_cast<int>(load));
        sum += load;
    }
    // Ends the list for the controls, which are passed no count. It also keeps the vector from
    // being empty on a side without tracks.
    values.push_back(-1);
    return true;
}

// With the period's timer running, a message moves the gauges only; a sample per burst as well
// would make the graphs' time axis uneven.
void CUsagePage::UpdateUsage() { Recompute(!m_bTimedGraphs); }

void CUsagePage::Recompute(bool sample)
{
    if (!m_pModel || (m_lanTracks.empty() && m_wanTracks.empty()) || !::IsWindow(m_hWnd))
        return;
    std::vector<int> lanValues, wanValues;
    uint64_t sum = 0;
    if (!SideLoads(m_lanTracks, true, lanValues, sum))
        return;
    const std::vector<COLORREF> lanColours(lanValues.size(), kLoadColour);
    m_lanGauge.SetValue(lanValues.data(), lanColours.data(), TRUE);
    if (sample)
        m_lanHistory.AddTick(lanValues.data(), TRUE);
    // The LAN side is already shown here. A failed WAN read leaves the WAN controls, the update
    // count and the tray level as they were.
    if (!SideLoads(m_wanTracks, false, wanValues, sum))
        return;
    const std::vector<COLORREF> wanColours(wanValues.size(), kLoadColour);
    m_wanGauge.SetValue(wanValues.data(), wanColours.data(), TRUE);
    if (sample)
        m_wanHistory.AddTick(wanValues.data(), TRUE);
    ++m_nUpdates;

    if (m_nIcons >= 2) {
        // sum covers both sides: one LAN track at 90 and one WAN track at 30 give 120 over 2
        // tracks, an average of 60 %.
        const int level = watchparts::TrayLevel(sum, m_lanTracks.size() + m_wanTracks.size(), m_nIcons);
        // The shell is called only when the level moves, not at every update.
        if (level != m_nLevel) {
            SetTrayPicture(level);
            m_nLevel = level;
        }
    }
}

LRESULT CUsagePage::OnTaskbarMessage(WPARAM, LPARAM mouse)
{
    if (mouse == WM_LBUTTONDBLCLK)
        OnRestore();
    return 0;
}

void CUsagePage::OnRestore()
{
    CWnd* main = AfxGetMainWnd();
    if (!main || !::IsWindow(main->m_hWnd))
        return;
    // SW_RESTORE would also shrink a maximised window to its normal size, so it is used only when
    // the window is hidden or minimised.
    if (!main->IsWindowVisible() || main->IsIconic())
        main->ShowWindow(SW_RESTORE);
    main->SetForegroundWindow();
}

void CUsagePage::OnSize(UINT type, int cx, int cy)
{
    CMonBaseDlg::OnSize(type, cx, cy);
    // Size messages can come before OnInitDialog has recorded the rectangles and made the gauges;
    // there is nothing to lay out then.
    if (m_initialPage.IsRectEmpty() || !::IsWindow(m_lanGauge.m_hWnd))
        return;
    // Growth is measured from the first size, so rounding does not add up over many resizes. The
    // two rows share the extra height: 100 wider and 60 higher gives dw 100 and half 30, so graph
    // 1222 moves down 30 and becomes 30 higher and 100 wider.
    const int dw = cx - m_initialPage.Width(), dh = cy - m_initialPage.Height();
    const int half = dh / 2;
    HDWP batch = ::BeginDeferWindowPos(static_cast<int>(std::size(kLayoutIds)));
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    auto place = [&](HWND hwnd, const CRect& r, bool right, bool bottom) {
        if (!hwnd || !batch)
            return;
        // Each call may return a new handle, which the next one must use. Null means the batch
        // failed: place then skips the remaining windows and the final EndDeferWindowPos is left
        // out.
        batch = ::DeferWindowPos(batch, hwnd, nullptr, r.left, r.top + (bottom ? half : 0), r.Width() + (right ? dw : 0),
                                 r.Height() + half, flags);
    };
    for (size_t i = 0; i < std::size(kLayoutIds); ++i) {
        const UINT id = kLayoutIds[i];
        // The gauges and graphs were made over their placeholders, which they stand for.
        HWND hwnd = nullptr;
        switch (id) {
        case 1218: hwnd = m_lanGauge.m_hWnd; break;
        case 1220: hwnd = m_wanGauge.m_hWnd; break;
        case 1221: hwnd = m_lanHistory.m_hWnd; break;
        case 1222: hwnd = m_wanHistory.m_hWnd; break;
        default:
            if (CWnd* item = GetDlgItem(static_cast<int>(id)))
                hwnd = item->m_hWnd;
        }
        const bool right = id == 1216 || id == 1217 || id == 1221 || id == 1222;
        const bool bottom = id == 1215 || id == 1217 || id == 1220 || id == 1222;
        place(hwnd, m_initial[i], right, bottom);
    }
    if (batch)
        ::EndDeferWindowPos(batch);
}

void CUsagePage::OnDestroy()
{
    // Posting is cut first, so messages still arriving on workers find no window to post to while
    // the rest is taken down.
    m_hPostTo = nullptr;
    MessagesOff();
    if (m_bTrayAdded) {
        NOTIFYICONDATA icon{};
        icon.cbSize = 88;
        icon.hWnd = m_hWnd;
        icon.uID = kTrayId;
        ::Shell_NotifyIcon(NIM_DELETE, &icon);
        m_bTrayAdded = false;
    }
    KillTimer(kPageTimer);
    KillTimer(kUpdateTimer);
    CMonBaseDlg::OnDestroy();
}

void CUsagePage::PostNcDestroy()
{
    CMonBaseDlg::PostNcDestroy();
    // Must stay the last step, since no member may be touched afterwards. A page without the flag
    // is left to its owner.
    if (m_bSelfOwned)
        delete this;
}
