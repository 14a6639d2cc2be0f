/*
 * Shows a placeholder page whose title, loaded at initialisation, doubles as the state's display
 * name, and records completion when the page is left forward.
 */
#include "Stageheron/DummyDState.h"

#include "Widgetry/ResourceText.h"
#include "Widgetry/WizardTopic.h"

namespace {

// The placeholder page.
class CDummyTopic : public CWizardTopic {
public:
    explicit CDummyTopic(CWnd* parent) : CWizardTopic(3100, parent) { m_nHelpPaneID = 9990; }
};

}  // namespace

HRESULT CDummyDState::OnInit(DWORD)
{
    m_strTitle = widgetry::LoadText(3002);
    if (m_strTitle.IsEmpty())
        return E_FAIL;
    // A page that already exists is kept, so a repeated initialisation reloads the title and
    // builds no second page.
    if (GetTopic())
        return S_OK;
    return CreateTopic<CDummyTopic>() == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

HRESULT CDummyDState::OnEnterState(DWORD, ITLState** next)
{
    if (!next)
        return E_INVALIDARG;
    *next = nullptr;
    return ShowTopic(true);
}

HRESULT CDummyDState::OnExitState(DWORD flags, ITLState** next)
{
    if (!next)
        return E_INVALIDARG;
    *next = nullptr;
    // Either bit alone leaves the completed flag untouched: a forward exit with
    // TRANSITION_NO_CHECK does not count as completion.
    if (!(flags & (TRANSITION_BACKWARD | TRANSITION_NO_CHECK)))
        put_Completed(1);
    return 0;
}

HRESULT CDummyDState::OnGetDisplayName(CString& text)
{
    text = m_strTitle;
    return S_OK;
}
