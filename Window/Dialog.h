// CDialog: dialogs made from templates, modeless (pages, child dialogs) and modal.
//
// Create builds the dialog and its controls from a template of the current resource module
// (dialog units converted with the template font's base units, Window/Backend.h), sends
// WM_INITDIALOG (OnInitDialog, whose base binds the members through DoDataExchange) and gives
// the focus to the first tab stop when the dialog is shown and OnInitDialog answers TRUE. A
// child dialog with the "control" style takes part in its parent dialog's Tab order. DoModal
// disables the owner, runs the backend's modal loop (tests: scripted, Window/Backend.h) and
// answers the EndDialog result, or -1 when the dialog cannot be made.
// Keys in a dialog: Tab and Shift+Tab move between tab stops, Enter sends IDOK (or the focused
// push button's click), Esc sends IDCANCEL, arrow keys move within a group of radio buttons.
#pragma once

#include "Window/Gdi.h"
#include "Window/Resources.h"
#include "Window/Wnd.h"

#include <memory>

inline constexpr UINT DM_GETDEFID = WM_USER + 0, DM_SETDEFID = WM_USER + 1;
inline constexpr WORD DC_HASDEFID = 0x534B;

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    CDialog(LPCSTR templateName, CWnd* parent);
    ~CDialog() override;

    // Modeless creation; FALSE when the template is missing or malformed or a window fails.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    virtual BOOL Create(LPCSTR templateName, CWnd* parent = nullptr);
    BOOL CreateIndirect(const window::DialogTemplate& tmpl, CWnd* parent = nullptr);
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    bool ModalEnded() const { return m_ended; }
    INT_PTR GetModalResult() const { return m_nModalResult; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* msg) override;

    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* ctl);
    void SetDefID(UINT id);
    DWORD GetDefID() const;
    // Dialog units to pixels with this dialog's font.
    void MapDialogRect(LPRECT r) const;
    CSize BaseUnits() const { return m_baseUnits; }

    UINT m_nIDHelp = 0;
    UINT m_nIDTemplate = 0;
    LPCSTR m_lpszTemplateName = nullptr;
    CWnd* m_pParentWnd = nullptr;

protected:
    afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);
    afx_msg LRESULT OnGetDefId(WPARAM, LPARAM);
    afx_msg LRESULT OnSetDefId(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateFrom(const window::DialogTemplate& tmpl, CWnd* parent, bool modal);

    INT_PTR m_nModalResult = -1;
    bool m_ended = false;
    bool m_modal = false;
    UINT m_defId = IDOK;
    CSize m_baseUnits{6, 13};
    std::unique_ptr<CFont> m_font;
};

// Converts dialog units with the base units of a font (Window/Backend.h).
CSize DialogBaseUnits(const char* face, int points);
BOOL MapDialogRect(HWND dlg, LPRECT r);
