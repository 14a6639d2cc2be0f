/*
 * Picks one line out of a reply by a key it contains, jumping from hit to hit and letting
 * cmdengine::LineFrom cut the line.
 */
#include "Cmdengine/QorvParser.h"

#include "Cmdengine/QorvText.h"

#include <string_view>

CQorvParser::~CQorvParser() = default;

CString CQorvParser::GetLine(const char* text, const char* key, int occurrence)
{
    if (!text || !key || !*key || occurrence == 0 || occurrence < -1)
        return CString();
    const std::string_view t(text);
    const std::string_view k(key);
    int count = 0;
    size_t lastStart = std::string_view::npos;
    size_t pos = 0;
    while (pos <= t.size()) {
        const size_t hit = t.find(k, pos);
        if (hit == std::string_view::npos)
            break;
        const size_t lf = t.rfind('\n', hit);
        const size_t start = lf == std::string_view::npos ? 0 : lf + 1;
        ++count;
        lastStart = start;
        if (count == occurrence)
            return CString(cmdengine::LineFrom(t, start));
        const size_t end = t.find('\n', hit);
        if (end == std::string_view::npos)
            break;
        // Resuming after the line end skips further hits in the same line: in "up up\nup",
        // occurrence 2 is the line that starts at offset 6.
        pos = end + 1;
    }
    if (occurrence == -1 && lastStart != std::string_view::npos)
        return CString(cmdengine::LineFrom(t, lastStart));
    return CString();
}
