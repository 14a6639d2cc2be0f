// CSaveToFileState: "SetupTest\SaveToFile", the page after applying and testing. Names the
// configuration file the settings are always saved in (and writes it for a file target) and
// writes a second copy when asked: a configuration file (".cfg", at once) or a file of router
// commands (".qorv", a model request; the page waits for it and then moves on). A copy goes
// under its final name only once complete and is readable by its owner alone; the page says it
// holds the router's passwords. Skip name "SaveFileAs"; passed over when a template is in use.
#pragma once

#include "Wizcore/TopicState.h"

#include <string>

class CSaveToFileDlg;

class CSaveToFileState : public CTopicState {
public:
    CSaveToFileDlg* Dialog() const { return m_pPage; }
    bool SavingCommands() const { return m_bSavingCommands; }

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    // Forward: no copy marks setup and test complete; a copy is written as above. A name that
    // cannot be used marks the name (9026) and stays; so does a file of commands that could not
    // be made whole (9027), and an earlier file of that name then stays as it was.
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;
    HRESULT IsSkippable(int* skippable) override;
    HRESULT OnOKToSkip() override;

private:
    static constexpr UINT kNameRefused = 9026, kCommandsNotMade = 9027;
    HRESULT Refuse(UINT help = kNameRefused);
    void WaitCursor(bool on);
    void MarkComplete();

    CSaveToFileDlg* m_pPage = nullptr;
    bool m_bSavingCommands = false;
    bool m_bCommandsWritten = false;
};
