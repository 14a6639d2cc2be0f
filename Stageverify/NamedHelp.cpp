#include "Stageverify/NamedHelp.h"

#include "Widgetry/RichControlDlg.h"
#include "Widgetry/RtfBufManList.h"
#include "Widgetry/RtfBufferManager.h"

#include <cstdio>

namespace stageverify {

namespace {

// A text as RTF: "\", "{" and "}" escaped, control characters and bytes above 126 in hex.
std::string RtfText(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\'%02x", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

void ShowHelpNaming(CRichControlDlg& pane, UINT help, const std::vector<std::string>& lines)
{
    if (!::IsWindow(pane.m_hWnd))
        return;
    for (CRtfBufferManager* manager : CRtfBufManList::Managers()) {
        char* section = nullptr;
        if (FAILED(manager->GetText(help, &section)) || !section)
            continue;
        std::string text = section;
        for (const std::string& line : lines)
            text += "{\\b " + RtfText(line) + "}\\par ";
        manager->SetString(&pane, text.data());
        return;
    }
}

}  // namespace stageverify
