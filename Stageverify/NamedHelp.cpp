/*
 * Joins help sections, which are already RTF, with plain strings and gives the pane the result in
 * one call. The strings pass through RtfText first, because a raw brace or backslash would be read
 * as markup.
 */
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
        // Unsigned, so that bytes above 127 compare and print as two hex digits: 0xE9 becomes
        // \'e9.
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
    ShowHelpParts(pane, {{help, lines, {}}});
}

void ShowHelpParts(CRichControlDlg& pane, const std::vector<NamedPart>& parts)
{
    if (!::IsWindow(pane.m_hWnd))
        return;
    CRtfBufferManager* shower = nullptr;
    std::string text;
    for (const NamedPart& part : parts) {
        // The first manager holding the section supplies it, and the break keeps later ones from
        // adding it twice.
        for (CRtfBufferManager* manager : CRtfBufManList::Managers()) {
            char* section = nullptr;
            if (FAILED(manager->GetText(part.help, &section)) || !section)
                continue;
            // The first manager that supplied any section displays the whole text, including
            // sections taken from others.
            if (!shower)
                shower = manager;
            text += section;
            for (const std::string& line : part.lines)
                text += "{\\b " + RtfText(line) + "}\\par ";
            for (const std::string& line : part.text)
                text += RtfText(line) + "\\par ";
            break;
        }
    }
    if (shower)
        shower->SetString(&pane, text.data());
}

}  // namespace stageverify
