// Typing over a field made of parts (an address's four numbers, a time's hours and minutes): where
// the characters typed since the field was entered land. A digit goes into the part reached and a
// part holding its full width of digits moves on to the next; a separator moves on from a part that
// holds digits and does nothing in a part just reached. The fields replay what was typed to know
// where it stands and to lay it again from their first part when it runs past their last.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace widgetry {

struct PartLayout {
    // The parts' texts from the first part laid on; the last is the part reached (empty when the
    // typing has only just moved on to it).
    std::vector<std::string> texts;
    // A character had nowhere to go: a digit after the last part's full width (or in a last part
    // that takes no digits), or a separator after the last part's digits.
    bool overflows = false;
};

// typed: digits and '.' as the separator; parts: how many parts there are from the first one laid;
// width: the digits of a full part; lastTakesDigits: false when the last part is for other text
// (a time's AM/PM), which the typing may reach but not type digits into.
PartLayout LayParts(std::string_view typed, int parts, int width, bool lastTakesDigits = true);

// What was typed over a field since it was entered, and the part it began in; from < 0: none.
struct TypedRun {
    int from = -1;
    std::string typed;

    bool Active() const { return from >= 0; }
    void Begin(int part)
    {
        from = part;
        typed.clear();
    }
    void End() { Begin(-1); }
};

}  // namespace widgetry
