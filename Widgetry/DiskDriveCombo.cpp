/*
 * Fills a combo box with drive roots and keeps one drive chosen: UpdateDriveList rebuilds the
 * list, then passes the stored drive to SetDrive, which picks the entry.
 */
#include "Widgetry/DiskDriveCombo.h"

#include "Platform/Drives.h"

#include <cstring>
#include <vector>

CDiskDriveCombo::~CDiskDriveCombo() = default;

BOOL CDiskDriveCombo::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                             UINT id, void* context)
{
    return CWnd::Create(className, windowName, style, rect, parent, id, context);
}

long CDiskDriveCombo::UpdateDriveList(int driveType)
{
    ResetContent();
    std::vector<char> buffer(500, '\0');
    DWORD length = ::GetLogicalDriveStrings(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length >= buffer.size()) {
        // More drives than the first buffer holds: read again with room for all.
        buffer.assign(length + 1, '\0');
        length = ::GetLogicalDriveStrings(static_cast<DWORD>(buffer.size()), buffer.data());
        // Still too small if drives were added between the two calls; the list then stays empty.
        if (length >= buffer.size())
            length = 0;
    }
    // The roots lie end to end, each with its own null: a root of three characters moves at on by
    // 4.
    for (size_t at = 0; at < length && buffer[at];) {
        const char* root = buffer.data() + at;
        if (driveType == -1 || ::GetDriveType(root) == static_cast<UINT>(driveType))
            AddString(root);
        at += std::strlen(root) + 1;
    }
    CString drive = m_strDrive;
    SetDrive(drive);
    return 0;
}

long CDiskDriveCombo::SetDrive(CString& drive)
{
    m_strDrive = drive;
    // The search starts at the top; an empty list gets no selection.
    if (SelectString(-1, drive) == CB_ERR)
        SetCurSel(GetCount() > 0 ? 0 : -1);
    return 0;
}
