// A scripted user for tests: clicks, types, selects, hovers and presses keys by control id, as a
// person at the screen would: input goes through the queue (so pre-translation, dialog keys,
// accelerators and tooltips see it) and the queue is pumped until idle after each action.
//
// Controls are found by id among the window's descendants (direct children first). A control that
// is hidden or disabled cannot be used: the action answers false and nothing happens. A click on a
// static without SS_NOTIFY goes to the window beneath it, as the platform's hit test does.
#pragma once

#include "Platform/CString.h"
#include "Window/Wnd.h"

#include <string>

namespace window {

// The descendant of root with that id; null when none.
CWnd* FindControl(CWnd* root, int id);

class ScriptedUser {
public:
    explicit ScriptedUser(CWnd* root = nullptr) : m_root(root) {}
    void SetRoot(CWnd* root) { m_root = root; }

    bool Click(int id, CPoint at = CPoint(-1, -1));
    bool DoubleClick(int id, CPoint at = CPoint(-1, -1));
    bool RightClick(int id, CPoint at = CPoint(-1, -1));
    bool Click(CWnd* wnd, CPoint at = CPoint(-1, -1));
    bool DoubleClick(CWnd* wnd, CPoint at = CPoint(-1, -1));
    // Focuses the control (as a click would) and types each character; '\t' and '\n' are the Tab
    // and Enter keys.
    bool Type(int id, const std::string& text);
    // Types into whatever has the focus.
    bool TypeText(const std::string& text);
    // The user's paste (Ctrl+V) of text into whatever has the focus, handed over whole as the
    // display hands the clipboard's text.
    bool Paste(const std::string& text);
    // Focuses the field as Tab would (its text selected) and types text over it.
    bool Replace(int id, const std::string& text);
    // Focuses the field, selects its text and deletes it.
    bool Clear(int id);
    // Alt held, for PressKey's modifiers.
    static constexpr UINT kAlt = 0x100;
    // Key down and up at the focus (or the active window); modifiers: MK_SHIFT, MK_CONTROL, kAlt.
    bool PressKey(UINT vk, UINT modifiers = 0);
    bool Focus(int id);
    // Sets a check box or radio button to checked / unchecked by clicking it when it differs.
    bool Check(int id, bool checked = true);
    // The user's pick of entry index in a list box, combo box or list view.
    bool Select(int id, int index);
    // The entry whose text matches exactly (case-blind).
    bool SelectText(int id, const std::string& text);
    // The user's pick of a tree item.
    bool SelectTreeItem(int id, HTREEITEM item);
    bool ClickColumn(int id, int column);
    // One click on the up (true) or down arrow of a spin control.
    bool Spin(int id, bool up);
    // The pointer comes to rest over the control (WM_SETCURSOR and WM_MOUSEMOVE).
    bool Hover(int id, CPoint at = CPoint(-1, -1));
    bool Hover(CWnd* wnd, CPoint at = CPoint(-1, -1));
    // Opens the menu of a frame that holds the command, lets its updates run, and chooses the
    // command when it is enabled; false when it is missing or disabled.
    bool ChooseMenuCommand(CWnd* frame, UINT command);
    // The state flags (MF_GRAYED, MF_CHECKED, ...) of a frame's menu item after its pop-up's update.
    UINT MenuItemState(CWnd* frame, UINT command);
    // The close box of a top-level window.
    bool Close(CWnd* wnd);
    CString Text(int id);

private:
    CWnd* Usable(int id);
    bool Mouse(CWnd* target, UINT down, UINT up, CPoint at, bool twice);
    CWnd* m_root;
};

}  // namespace window
