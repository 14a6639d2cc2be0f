#include "Widgetry/PartTyping.h"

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
    m_after.reset();
}

TypingRun::Answer TypingRun::Refuse(Refusal why, std::string value)
{
    m_refusal = why;
    m_refusedValue = value;
    return {Verdict::kRefused, why, std::move(value)};
}

TypingRun::Answer TypingRun::Typed(TypedParts& field, int part, char ch)
{
    // The caret was put somewhere, or the field changed, since the run's last character.
    if (!m_after || !(Take(field) == *m_after))
        Restart();
    if (m_refusal != Refusal::kNone)
        return {Verdict::kRefused, m_refusal, m_refusedValue};
    const bool digit = ch >= '0' && ch <= '9';
    std::string value;
    switch (field.Take(part, ch, value)) {
    case PartFit::kTakes:
        if (digit || ch == '.')
            m_typed += ch;
        return {};
    case PartFit::kNotAPart:
        return Refuse(Refusal::kNotAPart);
    case PartFit::kTooLarge:
        return Refuse(Refusal::kTooLarge, value);
    case PartFit::kNoRoom:
        break;
    }
    if (!digit && ch != '.')
        return Refuse(Refusal::kNoFit);
    // Nowhere to go: what was typed is a value from the first part on.
    const std::string typed = m_typed + ch;
    const PartLayout whole = LayParts(typed, field.PartCount(), m_width, m_lastTakesDigits);
    if (whole.overflows)
        return Refuse(Refusal::kNoFit);
    for (size_t k = 0; k < whole.texts.size(); ++k) {
        const std::string& text = whole.texts[k];
        if (!text.empty() && !field.Holds(static_cast<int>(k), text, k + 1 < whole.texts.size()))
            return Refuse(Refusal::kTooLarge, text);
    }
    field.Lay(whole);
    m_typed = typed;
    m_after = Take(field);
    return {Verdict::kLaid, Refusal::kNone, {}};
}

void TypingRun::Settled(TypedParts& field)
{
    m_after = Take(field);
}

}  // namespace widgetry
