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

}  // namespace widgetry
