// Files and folders: attributes, search with wildcards, copy/move/delete, folders, file handles.
// Every path may use `\` or `/` and is matched against the disk without regard to case.
#pragma once

#include "Platform/Handle.h"
#include "Platform/LastError.h"
#include "Platform/WinTypes.h"

#include <string>
#include <string_view>

#ifndef TRELLAN_SECURITY_ATTRIBUTES_DEFINED
#define TRELLAN_SECURITY_ATTRIBUTES_DEFINED
// Accepted and ignored by every call that takes it.
struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
#endif

#ifndef TRELLAN_FILETIME_DEFINED
#define TRELLAN_FILETIME_DEFINED
// 100-ns intervals since 1601-01-01 UTC.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;
#endif

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

inline constexpr LONG ERROR_SHARING_VIOLATION = 32;
inline constexpr LONG ERROR_NOT_SAME_DEVICE = 17;
inline constexpr LONG ERROR_DIR_NOT_EMPTY = 145;
inline constexpr LONG ERROR_NEGATIVE_SEEK = 131;
inline constexpr LONG ERROR_HANDLE_EOF = 38;

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};
using WIN32_FIND_DATAA = WIN32_FIND_DATA;
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;

// Attributes of a file or folder; INVALID_FILE_ATTRIBUTES (GetLastError set) when absent.
// READONLY when the owner may not write, HIDDEN for names starting with '.'.
DWORD GetFileAttributes(LPCSTR path);
// Only FILE_ATTRIBUTE_READONLY has an effect (the owner's write permission).
BOOL SetFileAttributes(LPCSTR path, DWORD attributes);

// Search: "folder\*.cfg", "*.*", "name?.txt". Entries (also "." and ".." when they match) come in
// case-blind name order, taken when FindFirstFile runs. INVALID_HANDLE_VALUE when nothing matches
// (ERROR_FILE_NOT_FOUND) or the folder is missing (ERROR_PATH_NOT_FOUND).
HANDLE FindFirstFile(LPCSTR pattern, WIN32_FIND_DATA* data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data);
BOOL FindClose(HANDLE find);

// Copies the contents (and permission bits) beside the target, then renames over it. Copying a
// file onto itself fails (ERROR_SHARING_VIOLATION); failIfExists fails with ERROR_FILE_EXISTS.
BOOL CopyFile(LPCSTR existing, LPCSTR target, BOOL failIfExists);
BOOL DeleteFile(LPCSTR path);

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;
// Fails with ERROR_ALREADY_EXISTS when the target exists.
BOOL MoveFile(LPCSTR existing, LPCSTR target);
BOOL MoveFileEx(LPCSTR existing, LPCSTR target, DWORD flags);

// One level only: ERROR_PATH_NOT_FOUND when the parent is missing, ERROR_ALREADY_EXISTS if present.
BOOL CreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectory(LPCSTR path);

// Buffer functions answer the length copied (without the NUL), or the size needed (with the NUL)
// when the buffer is too small (then nothing is copied); 0 on failure.
DWORD GetCurrentDirectory(DWORD bufferLength, LPSTR buffer);
BOOL SetCurrentDirectory(LPCSTR path);
// TMPDIR or /tmp, ending with '/'.
DWORD GetTempPath(DWORD bufferLength, LPSTR buffer);

// File handles ---------------------------------------------------------------------------------
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

struct OVERLAPPED;

// Share modes are accepted and not enforced. CREATE_ALWAYS/OPEN_ALWAYS on an existing file succeed
// with GetLastError() == ERROR_ALREADY_EXISTS. The handle is closed with CloseHandle.
HANDLE CreateFile(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                  DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, OVERLAPPED* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);

// OpenFile answers whether a file exists (OF_EXIST: the only mode kept); the full path found goes
// into szPathName (cut to fit).
using HFILE = int;
inline constexpr HFILE HFILE_ERROR = -1;
inline constexpr UINT OF_EXIST = 0x4000;
inline constexpr int OFS_MAXPATHNAME = 128;
struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    char szPathName[OFS_MAXPATHNAME];
};
// HFILE_ERROR with nErrCode and GetLastError set when absent or for any mode but OF_EXIST.
HFILE OpenFile(LPCSTR path, OFSTRUCT* info, UINT style);

namespace platform {

// The file descriptor behind a file HANDLE, or -1.
int FileDescriptorOf(HANDLE file);

// Writes bytes to a temporary file beside path, flushes it to disk and renames it over path, so
// path holds either the old or the new contents, never a part. Keeps an existing file's case and
// permission bits. false with GetLastError set on failure (the old file is untouched).
bool WriteFileAtomically(std::string_view path, std::string_view bytes);

// Whole contents of a file; false with GetLastError set when it cannot be read.
bool ReadWholeFile(std::string_view path, std::string& out);

// The program's folder, which is the current folder.
std::string GetProgramFolder();

} // namespace platform

// Narrow-character names used by the callers.
inline DWORD GetFileAttributesA(LPCSTR p) { return GetFileAttributes(p); }
inline HANDLE FindFirstFileA(LPCSTR p, WIN32_FIND_DATA* d) { return FindFirstFile(p, d); }
inline BOOL FindNextFileA(HANDLE h, WIN32_FIND_DATA* d) { return FindNextFile(h, d); }
inline BOOL CopyFileA(LPCSTR a, LPCSTR b, BOOL f) { return CopyFile(a, b, f); }
inline BOOL DeleteFileA(LPCSTR p) { return DeleteFile(p); }
inline BOOL MoveFileA(LPCSTR a, LPCSTR b) { return MoveFile(a, b); }
inline BOOL MoveFileExA(LPCSTR a, LPCSTR b, DWORD f) { return MoveFileEx(a, b, f); }
inline BOOL CreateDirectoryA(LPCSTR p, LPSECURITY_ATTRIBUTES s) { return CreateDirectory(p, s); }
inline BOOL RemoveDirectoryA(LPCSTR p) { return RemoveDirectory(p); }
inline DWORD GetCurrentDirectoryA(DWORD n, LPSTR b) { return GetCurrentDirectory(n, b); }
inline BOOL SetCurrentDirectoryA(LPCSTR p) { return SetCurrentDirectory(p); }
inline DWORD GetTempPathA(DWORD n, LPSTR b) { return GetTempPath(n, b); }
inline HANDLE CreateFileA(LPCSTR p, DWORD a, DWORD s, LPSECURITY_ATTRIBUTES sa, DWORD d, DWORD f,
                          HANDLE t)
{
    return CreateFile(p, a, s, sa, d, f, t);
}
