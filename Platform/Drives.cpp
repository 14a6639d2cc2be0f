/*
 * Answers which file systems are mounted and what kind each one is, reading the mount table afresh
 * on every query. ReadDrives serves both queries: it splits each line into device, mount point and
 * type, drops what counts as no drive and has TypeOf classify the rest. Nothing is cached, so two
 * queries can differ when something is mounted between them. The only state shared between calls
 * is the table's path, which a mutex guards.
 */
#include "Platform/Drives.h"

#include "Platform/LastError.h"

#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::mutex g_lock;
std::string g_table = "/proc/self/mounts";

struct Drive {
    std::string mountPoint;
    UINT type = DRIVE_FIXED;
};

// The table escapes blanks, tabs, line feeds and backslashes as three octal digits.
std::string Unescape(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        auto octal = [&field](size_t at, char highest) { return field[at] >= '0' && field[at] <= highest; };
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1, '3') && octal(i + 2, '7') && octal(i + 3, '7')) {
            // Example: "\040" gives 0*64 + 4*8 + 0 = 32, a blank. The first digit may be at most
            // 3, which keeps the value within one byte (377 is 255). A backslash without three
            // such digits is copied as it stands.
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

bool Below(const std::string& path, const char* folder)
{
    const size_t n = std::strlen(folder);
    // The prefix must end at a whole name: "/dev/shm" is below "/dev", "/devices" is not. A path
    // shorter than folder fails the compare, so path[n] is never read past the end.
    return path.compare(0, n, folder) == 0 && (path.size() == n || path[n] == '/');
}

bool IsPseudo(const std::string& type)
{
    static const std::set<std::string> pseudo = {
        "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "pstore", "bpf", "debugfs",
        "tracefs", "mqueue", "hugetlbfs", "configfs", "fusectl", "autofs", "binfmt_misc", "efivarfs",
        "rpc_pipefs", "nsfs", "selinuxfs"};
    return pseudo.count(type) != 0;
}

bool Removable(const std::string& device)
{
    if (device.compare(0, 5, "/dev/") != 0)
        return false;
    const std::string name = device.substr(5);
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return false;
    // A whole disk has its own "removable" file. A partition such as sdb1 has none, but its entry
    // links into the folder of its disk, so ".." reaches the flag of sdb.
    for (const std::string& file :
         {"/sys/class/block/" + name + "/removable", "/sys/class/block/" + name + "/../removable"}) {
        std::ifstream in(file);
        char c = 0;
        if (in.get(c))
            return c == '1';
    }
    return false;
}

UINT TypeOf(const std::string& device, const std::string& type)
{
    static const std::set<std::string> remote = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs",
                                                 "9p", "fuse.sshfs", "ceph", "glusterfs", "davfs"};
    if (remote.count(type))
        return DRIVE_REMOTE;
    if (type == "iso9660" || type == "udf")
        return DRIVE_CDROM;
    if (type == "tmpfs" || type == "ramfs")
        return DRIVE_RAMDISK;
    return Removable(device) ? DRIVE_REMOVABLE : DRIVE_FIXED;
}

bool ReadDrives(std::vector<Drive>& out)
{
    std::string table;
    {
        // Only the path is copied under the lock; the table is read after releasing it.
        std::lock_guard<std::mutex> g(g_lock);
        table = g_table;
    }
    std::ifstream in(table);
    if (!in) {
        SetLastError(static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        if (!(fields >> device >> mountPoint >> type))
            continue;
        // Unescaping has to wait until the fields are split, or a restored blank would cut the
        // mount point in two.
        mountPoint = Unescape(mountPoint);
        if (mountPoint.empty() || mountPoint[0] != '/' || IsPseudo(type) || Below(mountPoint, "/proc") ||
            Below(mountPoint, "/sys") || Below(mountPoint, "/dev") ||
            (Below(mountPoint, "/run") && !Below(mountPoint, "/run/media")))
            continue;
        Drive d{mountPoint, TypeOf(Unescape(device), type)};
        bool seen = false;
        for (Drive& known : out)
            if (known.mountPoint == d.mountPoint) {
                // The drive keeps its place in the list and only its type changes.
                known.type = d.type;
                seen = true;
            }
        if (!seen)
            out.push_back(d);
    }
    return true;
}

}  // namespace

DWORD GetLogicalDriveStrings(DWORD bufferLength, LPSTR buffer)
{
    std::vector<Drive> drives;
    if (!ReadDrives(drives))
        return 0;
    std::string list;
    for (const Drive& d : drives) {
        list += d.mountPoint;
        list += '\0';
    }
    const DWORD length = static_cast<DWORD>(list.size());
    // Example: "/" and "/home" give 2 + 6 = 8 characters with their zeros, so a buffer needs 9 and
    // a successful call answers 8.
    if (!buffer || bufferLength < length + 1)
        return length + 1;
    std::memcpy(buffer, list.data(), list.size());
    buffer[length] = '\0';
    return length;
}

DWORD GetLogicalDriveStringsA(DWORD bufferLength, LPSTR buffer) { return GetLogicalDriveStrings(bufferLength, buffer); }

UINT GetDriveType(LPCSTR rootPath)
{
    if (!rootPath || !*rootPath)
        return DRIVE_NO_ROOT_DIR;
    std::string path = rootPath;
    // Stops at one character so that "/" itself survives.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::vector<Drive> drives;
    if (!ReadDrives(drives))
        return DRIVE_UNKNOWN;
    for (const Drive& d : drives)
        if (d.mountPoint == path)
            return d.type;
    return DRIVE_NO_ROOT_DIR;
}

UINT GetDriveTypeA(LPCSTR rootPath) { return GetDriveType(rootPath); }

namespace platform {

void UseMountTable(const char* path)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_table = path ? path : "/proc/self/mounts";
}

}  // namespace platform
