/*
 * Shows a router's interfaces and logged errors and keeps both current from bus messages. Create
 * makes the window; SetInfo then fills the four slots, takes the error manager and does the first
 * refresh. From then on OnMessage posts to the window, and OnBusMessage runs RefreshIndicators or
 * RefillErrorLog, which read the current state again instead of relying on message data.
 * RefreshIndicators stores the statuses that OnPaint later turns into coloured strips. Each list
 * row owns a small record with its error's index, by which OnTroubleshoot fetches the error again.
 */
#include "Watchparts/RouterStatusPage.h"

#include "Devstore/DataMessages.h"
#include "Devstore/Interface.h"
#include "Hubcore/ITLErrorHandler.h"
#include "Hubcore/ITLErrorManager.h"
#include "Hubcore/ITLModel.h"
#include "Hubcore/ModelMessages.h"
#include "Localsys/ProductManager.h"
#include "Platform/Bstr.h"
#include "Platform/Guids.h"
#include "Watchcore/MonitorModule.h"
#include "Watchparts/SelfOwnedPage.h"
#include "Watchparts/TroubleshootDlgs.h"
#include "Window/App.h"
#include "Window/DC.h"

#include <cstdio>
#include <string>
#include <new>
#include <optional>

namespace {

// A bus message handed to the page's own thread (wParam = the bus message).
constexpr UINT WM_STATUS_BUS = WM_USER + 1120;

constexpr UINT kLanBitmap = 2028, kWanBitmap = 2026, kDefaultRouterPicture = 2025;
constexpr COLORREF kUp = RGB(0, 255, 0), kDown = RGB(255, 0, 0), kUnknown = RGB(128, 128, 128);
constexpr UINT kUnreachableText = 2715;
// Room beside a cell's text (the list's own cell padding).
constexpr int kNameMargin = 12;

// Passed to SetToolTips without a count; the pair of zeros closes the table.
const _TIPS kTips[] = {{2200, 2712}, {2078, 2713}, {0, 0}};

}  // namespace

BEGIN_MESSAGE_MAP(CRouterStatusPage, CMonBaseDlg)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_BN_CLICKED(2078, OnTroubleshootClicked)
    ON_MESSAGE(WM_STATUS_BUS, OnBusMessage)
END_MESSAGE_MAP()

CRouterStatusPage::CRouterStatusPage() : CMonBaseDlg(IDD, nullptr), CMessageTarget(0, 0, 1)
{
    watchcore::UseResourceModule();
    // The array has no initializer in the class, so SlotStatus would return garbage before the
    // first RefreshIndicators without this.
    for (auto& s : m_status)
        s = INTERFACE_STATUS_DOWN;
    // Joined for the object's whole life, but messages are switched on only in SetInfo and off
    // again in OnDestroy.
    JoinBus();
}

CRouterStatusPage::~CRouterStatusPage()
{
    // Leaves the bus before the members go. The rows were normally freed in OnDestroy already;
    // without a list window ClearRows does nothing.
    LeaveBus();
    ClearRows();
    if (m_pErrorManager)
        m_pErrorManager->Release();
}

HRESULT CRouterStatusPage::Create(CRouterStatusPage** page, CWnd* parent)
{
    // A failed allocation arrives as null and is reported by MakeSelfOwnedPage as E_OUTOFMEMORY.
    return watchparts::MakeSelfOwnedPage(new (std::nothrow) CRouterStatusPage, parent, page);
}

// Looks up where a control stood in the template, in client coordinates. An id outside kLayoutIds
// gives an empty rectangle.
CRect CRouterStatusPage::InitialRect(UINT id) const
{
    for (size_t i = 0; i < std::size(kLayoutIds); ++i)
        if (kLayoutIds[i] == id)
            return m_initial[i];
    return CRect();
}

BOOL CRouterStatusPage::OnInitDialog()
{
    CMonBaseDlg::OnInitDialog();
    // Only the width and height of this rectangle are used, so it can stay in screen coordinates;
    // the controls' rectangles below are converted to the page's own.
    GetWindowRect(&m_initialPage);
    for (size_t i = 0; i < std::size(kLayoutIds); ++i) {
        if (CWnd* item = GetDlgItem(static_cast<int>(kLayoutIds[i]))) {
            item->GetWindowRect(&m_initial[i]);
            ScreenToClient(&m_initial[i]);
        }
    }
    m_list.SubclassDlgItem(2200, this);
    m_list.InsertColumn(0, watchcore::LoadText(2702), LVCFMT_LEFT, 75);
    m_list.InsertColumn(1, watchcore::LoadText(2704), LVCFMT_LEFT, 100);
    m_list.InsertColumn(2, watchcore::LoadText(2714), LVCFMT_LEFT, 200);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_picture.SubclassDlgItem(2211, this);
    const UINT lan[] = {2213, 2208, 2215}, wan[] = {2209, 2223, 2210};
    HINSTANCE module = watchcore::ResourceModule();
    for (int i = 0; i < 3; ++i) {
        m_lanIndicators[i].SubclassDlgItem(static_cast<int>(lan[i]), this);
        m_lanIndicators[i].SetResourceID(module, kLanBitmap);
        m_wanIndicators[i].SubclassDlgItem(static_cast<int>(wan[i]), this);
        m_wanIndicators[i].SetResourceID(module, kWanBitmap);
    }
    SetToolTips(module, kTips);
    // No slot is filled yet, so this hides all six indicators until SetInfo runs.
    RefreshIndicators();
    // Set last, when the controls exist: from here on OnMessage has a window to post to, and
    // OnSize has initial rectangles to work from.
    m_hPostTo = m_hWnd;
    m_bReady = TRUE;
    return TRUE;
}

HRESULT CRouterStatusPage::SetInfo(ITLModel* model, DWORD group, CInterface* lan0, CInterface* lan1, CInterface* wan0,
                                   CInterface* wan1)
{
    // One interface of the four is enough; the page is left unchanged when the call is refused.
    if (!model || (!lan0 && !lan1 && !wan0 && !wan1))
        return E_POINTER;
    SetGroup(group);
    MessagesOn();

    // The picture is reached in steps: model, product manager, resource manager, resource. Each
    // step releases what it obtained, and a failure at any of them leaves the flag false, so the
    // default picture is used.
    bool pictureShown = false;
    IUnknown* productUnknown = nullptr;
    if (SUCCEEDED(model->get_ProductManager(&productUnknown)) && productUnknown) {
        IProductManager* product = nullptr;
        if (SUCCEEDED(productUnknown->QueryInterface(IID_IProductManager, reinterpret_cast<void**>(&product))) &&
            product) {
            IUnknown* resourceUnknown = nullptr;
            if (SUCCEEDED(product->get_ResourceManager(&resourceUnknown)) && resourceUnknown) {
                IResourceManager* resources = nullptr;
                if (SUCCEEDED(resourceUnknown->QueryInterface(IID_IResourceManager,
                                                              reinterpret_cast<void**>(&resources))) &&
                    resources) {
                    HINSTANCE module = nullptr;
                    UINT id = 0;
                    // Compared with S_OK exactly: another success code also leads to the default
                    // picture.
                    if (resources->GetResource(PR_ROUTER_PICTURE, &module, &id, nullptr) == S_OK) {
                        m_picture.SetResourceID(module, id);
                        pictureShown = true;
                    }
                    resources->Release();
                }
                resourceUnknown->Release();
            }
            product->Release();
        }
        productUnknown->Release();
    }
    if (!pictureShown)
        m_picture.SetResourceID(watchcore::ResourceModule(), kDefaultRouterPicture);

    // A lone interface always goes into the A slot. With lan0 null and lan1 set, LanA holds lan1
    // and LanB is null, so a filled B slot implies a filled A slot, and "B is null" can stand for
    // the single-interface layout.
    m_pSlot[LanA] = lan0 ? lan0 : lan1;
    m_pSlot[LanB] = lan0 ? lan1 : nullptr;
    m_pSlot[WanA] = wan0 ? wan0 : wan1;
    m_pSlot[WanB] = wan0 ? wan1 : nullptr;
    // Names are cached by PaintSlot; emptying them makes the next paint read those of the new
    // interfaces.
    for (auto& name : m_names)
        name.Empty();

    // The page holds one reference to the error manager; a repeated SetInfo must give up the
    // former one before the pointer is overwritten.
    if (m_pErrorManager) {
        m_pErrorManager->Release();
        m_pErrorManager = nullptr;
    }
    model->get_ErrorManager(&m_pErrorManager);
    RefreshIndicators();
    RefillErrorLog();
    return S_OK;
}

long CRouterStatusPage::OnMessage(DWORD, DWORD message, LPARAM)
{
    // Other messages of the group are dropped here, so they cost no post to the page.
    if (message != MT_MODEL_ERROR_LOGGED && message != MT_DATA_INTERFACE_STATUS_CHANGED)
        return 0;
    // The handle is read once into a local, so the test and the post use the same value even if
    // OnDestroy clears it in between. The message's parameter is not passed on, since the handlers
    // need only its kind.
    if (HWND hwnd = m_hPostTo.load())
        ::PostMessage(hwnd, WM_STATUS_BUS, message, 0);
    return 0;
}

LRESULT CRouterStatusPage::OnBusMessage(WPARAM message, LPARAM)
{
    if (message == MT_MODEL_ERROR_LOGGED)
        RefillErrorLog();
    else if (message == MT_DATA_INTERFACE_STATUS_CHANGED)
        RefreshIndicators();
    return 0;
}

void CRouterStatusPage::RefreshIndicators()
{
    if (!::IsWindow(m_hWnd))
        return;
    // With two LAN interfaces the flags become {true, false, true}, with one {false, true, false},
    // and with none all three are false; the WAN side works alike.
    const bool lanB = m_pSlot[LanB] != nullptr, wanB = m_pSlot[WanB] != nullptr;
    // Indicators: LAN 2213 (A of two), 2208 (A alone), 2215 (B); WAN 2209, 2223, 2210.
    const bool lanShown[3] = {m_pSlot[LanA] && lanB, m_pSlot[LanA] && !lanB, lanB};
    const bool wanShown[3] = {m_pSlot[WanA] && wanB, m_pSlot[WanA] && !wanB, wanB};
    for (int i = 0; i < 3; ++i) {
        if (::IsWindow(m_lanIndicators[i].m_hWnd))
            m_lanIndicators[i].ShowWindow(lanShown[i] ? SW_SHOW : SW_HIDE);
        if (::IsWindow(m_wanIndicators[i].m_hWnd))
            m_wanIndicators[i].ShowWindow(wanShown[i] ? SW_SHOW : SW_HIDE);
    }
    // An empty slot or a failed query counts as down, so a status from an earlier refresh never
    // lingers.
    for (int s = 0; s < SlotCount; ++s) {
        INTERFACE_STATUS status = INTERFACE_STATUS_DOWN;
        if (!m_pSlot[s] || FAILED(m_pSlot[s]->GetInterfaceStatus(&status)))
            status = INTERFACE_STATUS_DOWN;
        m_status[s] = status;
    }
    // The strips are not controls that colour themselves; OnPaint draws them from m_status.
    Invalidate();
}

// Fills the slot's strips with its status colour and writes the interface's name above the first.
// A zero in strips ends the list early, as for a single interface with one strip.
void CRouterStatusPage::PaintSlot(CDC& dc, Slot slot, const UINT strips[2])
{
    if (!m_pSlot[slot])
        return;
    // Unreachable outranks the stored status, which stays untouched underneath.
    const COLORREF colour = m_bUnreachable ? kUnknown : m_status[slot] == INTERFACE_STATUS_UP ? kUp : kDown;
    CRect first;
    for (int i = 0; i < 2 && strips[i]; ++i) {
        CWnd* strip = GetDlgItem(static_cast<int>(strips[i]));
        if (!strip)
            continue;
        // The strip's present position is asked for at each paint because OnSize moves it.
        CRect rect;
        strip->GetWindowRect(&rect);
        ScreenToClient(&rect);
        dc.FillSolidRect(&rect, colour);
        if (i == 0)
            first = rect;
    }
    // Read on the first paint and kept; a failed or empty read is tried again at the next paint.
    if (m_names[slot].IsEmpty()) {
        BSTR name = nullptr;
        if (SUCCEEDED(m_pSlot[slot]->get_Name(&name)) && name) {
            m_names[slot] = platform::BstrToUtf8(name).c_str();
            ::SysFreeString(name);
        }
    }
    if (first.IsRectEmpty() || m_names[slot].IsEmpty())
        return;
    // The band ends 2 pixels above the strip: with a strip top of 100 and a text height of 13 it
    // runs from 85 to 98. DT_NOCLIP lets a name wider than the strip run past its sides.
    const int height = dc.GetTextExtent(m_names[slot]).cy;
    CRect band(first.left, first.top - 2 - height, first.right, first.top - 2);
    dc.DrawText(m_names[slot], &band, DT_CENTER | DT_SINGLELINE | DT_BOTTOM | DT_NOCLIP);
}

void CRouterStatusPage::OnPaint()
{
    CPaintDC dc(this);
    dc.SetBkMode(TRANSPARENT);
    // A paint DC starts with the system font, so the dialog's font is selected for the names and
    // the old one put back before the DC is destroyed.
    CFont* font = GetFont();
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    const bool lanB = m_pSlot[LanB] != nullptr, wanB = m_pSlot[WanB] != nullptr;
    const UINT lanA2[2] = {2206, 2217}, lanA1[2] = {2203, 0}, lanBStrips[2] = {2207, 2216};
    const UINT wanA2[2] = {2219, 2222}, wanA1[2] = {2218, 0}, wanBStrips[2] = {2220, 2221};
    PaintSlot(dc, LanA, lanB ? lanA2 : lanA1);
    PaintSlot(dc, LanB, lanBStrips);
    PaintSlot(dc, WanA, wanB ? wanA2 : wanA1);
    PaintSlot(dc, WanB, wanBStrips);
    if (old)
        dc.SelectObject(old);
}

void CRouterStatusPage::SetUnreachable(BOOL unreachable)
{
    // The statuses are not altered, so FALSE brings back the colours of the last refresh at once.
    m_bUnreachable = unreachable;
    SetDlgItemText(2204, unreachable ? watchcore::LoadText(kUnreachableText) : CString());
    Invalidate();
}

void CRouterStatusPage::ClearRows()
{
    if (!::IsWindow(m_list.m_hWnd))
        return;
    // The rows own their RowData. The pointer is zeroed after the delete so that nothing reading a
    // row while the list is being emptied finds a freed record.
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        delete reinterpret_cast<RowData*>(m_list.GetItemData(i));
        m_list.SetItemData(i, 0);
    }
    m_list.DeleteAllItems();
}

void CRouterStatusPage::RefillErrorLog()
{
    if (!m_pErrorManager || !::IsWindow(m_list.m_hWnd))
        return;
    CWaitCursor wait;
    LONG count = 0;
    // Asked before the rows are cleared: if the count cannot be read, the old log stays on view.
    if (FAILED(m_pErrorManager->get_ErrorCount(&count)))
        return;
    // The row the user chose is chosen again in the new log (an error logged meanwhile refills it).
    struct Chosen {
        DWORD kind;
        CString clock, name, text;
    };
    std::optional<Chosen> chosen;
    // Remembered by content, as copies, because ClearRows frees the row's record and an error's
    // index may differ in the new log.
    const int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (const auto* data = selected >= 0 ? reinterpret_cast<const RowData*>(m_list.GetItemData(selected)) : nullptr)
        chosen = Chosen{data->kind, m_list.GetItemText(selected, 0), m_list.GetItemText(selected, 1),
                        m_list.GetItemText(selected, 2)};
    ClearRows();
    for (LONG index = 0; index < count; ++index) {
        ITLErrorHandler* handler = nullptr;
        DWORD kind = 0;
        BSTR text = nullptr;
        SYSTEMTIME time{};
        DWORD_PTR object = 0;
        // The first error that cannot be read ends the refill; the rows inserted so far remain.
        if (FAILED(m_pErrorManager->GetError(index, &handler, &kind, &text, &time, &object)) || !handler) {
            ::SysFreeString(text);
            break;
        }
        BSTR name = nullptr;
        const HRESULT named = handler->GetErrorName(static_cast<LONG>(kind), &name);
        handler->Release();
        if (FAILED(named)) {
            ::SysFreeString(text);
            break;
        }
        char clock[16];
        // The remainders keep each field to two digits, so the text takes 8 characters and fits
        // the buffer: 9, 5 and 3 give "09:05:03".
        std::snprintf(clock, sizeof clock, "%02u:%02u:%02u", static_cast<unsigned>(time.wHour) % 100u,
                      static_cast<unsigned>(time.wMinute) % 100u, static_cast<unsigned>(time.wSecond) % 100u);
        const int row = m_list.InsertItem(m_list.GetItemCount(), clock);
        if (row >= 0) {
            const std::string named = name ? platform::BstrToUtf8(name) : std::string();
            m_list.SetItemText(row, 1, named.c_str());
            // The error's name is read whole: its column widens to the longest.
            const int wide = m_list.GetStringWidth(named.c_str()) + kNameMargin;
            // The column only grows: a name 150 pixels wide asks for 162 and widens the initial
            // 100, while a shorter one changes nothing.
            if (wide > m_list.GetColumnWidth(1))
                m_list.SetColumnWidth(1, wide);
            if (text)
                m_list.SetItemText(row, 2, platform::BstrToUtf8(text).c_str());
            // Ownership passes to the row here; ClearRows deletes the record.
            m_list.SetItemData(row, reinterpret_cast<DWORD_PTR>(new RowData{index, kind}));
            if (chosen && chosen->kind == kind && chosen->clock == m_list.GetItemText(row, 0) &&
                chosen->name == m_list.GetItemText(row, 1) && chosen->text == m_list.GetItemText(row, 2)) {
                m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                // Forgotten after the first match, so of several identical errors only one row is
                // selected.
                chosen.reset();
            }
        }
        ::SysFreeString(name);
        ::SysFreeString(text);
    }
    // The chosen error may be missing from the new log, so the button is set from the selection
    // that is really there.
    if (CWnd* button = GetDlgItem(2078))
        button->EnableWindow(m_list.GetNextItem(-1, LVNI_SELECTED) >= 0);
}

BOOL CRouterStatusPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Sent for selecting and deselecting alike, so the button follows both.
    if (header && header->idFrom == 2200 && header->code == LVN_ITEMCHANGED) {
        if (CWnd* button = GetDlgItem(2078))
            button->EnableWindow(m_list.GetNextItem(-1, LVNI_SELECTED) >= 0);
    }
    return CMonBaseDlg::OnNotify(wParam, lParam, result);
}

void CRouterStatusPage::OnTroubleshoot()
{
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0 || !m_pErrorManager)
        return;
    const auto* data = reinterpret_cast<const RowData*>(m_list.GetItemData(row));
    if (!data)
        return;
    ITLErrorHandler* handler = nullptr;
    DWORD kind = 0;
    BSTR text = nullptr;
    SYSTEMTIME time{};
    DWORD_PTR object = 0;
    // The row keeps only the index and kind; handler, text and time are fetched anew. The handler
    // reference is held until the dialogs below have closed.
    if (FAILED(m_pErrorManager->GetError(data->errorIndex, &handler, &kind, &text, &time, &object)) || !handler) {
        ::SysFreeString(text);
        return;
    }
    // Copied before a dialog opens: a modal dialog runs its own message loop, in which a newly
    // logged error can refill the list and free the row's record.
    const long errorIndex = data->errorIndex;
    DWORD flags = 0;
    if (SUCCEEDED(handler->GetErrorFlags(static_cast<LONG>(kind), &flags))) {
        // Custom troubleshooting wins when both flags are set; with neither, no dialog opens.
        if (flags & ERROR_FLAG_CUSTOM_TROUBLESHOOT) {
            CTroubleshootProgressDlg dialog(m_pErrorManager, handler, errorIndex, nullptr);
            dialog.DoModal();
        } else if (flags & ERROR_FLAG_DESCRIPTION) {
            // The error's text over the kind's causes and solutions.
            BSTR description = nullptr;
            handler->GetErrorDescription(static_cast<LONG>(kind), &description);
            const std::string first = text ? platform::BstrToUtf8(text) : std::string();
            const std::string second = description ? platform::BstrToUtf8(description) : std::string();
            ::SysFreeString(description);
            CTroubleshootDlg dialog(first.c_str(), second.c_str());
            dialog.DoModal();
        }
    }
    ::SysFreeString(text);
    handler->Release();
}

void CRouterStatusPage::OnSize(UINT type, int cx, int cy)
{
    CMonBaseDlg::OnSize(type, cx, cy);
    // Sizes can arrive while the dialog is still being created, before the initial rectangles are
    // recorded.
    if (!m_bReady)
        return;
    // Measured from the initial size, not the last one, so repeated resizing adds up no error. A
    // page grown from 400 to 500 wide gives dw = 100: caption and list widen by 100 and the button
    // moves 100 to the right.
    const int dw = cx - m_initialPage.Width(), dh = cy - m_initialPage.Height();
    HDWP batch = ::BeginDeferWindowPos(static_cast<int>(std::size(kLayoutIds)));
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    auto place = [&](UINT id, int x, int y, int w, int h) {
        // A failed DeferWindowPos returns null and the batch is lost; the remaining calls are then
        // skipped, and so is EndDeferWindowPos.
        if (CWnd* item = GetDlgItem(static_cast<int>(id)); item && batch)
            batch = ::DeferWindowPos(batch, item->m_hWnd, nullptr, x, y, w, h, flags);
    };
    CRect r = InitialRect(2204);
    place(2204, r.left, r.top, r.Width() + dw, r.Height());
    r = InitialRect(2200);
    place(2200, r.left, r.top, r.Width() + dw, r.Height() + dh);
    r = InitialRect(2078);
    place(2078, r.left + dw, r.top + dh, r.Width(), r.Height());
    // The picture, indicators and strips keep their rows and are centred as one group.
    const CRect anchor = InitialRect(2208);
    // The group reaches from the left edge of 2208 to the right edge of 2223. If these are 50 and
    // 350, span is 300, and a page 500 wide puts the group at 100; an item first at 80 moves to
    // 130.
    const int span = InitialRect(2223).right - anchor.left;
    const int left = (cx - span) / 2;
    // Starts at 3 because the first three ids, the list, the caption and the button, were placed
    // above; the order of kLayoutIds matters here.
    for (size_t i = 3; i < std::size(kLayoutIds); ++i) {
        const UINT id = kLayoutIds[i];
        r = m_initial[i];
        // The three LAN indicators share the group's left edge, whatever their own initial
        // positions.
        const int x = (id == 2213 || id == 2208 || id == 2215) ? left : left + (r.left - anchor.left);
        place(id, x, r.top, r.Width(), r.Height());
    }
    if (batch)
        ::EndDeferWindowPos(batch);
    Invalidate();
}

void CRouterStatusPage::OnDestroy()
{
    // Cleared first so that no further bus message is posted to a window that is going away. The
    // rows are freed next, while the list, a child window, still exists and can hand back its
    // records.
    m_hPostTo = nullptr;
    MessagesOff();
    ClearRows();
    CMonBaseDlg::OnDestroy();
}

void CRouterStatusPage::PostNcDestroy()
{
    CMonBaseDlg::PostNcDestroy();
    // The flag is set only after creation has succeeded; when creation fails, MakeSelfOwnedPage
    // deletes the page, and this must not do so too. Nothing may touch the object after the
    // delete.
    if (m_bSelfOwned)
        delete this;
}
