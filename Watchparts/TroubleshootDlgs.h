// The troubleshoot dialogs of a logged router error: CTroubleshootProgressDlg starts the error
// handler's repair request, counts down its expected seconds and waits for the result message on
// the model's message group, then shows the result's help text in CTroubleshootHelpDlg. An error
// kind without a repair but with a description shows the error and the description in
// CTroubleshootDlg.
#pragma once

#include "Parcelo/MessageTarget.h"
#include "Platform/CString.h"
#include "Platform/Countdown.h"
#include "Watchcore/MonBaseDlg.h"
#include "Window/Controls.h"
#include "Window/RichEditCtrl.h"

#include <atomic>

struct ITLErrorHandler;
struct ITLErrorManager;

inline constexpr UINT HELP_TROUBLESHOOT_TIMEOUT = 10151;  // 10150 is the connection test's

class CTroubleshootProgressDlg : public CMonBaseDlg, public CMessageTarget {
public:
    static constexpr UINT IDD = 2075;
    static constexpr UINT_PTR kTimerId = 1000;

    CTroubleshootProgressDlg(ITLErrorManager* manager, ITLErrorHandler* handler, long errorIndex, CWnd* parent);
    ~CTroubleshootProgressDlg() override;

    // Any message of the model's group; a result with a help topic ends the dialog.
    long OnMessage(DWORD group, DWORD message, LPARAM param) override;

    DWORD Seconds() const { return m_dwSeconds; }
    DWORD Request() const { return m_dwRequest; }
    BOOL Finished() const { return m_bFinished; }
    // Seconds of the countdown passed.
    int Ticks() const { return m_nTicks; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnResult(WPARAM message, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // Cancels the started request (its late completion is then ignored).
    void CancelRequest();

    CProgressCtrl m_progress;
    ITLErrorManager* m_pManager;
    ITLErrorHandler* m_pHandler;
    long m_nErrorIndex;
    DWORD m_dwSeconds = 180;
    DWORD m_dwRequest = 0;
    BOOL m_bFinished = FALSE;
    int m_nTicks = 0;  // seconds passed on the program's clock
    CCountdown m_budget;
    std::atomic<HWND> m_hPostTo{nullptr};
};

class CTroubleshootHelpDlg : public CMonBaseDlg {
public:
    static constexpr UINT IDD = 2076;
    static constexpr UINT kTextId = 1000;

    // helpFile: "HeronAll_RTF.rtf" when null or empty.
    CTroubleshootHelpDlg(const char* helpFile, UINT section, CWnd* parent);

    const CString& HelpFile() const { return m_strHelpFile; }
    UINT Section() const { return m_nSection; }
    CRichEditCtrl& Text() { return m_text; }

protected:
    BOOL OnInitDialog() override;

private:
    CRichEditCtrl m_text;
    CString m_strHelpFile;
    UINT m_nSection;
};

class CTroubleshootDlg : public CMonBaseDlg {
public:
    static constexpr UINT IDD = 3078;
    static constexpr UINT kText = 3289;

    CTroubleshootDlg(const char* first, const char* second);

    // The text the edit shows.
    static CString JoinText(const char* first, const char* second);

protected:
    BOOL OnInitDialog() override;

private:
    CString m_strFirst;
    CString m_strSecond;
};

// The help file's path: as given when it exists, else beside the program, else in
// TRELLAN_BIN_DIR.
CString ResolveHelpFile(const char* fileName);
