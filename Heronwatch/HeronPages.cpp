/*
 * Holds the table of router window pages and the functions behind it. A make function creates a
 * page under the context's view, and a fill function later casts that same page back to its type
 * and hands it the model and interfaces. Both work from one HeronPageContext, so making must come
 * before filling.
 */
#include "Heronwatch/HeronPages.h"

#include "Heronwatch/HeronView.h"
#include "Devstore/BRIInterface.h"
#include "Devstore/Interface.h"
#include "Hubcore/Model.h"
#include "Watchparts/IsdnUsagePage.h"
#include "Watchparts/RouterStatusPage.h"
#include "Watchparts/TechSupportPage.h"
#include "Watchparts/UsagePage.h"

namespace heronwatch {

namespace {

// The line usage page has no fill function because MakeLineUsagePage already gives it its data.
const HeronPage kPages[] = {
    {2701, 2052, true, &MakeStatusPage, &FillStatusPage},
    {2700, 2051, true, &MakeUsagePage, &FillUsagePage},
    {2711, 2054, false, &MakeLineUsagePage, nullptr},
    {2707, 2053, false, &MakeSupportPage, &FillSupportPage},
};

// Only a view of the caller's array: that array must outlive its use here.
std::span<const HeronPage> g_pages;

}  // namespace

std::span<const HeronPage> Pages()
{
    // Empty means the built-in table, so UsePages({}) brings it back.
    return g_pages.empty() ? std::span<const HeronPage>(kPages) : g_pages;
}

void UsePages(std::span<const HeronPage> pages)
{
    g_pages = pages;
}

HRESULT MakeStatusPage(const HeronPageContext& context, CWnd** page)
{
    CRouterStatusPage* made = nullptr;
    const HRESULT hr = CRouterStatusPage::Create(&made, context.view);
    *page = made;
    return hr;
}

HRESULT FillStatusPage(const HeronPageContext& context, CWnd* page)
{
    auto* status = dynamic_cast<CRouterStatusPage*>(page);
    // The cast also gives null for a null page, which ends here too.
    if (!status || !context.model)
        return E_UNEXPECTED;
    // The reference is held across SetInfo and released below, whatever SetInfo returned.
    ITLModel* itl = context.model->GetModel();
    const HRESULT hr =
        status->SetInfo(itl, context.group, context.slots[0], context.slots[1], context.slots[2], context.slots[3]);
    if (itl)
        itl->Release();
    return hr;
}

HRESULT MakeUsagePage(const HeronPageContext& context, CWnd** page)
{
    CUsagePage* made = nullptr;
    const HRESULT hr = CUsagePage::Create(1000, &made, context.view);
    *page = made;
    return hr;
}

HRESULT FillUsagePage(const HeronPageContext& context, CWnd* page)
{
    auto* usage = dynamic_cast<CUsagePage*>(page);
    if (!usage || !context.model)
        return E_UNEXPECTED;
    // a graph that cannot be added leaves the rest out, not the other pages
    usage->Watch(context.model, context.slots, context.period);
    return S_OK;
}

HRESULT MakeLineUsagePage(const HeronPageContext& context, CWnd** page)
{
    CBRIInterface* bri = nullptr;
    // Slot 2 goes before slot 3 and the first BRI ends the search: with slot 2 empty and a BRI in
    // slot 3, slot 3 is used.
    for (CInterface* wan : {context.slots[2], context.slots[3]}) {
        if (!wan)
            continue;
        INTERFACE_TYPE type = INTERFACE_NONE;
        const HRESULT hr = wan->GetType(&type);
        if (FAILED(hr))
            return hr;
        if (type == INTERFACE_BRI) {
            bri = dynamic_cast<CBRIInterface*>(wan);
            break;
        }
    }
    // S_FALSE passes SUCCEEDED, yet *page is left unwritten, so callers must tell it from S_OK.
    if (!bri)
        return S_FALSE;
    CISDNUsageDlg* made = nullptr;
    HRESULT hr = CISDNUsageDlg::Create(&made, context.view);
    if (FAILED(hr))
        return hr;
    // The page has not been handed out yet, so a failure must destroy its window here.
    if (FAILED(hr = made->SetInfo(context.group, bri, context.model))) {
        made->DestroyWindow();
        return hr;
    }
    *page = made;
    return S_OK;
}

HRESULT MakeSupportPage(const HeronPageContext& context, CWnd** page)
{
    CTechSupportPage* made = nullptr;
    const HRESULT hr = CTechSupportPage::Create(&made, context.view);
    *page = made;
    return hr;
}

HRESULT FillSupportPage(const HeronPageContext& context, CWnd* page)
{
    auto* support = dynamic_cast<CTechSupportPage*>(page);
    if (!support || !context.model)
        return E_UNEXPECTED;
    support->SetInfo(context.model);
    return S_OK;
}

}  // namespace heronwatch
