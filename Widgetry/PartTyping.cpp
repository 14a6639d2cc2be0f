#include "Widgetry/PartTyping.h"

#include <algorithm>

namespace widgetry {

PartLayout LayParts(std::string_view typed, int parts, int width, bool lastTakesDigits)
{
    PartLayout out;
    out.texts.emplace_back();
    if (parts <= 0) {
        out.overflows = !typed.empty();
        return out;
    }
    for (const char c : typed) {
        std::string& part = out.texts.back();
        const bool last = static_cast<int>(out.texts.size()) == parts;
        if (c >= '0' && c <= '9') {
            if ((last && !lastTakesDigits) || static_cast<int>(part.size()) >= width) {
                out.overflows = true;
                return out;
            }
            part += c;
            if (static_cast<int>(part.size()) == width && !last)
                out.texts.emplace_back();
        } else {
            if (part.empty())
                continue;
            if (last) {
                out.overflows = true;
                return out;
            }
            out.texts.emplace_back();
        }
    }
    return out;
}

TypingRun::Snapshot TypingRun::Take(TypedParts& field)
{
    Snapshot s;
    s.focused = field.FocusedPart();
    for (int n = 0; n < field.PartCount(); ++n)
        s.texts.push_back(field.PartText(n));
    if (s.focused >= 0)
        field.PartSelection(s.focused, s.start, s.end);
    return s;
}

void TypingRun::Restart()
{
    m_typed.clear();
    m_refusal = Refusal::kNone;
    m_refusedValue.clear();
    m_before.reset();
    m_after.reset();
    m_stepping = false;
    m_held = false;
    m_heldAnswer = {};
}

void TypingRun::Changed()
{
    if (!m_stepping)
        Restart();
}

TypingRun::Answer TypingRun::Refuse(TypedParts& field, Refusal why, std::string value)
{
    m_refusal = why;
    m_refusedValue = value;
    PutBack(field);
    return {Verdict::kRefused, why, std::move(value)};
}

void TypingRun::PutBack(TypedParts& field)
{
    // Nothing of the run stays.
    if (m_before && !(Take(field) == *m_before))
        field.Put(m_before->focused, m_before->texts, m_before->start, m_before->end);
    // The field as the refusal leaves it: what follows belongs to the same run, also after a
    // refused first character.
    m_after = Take(field);
}

bool TypingRun::Whole(const PartLayout& layout, int parts) const
{
    const int digitParts = m_lastTakesDigits ? parts : parts - 1;
    return !layout.overflows && digitParts > 0 && static_cast<int>(layout.texts.size()) >= digitParts &&
           !layout.texts[static_cast<size_t>(digitParts - 1)].empty();
}

namespace {

// The same number (a time's hours are shown with their "0"), or the same text.
bool SameNumber(const std::string& a, const std::string& b)
{
    const auto digits = [](const std::string& t) {
        return !t.empty() && t.size() <= 9 && t.find_first_not_of("0123456789") == std::string::npos;
    };
    return a == b || (digits(a) && digits(b) && std::stoi(a) == std::stoi(b));
}

}  // namespace

bool TypingRun::Shows(TypedParts& field, const PartLayout& layout, int part, const std::string& value) const
{
    const int digitParts = m_lastTakesDigits ? field.PartCount() : field.PartCount() - 1;
    for (int k = 0; k < digitParts && k < static_cast<int>(layout.texts.size()); ++k) {
        const std::string shown = k == part && !value.empty() ? value : field.PartText(k);
        if (!SameNumber(shown, layout.texts[static_cast<size_t>(k)]))
            return false;
    }
    return true;
}

TypingRun::Answer TypingRun::LayWhole(TypedParts& field, const std::string& typed, const PartLayout& whole,
                                     const std::string& tooLarge)
{
    if (whole.overflows && !tooLarge.empty())
        return Refuse(field, Refusal::kTooLarge, tooLarge);
    if (whole.overflows || typed.find_first_of("0123456789") == std::string::npos)
        return Refuse(field, Refusal::kNoFit);
    for (size_t k = 0; k < whole.texts.size(); ++k) {
        // A part passed, or one as wide as a part gets, is complete.
        const std::string& text = whole.texts[k];
        const bool complete = k + 1 < whole.texts.size() || static_cast<int>(text.size()) >= m_width;
        if (!text.empty() && !field.Holds(static_cast<int>(k), text, complete))
            return Refuse(field, Refusal::kTooLarge, text);
    }
    field.Lay(whole);
    m_typed = typed;
    m_after = Take(field);
    return {Verdict::kLaid, Refusal::kNone, {}};
}

bool TypingRun::CanBeValue(const std::string& typed)
{
    constexpr size_t kFewDigits = 2;
    const size_t digit = typed.find_first_of("0123456789");
    if (digit == std::string::npos)
        return false;
    const bool separated = typed.find_first_not_of("0123456789", digit) != std::string::npos;
    const auto digits =
        static_cast<size_t>(std::count_if(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; }));
    return separated || digits > kFewDigits;
}

TypingRun::Answer TypingRun::Hold(TypedParts& field, const std::string& typed, Refusal why, std::string value)
{
    PutBack(field);
    m_typed = typed;
    m_held = true;
    m_heldAnswer = {Verdict::kRefused, why, std::move(value)};
    return m_heldAnswer;
}

TypingRun::Answer TypingRun::StepHeld(TypedParts& field, char ch)
{
    if (!(ch >= '0' && ch <= '9') && ch != '.') {
        m_held = false;
        return Refuse(field, Refusal::kNotAPart);
    }
    const std::string typed = m_typed + ch;
    const PartLayout whole = LayParts(typed, field.PartCount(), m_width, m_lastTakesDigits);
    if (!whole.overflows && !CanBeValue(typed)) {
        // Still one or two digits: no value yet, and the refusal stands.
        m_typed = typed;
        m_after = Take(field);
        return m_heldAnswer;
    }
    m_held = false;
    return LayWhole(field, typed, whole);
}

TypingRun::Answer TypingRun::Typed(TypedParts& field, int part, char ch)
{
    // The caret was put somewhere, or the field changed, since the run's last character.
    if (!m_after || !(Take(field) == *m_after))
        Restart();
    if (m_refusal != Refusal::kNone)
        return {Verdict::kRefused, m_refusal, m_refusedValue};
    if (!m_before)
        m_before = Take(field);
    m_stepping = true;
    const Answer answer = m_held ? StepHeld(field, ch) : Step(field, part, ch);
    m_stepping = answer.verdict == Verdict::kPartTakes;
    return answer;
}

TypingRun::Answer TypingRun::Step(TypedParts& field, int part, char ch)
{
    const bool digit = ch >= '0' && ch <= '9';
    std::string value;
    const PartFit fit = field.Take(part, ch, value);
    if (fit == PartFit::kNotAPart)
        return Refuse(field, Refusal::kNotAPart);
    if (digit || ch == '.') {
        // What was typed makes a whole value from the first part on, or has nowhere else to go:
        // it is laid there, whatever the parts it went into held before.
        const std::string typed = m_typed + ch;
        const PartLayout whole = LayParts(typed, field.PartCount(), m_width, m_lastTakesDigits);
        const bool overflows = fit == PartFit::kNoRoom || fit == PartFit::kTooLarge;
        const std::string tooLarge = fit == PartFit::kTooLarge ? value : std::string();
        // A digit with no room beyond the first part, the run too short to be a value from there.
        if (overflows && digit && part > 0 && !CanBeValue(typed))
            return Hold(field, typed, fit == PartFit::kTooLarge ? Refusal::kTooLarge : Refusal::kNoFit, tooLarge);
        if (overflows || (Whole(whole, field.PartCount()) && !Shows(field, whole, part, value)))
            return LayWhole(field, typed, whole, tooLarge);
    }
    switch (fit) {
    case PartFit::kTakes:
        if (digit || ch == '.')
            m_typed += ch;
        return {};
    case PartFit::kTooLarge:
        return Refuse(field, Refusal::kTooLarge, value);
    default:
        return Refuse(field, Refusal::kNoFit);
    }
}

void TypingRun::Settled(TypedParts& field)
{
    m_stepping = false;
    m_after = Take(field);
}

}  // namespace widgetry
