// CISDNSettingsDState: "SetupLayer12\ISDNSettingsDState": the switch type and SPIDs of the ISDN
// line of a BRI interface's first connection, or automatic detection of both. The switch types
// offered are those of the PC's region; the page is passed over when there is nothing to ask and
// takes back the ISDN results of the connection test and of detection. A line type the country
// does not offer (a configuration made elsewhere) is changed or kept as the user answers.
#pragma once

#include "Devstore/Switch.h"
#include "Stagelink/LinkPageState.h"

#include <vector>

class CISDNSettingsDlg;
class CModel;

class CISDNSettingsDState : public CLinkPageState {
public:
    CISDNSettingsDState() : CLinkPageState(5002, 9004, 0) {}

    // 1 when detection can be offered: a router (not a file target) that supports auto-SPID in a
    // North American country; else 0, or the failure. E_INVALIDARG for no model.
    static HRESULT AutoDetectAvailable(CModel* model);
    // SPID field mode of a flag: 0 none, 1 required, 2 optional; -1 for any other flag.
    static int SpidMode(SPID_FLAG flag);

    struct SwitchTypeEntry {
        SWITCH_TYPE type;
        CString name;
        SPID_FLAG flag;
    };

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT AppliesTest() override;
    HRESULT LoadPage() override;
    HRESULT SavePage() override;
    bool Claims(DWORD code) const override;

private:
    // The default type of the BRI interfaces in use and their number; clears the switch and
    // SPIDs of a BRI interface without connections when asked. E_FAIL when no default was found.
    HRESULT InUseScan(bool clear, SWITCH_TYPE& defaultType, int& inUse);
    HRESULT ShowClaimed();
    bool Offered(SWITCH_TYPE type) const;
    // The line's type is one the PC's country does not offer: asks whether to change it to the
    // country's own (changeTo) or keep it. True to keep.
    bool KeepForeignType(SWITCH_TYPE type, SWITCH_TYPE changeTo);

    CISDNSettingsDlg* m_pPage = nullptr;
    std::vector<SwitchTypeEntry> m_switches;
    HRESULT m_spid1Warned = 0;
    HRESULT m_spid2Warned = 0;
    // A type the country does not offer that the user chose to keep; not asked again.
    SWITCH_TYPE m_keptType = SWITCH_UNKNOWN;
};
