// Internals shared by the standard controls' window classes.
#pragma once

#include "Window/Utf8.h"
#include "Window/WindowImpl.h"

#include <string>
#include <vector>

namespace window {

// Layer-private: a user's pick of item wParam in a list, combo, list view or tree (the scripted
// user and the display backend send it).
inline constexpr UINT WM_LAYER_USERSELECT = 0x7F02;

bool ShiftDown();

struct ListItem {
    std::string text;
    DWORD_PTR data = 0;
    bool selected = false;
    int check = 0;
    bool enabled = true;
};

struct ListState : ControlState {
    std::vector<ListItem> items;
    int cur = -1;
    int top = 0;
    bool dropped = false;
    size_t limit = 0;
};

// The list state of a list, check list or combo box.
ListState* CheckListState(HWND h);
// The caret of an edit in its client coordinates; FALSE when the window is no edit.
BOOL CaretOf(HWND h, LPPOINT p);

LRESULT ButtonProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp);
LRESULT StaticProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp);
// A static control takes the bitmap its template named as its own: it goes with the control.
void OwnTemplateBitmap(WindowData& w, HBITMAP bitmap);
LRESULT EditProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp);
LRESULT ListBoxProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp);
LRESULT ComboBoxProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp);
LRESULT ProgressProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp);
LRESULT UpDownProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp);

}  // namespace window
