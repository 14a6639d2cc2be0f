// Typing over a field made of parts (an address's four numbers, a time's hours, minutes and AM/PM).
//
// A typing run is what the user typed since the caret was last put somewhere: the field entered, a
// click or double click, a key that moves the caret or deletes, a paste, or anything else that
// changed the field meanwhile (a selection made by the display, the page filling it); what a command
// typed into the field (the console's set, WM_FIELD_TYPED_BY_COMMAND) is a run of its own. Each part
// takes a character by its own rules while it can; a character with nowhere to go (past the last
// part, no room left in a part, a value above the part's highest), or one that makes the run a whole
// value from the first part (every part that takes digits reached, the last with a digit), makes the
// run an address or time typed from the field's first part, which is laid there whole when it fits,
// whatever the caret's place and the parts it went into held.
//
// Beyond the first part, a digit with nowhere to go is no such run while the run is one or two digits
// without a separator: it is more likely a key into a full part than a new value. It is refused in
// words and the field goes back to what it was before the run; the run still gathers what follows,
// unseen, and is laid from the first part once it can be a value there (a separator after its
// digits, or a third digit), so a whole address or time typed there still ends as typed.
//
// What does not fit even from the first part (a separator alone among them, a value above a part's
// highest) and a character no part takes are refused: the field goes back to what it was before the
// run, and the rest of the run is refused too, so the field never ends as a value the user did not
// type. User-interface thread only.
#pragma once

#include <optional>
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

// How a part takes a character by its own rules.
enum class PartFit {
    kTakes,     // it takes it (a separator that moves on, or does nothing, counts)
    kNoRoom,    // it has no room for it, or no next part to move on to
    kTooLarge,  // it would make the part's value larger than the part holds
    kNotAPart,  // no part takes such a character
};

// Why a run refused what was typed.
enum class Refusal { kNone, kNoFit, kTooLarge, kNotAPart };

// A field of parts as its typing run sees and lays it.
class TypedParts {
public:
    virtual ~TypedParts() = default;
    virtual int PartCount() = 0;
    // The part with the focus; -1 when none of them has it.
    virtual int FocusedPart() = 0;
    virtual std::string PartText(int part) = 0;
    virtual void PartSelection(int part, int& start, int& end) = 0;
    // How the part takes ch (a digit, '.' for a separator, or another character); for kTooLarge,
    // value is the part's text it would make.
    virtual PartFit Take(int part, char ch, std::string& value) = 0;
    // Whether a laid text is a value the part holds (complete: the typing moved on from it).
    virtual bool Holds(int part, const std::string& text, bool complete) = 0;
    // The parts from the first get the laid texts, the later ones are emptied; the part reached
    // takes the focus with the caret at its end.
    virtual void Lay(const PartLayout& layout) = 0;
    // The parts get the texts, and part focused (when one) the focus with that selection.
    virtual void Put(int focused, const std::vector<std::string>& texts, int start, int end) = 0;
};

class TypingRun {
public:
    // width: the digits of a full part; lastTakesDigits as for LayParts.
    TypingRun(int width, bool lastTakesDigits) : m_width(width), m_lastTakesDigits(lastTakesDigits) {}

    enum class Verdict {
        kPartTakes,  // the part takes it by its own rules; tell Settled once it has
        kLaid,       // the run was laid from the first part
        kRefused,    // nothing of it is taken
    };
    struct Answer {
        Verdict verdict = Verdict::kPartTakes;
        Refusal refusal = Refusal::kNone;
        std::string value;  // kTooLarge: the part's text it would have made
    };

    // A character typed into part (digits and '.' for any separator; a part may take other
    // characters of its own, such as AM/PM's letters).
    Answer Typed(TypedParts& field, int part, char ch);
    // The part has taken the character (and moved on when its rules say so).
    void Settled(TypedParts& field);
    // The caret was put somewhere: the next character begins a new run.
    void Restart();
    // A part's text changed. From Typed to its answer, or to Settled when a part takes the
    // character, that is the run's own doing; any other change (the page, the display, a command
    // setting the field, even to the text it had) begins a new run, also after a refusal.
    void Changed();
    bool Refusing() const { return m_refusal != Refusal::kNone || m_held; }

private:
    struct Snapshot {
        int focused = -1;
        std::vector<std::string> texts;
        int start = 0, end = 0;
        bool operator==(const Snapshot&) const = default;
    };
    static Snapshot Take(TypedParts& field);
    Answer Step(TypedParts& field, int part, char ch);
    Answer Refuse(TypedParts& field, Refusal why, std::string value = {});
    // Puts the field back as it was before the run, and notes it as the run leaves it.
    void PutBack(TypedParts& field);
    // Whether a layout from the first part reaches the last part that takes digits with a digit.
    bool Whole(const PartLayout& layout, int parts) const;
    // Whether the field, once part takes a digit as value (or a separator), shows the layout's
    // numbers in the parts that take digits: the parts' own rules then keep to what was typed.
    bool Shows(TypedParts& field, const PartLayout& layout, int part, const std::string& value) const;
    // Lays what was typed from the first part, or refuses it when it does not fit there (tooLarge:
    // the part's own value above its highest, told when the layout overflows).
    Answer LayWhole(TypedParts& field, const std::string& typed, const PartLayout& whole,
                    const std::string& tooLarge = {});
    // Whether a run typed where a later part had no room can be a value from the first part.
    static bool CanBeValue(const std::string& typed);
    // Refuses the key in words, the field as it was before the run, and keeps gathering the run.
    Answer Hold(TypedParts& field, const std::string& typed, Refusal why, std::string value);
    // A character after a held run, judged from the first part alone.
    Answer StepHeld(TypedParts& field, char ch);

    int m_width;
    bool m_lastTakesDigits;
    std::string m_typed;
    Refusal m_refusal = Refusal::kNone;
    std::string m_refusedValue;
    // Between Typed and its answer, or Settled.
    bool m_stepping = false;
    // The run was refused in words where a later part had no room, and is gathered unseen (see above).
    bool m_held = false;
    Answer m_heldAnswer;
    // The field as the run found it, and as the run's last character left it; none before the first.
    std::optional<Snapshot> m_before;
    std::optional<Snapshot> m_after;
};

}  // namespace widgetry
