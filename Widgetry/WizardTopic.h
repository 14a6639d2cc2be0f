// CWizardTopic: the base of every wizard page, a modeless child dialog of the wizard frame that a
// state creates (CDialog::Create with its own template) and hands to CWizardFrame::NewTopic.
//
// The base gives a page: help entries tying a control to a tooltip, an RTF help section and an
// error indicator; a read-only help pane (control m_nHelpPaneID, replaced by a CRichControlDlg)
// that shows the section of the control the pointer rests on once the frame's ticks
// (WM_FRAME_TIMER) have counted the hover delay, or at once on WM_FIELD_CLICK; error help in its
// own colour with a warning beep; error indicators beside fields; what an address or time field
// refuses as it is typed (WM_IPEDIT_OUT_OF_RANGE, WM_FIELD_REFUSED) as error help until the user
// changes the field; the title the frame puts into its caption; whether Exit asks first;
// remaining-time texts for progress pages.
//
// "Help Style" of "trellan.ini" in the current folder ("Hover Help", "Hover Delay" in ms,
// "Field Click") and the help colours (a 20-colour display gets its own pair) are read once per
// process, by the first page that initialises. Hover help and field-click help run whatever the
// two switches say. User-interface thread only.
#pragma once

#include "Platform/CString.h"
#include "Widgetry/RichControlDlg.h"
#include "Window/Dialog.h"
#include "Window/ToolTipCtrl.h"

#include <vector>

struct _HELP_INFO {
    int nCtrlID;
    UINT nTipID;
    UINT nRtfID;        // 0: none
    int nIndicatorID;   // -1: none
};

class CWizardTopic : public CDialog {
    DECLARE_DYNAMIC(CWizardTopic)
public:
    static constexpr UINT kTemplateId = 2504;
    // The help section of a number above 255 typed into an address field.
    static constexpr UINT kOctetRangeHelpId = 2540;

    explicit CWizardTopic(CWnd* parent);
    // A page of that template (a page derived from this base names its own).
    CWizardTopic(UINT templateId, CWnd* parent);
    ~CWizardTopic() override;

    // Creates the page's window from its template, as a child of the parent given to the
    // constructor. FALSE when the template cannot be found or built.
    BOOL CreateTopic();

    // A help entry for a control of the page (no tooltip is added here). E_INVALIDARG when the
    // page has no such control.
    HRESULT SetHelpID(int ctrlId, UINT tipId, UINT rtfId, int indicatorId);
    // The page's default RTF help id.
    void SetHelpID(UINT rtfId) { m_nHelpID = static_cast<int>(rtfId); }
    // The first entry of the control: its tooltip text and RTF id. E_FAIL when there is none.
    HRESULT ChangeHelpID(int ctrlId, UINT tipId, UINT rtfId);
    HRESULT RemoveAllHelp();
    HRESULT AddAllToolTips();
    // Shows a section in the help pane (-1: the page's own); as error help in the error colour,
    // with a warning beep when asked. Nothing when it is shown already or the page has no pane.
    HRESULT DisplayHelpText(UINT rtfId, int isError, int beep);
    // Shows or hides the page; showing resets and shows its help (error help beeps), hiding
    // resets it and forgets the error help. Answers whether the page was visible.
    BOOL ShowWindow(int cmdShow);
    // on non-zero: marks a field wrong: the field takes the focus (an edit's text selected), the
    // indicator of each of its entries shows and beeps once. on 0: hides the field's indicators
    // (ClearErrorIndicator). E_INVALIDARG when there is no such control.
    HRESULT SetErrorIndicator(int ctrlId, int on);
    // Shows an indicator, beeping when asked. E_INVALIDARG when there is no such control.
    HRESULT SetErrorIndicatorRaw(int indicatorId, int beep);
    HRESULT ClearErrorIndicator(int ctrlId);
    HRESULT ClearErrorIndicator();
    // E_INVALIDARG when there is no such control.
    HRESULT ClearErrorIndicatorRaw(int indicatorId);
    HRESULT SetErrorID(int errorId);
    HRESULT GetErrorID(int* errorId);
    HRESULT GetTitle(CString& title);
    HRESULT SetTitle(const CString& title);
    int ConfirmCancel() const { return m_bConfirmCancel; }
    HRESULT SetConfirmCancel(int confirm);
    // E_INVALIDARG for null.
    HRESULT GetWinHelpID(int* id);
    // Writes "%d Seconds Remaining" (60 s and less), "%d Minute, %d Seconds Remaining" or
    // "%d Minutes, %d Seconds Remaining" (strings 2509, 2508, 2507 of the current resource module)
    // into the dialog's control ctrlId; text is not used. E_FAIL when there is no such control.
    static HRESULT SetRemainingString(CWnd* dialog, const char* text, int seconds, int ctrlId);
    // Empties the control's text. E_FAIL when there is no such control.
    HRESULT ClearRemainingString(int ctrlId);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Set by derived pages (the pane's id before the dialog is created).
    int m_nWinHelpID = 0;
    int m_nHelpPaneID = 0;
    int m_nHelpID = 0;

    // Shared by all pages, set once by the first page that initialises.
    static int m_nTimerLapse;
    static int m_bHoverHelp;
    static int m_nHoverDelay;
    static int m_bFieldClickHelp;
    static COLORREF m_RTF_ErrorColor;
    static COLORREF m_RTF_NormalColor;

    // State of the hover help (tests and derived pages read it).
    const std::vector<_HELP_INFO>& HelpEntries() const { return m_aHelp; }
    CRichControlDlg& HelpPane() { return m_richHelp; }
    CToolTipCtrl& ToolTip() { return m_toolTip; }
    int HoverControl() const { return m_nHoverCtrl; }
    int ShownRtfID() const { return m_nShownRtfID; }

protected:
    afx_msg LRESULT OnMouseOverIcon(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg LRESULT OnFrameTimer(WPARAM, LPARAM);
    afx_msg LRESULT OnLeftButtonSelect(WPARAM, LPARAM);
    afx_msg LRESULT OnOctetOutOfRange(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFieldRefused(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void AddTools(const _HELP_INFO& entry);
    void RemoveTools(const _HELP_INFO& entry);
    void Tick();
    // The user changed control id (a notification that it did, with the focus inside it): the
    // error help ends once no field marked wrong is left unchanged.
    void FieldChanged(int id);
    // A field's refusal of what was typed: its section as error help (a beep again while it shows),
    // the field's indicators shown and the field marked wrong until the user changes it. False when
    // the page has no help pane to show it in.
    bool ShowRefusal(int id, UINT helpId);

    std::vector<_HELP_INFO> m_aHelp;
    CRichControlDlg m_richHelp;
    CWnd* m_pParent;
    CString m_strTitle;
    int m_bConfirmCancel = 0;
    CToolTipCtrl m_toolTip;
    int m_nHoverCtrl = 0;
    int m_nShownRtfID = -1;
    int m_nTicks = 0;
    int m_nErrorID = 0;
    std::vector<int> m_aErrorFields;  // the fields marked wrong since the error help showed
};
