#include "Widgetry/ResourceText.h"

#include <vector>

namespace widgetry {

CString LoadText(UINT id)
{
    CString text;
    if (!text.LoadString(id))
        text.Empty();
    return text;
}

CString FillText(const CString& format, std::initializer_list<std::string> values)
{
    const std::string& f = format.Str();
    std::vector<std::string> args(values);
    size_t next = 0;
    std::string out;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '%' && i + 1 < f.size()) {
            const char c = f[i + 1];
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
            if ((c == 'd' || c == 's') && next < args.size()) {
                out += args[next++];
                ++i;
                continue;
            }
        }
        out += f[i];
    }
    return CString(out);
}

}  // namespace widgetry
