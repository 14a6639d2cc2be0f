// The router window's pages, in their order on the strip. A page is made with the window or once
// the router is connected, and filled once the router is connected; a router may have no page of
// a kind (its maker answers S_FALSE). Adding a page is one entry in the list of HeronPages.cpp.
#pragma once

#include "Platform/WinTypes.h"

#include <cstddef>
#include <span>

class CHeronView;
class CInterface;
class CModel;
class CWnd;

struct HeronPageContext {
    CHeronView* view = nullptr;
    CModel* model = nullptr;             // null while the window is made
    DWORD group = 0;                     // the router's message group (once connected)
    CInterface* slots[4] = {};           // LAN 0, LAN 1, WAN 0, WAN 1; empty when absent or shut down
    bool watched[4] = {};                // the slot's status was read and it is refreshed
    DWORD period = 0;                    // ms between two readings of a watched interface
};

struct HeronPage {
    UINT text;        // the strip's text
    UINT icon;        // 32 x 32
    bool withWindow;  // made with the window; else once the router is connected
    // Makes the page as a child of the view: S_OK, S_FALSE when this router has none; a failure
    // stops the building of the pages.
    HRESULT (*make)(const HeronPageContext& context, CWnd** page);
    // Fills the page once the router is connected (null: nothing to fill); a failure stops the
    // building of the pages.
    HRESULT (*fill)(const HeronPageContext& context, CWnd* page);
};

namespace heronwatch {

// The pages of every router window.
std::span<const HeronPage> Pages();
// Replaces the list for the windows made from now on (an empty span restores it).
void UsePages(std::span<const HeronPage> pages);

// "Home": the router status page.
HRESULT MakeStatusPage(const HeronPageContext& context, CWnd** page);
HRESULT FillStatusPage(const HeronPageContext& context, CWnd* page);
// "Performance": the usage graphs.
HRESULT MakeUsagePage(const HeronPageContext& context, CWnd** page);
HRESULT FillUsagePage(const HeronPageContext& context, CWnd* page);
// "Line Usage": the calls of the first basic-rate WAN line; none without one.
HRESULT MakeLineUsagePage(const HeronPageContext& context, CWnd** page);
// "Technical Support".
HRESULT MakeSupportPage(const HeronPageContext& context, CWnd** page);
HRESULT FillSupportPage(const HeronPageContext& context, CWnd* page);

}  // namespace heronwatch
