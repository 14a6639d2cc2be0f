// CCmdUI: the state of one command's user-interface item (menu item, status pane) as an update
// handler sets it. DoUpdate routes the update; an item no handler speaks for is disabled when its
// command has no handler either.
#pragma once

#include "Window/WinDefs.h"

class CCmdTarget;
class CMenu;
class CWnd;

class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    CWnd* m_pOther = nullptr;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    UINT m_nIndexMax = 0;

    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(BOOL on = TRUE);
    virtual void SetText(LPCSTR text);
    void ContinueRouting() { m_bContinueRouting = TRUE; }
    // Routes the update to target; TRUE when a handler spoke for the item.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
};

// Runs an update handler; the entry took the update unless the handler asked to route on.
template <class F>
bool AfxRunUpdate(CCmdUI* ui, F&& handler)
{
    if (!ui)
        return false;
    ui->m_bContinueRouting = FALSE;
    handler(ui);
    return !ui->m_bContinueRouting;
}
