// CDiskDriveCombo: a combo box listing the PC's drives (their mount points, Platform/Drives.h),
// all of them or those of one drive type, with the stored drive selected (the first entry that
// begins with it, else the first entry).
#pragma once

#include "Platform/CString.h"
#include "Window/Controls.h"

class CDiskDriveCombo : public CComboBox {
public:
    CDiskDriveCombo() = default;
    ~CDiskDriveCombo() override;

    // CWnd::Create with the arguments unchanged.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                void* context = nullptr) override;
    // Refills the list: every drive for -1, else those of that GetDriveType; then SetDrive with the
    // stored drive. Answers 0.
    long UpdateDriveList(int driveType);
    // Stores the drive and selects the first entry beginning with it, else the first entry.
    // Answers 0.
    long SetDrive(CString& drive);

private:
    CString m_strDrive = "A";
};
