// RefusalNote: the words of a field's refusal (an address or time field refusing what was typed or
// pasted) in a dialog that does not show them itself, such as the monitor's dialogs, which have no
// help pane: a text at the dialog's foot, under its lowest control, the dialog made taller when it
// has no room there. The words stay until the user changes the field; a dialog shows one note at a
// time (another field's gives way). Each refusal also beeps. User-interface thread only.
#pragma once

#include "Window/Controls.h"

namespace widgetry {

class RefusalNote {
public:
    // The note's id in its dialog.
    static constexpr UINT kId = 2539;

    // Tells the field's parent (WM_FIELD_REFUSED, with the help section textId) that the field
    // refused what was typed or pasted; a parent that does not show it gets the note.
    void Tell(CWnd& field, UINT textId);
    // Shows string textId of the current resource module for the field, in the field's parent.
    void Show(CWnd& field, UINT textId);
    // Hides the note when it shows.
    void Hide();
    bool Showing() const;

private:
    // Makes the note at the foot of the dialog; false when it cannot.
    bool Place(CWnd& dialog, const CString& words);

    CStatic m_text;
};

}  // namespace widgetry
