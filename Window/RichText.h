// Formatted text and the RTF reader that fills it.
//
// The reader takes the subset the help texts and rich edits use: groups, the font and colour
// tables, \par, \line, \tab, \b, \i, \ul (and their 0 / \ulnone forms), \cfN, \fsN, \fN, \plain,
// \pard, \'hh (Windows-1252), \uN with \ucN, the escaped \\ \{ \}, and the common special
// characters; every other control word is passed over and the destinations it cannot show
// (\*, stylesheet, info, pict, object, field instructions, headers and footers) are skipped whole.
// The input must open with "{\rtf"; braces must balance; groups nest at most kMaxRtfDepth deep;
// numbers are bounded. A malformed input is refused with its line ("line 7: ...") and fills
// nothing; text after the outer group is ignored.
#pragma once

#include "Window/WinDefs.h"

#include <string>
#include <string_view>
#include <vector>

namespace window {

inline constexpr int kMaxRtfDepth = 100;
inline constexpr size_t kMaxRtfBytes = 16u << 20;

struct TextRun {
    std::string text;        // UTF-8
    bool bold = false;
    bool italic = false;
    bool underline = false;
    COLORREF color = CLR_DEFAULT;  // CLR_DEFAULT: the control's default colour
    int halfPoints = 0;      // 0: the default size
    std::string font;        // "" : the default face
    bool operator==(const TextRun&) const = default;
};

struct Paragraph {
    std::vector<TextRun> runs;
    std::string Text() const;
};

struct RichText {
    std::vector<Paragraph> paragraphs;
    // The text as a rich edit answers it: paragraphs joined by "\r\n".
    std::string PlainText() const;
    static RichText FromPlain(std::string_view text);
};

bool ParseRtf(std::string_view rtf, RichText& out, std::string& error);
// Where the outer group of RTF text closes: the offset just past its '}', or npos while open.
size_t RtfDocumentEnd(std::string_view rtf);

}  // namespace window
