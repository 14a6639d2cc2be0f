// What the host tells the user of a move that failed: the page the user stays on shows it in its
// help area as error help (error colour, a warning beep, kept while the page shows), the way a page
// shows its own errors; without a page shown, a message box tells it.
//
// A failed exit of the shown page whose own error help is showing is told by that text alone. A
// state that failed to open, whose page holds an error help of its own, has that text shown on the
// page the user stays on. Otherwise the host's text names the page (its display name, else its
// registered name) and what failed, with the error code.
#pragma once

#include "Trellan/StateMachine.h"

#include <string>

class CWizardTopic;

namespace host_note {

// The host's text for a failure.
std::string FailureText(const MOVE_FAILURE& failure);
// Tells the user of the failure (above).
void TellFailure(const MOVE_FAILURE& failure);
// Shows text as the page's error help; false when the page has no help area.
bool ShowError(CWizardTopic& page, const std::string& text);

// The help-section ids the host's texts take (outside the packages' help texts); the two take
// turns so that a new text always replaces the one shown.
inline constexpr unsigned kHostTextIds[2] = {30001, 30002};

}  // namespace host_note
