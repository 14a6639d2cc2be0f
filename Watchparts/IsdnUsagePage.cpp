/*
 * Shows the calls of an ISDN interface's two channels in a sortable list, together with usage
 * totals per period. The page's SetInfo hands interface and model to the list, which reads the
 * saved calls and fills its rows; then it turns messages on and writes the totals. After that a
 * one-second timer refreshes both parts, while a message can add a row between ticks. Rows hold
 * bare pointers to the call objects, so they must go before the calls do. The page's window must
 * exist before SetInfo, because the list ignores the call without its own window.
 */
#include "Watchparts/IsdnUsagePage.h"

#include "Devstore/BRIInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/CallDetail.h"
#include "Devstore/CallList.h"
#include "Devstore/Channel.h"
#include "Devstore/DataMessages.h"
#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Watchcore/MonitorChildFrame.h"
#include "Watchcore/MonitorModule.h"
#include "Watchparts/SelfOwnedPage.h"
#include "Watchparts/UsageMath.h"
#include "Window/Menu.h"

#include <cstdio>
#include <new>

namespace {

constexpr UINT_PTR kTimer = 1000;
constexpr UINT kTimerMs = 1000;
// Ticks between summary updates while no call runs: 20 ticks of 1000 ms make 20 seconds.
constexpr int kSummaryTicks = 20;
constexpr UINT kCallIcon = 1050, kCallMenu = 1057;
constexpr UINT ID_CALL_DISCONNECT = 1246, ID_CALL_SAVE = 1241, ID_CALL_CLEAR = 1247;
constexpr UINT kCaption = 3200;

const _TIPS kTips[] = {{1213, 1719}, {1200, 1720}, {1201, 1721}, {1202, 1728}, {1203, 1722},
                       {1204, 1723}, {1205, 1729}, {1206, 1724}, {1207, 1725}, {1208, 1730},
                       {1209, 1726}, {1210, 1727}, {1211, 1731}, {0, 0}};

// Controls of the summary: [period][channel 1, channel 2, both].
constexpr UINT kSummaryIds[4][3] = {{1200, 1201, 1202}, {1203, 1204, 1205}, {1206, 1207, 1208}, {1209, 1210, 1211}};

}  // namespace

namespace watchparts {

// %H holds only the hours within a day, so from 24 hours on the total hours are written
// separately: 90184 seconds give "25:03:04", not "01:03:04".
CString TodayText(const CTimeSpan& span)
{
    if (span.GetTotalSeconds() < 24 * 3600)
        return span.Format("%H:%M:%S");
    char hours[32];
    std::snprintf(hours, sizeof hours, "%lld", static_cast<long long>(span.GetTotalHours()));
    return CString(hours) + span.Format(":%M:%S");
}

// Puts whole days in front instead of letting the hours run on: 90184 seconds give "1:01:03:04".
CString PeriodText(const CTimeSpan& span) { return span.Format("%D:%H:%M:%S"); }

}  // namespace watchparts

// ---- the call list ----

BEGIN_MESSAGE_MAP(CCallListCtrl, CListCtrl)
    ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
    ON_WM_CONTEXTMENU()
    ON_COMMAND(ID_CALL_DISCONNECT, OnDisconnect)
    ON_COMMAND(ID_CALL_SAVE, OnSave)
    ON_COMMAND(ID_CALL_CLEAR, OnClear)
END_MESSAGE_MAP()

CChannel* CCallListCtrl::Channel(int index) const
{
    CBRILine* line = nullptr;
    if (!m_pBRI || FAILED(m_pBRI->GetBRILine(&line)) || !line)
        return nullptr;
    CChannel* channel = nullptr;
    // Index 0 means the first channel; any other index means the second.
    if (FAILED(index == 0 ? line->GetChannel1(&channel) : line->GetChannel2(&channel)))
        return nullptr;
    return channel;
}

bool CCallListCtrl::Lists(CCallList* lists[2]) const
{
    // True promises only the first list. The second may still be null, so callers have to test it
    // before use.
    lists[0] = lists[1] = nullptr;
    for (int i = 0; i < 2; ++i)
        if (CChannel* channel = Channel(i))
            channel->GetCallList(&lists[i]);
    return lists[0] != nullptr;
}

void CCallListCtrl::SetInfo(CBRIInterface* bri, CModel* model)
{
    if (!bri || !model || !::IsWindow(m_hWnd))
        return;
    m_pBRI = bri;
    m_pModel = model;
    m_strDurationFormat = watchcore::LoadText(1707);
    if (m_strDurationFormat.IsEmpty())
        m_strDurationFormat = "%H:%M:%S";
    // Columns and images are made once; a later SetInfo for another interface reuses them. Widths
    // are measured from sample texts in the control's font.
    if (GetColumnCount() == 0) {
        const int margin = 12;
        InsertColumn(kChannel, watchcore::LoadText(1702), LVCFMT_LEFT, GetStringWidth(watchcore::LoadText(1702)) + margin);
        InsertColumn(kStart, watchcore::LoadText(1703), LVCFMT_LEFT, GetStringWidth("99/99/99 99:99:99") + margin);
        InsertColumn(kDuration, watchcore::LoadText(1704), LVCFMT_LEFT, GetStringWidth("99:99:99") + margin);
        SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    }
    if (!m_images.GetSafeHandle() && m_images.Create(16, 16, ILC_MASK | ILC_COLOR8, 1, 1)) {
        if (HINSTANCE module = watchcore::ResourceModule())
            if (HICON icon = ::LoadIcon(module, MAKEINTRESOURCE(kCallIcon)))
                m_images.Add(icon);
        SetImageList(&m_images, LVSIL_SMALL);
    }
    // Each router reads its own files; a file missing or damaged leaves its list as it was.
    CRouterData* data = nullptr;
    char name[512] = "";
    if (SUCCEEDED(model->GetRouterData(&data)) && data)
        data->GetRouterName(name, sizeof name);
    m_files[0] = watchparts::CallListFile(name, 1);
    m_files[1] = watchparts::CallListFile(name, 2);
    CCallList* lists[2];
    if (Lists(lists) && !m_files[0].IsEmpty() && SUCCEEDED(lists[0]->ReadCallList(m_files[0])) && lists[1] &&
        !m_files[1].IsEmpty())
        lists[1]->ReadCallList(m_files[1]);
    // Each SetInfo goes back to sorting by start time, whatever column the user chose before.
    m_nSortColumn = kStart;
    Fill();
}

void CCallListCtrl::SetDuration(int row, CCallDetail* call)
{
    CTimeSpan duration;
    if (SUCCEEDED(call->GetDuration(duration)))
        SetItemText(row, kDuration, duration.Format(m_strDurationFormat));
}

void CCallListCtrl::InsertRow(int index, CCallDetail* call)
{
    int channel = 0;
    // Channel numbers count from 0 in the data and from 1 on screen, so channel 0 is shown as 1.
    call->GetChannelNumber(&channel);
    char text[32];
    CString format = watchcore::LoadText(1701);
    std::snprintf(text, sizeof text, format.IsEmpty() ? "%d" : format.GetString(), channel + 1);
    // The call pointer becomes the row's item data, which Compare, Tick, AddCallRow and
    // SelectedCall rely on.
    const int row = InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, index, text, 0, 0, 0,
                               reinterpret_cast<LPARAM>(call));
    if (row < 0)
        return;
    CTime start;
    // From here on a failure keeps the row, with just its channel text and icon.
    if (FAILED(call->GetStart(start)))
        return;
    const CString when = start.Format("%x %X");
    if (when.IsEmpty())
        return;
    SetItemText(row, kStart, when);
    SetDuration(row, call);
}

void CCallListCtrl::Fill()
{
    if (!::IsWindow(m_hWnd))
        return;
    // Rebuilds all rows, first channel before second, and then sorts them. This also drops the
    // user's selection, which is why Tick calls it only when a count has changed.
    DeleteAllItems();
    CCallList* lists[2];
    if (!Lists(lists))
        return;
    for (int i = 0; i < 2; ++i) {
        m_nShown[i] = 0;
        if (!lists[i])
            continue;
        int count = 0;
        if (FAILED(lists[i]->GetNumberOfCalls(&count)))
            continue;
        for (int c = 0; c < count; ++c) {
            CCallDetail* call = nullptr;
            if (SUCCEEDED(lists[i]->GetCall(c, &call)) && call)
                InsertRow(GetItemCount(), call);
        }
        // The list's own count is remembered, not the number of rows added, because Tick compares
        // it with the list's count again.
        m_nShown[i] = count;
    }
    if (m_nSortColumn >= 0)
        SortItems(&CCallListCtrl::Compare, static_cast<DWORD_PTR>(m_nSortColumn));
}

// Takes a pointer from a message and only compares its address until it is found in one of the
// lists; not before then is the call itself read.
void CCallListCtrl::AddCallRow(CCallDetail* call)
{
    if (!call || !::IsWindow(m_hWnd))
        return;
    // A fill after the call was listed and before its message came has shown it already.
    for (int row = 0; row < GetItemCount(); ++row)
        if (GetItemData(row) == reinterpret_cast<DWORD_PTR>(call))
            return;
    // The message may come after the list was cleared: only a call still listed gets a row.
    CCallList* lists[2];
    if (!Lists(lists))
        return;
    for (CCallList* list : lists) {
        int count = 0;
        if (!list || FAILED(list->GetNumberOfCalls(&count)))
            continue;
        for (int c = 0; c < count; ++c) {
            CCallDetail* listed = nullptr;
            if (SUCCEEDED(list->GetCall(c, &listed)) && listed == call) {
                // The new call goes on top whatever the sort column. m_nShown is not raised, so
                // the next Tick sees a different count, refills and puts the row in its sorted
                // place.
                InsertRow(0, call);
                return;
            }
        }
    }
}

bool CCallListCtrl::Tick()
{
    if (!::IsWindow(m_hWnd))
        return false;
    CCallList* lists[2];
    if (!Lists(lists))
        return false;
    bool changed = false;
    for (int i = 0; i < 2; ++i) {
        int count = 0;
        // Only counts are compared. With 5 rows shown and 6 calls listed the list is refilled;
        // equal counts leave the rows alone.
        if (lists[i] && SUCCEEDED(lists[i]->GetNumberOfCalls(&count)) && count != m_nShown[i])
            changed = true;
    }
    if (changed)
        Fill();
    // Every row: a call that ended since the last tick shows its whole length.
    bool running = false;
    for (int row = 0; row < GetItemCount(); ++row) {
        auto* call = reinterpret_cast<CCallDetail*>(GetItemData(row));
        if (!call)
            continue;
        CTime end;
        // GetEnd answers S_FALSE for a call that has not ended. One such row is enough for the
        // result, but the loop goes on so that each duration is refreshed.
        running = running || call->GetEnd(end) == S_FALSE;
        SetDuration(row, call);
    }
    return running;
}

// SortItems passes the item data of two rows and the column given to it. Being static, the method
// has no access to the list and works from the calls alone.
int CCallListCtrl::Compare(LPARAM a, LPARAM b, LPARAM column)
{
    auto* first = reinterpret_cast<CCallDetail*>(a);
    auto* second = reinterpret_cast<CCallDetail*>(b);
    if (!first || !second)
        return 0;
    switch (column) {
    case kChannel: {
        int x = 0, y = 0;
        first->GetChannelNumber(&x);
        second->GetChannelNumber(&y);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case kStart: {
        CTime x, y;
        first->GetStart(x);
        second->GetStart(y);
        return x.GetTime() > y.GetTime() ? -1 : x.GetTime() < y.GetTime() ? 1 : 0;  // latest first
    }
    case kDuration: {
        CTimeSpan x, y;
        first->GetDuration(x);
        second->GetDuration(y);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    default:
        return 0;
    }
}

void CCallListCtrl::SortBy(int column)
{
    // The clicked header's column index arrives here unchanged, so an index outside the three
    // columns is dropped and the old sort stays.
    if (column < kChannel || column > kDuration)
        return;
    CWaitCursor wait;
    m_nSortColumn = column;
    SortItems(&CCallListCtrl::Compare, static_cast<DWORD_PTR>(column));
}

void CCallListCtrl::OnColumnClick(NMHDR* header, LRESULT* result)
{
    SortBy(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
    if (result)
        *result = 0;
}

CCallDetail* CCallListCtrl::SelectedCall() const
{
    const int row = GetNextItem(-1, LVNI_SELECTED);
    return row < 0 ? nullptr : reinterpret_cast<CCallDetail*>(GetItemData(row));
}

void CCallListCtrl::OnContextMenu(CWnd*, CPoint point)
{
    m_lastMenu.clear();
    if (GetItemCount() == 0)
        return;
    // Windows sends -1, -1 when the menu is opened from the keyboard; it then appears at the
    // list's top left corner.
    if (point.x == -1 && point.y == -1) {
        CRect rect;
        GetWindowRect(&rect);
        point = rect.TopLeft();
    }
    CMenu menu;
    if (!menu.LoadMenu(kCallMenu))
        return;
    CMenu* calls = menu.GetSubMenu(0);
    if (!calls)
        return;
    CCallDetail* call = SelectedCall();
    CTime end;
    if (!call || call->GetEnd(end) != S_FALSE) {
        // Nothing to hang up: "Disconnect Channel" and its separator go.
        calls->DeleteMenu(0, MF_BYPOSITION);
        // Position 0 again: after the first deletion the separator has moved up into that place.
        calls->DeleteMenu(0, MF_BYPOSITION);
    }
    for (int i = 0; i < calls->GetMenuItemCount(); ++i)
        m_lastMenu.push_back(calls->GetMenuItemID(i));
    calls->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CCallListCtrl::DisconnectSelected()
{
    CCallDetail* call = SelectedCall();
    CTime end;
    // Checked again although the menu already did so: the timer keeps running while the menu is
    // open, so the call may have ended or a refill may have dropped the selection.
    if (!call || !m_pModel || !m_pBRI || call->GetEnd(end) != S_FALSE)
        return;
    int channel = 0;
    if (FAILED(call->GetChannelNumber(&channel)))
        return;
    CChannel* target = Channel(channel == 0 ? 0 : 1);
    // The wish is set on the channel first, because the model is then given the whole interface to
    // bring up to date.
    if (!target || FAILED(target->SetDesireDisconnectChannel(1)))
        return;
    DWORD handle = 0;
    m_pModel->KeepInterfaceCurrent(&handle, m_pBRI, 1, 5000);
}

HRESULT CCallListCtrl::SaveCalls()
{
    CCallList* lists[2];
    if (!Lists(lists) || m_files[0].IsEmpty())
        return E_FAIL;
    // The first list must be saved before the second is tried, and its failure is returned at
    // once. A missing second list or file name is no error.
    HRESULT hr = lists[0]->SaveCallList(m_files[0]);
    if (FAILED(hr))
        return hr;
    if (lists[1] && !m_files[1].IsEmpty())
        hr = lists[1]->SaveCallList(m_files[1]);
    return hr;
}

void CCallListCtrl::ClearCalls()
{
    CCallList* lists[2];
    if (!Lists(lists))
        return;
    // The rows go first: they point at the calls.
    DeleteAllItems();
    for (CCallList* list : lists)
        if (list)
            list->ClearList();
    // Resetting the counts matches the emptied rows, so that Tick does not take the clearing for a
    // change and refill.
    m_nShown[0] = m_nShown[1] = 0;
}

void CCallListCtrl::OnClear()
{
    CWnd* owner = GetParent() ? GetParent() : this;
    if (::MessageBox(owner->m_hWnd, watchcore::LoadText(1705), watchcore::LoadText(kCaption),
                     MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
        ClearCalls();
}

// ---- the page ----

BEGIN_MESSAGE_MAP(CISDNUsageDlg, CMonBaseDlg)
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_SETTINGCHANGE()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CISDNUsageDlg::CISDNUsageDlg() : CMonBaseDlg(IDD, nullptr), CWindowMessageTarget(0, 0, 1)
{
    watchcore::UseResourceModule();
}

CISDNUsageDlg::~CISDNUsageDlg() { LeaveBus(); }

HRESULT CISDNUsageDlg::Create(CISDNUsageDlg** page, CWnd* parent)
{
    // The nothrow form yields null when memory runs out, so the helper receives a null page
    // instead of an exception leaving this method.
    return watchparts::MakeSelfOwnedPage(new (std::nothrow) CISDNUsageDlg, parent, page);
}

BOOL CISDNUsageDlg::OnInitDialog()
{
    CMonBaseDlg::OnInitDialog();
    for (auto& channel : m_usage)
        for (auto& span : channel)
            span = CTimeSpan(0);
    // The original sizes are taken before any resizing. OnSize works from them each time, so
    // repeated resizing adds up no rounding or clamping errors.
    GetWindowRect(&m_initialPage);
    auto initial = [this](UINT id, CRect& rect) {
        if (CWnd* item = GetDlgItem(static_cast<int>(id))) {
            item->GetWindowRect(&rect);
            ScreenToClient(&rect);
        }
    };
    initial(kList, m_initialList);
    initial(kCallDetail, m_initialDetail);
    initial(kSummary, m_initialSummary);
    // The list must be attached to its control here, since its SetInfo, Fill and Tick do nothing
    // without a window.
    m_list.SubclassDlgItem(kList, this);
    SetTimer(kTimer, kTimerMs);
    SetToolTips(watchcore::ResourceModule(), kTips);
    // Set last: OnSize can arrive while the dialog is being created and must not use rectangles
    // that are not measured yet.
    m_bReady = TRUE;
    return TRUE;
}

HRESULT CISDNUsageDlg::SetInfo(DWORD group, CBRIInterface* bri, CModel* model)
{
    if (!bri)
        return E_POINTER;
    m_pBRI = bri;
    m_list.SetInfo(bri, model);
    SetGroup(group);
    // Messages go on only after the list is filled and the group is set, so an added call meets a
    // list that already has its interface.
    MessagesOn();
    UpdateSummaries();
    return S_OK;
}

long CISDNUsageDlg::OnWindowMessage(DWORD, DWORD message, LPARAM param)
{
    // Returns 1 for messages the page does not handle and 0 for the one it does.
    if (message != MT_DATA_CALL_LIST_CALL_ADDED)
        return 1;
    m_list.AddCallRow(reinterpret_cast<CCallDetail*>(param));
    return 0;
}

void CISDNUsageDlg::Tick()
{
    const bool running = m_list.Tick();
    const bool wasRunning = m_bCallRunning;
    m_bCallRunning = running;
    // The countdown falls on every tick. Summaries are written each second while a call runs and
    // once more on the tick after it ended, so the final length is counted; otherwise they wait
    // for the countdown.
    if (--m_nCountdown <= 0 || running || wasRunning) {
        m_nCountdown = kSummaryTicks;
        UpdateSummaries();
    }
}

void CISDNUsageDlg::UpdateSummaries()
{
    CBRILine* line = nullptr;
    if (!m_pBRI || FAILED(m_pBRI->GetBRILine(&line)) || !line)
        return;
    CChannel* channels[2] = {};
    if (FAILED(line->GetChannel1(&channels[0])) || FAILED(line->GetChannel2(&channels[1])) || !channels[0] ||
        !channels[1])
        return;
    using Getter = HRESULT (CChannel::*)(CTimeSpan&);
    // The order must match the rows of kSummaryIds, as p indexes both; p 0 is today, which also
    // selects the text format.
    const Getter periods[4] = {&CChannel::GetTodaysUsage, &CChannel::GetCurrentWeeksUsage,
                               &CChannel::GetCurrentMonthsUsage, &CChannel::GetLastMonthsUsage};
    // All eight values are collected here first, so one failing getter leaves both m_usage and the
    // displayed texts as they were.
    CTimeSpan usage[2][4];
    for (int c = 0; c < 2; ++c)
        for (int p = 0; p < 4; ++p)
            if (FAILED((channels[c]->*periods[p])(usage[c][p])))
                return;
    for (int c = 0; c < 2; ++c)
        for (int p = 0; p < 4; ++p)
            m_usage[c][p] = usage[c][p];
    if (!::IsWindow(m_hWnd))
        return;
    for (int p = 0; p < 4; ++p) {
        // Added as spans, not as texts: 20 and 6 hours today give "26:00:00", while the same sum
        // in another period gives "1:02:00:00".
        const CTimeSpan both = m_usage[0][p] + m_usage[1][p];
        auto text = [p](const CTimeSpan& span) {
            return p == 0 ? watchparts::TodayText(span) : watchparts::PeriodText(span);
        };
        SetDlgItemText(static_cast<int>(kSummaryIds[p][0]), text(m_usage[0][p]));
        SetDlgItemText(static_cast<int>(kSummaryIds[p][1]), text(m_usage[1][p]));
        SetDlgItemText(static_cast<int>(kSummaryIds[p][2]), text(both));
    }
}

void CISDNUsageDlg::OnTimer(UINT_PTR id)
{
    if (id == kTimer)
        Tick();
}

// Refilling formats each start time anew after a change of the system settings.
void CISDNUsageDlg::OnSettingChange(UINT, LPCSTR) { m_list.Fill(); }

void CISDNUsageDlg::OnSize(UINT type, int cx, int cy)
{
    CMonBaseDlg::OnSize(type, cx, cy);
    if (!m_bReady)
        return;
    CRect client(0, 0, m_initialPage.Width(), m_initialPage.Height());
    // Growth is the difference from the original page: 400 wide at first and 460 now gives 60,
    // added to the list's original width. The summary grows in height only, and a page smaller
    // than the original shrinks the controls down to 0 at the least.
    const int dw = cx - client.Width(), dh = cy - client.Height();
    auto grow = [this](UINT id, const CRect& r, int w, int h) {
        if (CWnd* item = GetDlgItem(static_cast<int>(id)))
            item->SetWindowPos(nullptr, 0, 0, std::max(0, r.Width() + w), std::max(0, r.Height() + h),
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    grow(kSummary, m_initialSummary, 0, dh);
    grow(kCallDetail, m_initialDetail, dw, dh);
    grow(kList, m_initialList, dw, dh);
}

void CISDNUsageDlg::OnDestroy()
{
    // Timer and messages stop while the window still exists, so neither reaches the list during
    // the rest of the teardown.
    KillTimer(kTimer);
    MessagesOff();
    CMonBaseDlg::OnDestroy();
}

void CISDNUsageDlg::PostNcDestroy()
{
    CMonBaseDlg::PostNcDestroy();
    // This is the last call for the window, so a page that owns itself can be freed here; nothing
    // may touch a member afterwards.
    if (m_bSelfOwned)
        delete this;
}
