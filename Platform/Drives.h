// Logical drives: the file systems mounted on the PC, read from the mount table and each named by
// its mount point ("/", "/home", "/media/usb"). Pseudo file systems (proc, sysfs, cgroup, devpts,
// ...) and mounts below /proc, /sys, /dev and /run (but /run/media) are no drives. A mount point
// mounted twice counts once, with the type of its last mount.
#pragma once

#include "Platform/WinTypes.h"

inline constexpr UINT DRIVE_UNKNOWN = 0, DRIVE_NO_ROOT_DIR = 1, DRIVE_REMOVABLE = 2, DRIVE_FIXED = 3,
                      DRIVE_REMOTE = 4, DRIVE_CDROM = 5, DRIVE_RAMDISK = 6;

// The drives' mount points in mount-table order, each ended by a zero and the list by a second
// zero. Answers the length copied without the final zero, or the size needed (with it) when the
// buffer is too small (nothing copied); 0 when the mount table cannot be read.
DWORD GetLogicalDriveStrings(DWORD bufferLength, LPSTR buffer);
DWORD GetLogicalDriveStringsA(DWORD bufferLength, LPSTR buffer);
// The kind of the drive mounted at rootPath (a trailing '/' is ignored): network file systems
// DRIVE_REMOTE, optical discs DRIVE_CDROM, memory file systems DRIVE_RAMDISK, block devices that
// report themselves removable DRIVE_REMOVABLE, other drives DRIVE_FIXED. A path that is no drive's
// mount point (null included) answers DRIVE_NO_ROOT_DIR.
UINT GetDriveType(LPCSTR rootPath);
UINT GetDriveTypeA(LPCSTR rootPath);

namespace platform {
// Tests: reads the drives from another mount table file (null: the process's own,
// /proc/self/mounts).
void UseMountTable(const char* path);
}  // namespace platform
