// CWizardFrame: the wizard's main window, a modeless top-level dialog (template 2503) holding a
// left column (the product picture before the first page, then the logo, a "Tasks" heading and
// the task list), the page area and the navigation bar. It shows one page (CWizardTopic) at a
// time, centres pop-up dialogs, keeps the task list for the states and turns the user's actions
// into bus messages (group 0): Next and Enter 101 (only while Next is enabled), Back 102, Jump 105
// with the data of SetJumpButtonInfo, Exit (after the page's confirmation when it asks) and the
// end of the session 20001. Its 1000 ms timer sends 500011 on the bus and WM_FRAME_TIMER to every
// descendant window; each paint announces the Exit button, the task list, the logo, the product
// picture, the Back and the Next button (500001 to 500005) so a state may change them. Help and F1
// ask WinHelp for the page's context; the frame is the help source (Window/Help.h) of its own
// window: the page's own help section, else the topic of its context (TopicHelp.h), under the
// page's title. The frame
// never decides navigation. Templates, strings and the logo come from the current resource
// module; the product picture from the first registered package. User-interface thread only.
#pragma once

#include "Platform/CString.h"
#include "Platform/Com.h"
#include "Widgetry/BitmapControl.h"
#include "Widgetry/ITrellanFrame.h"
#include "Widgetry/TaskListCtrl.h"
#include "Window/Dialog.h"
#include "Window/Help.h"

#include <functional>
#include <optional>

class CWizardTopic;
class CWizardNavBar;
class CTopicAreaDlg;

class CWizardFrame : public CDialog, public CCOMObject, public ITrellanFrame {
public:
    static constexpr UINT kTemplateId = 2503;
    static constexpr UINT kTimerId = 12001;  // M_TIMER_NUMBER
    static constexpr UINT IDM_ABOUTBOX = 100;
    static constexpr int kColumnId = 1511, kLogoId = 1507, kPictureId = 1500, kTaskListId = 1505;

    // Builds the frame and creates its window, hidden, from template 2503.
    CWizardFrame();
    ~CWizardFrame() override;

    BEGIN_INTERFACE_MAP(CWizardFrame)
    INTERFACE_ENTRY(ITrellanFrame)
    END_INTERFACE_MAP()

    // ---- ITrellanFrame (the frame is never deleted through Release) ----
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT ShowFrame(DWORD show) override;
    HRESULT put_Application(IUnknown* application) override;
    HRESULT get_HWND(HWND* hwnd) override;
    HRESULT AbortPopup(DWORD endCode, BOOL all, HWND* active) override;

    // Shows the page in the page area: resets the navigation bar (Back, Next and Exit enabled, the
    // Exit caption string 2522), shows the task list and the logo, sets the caption (string 2436,
    // " - " and the page's title when it has one), hides the previous page and focuses the page's
    // first tab stop. Nothing when the page is shown already. E_POINTER for null; E_INVALIDARG for
    // a null page or one without a window.
    HRESULT NewTopic(CWizardTopic** page);
    // Centres the dialog over its owner and shows it. E_POINTER for null.
    HRESULT PopUpWindow(CDialog* dialog);
    // Stores data for the Jump button; stringId 1 or more: the button takes that string and is
    // shown, else it is hidden.
    HRESULT SetJumpButtonInfo(int stringId, DWORD_PTR data);
    // The application's help file becomes the current folder's fileName. E_POINTER for null;
    // E_FAIL without an application object.
    HRESULT SetWinHelpFilePath(const char* fileName);
    HRESULT ClearTaskList();
    // A heading; E_FAIL when the task list refuses it (then no highlight).
    HRESULT AddTaskListTitle(const char* text, LONG_PTR id, LONG_PTR afterId, int highlight);
    // An entry under parentId; E_FAIL when refused (then neither completed nor highlighted).
    HRESULT AddTaksListDlg(const char* text, LONG_PTR id, LONG_PTR parentId, int highlight, int completed);
    // E_POINTER for null.
    HRESULT GetTaskListControl(CTaskListCtrl** taskList);
    // While on, WM_SETCURSOR is answered without changing the cursor (the caller shows the wait
    // cursor).
    HRESULT SetWaitCursorOn();
    HRESULT SetWaitCursorOff();
    // The frame's ITrellanFrame with one reference added.
    ITrellanFrame* GetFrame();

    // The host's guard for the end of the wizard: after 20001 the frame asks whether the wizard is
    // ending; when it is not (its state could not be saved), the user is told (string 2528) and
    // end is called, so the wizard never stays running hidden.
    void SetExitCheck(std::function<bool()> isEnding, std::function<void()> end);

    // The page shown now; null before the first and once its window is gone.
    CWizardTopic* GetTopic() const;
    CWizardNavBar* GetNavBar() const { return m_pNavBar; }
    const CRect& GetTopicRect() const { return m_rectTopic; }
    DWORD_PTR GetJumpData() const { return m_dwJumpData; }
    UINT GetTimer() const { return m_nTimer; }
    BOOL IsWaitCursorOn() const { return m_bWaitCursor; }
    CBitmapControl& Picture() { return m_bitmap; }

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    afx_msg void OnPaint();
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnEndSession(BOOL ending);
    afx_msg BOOL OnHelpInfo(HELPINFO* info);
    afx_msg void OnDestroy();
    afx_msg void OnPaletteChanged(CWnd* changedBy);
    afx_msg LRESULT OnTaskListSelChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnNext();
    afx_msg void OnBack();
    afx_msg void OnJump();
    afx_msg void OnHelp();
    afx_msg void OnExit();
    DECLARE_MESSAGE_MAP()

private:
    static HINSTANCE GetProdManResourceHandle();
    void InitChildDialogs();
    void Exiting();
    // The band above the task list where the heading is drawn, in client coordinates.
    CRect HeadingBand() const;
    CWnd* NavButton(int id) const;
    // The help section of the page shown, for a request on this window (or on none): the page's
    // own help text, else the topic of the context asked for.
    std::optional<window::HelpSection> PageHelp(HWND hwnd, DWORD_PTR context) const;

    HICON m_hIcon = nullptr;
    CString m_strCaption;
    CTaskListCtrl m_taskList;
    CWizardNavBar* m_pNavBar = nullptr;
    CWizardTopic* m_pTopic = nullptr;
    HWND m_hTopic = nullptr;  // the page's window: a page deleted by its state is never touched
    CTopicAreaDlg* m_pTopicArea = nullptr;
    CRect m_rectTopic;
    UINT m_nTimer = 0;
    CBitmapControl m_bitmap;
    BOOL m_bWaitCursor = FALSE;
    DWORD_PTR m_dwJumpData = 0;
    int m_nHelpSource = 0;
    std::function<bool()> m_isEnding;
    std::function<void()> m_end;
};
