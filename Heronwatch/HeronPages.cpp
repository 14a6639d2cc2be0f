#include "Heronwatch/HeronPages.h"

#include "Heronwatch/HeronView.h"
#include "Hubcore/Model.h"
#include "Watchparts/RouterStatusPage.h"

namespace heronwatch {

namespace {

const HeronPage kPages[] = {
    {2701, 2052, true, &MakeStatusPage, &FillStatusPage},
};

std::span<const HeronPage> g_pages;

}  // namespace

std::span<const HeronPage> Pages()
{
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
    if (!status || !context.model)
        return E_UNEXPECTED;
    ITLModel* itl = context.model->GetModel();
    const HRESULT hr =
        status->SetInfo(itl, context.group, context.slots[0], context.slots[1], context.slots[2], context.slots[3]);
    if (itl)
        itl->Release();
    return hr;
}

}  // namespace heronwatch
