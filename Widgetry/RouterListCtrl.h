// CRouterListCtrl: the list with which the user picks what to set up: one entry per router
// recorded in the host-PC registry store (newest first) and, in the large-icon view, per package
// an "Add a New <package>" entry and, when the package supports it, a "Create File for <package>"
// entry, with the icons each package supplies (the first package's defaults otherwise). It tells
// its parent page the tooltip and help of the entry under the pointer (WM_MOUSE_OVER_ICON, once
// per change), so the page's hover help follows the pointer. When the recorded routers cannot be
// read again, the list keeps no router item, so no item points at a freed entry.
// User-interface thread only.
#pragma once

#include "Widgetry/RouterListItems.h"
#include "Window/ImageList.h"
#include "Window/ListCtrl.h"

#include <vector>

class CRouterListCtrl : public CListCtrl {
public:
    static constexpr UINT kControlId = 10001;
    static constexpr UINT kReportView = 1, kIconView = 2;

    CRouterListCtrl() = default;
    ~CRouterListCtrl() override;

    // Builds the images and package entries, creates the control (id 10001) and fills it.
    // E_INVALIDARG for a mode other than 1 (report view, small icons) or 2 (large icons);
    // E_UNEXPECTED when it exists already; E_FAIL when an image list or the window cannot be made,
    // when no package is registered or a default icon (2503, 2502, 2501 of the first package)
    // cannot be had; the host object's failures.
    HRESULT Init(DWORD style, RECT* rect, CWnd* parent, UINT mode);
    // Re-reads the recorded routers and refills the list, keeping the selection (a router by
    // name, a package entry as it is) or else selecting the first entry.
    HRESULT Refresh();
    // E_POINTER for null; E_FAIL when nothing is selected; E_UNEXPECTED when the selected entry is
    // no router.
    HRESULT GetSelRouter(CRouterInfo** router);
    // As GetSelRouter for a package entry; E_UNEXPECTED at once in the report view.
    HRESULT GetSelPackage(CPackageInfo** package);
    HRESULT GetSelType(int* type);
    // The first router entry (display order) tied to the state. E_POINTER for null; E_INVALIDARG
    // when none.
    HRESULT FindRouter(ITLState* state, CRouterInfo** router);
    HRESULT SetToolTextIds(UINT routerTip, UINT addTip, UINT createFileTip, UINT noneTip, UINT routerRtf,
                           UINT addRtf, UINT createFileRtf, UINT noneRtf);

    // Adds the picture of the given square size from the module's icon group to the list. The
    // picture's index in the list; -1 when the module has no such icon or the list refuses it.
    static int SetupIcon(HINSTANCE module, UINT groupId, int size, CImageList* list);

    const std::vector<CPackageInfo*>& Packages() const { return m_aPackages; }
    const std::vector<CRouterInfo*>& Routers() const { return m_aRouters; }

protected:
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    HRESULT RebuildRouters();
    // Removes the control's router items (their entries are about to go).
    void RemoveRouterItems();
    bool IsRouterEntry(const CRouterListItem* item) const;

    UINT m_nLastTip = static_cast<UINT>(-1);
    UINT m_nLastRtf = static_cast<UINT>(-1);
    UINT m_nAddTip = 0, m_nCreateFileTip = 0, m_nRouterTip = 0, m_nNoneTip = 0;
    UINT m_nAddRtf = 0, m_nCreateFileRtf = 0, m_nRouterRtf = 0, m_nNoneRtf = 0;
    UINT m_nMode = 0;
    int m_nDefaultRouterImage = 0;
    int m_nDefaultCreateFileImage = 0;
    int m_nDefaultAddImage = 0;
    CImageList m_imlSmall;
    CImageList m_imlLarge;
    std::vector<CPackageInfo*> m_aPackages;
    std::vector<CRouterInfo*> m_aRouters;
};
