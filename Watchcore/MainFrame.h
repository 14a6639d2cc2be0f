// CMainFrame: the monitor's main window, an MDI frame with one router window per monitored
// router, the router list at its left and a status bar; also the COM object IMonitorFrame that
// the monitor's root drives. Menu commands go to the host's current state, then to the root,
// then to the frame's own table. It keeps the monitor's open modal dialogs so that the root can
// end them all at once, and closing it ends the host through the root.
#pragma once

#include "Platform/Com.h"
#include "Watchcore/MonitorInterfaces.h"
#include "Watchcore/RouterListBar.h"
#include "Window/Frame.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CMonBaseDlg;
class CWinApp;
struct ITLApplication;

class CMainFrame : public CMDIFrameWnd, public CCOMObject, public IMonitorFrame {
public:
    static constexpr int kInitialWidth = 566, kInitialHeight = 390;
    static constexpr int kMinWidth = 600, kMinHeight = 390;

    // A new frame with one reference. E_POINTER, E_OUTOFMEMORY.
    static HRESULT CreateInstance(CMainFrame** frame);
    ~CMainFrame() override;

    BEGIN_INTERFACE_MAP(CMainFrame)
    INTERFACE_ENTRY(IMonitorFrame)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    // ---- IMonitorFrame ----
    HRESULT ShowFrame(DWORD how) override;
    HRESULT put_Application(IUnknown* application) override;
    HRESULT get_HWND(HWND* hwnd) override;
    HRESULT AbortPopup(DWORD code, BOOL all, HWND* active) override;
    HRESULT RegisterState(ITLState* state, DWORD op) override;

    HRESULT GetRouterListBar(CRouterListBar** bar);
    // The router in front (its window is the active one and it is connected): the commands that
    // need a router act on it. E_FAIL for null.
    HRESULT SetCurrentRouter(CModel* model);
    // The router's model goes (its window closes): when it is the current router, there is none
    // now, and the commands that need one are disabled.
    void ForgetRouter(CModel* model);
    BOOL HasCurrentRouter() const { return m_bHasRouter; }
    CModel* CurrentRouter() const { return m_pCurrentRouter; }
    BOOL IsISDNRouter() const { return m_bISDNRouter; }
    INT_PTR RunPopup(CMonBaseDlg* dialog);
    void RemovePopup(CMonBaseDlg* dialog);
    static void SetDefaultHelpId(UINT id);
    static void GetDefaultHelpId(UINT* id);

    // A dialog of the frame's own commands that a family's library has (cost control), installed
    // by that library; the command stays disabled until then.
    void SetCommandDialog(UINT id, std::function<void(CMainFrame&)> run);
    // A library's installer of command dialogs: run on every main window alive now and on each one
    // made later. RemoveDialogInstaller runs uninstall on the live ones (before the library goes).
    using DialogInstaller = void (*)(CMainFrame&);
    static void AddDialogInstaller(DialogInstaller install);
    static void RemoveDialogInstaller(DialogInstaller install, DialogInstaller uninstall);

    CMDIClientSplitterWnd& Splitter() { return m_splitter; }
    CStatusBar& StatusBar() { return m_status; }
    const std::vector<CMonBaseDlg*>& Popups() const { return m_popups; }
    const std::vector<ITLState*>& RegisteredStates() const { return m_states; }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    // The COM references own the object, not its window.
    void PostNcDestroy() override {}

protected:
    CMainFrame();
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg BOOL OnHelpInfo(HELPINFO* info);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* mmi);
    afx_msg LRESULT OnCloseChild(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFitPage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRouterMessage(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnQueryEndSession();
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    // The root state's IMonitorState (counted), null without the application.
    IMonitorState* RootState();
    IMonitorChildState* CurrentChildState();
    BOOL OwnCommand(UINT id);
    BOOL OwnUpdate(CCmdUI* cmdUI);
    void BuildHelpMenu();
    void SelectPackageHelp(int index);
    // The contents topic of the package chosen last, under its name and with its models.
    std::string PackageContents(const std::string& rtf) const;

    ITLApplication* m_pApplication = nullptr;
    std::vector<ITLState*> m_states;
    std::vector<CMonBaseDlg*> m_popups;
    CRouterListBar m_routerList;
    CMDIClientSplitterWnd m_splitter;
    CStatusBar m_status;
    BOOL m_bCreated = FALSE;
    int m_nPackages = 0;
    CModel* m_pCurrentRouter = nullptr;
    BOOL m_bISDNRouter = FALSE;
    BOOL m_bHasRouter = FALSE;
    std::unique_ptr<CWinApp> m_ownApp;  // when the host made none
    std::map<UINT, std::function<void(CMainFrame&)>> m_dialogs;
    int m_nHelpSource = 0;  // the topics of the Help the window and its dialogs ask for
    int m_nHelpPackage = -1;  // the package whose Help Contents was chosen last (-1: none)
};
