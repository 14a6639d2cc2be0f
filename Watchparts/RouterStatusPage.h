// CRouterStatusPage: the "Home" page of a router's window: the router's picture, one indicator and
// one coloured strip per watched LAN and WAN interface (green up, red otherwise) with its name, and
// the router's error log with "Troubleshoot". It hears the model's message group: interface status
// changes repaint the strips, each logged error refills the log. A router that does not answer is
// shown unreachable (grey strips). Bus messages may come on the
// model's workers; they are posted to the page and handled on its own thread.
#pragma once

#include "Devstore/InterfaceTypes.h"
#include "Parcelo/MessageTarget.h"
#include "Watchcore/MonBaseDlg.h"
#include "Watchparts/SelfOwnedPage.h"
#include "Widgetry/BitmapControl.h"
#include "Window/ListCtrl.h"

#include <atomic>

class CInterface;
struct ITLErrorManager;
struct ITLModel;

class CRouterStatusPage : public CMonBaseDlg, public CMessageTarget {
public:
    static constexpr UINT IDD = 2077;
    enum Slot { LanA, LanB, WanA, WanB, SlotCount };

    // A modeless page (a child of parent; the tab view adopts it) that deletes itself when its
    // window is destroyed. E_POINTER, E_OUTOFMEMORY, E_FAIL when the window cannot be made.
    static HRESULT Create(CRouterStatusPage** page, CWnd* parent = nullptr);

    // Joins the model's group and shows its interfaces and error log. E_POINTER without model or
    // without any interface.
    HRESULT SetInfo(ITLModel* model, DWORD group, CInterface* lan0, CInterface* lan1, CInterface* wan0,
                    CInterface* wan1);
    void SetHelpID(UINT id) override { m_nHelpId = id; }
    void GetHelpID(UINT& id) override { id = m_nHelpId; }

    long OnMessage(DWORD group, DWORD message, LPARAM param) override;

    // Re-reads each slot's status and shows the slots' indicators.
    void RefreshIndicators();
    // The error manager's logged errors into the list.
    void RefillErrorLog();
    void OnTroubleshoot();
    // The router does not answer: every strip turns grey under the caption "Router unreachable";
    // FALSE shows the interfaces' own colours again.
    void SetUnreachable(BOOL unreachable);
    BOOL IsUnreachable() const { return m_bUnreachable; }

    CInterface* SlotInterface(Slot slot) const { return m_pSlot[slot]; }
    INTERFACE_STATUS SlotStatus(Slot slot) const { return m_status[slot]; }
    CListCtrl& ErrorList() { return m_list; }

protected:
    CRouterStatusPage();
    ~CRouterStatusPage() override;

    BOOL OnInitDialog() override;
    void PostNcDestroy() override;
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnTroubleshootClicked() { OnTroubleshoot(); }
    afx_msg LRESULT OnBusMessage(WPARAM message, LPARAM);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    DECLARE_MESSAGE_MAP()

private:
    struct RowData {
        long errorIndex;
        DWORD kind;
    };
    void ClearRows();
    CRect InitialRect(UINT id) const;
    void PaintSlot(CDC& dc, Slot slot, const UINT strips[2]);

    INTERFACE_STATUS m_status[SlotCount];
    CInterface* m_pSlot[SlotCount] = {};
    ITLErrorManager* m_pErrorManager = nullptr;
    BOOL m_bSelfOwned = FALSE;
    template <class Page>
    friend HRESULT watchparts::MakeSelfOwnedPage(Page* made, CWnd* parent, Page** page);
    BOOL m_bReady = FALSE;
    CRect m_initialPage;
    static constexpr UINT kLayoutIds[] = {2200, 2204, 2078, 2211, 2213, 2208, 2215, 2209, 2223, 2210,
                                          2206, 2203, 2207, 2219, 2218, 2220, 2217, 2216, 2222, 2221};
    CRect m_initial[std::size(kLayoutIds)];
    CListCtrl m_list;
    CBitmapControl m_picture;
    CBitmapControl m_lanIndicators[3];
    CBitmapControl m_wanIndicators[3];
    UINT m_nHelpId = 403;
    BOOL m_bUnreachable = FALSE;
    CString m_names[SlotCount];
    std::atomic<HWND> m_hPostTo{nullptr};
};
