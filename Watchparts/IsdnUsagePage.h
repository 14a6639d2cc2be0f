// CISDNUsageDlg: the "Line Usage" page of a router with a basic-rate ISDN line: how long each B
// channel was connected today, this week, this month and last month, and the list of calls
// (channel, start, duration), which the user can sort, save, clear, and in which a call in
// progress can be hung up. The rows point into the router data's call lists; the page keeps no
// call of its own. Each router reads and writes its own pair of call-list files.
#pragma once

#include "Platform/Time.h"
#include "Watchcore/MonBaseDlg.h"
#include "Watchparts/SelfOwnedPage.h"
#include "Window/App.h"
#include "Window/ImageList.h"
#include "Window/ListCtrl.h"

#include <vector>

class CBRIInterface;
class CCallDetail;
class CCallList;
class CChannel;
class CInterface;
class CModel;
class CTabView;

namespace watchparts {

// The usage texts of the summary: "%H:%M:%S" for today, where a total of 24 hours or more shows
// its whole hours ("25:10:00"); "%D:%H:%M:%S" for the other periods.
CString TodayText(const CTimeSpan& span);
CString PeriodText(const CTimeSpan& span);

}  // namespace watchparts

class CCallListCtrl : public CListCtrl {
public:
    enum Column { kChannel = 0, kStart = 1, kDuration = 2 };

    // Columns, the small icon, the two channels' call lists read from their files, sort column 1
    // and the rows. Nothing without both pointers.
    void SetInfo(CBRIInterface* bri, CModel* model);
    // All rows again: channel 1's calls, then channel 2's, sorted by the sort column.
    void Fill();
    // A new call's row on top (no sort). Ignored unless the call is in one of the two lists.
    void AddCallRow(CCallDetail* call);
    // Refills when a channel's number of calls changed; renews the durations. True when a listed
    // call is in progress.
    bool Tick();
    void SortBy(int column);
    int SortColumn() const { return m_nSortColumn; }

    // The menu commands.
    void DisconnectSelected();
    HRESULT SaveCalls();
    void ClearCalls();
    // The call of the selected row, or null.
    CCallDetail* SelectedCall() const;
    // The call-list files of this router's channels 1 and 2.
    const CString& CallListFile(int channel) const { return m_files[channel == 2 ? 1 : 0]; }
    // The items of the call menu last shown (0 for a separator); empty when none was shown.
    const std::vector<UINT>& LastMenu() const { return m_lastMenu; }

protected:
    afx_msg void OnColumnClick(NMHDR* header, LRESULT* result);
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    afx_msg void OnDisconnect() { DisconnectSelected(); }
    afx_msg void OnSave() { SaveCalls(); }
    afx_msg void OnClear();
    DECLARE_MESSAGE_MAP()

private:
    // Channel 1's and channel 2's lists (null when missing).
    bool Lists(CCallList* lists[2]) const;
    CChannel* Channel(int index) const;
    void InsertRow(int index, CCallDetail* call);
    void SetDuration(int row, CCallDetail* call);
    static int Compare(LPARAM a, LPARAM b, LPARAM column);

    CImageList m_images;
    CString m_strDurationFormat;
    CBRIInterface* m_pBRI = nullptr;
    CModel* m_pModel = nullptr;
    int m_nShown[2] = {0, 0};
    int m_nSortColumn = -1;
    CString m_files[2];
    std::vector<UINT> m_lastMenu;
};

class CISDNUsageDlg : public CMonBaseDlg, public CWindowMessageTarget {
public:
    static constexpr UINT IDD = 1076;
    static constexpr UINT kList = 1213, kCallDetail = 1230, kSummary = 1232;

    // A modeless page that deletes itself when its window is destroyed. E_POINTER,
    // E_OUTOFMEMORY, E_FAIL (the object deleted).
    static HRESULT Create(CISDNUsageDlg** page, CWnd* parent = nullptr);

    // Binds the page to the line: the call list, the bus group, the summaries. E_POINTER for no
    // line.
    HRESULT SetInfo(DWORD group, CBRIInterface* bri, CModel* model);
    long OnWindowMessage(DWORD group, DWORD message, LPARAM param) override;
    void GetHelpID(UINT& id) override { id = m_nHelpId; }
    void SetHelpID(UINT id) override { m_nHelpId = id; }

    // One second of the page: the list's tick, and every 20th time the summaries (every time while
    // a call is in progress, so that they count it as far as its row does).
    void Tick();
    void UpdateSummaries();
    CCallListCtrl& CallList() { return m_list; }
    // The usage of channel 1 and 2 for today, this week, this month and last month.
    const CTimeSpan& Usage(int channel, int period) const { return m_usage[channel][period]; }

protected:
    CISDNUsageDlg();
    ~CISDNUsageDlg() override;

    BOOL OnInitDialog() override;
    void PostNcDestroy() override;
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnSettingChange(UINT, LPCSTR);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    CBRIInterface* m_pBRI = nullptr;
    CCallListCtrl m_list;
    int m_nCountdown = 20;
    bool m_bCallRunning = false;  // at the last tick: a call ending since is summed once more
    UINT m_nHelpId = 420;
    BOOL m_bSelfOwned = FALSE;
    template <class Page>
    friend HRESULT watchparts::MakeSelfOwnedPage(Page* made, CWnd* parent, Page** page);
    BOOL m_bReady = FALSE;
    CRect m_initialPage, m_initialList, m_initialDetail, m_initialSummary;
    CTimeSpan m_usage[2][4];
};
