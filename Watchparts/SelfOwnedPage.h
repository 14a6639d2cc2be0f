// The router window's pages are modeless dialogs that delete themselves when their windows are
// destroyed; MakeSelfOwnedPage makes one from its template as a child of parent.
#pragma once

#include "Platform/WinTypes.h"

class CWnd;

namespace watchparts {

// made comes from new (null when that failed); it owns itself only once its window exists, so a
// failed creation frees it here. Page declares this function its friend.
template <class Page>
HRESULT MakeSelfOwnedPage(Page* made, CWnd* parent, Page** page)
{
    if (!page) {
        delete made;
        return E_POINTER;
    }
    *page = nullptr;
    if (!made)
        return E_OUTOFMEMORY;
    if (!made->CMonBaseDlg::Create(Page::IDD, parent)) {
        delete made;
        return E_FAIL;
    }
    made->m_bSelfOwned = TRUE;
    *page = made;
    return S_OK;
}

}  // namespace watchparts
