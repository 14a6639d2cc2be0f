// CHeronSState: the root of one router's setup ("HeronSetup\HeronSState", both families). It shows
// no page: it publishes the connection limits to its subtree, builds the five steps of the setup,
// creates and owns the router model on MT_MODEL_ROUTER_INFO or MT_SETUP_STREAM_IN and publishes it
// as STATE_DATA_MODEL, keeps the router data's services in step with what a connected router
// supports, writes the model into the wizard-state archive (with what the session learnt of the
// router beside it: found by discovery, set up before, to be erased), and registers the package's
// help. Its model goes with it, with a template chosen
// for it.
#pragma once

#include "Stageheron/ITLModelOwner.h"
#include "Wizcore/TrellanState.h"

#include <memory>

class CArchiver;
struct RTR_INFO;

class CHeronSState : public CTrellanState, public ITLModelOwner {
public:
    CHeronSState();
    // Removes the help text it registered and deletes its model and the model's template parser.
    ~CHeronSState() override;

    BEGIN_INTERFACE_MAP(CHeronSState)
    INTERFACE_ENTRY(ITLState)
    INTERFACE_ENTRY(ITLModelOwner)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    HRESULT get_Model(CModel** model) override;

    // The services checked against the router's support, in this order.
    static constexpr int kCheckedServices[] = {9, 12, 17, 15, 18, 16, 7, 5, 19};

protected:
    // Sets the limit keys (20010 = 2, 20011 = 2, 20020 = 2, 20021 = 1, 20022 = 1); a new root then
    // adds the five steps, stopping at the first failure. E_UNEXPECTED without a state machine.
    HRESULT OnInit(DWORD initFlags) override;
    // *next = null, 0: the host goes on into the children.
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    // 5001 (RTR_INFO*), 5005, 20501 and 20502 (CArchiver*); others 1.
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;

private:
    // Creates the model (once) and publishes it. E_OUTOFMEMORY; the router data's failure.
    HRESULT CreateModel();
    HRESULT RouterInfo(RTR_INFO* info);
    HRESULT StreamIn(CArchiver& archiver);
    // Releases services the router does not support and adds those it does.
    HRESULT UpdateSupportedServices();
    // The package's WinHelp file into the frame and its help text into the help list; a failure of
    // the help text is the answer.
    HRESULT UsePackageHelp(struct IProductManager* manager);

    std::unique_ptr<CModel> m_pModel;
    char m_szHelpText[256] = {};
};
