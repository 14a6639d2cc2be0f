// What a page shows in its fields, read from its controls and shown again: edit fields and the
// text of editable combo boxes (a password
// field's text sealed for this user, platform::ProtectSecret, and left out when it cannot be),
// fields of several edits (an address, a time), check boxes, radio buttons and the pick of a
// drop-down list. Shown again as the user would set them: a box or button clicked,
// the list's pick announced to the page, the texts set (each announced as a change); a control the
// page no longer has, or has of another kind, is left as it is. User-interface thread only.
#pragma once

#include <string>
#include <vector>

class CArchiver;
class CWnd;

namespace widgetry {

struct PageField {
    enum Kind { Text = 1, Parts = 2, Check = 3, Pick = 4, Secret = 5 };
    int id = 0;
    int kind = 0;
    std::vector<std::string> texts;  // Text, Secret (sealed): one; Parts: one per part
    int value = 0;                   // Check: the tick; Pick: the entry's index
};

inline constexpr int kPageFieldsMax = 256;
inline constexpr int kPageFieldPartsMax = 8;
inline constexpr size_t kPageFieldTextMax = 4096;

std::vector<PageField> ReadPageFields(CWnd* page);
// False, the page left as it was, when a control cannot hold its field's value (a box of two
// states and the third, a text with a zero byte).
bool ShowPageFields(CWnd* page, const std::vector<PageField>& fields);

// The fields in an archive: their count, then each field's id, kind, value and texts.
void WritePageFields(CArchiver& ar, const std::vector<PageField>& fields);
// CArchiveException for a record out of bounds (too many fields or parts, a text too long or with a
// zero byte, an unknown kind, a value no control gives, an id of none or twice).
void ReadPageFields(CArchiver& ar, std::vector<PageField>& fields);

}  // namespace widgetry
