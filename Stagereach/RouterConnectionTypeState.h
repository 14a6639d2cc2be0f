// CRouterConnectionTypeState: "QorvConnect\RouterConnectionType", asks whether the wizard reaches
// the router over the network or the console cable; the answer becomes the desired connection
// type and the GUI setting "RouterConnectionType". Passed over when the PC's network settings
// make the choice (the network check). Skip name "PCToRouterConnection".
#pragma once

#include "Wizcore/TopicState.h"

#include <memory>

class CRouterConnectionTypeTopic;
class CRouterData;

class CRouterConnectionTypeState : public CTopicState {
public:
    CRouterConnectionTypeState();
    ~CRouterConnectionTypeState() override;
    CRouterConnectionTypeTopic* Page() const { return m_pPage; }

    // 1 when the PC's settings and the service file's data make the page needless.
    HRESULT NetworkCheck(CRouterData& file);

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT OnOKToSkip() override;
    HRESULT IsSkippable(int* skippable) override;

private:
    void SetDesired(int type);
    // The chosen service file read into m_pFile, provider mode applied; m_pFile null on failure.
    HRESULT ReadFileCopy();

    CRouterConnectionTypeTopic* m_pPage = nullptr;
    std::unique_ptr<CRouterData> m_pFile;
};
