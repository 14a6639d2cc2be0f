// The console's view of what the user sees: the window the user works in now (the modal dialog
// that runs, else a pop-up over the main window, else the wizard frame's page, else the main
// window), read from the window tree:
// its title, every visible control with its id, label and value (a list of check boxes with each
// row's tick, a bar of icons with its items), the frame's task list, the page's help or error text
// and the frame's buttons below its page. Password fields never show their text.
//
// The actions work on that window (and on the frame's buttons beside its page) as a person would
// (focus, typing, clicks, list picks through the window layer's queue). Each checks the control
// first and answers an error text, changing nothing, for a control the window does not have, one
// hidden, disabled (or in a disabled window) or of another kind, or an item the list does not hold
// or keeps disabled; "" on success. User-interface thread only.
#pragma once

#include <string>
#include <vector>

class CDialog;
class CWnd;

namespace page_view {

// The window the user works in now; null when the host shows nothing.
CWnd* ShownWindow();
// The modal dialog the commands work on: the console's; with the display, the dialog shown over
// the main window while its owner is disabled (a page of the frame is not one). Null when none.
CDialog* ModalDialog();

// The whole view; stateName names the current state (shown when the page has no title).
std::string Describe(const std::string& stateName);
// One control's line(s) as Describe shows them; "" when the window has no such control.
std::string DescribeControl(int id);
// The error text the shown page's help area shows now (in a dialog without one, what a field's
// refusal note says); "" when it shows none.
std::string ShownError();
// The help or error text the shown page's help area shows now (error: whether it is an error).
std::string ShownHelp(bool& error);

// Replaces the text of an edit field (or an editable combo box, or a field of several edits), typed
// one character at a time; raised (when given) gets each error the page showed on the way.
std::string SetText(int id, const std::string& text, std::vector<std::string>* raised = nullptr);
// Checks or unchecks a check box or radio button, or the row item of a list of check boxes.
std::string SetCheck(int id, bool checked, const std::string& item = "");
// Picks the entry whose text matches (case-blind) in a list box, combo box, list view or tree, or
// clicks that item of a bar of icons.
std::string Select(int id, const std::string& item);
// Clicks a button.
std::string Click(int id);

// Clicks the push button of the shown window whose caption (without mnemonic marks) is word,
// case-blind; else why not, naming the buttons whose captions are among words.
std::string ClickCaption(const std::string& word, const std::vector<std::string>& words);

// The wizard frame paints, as it does on a screen: the page's state sets the frame's buttons.
void LetFramePaint();
// Why the wizard frame's button (Back, Next, Exit) cannot be clicked now: the frame lacks it,
// hides it or it is disabled; "" when it can.
std::string FrameButtonRefusal(int id);
// Clicks that button as a person would; why not.
std::string PressFrameButton(int id);

}  // namespace page_view
