// CUsagePage: the "Performance" page of a router's window: for the LAN and the WAN side a gauge
// with each watched interface's load now and a scrolling history graph, and the monitor's icon in
// the notification area, whose picture follows the average load in six steps (a double click
// brings the main window back). It has no timer: the model's interface messages (status, bytes
// in, bytes out) make it recompute. Bus messages may come on the model's workers; one post per
// burst hands them to the page's own thread.
#pragma once

#include "Parcelo/MessageTarget.h"
#include "Watchcore/MonBaseDlg.h"
#include "Watchparts/SelfOwnedPage.h"
#include "Widgetry/GaugeCtrl.h"
#include "Widgetry/MonitorCtrl.h"

#include <atomic>
#include <memory>
#include <vector>

class CInterface;
class CModel;

class CUsagePage : public CMonBaseDlg, public CMessageTarget {
public:
    static constexpr UINT IDD = 1077;
    static constexpr int kMaxTracks = 10;
    static constexpr int kIcons = 6;
    static constexpr UINT kTrayId = 1000;
    // The tray pictures of levels 0 to 5.
    static constexpr UINT kTrayIcons[kIcons] = {1056, 1052, 1054, 1055, 1053, 1051};

    // A modeless page (a child of parent; the tab view adopts it) that deletes itself when its
    // window is destroyed. E_POINTER, E_OUTOFMEMORY, E_FAIL when the window cannot be made.
    static HRESULT Create(UINT id, CUsagePage** page, CWnd* parent = nullptr);

    // Keeps the model and joins its router's messages. The first call loads the tray pictures and
    // adds the tray icon with the router's name as its tip; later ones put the level-0 picture
    // back. E_POINTER without model; the router data's failure before the icon is added.
    HRESULT SetInfo(CModel* model);
    // A watched interface on the LAN or WAN side with its track colour. E_POINTER without
    // interface, E_OUTOFMEMORY for an eleventh one of a side; a LAN interface's bandwidth read
    // failure is answered and adds nothing.
    HRESULT AddInterface(CInterface* iface, UINT value, BOOL lan, COLORREF colour);

    // What the router's view does once connected: SetInfo, then a track for each watched slot
    // (LAN 0, LAN 1, WAN 0, WAN 1; null: none) whose status reads and is not administratively
    // down, white for a side's first and orange for its second; the loads are shown at once.
    // With a period (ms between two readings of the router), the graphs take one sample every
    // period, also when no reading changed anything (an idle router), and the readings' messages
    // move the gauges only. The first failure is answered.
    HRESULT Watch(CModel* model, CInterface* const watched[4], UINT periodMs = 0);

    long OnMessage(DWORD group, DWORD message, LPARAM param) override;
    // Recomputes the loads: gauges, graphs (unless they follow the period) and the tray level.
    // Nothing without a model or tracks; a failed read ends it before anything is shown.
    void UpdateUsage();
    void OnRestore();

    void SetHelpID(UINT id) override { m_nHelpId = id; }
    void GetHelpID(UINT& id) override { id = m_nHelpId; }

    CGaugeCtrl& LanGauge() { return m_lanGauge; }
    CGaugeCtrl& WanGauge() { return m_wanGauge; }
    CMonitorCtrl& LanHistory() { return m_lanHistory; }
    CMonitorCtrl& WanHistory() { return m_wanHistory; }
    int CurrentLevel() const { return m_nLevel; }
    size_t TrackCount(BOOL lan) const { return lan ? m_lanTracks.size() : m_wanTracks.size(); }
    // Updates run so far (one per burst of messages).
    int UpdateCount() const { return m_nUpdates; }

protected:
    explicit CUsagePage(UINT id);
    ~CUsagePage() override;

    BOOL OnInitDialog() override;
    void PostNcDestroy() override;
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnTaskbarMessage(WPARAM, LPARAM);
    afx_msg LRESULT OnBusMessage(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    struct Track {
        CInterface* iface;
        uint64_t peak;  // capacity (LAN) or busiest total seen (WAN), bytes per second
        COLORREF colour;
        unsigned bandwidth;  // kbit/s, LAN only
    };
    void AddTrayIcon(const char* tip);
    void SetTrayPicture(int level);
    // The loads into the gauges and the tray level, and into the graphs with sample.
    void Recompute(bool sample);
    // One side's loads into values (ended by -1); false when a read failed.
    bool SideLoads(std::vector<std::unique_ptr<Track>>& tracks, bool lan, std::vector<int>& values, uint64_t& sum);

    UINT m_nId;
    BOOL m_bSelfOwned = FALSE;
    template <class Page>
    friend HRESULT watchparts::MakeSelfOwnedPage(Page* made, CWnd* parent, Page** page);
    CMonitorCtrl m_lanHistory, m_wanHistory;
    CGaugeCtrl m_lanGauge, m_wanGauge;
    CRect m_initialPage;
    static constexpr UINT kLayoutIds[] = {1214, 1215, 1216, 1217, 1218, 1220, 1221, 1222};
    CRect m_initial[std::size(kLayoutIds)];
    CModel* m_pModel = nullptr;
    std::vector<std::unique_ptr<Track>> m_wanTracks, m_lanTracks;
    HICON m_hIcons[10] = {};
    int m_nIcons = 0;
    int m_nLevel = 0;
    bool m_bTrayAdded = false;
    UINT m_nHelpId = 415;
    int m_nUpdates = 0;
    bool m_bTimedGraphs = false;  // the graphs take their samples from the period's timer
    std::atomic<HWND> m_hPostTo{nullptr};
    std::atomic<bool> m_bPosted{false};
};
