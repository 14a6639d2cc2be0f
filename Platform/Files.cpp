/*
 * Provides Win32-style file functions on top of POSIX calls. Paths pass through
 * platform::ResolvePath before they reach the system, and open files and searches are handed out
 * as kernel objects that later calls recognise by their dynamic type. Failures end in
 * SetLastError, with errno translated and a missing file told apart from a missing folder. Copies
 * and whole-file writes go through ReplaceAtomically, so readers of the target see either the old
 * content or the complete new one. A search reads its folder once in FindFirstFile; FindNextFile
 * then walks that stored list until FindClose.
 */
#include "Platform/Files.h"

#include "Platform/Path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Owns the descriptor and closes it when the object is destroyed, so a descriptor got from Fd()
// must not be closed by its user. Waiting on a file succeeds at once.
class FileObject : public KernelObject {
public:
    explicit FileObject(int fd) : m_fd(fd) {}
    ~FileObject() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DWORD Wait(DWORD) override { return WAIT_OBJECT_0; }
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

// Holds a finished search: the sorted matches and the index of the one FindNextFile delivers next.
// It has nothing to wait for, so Wait fails.
class FindObject : public KernelObject {
public:
    DWORD Wait(DWORD) override { return WAIT_FAILED; }
    std::vector<WIN32_FIND_DATA> entries;
    size_t next = 0;
};

BOOL FailErrno(int err)
{
    SetLastError(platform::Win32ErrorFromErrno(err));
    return FALSE;
}

BOOL Fail(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

// ENOENT on a path whose folder is missing is a path error, as on the old platform.
DWORD MissingError(const std::string& resolved)
{
    // A path without a folder part counts as a missing file, since there is no folder to check.
    std::string folder = platform::FolderOf(resolved);
    struct stat st;
    if (!folder.empty() && ::stat(folder.c_str(), &st) != 0)
        return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

// The cast gives null for a handle of another kind, such as a search, so callers can answer
// ERROR_INVALID_HANDLE instead of using a wrong object.
FileObject* ToFile(HANDLE h)
{
    return dynamic_cast<FileObject*>(ToKernelObject(h));
}

FILETIME ToFileTime(const struct timespec& ts)
{
    constexpr uint64_t kEpochDiff = 11644473600ull; // seconds 1601 -> 1970
    // FILETIME counts steps of 100 ns, so seconds are multiplied by 10,000,000 and nanoseconds
    // divided by 100. Example: 1 January 1970 plus 1500 ns gives 116444736000000000 + 15. The
    // result is then split into low and high halves.
    uint64_t v = (static_cast<uint64_t>(ts.tv_sec) + kEpochDiff) * 10000000ull +
                 static_cast<uint64_t>(ts.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

DWORD AttributesOf(const struct stat& st, std::string_view name)
{
    DWORD a = 0;
    if (S_ISDIR(st.st_mode))
        a |= FILE_ATTRIBUTE_DIRECTORY;
    // Only the owner's write bit decides, whoever runs the process. Likewise a leading dot makes a
    // name hidden, except for the folder entries "." and "..".
    if (!(st.st_mode & S_IWUSR))
        a |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        a |= FILE_ATTRIBUTE_HIDDEN;
    // A visible, writable plain file has collected no flag so far and is reported as
    // FILE_ATTRIBUTE_ARCHIVE.
    if (a == 0)
        a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    return a;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    // An inode number is unique only within one device, so both must match.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool WriteAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        // write may take fewer bytes than asked, so the loop goes on with the rest. A signal that
        // interrupts it before any byte was written just means another try.
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Writes through fill() into a temporary file beside target, syncs it and puts it in place:
// renamed over the target, or (noReplace) linked so an existing target is never touched.
bool ReplaceAtomically(const std::string& target, mode_t mode, bool noReplace,
                       const std::function<bool(int)>& fill)
{
    std::string folder = platform::FolderOf(target);
    std::string stem(1, '.');
    stem += platform::FileNameOf(target);
    stem += ".XXXXXX";
    // The temporary file must be in the target's folder, because rename and link work only within
    // one file system. Example: "data.ini" is written as ".data.ini." plus six characters chosen
    // by mkostemp.
    std::string tmpl = platform::JoinPath(folder, stem);
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        // mkostemp creates its own file, so ENOENT can only mean that the folder is missing.
        SetLastError(err == ENOENT ? ERROR_PATH_NOT_FOUND : platform::Win32ErrorFromErrno(err));
        return false;
    }
    // mkostemp creates the file for its owner only, so the wanted mode is set explicitly. The sync
    // comes before the file is put in place; otherwise a crash could leave the target's name on
    // content that never reached the disk.
    bool ok = ::fchmod(fd, mode) == 0 && fill(fd) && ::fsync(fd) == 0;
    int err = errno;
    // close can report a late write error, which must stop the replacement. An earlier error keeps
    // precedence, which is why errno was saved before this call.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) {
        if (noReplace) {
            // link fails with EEXIST when the target has appeared in the meantime, where rename
            // would overwrite it. On success the file has two names, and removing the temporary
            // one leaves just the target.
            ok = ::link(name.data(), target.c_str()) == 0;
            err = errno;
            ::unlink(name.data());
            if (!ok) {
                SetLastError(err == EEXIST ? ERROR_FILE_EXISTS : platform::Win32ErrorFromErrno(err));
                return false;
            }
            return true;
        }
        if (::rename(name.data(), target.c_str()) == 0)
            return true;
        err = errno;
    }
    ::unlink(name.data());
    SetLastError(platform::Win32ErrorFromErrno(err));
    return false;
}

bool CopyContents(int from, int to)
{
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(from, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!WriteAll(to, buf, static_cast<size_t>(n)))
            return false;
    }
}

// Copies s into a caller buffer with the Get*Directory rules.
DWORD CopyOut(const std::string& s, DWORD bufferLength, LPSTR buffer)
{
    // Example: "/tmp/" needs a buffer of 6 and answers 6 when it is smaller or null, with nothing
    // copied. A successful copy answers 5, without the zero.
    if (buffer == nullptr || bufferLength < s.size() + 1)
        return static_cast<DWORD>(s.size() + 1);
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return static_cast<DWORD>(s.size());
}

std::string CurrentFolder()
{
    std::vector<char> buf(512);
    for (;;) {
        if (::getcwd(buf.data(), buf.size()))
            return std::string(buf.data());
        // ERANGE means the buffer was too small, so it doubles from 512 to 1024 and so on. Any
        // other error gives an empty string, with the reason in errno.
        if (errno != ERANGE)
            return {};
        buf.resize(buf.size() * 2);
    }
}

} // namespace

DWORD GetFileAttributes(LPCSTR path)
{
    if (!path || !*path)
        return SetLastError(ERROR_INVALID_PARAMETER), INVALID_FILE_ATTRIBUTES;
    std::string p = platform::ResolvePath(path);
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) {
        SetLastError(errno == ENOENT ? MissingError(p) : platform::Win32ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(st, platform::FileNameOf(p));
}

BOOL SetFileAttributes(LPCSTR path, DWORD attributes)
{
    if (!path || !*path)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string p = platform::ResolvePath(path);
    struct stat st;
    if (::stat(p.c_str(), &st) != 0)
        return FailErrno(errno);
    // Only the read-only flag has an effect; other attributes are ignored. Example: setting it
    // turns mode 0644 into 0444, clearing it turns 0444 into 0644. The bits of group and others
    // stay as they are.
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~S_IWUSR) : (mode | S_IWUSR);
    if (::chmod(p.c_str(), mode) != 0)
        return FailErrno(errno);
    return TRUE;
}

HANDLE FindFirstFile(LPCSTR pattern, WIN32_FIND_DATA* data)
{
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string norm = platform::NormalizeSlashes(pattern);
    // Only the last part of the pattern may hold wildcards; the folder part is taken literally.
    std::string namePattern = platform::FileNameOf(norm);
    std::string folder = platform::FolderOf(norm);
    if (namePattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string dir = folder.empty() ? std::string(".") : platform::ResolvePath(folder);
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto* find = new FindObject;
    while (dirent* e = ::readdir(d)) {
        std::string_view name(e->d_name);
        // Names of MAX_PATH characters or more are left out, as they would not fit cFileName with
        // its zero.
        if (name.size() >= MAX_PATH || !platform::MatchWildcard(namePattern, name))
            continue;
        struct stat st;
        std::string full = platform::JoinPath(dir, name);
        // stat describes the file a link points to. For a link whose target is gone, lstat
        // describes the link itself, so it is still listed. An entry deleted since readdir fails
        // both and is skipped.
        if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0)
            continue;
        WIN32_FIND_DATA fd{};
        fd.dwFileAttributes = AttributesOf(st, name);
        fd.ftCreationTime = ToFileTime(st.st_ctim);
        fd.ftLastAccessTime = ToFileTime(st.st_atim);
        fd.ftLastWriteTime = ToFileTime(st.st_mtim);
        uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
        fd.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        fd.nFileSizeLow = static_cast<DWORD>(size);
        // The structure was zeroed above, so the copied name is already terminated.
        std::memcpy(fd.cFileName, name.data(), name.size());
        find->entries.push_back(fd);
    }
    ::closedir(d);
    if (find->entries.empty()) {
        find->Release();
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // readdir gives no dependable order, so the matches are sorted without regard to case. Names
    // that differ only in case are ordered by strcmp, which keeps the result the same from run to
    // run.
    std::sort(find->entries.begin(), find->entries.end(),
              [](const WIN32_FIND_DATA& a, const WIN32_FIND_DATA& b) {
                  int c = platform::CompareNoCase(a.cFileName, b.cFileName);
                  return c != 0 ? c < 0 : std::strcmp(a.cFileName, b.cFileName) < 0;
              });
    *data = find->entries[0];
    find->next = 1;
    SetLastError(ERROR_SUCCESS);
    return find;
}

BOOL FindNextFile(HANDLE h, WIN32_FIND_DATA* data)
{
    auto* find = dynamic_cast<FindObject*>(ToKernelObject(h));
    if (!find || !data)
        return Fail(ERROR_INVALID_HANDLE);
    if (find->next >= find->entries.size())
        return Fail(ERROR_NO_MORE_FILES);
    *data = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE h)
{
    auto* find = dynamic_cast<FindObject*>(ToKernelObject(h));
    if (!find)
        return Fail(ERROR_INVALID_HANDLE);
    find->Release();
    return TRUE;
}

BOOL CopyFile(LPCSTR existing, LPCSTR target, BOOL failIfExists)
{
    if (!existing || !target || !*existing || !*target)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string src = platform::ResolvePath(existing);
    std::string dst = platform::ResolvePath(target);
    struct stat sst, dst_st;
    if (::stat(src.c_str(), &sst) != 0)
        return Fail(errno == ENOENT ? MissingError(src) : platform::Win32ErrorFromErrno(errno));
    if (S_ISDIR(sst.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    bool exists = ::stat(dst.c_str(), &dst_st) == 0;
    // Copying a file onto itself, also through a link, is refused before the other checks on the
    // target.
    if (exists && SameFile(sst, dst_st))
        return Fail(ERROR_SHARING_VIOLATION);
    if (exists && failIfExists)
        return Fail(ERROR_FILE_EXISTS);
    if (exists && S_ISDIR(dst_st.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return FailErrno(errno);
    // The target gets the source's permission bits. With failIfExists the check above is repeated
    // by the link step, so a target created during the copy is not overwritten.
    bool ok = ReplaceAtomically(dst, sst.st_mode & 0777, failIfExists != FALSE,
                                [in](int out) { return CopyContents(in, out); });
    ::close(in);
    return ok ? TRUE : FALSE;
}

BOOL DeleteFile(LPCSTR path)
{
    if (!path || !*path)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string p = platform::ResolvePath(path);
    struct stat st;
    // lstat looks at the link and not at what it points to, so a link to a folder can be deleted
    // and the folder stays.
    if (::lstat(p.c_str(), &st) != 0)
        return Fail(errno == ENOENT ? MissingError(p) : platform::Win32ErrorFromErrno(errno));
    if (S_ISDIR(st.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    if (::unlink(p.c_str()) != 0)
        return FailErrno(errno);
    return TRUE;
}

BOOL MoveFile(LPCSTR existing, LPCSTR target)
{
    return MoveFileEx(existing, target, 0);
}

BOOL MoveFileEx(LPCSTR existing, LPCSTR target, DWORD flags)
{
    if (!existing || !target || !*existing || !*target)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string src = platform::ResolvePath(existing);
    std::string dst = platform::ResolvePath(target);
    struct stat sst, dst_st;
    if (::lstat(src.c_str(), &sst) != 0)
        return Fail(errno == ENOENT ? MissingError(src) : platform::Win32ErrorFromErrno(errno));
    // With lstat a dangling link at the target counts as existing too.
    bool exists = ::lstat(dst.c_str(), &dst_st) == 0;
    if (exists && SameFile(sst, dst_st)) {
        // Same file under another case: a rename to the new spelling.
        std::string renamed = platform::JoinPath(platform::FolderOf(dst),
                                                 platform::FileNameOf(platform::NormalizeSlashes(target)));
        if (::rename(src.c_str(), renamed.c_str()) != 0)
            return FailErrno(errno);
        return TRUE;
    }
    if (exists && !(flags & MOVEFILE_REPLACE_EXISTING))
        return Fail(ERROR_ALREADY_EXISTS);
    int rc;
    if (flags & MOVEFILE_REPLACE_EXISTING) {
        rc = ::rename(src.c_str(), dst.c_str());
    } else {
        // The kernel refuses an existing target in the same step as the rename. Where the file
        // system or kernel lacks this flag (EINVAL, ENOSYS), a plain rename follows and the exists
        // check above has to do.
        rc = ::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS))
            rc = ::rename(src.c_str(), dst.c_str());
    }
    if (rc == 0)
        return TRUE;
    int err = errno;
    // rename cannot cross file systems. With MOVEFILE_COPY_ALLOWED a regular file is copied and
    // then removed; folders and links fail with the translated EXDEV. If the removal fails, the
    // call answers FALSE although the copy is in place.
    if (err == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && S_ISREG(sst.st_mode)) {
        if (!CopyFile(src.c_str(), dst.c_str(), !(flags & MOVEFILE_REPLACE_EXISTING)))
            return FALSE;
        if (::unlink(src.c_str()) != 0)
            return FailErrno(errno);
        return TRUE;
    }
    if (err == EEXIST)
        return Fail(ERROR_ALREADY_EXISTS);
    if (err == ENOENT)
        return Fail(ERROR_PATH_NOT_FOUND);
    return FailErrno(err);
}

BOOL CreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES)
{
    if (!path || !*path)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string p = platform::ResolvePath(path);
    // Creates one level only, so ENOENT means that a parent folder is missing. The process's umask
    // narrows the 0777.
    if (::mkdir(p.c_str(), 0777) != 0)
        return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : platform::Win32ErrorFromErrno(errno));
    return TRUE;
}

BOOL RemoveDirectory(LPCSTR path)
{
    if (!path || !*path)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string p = platform::ResolvePath(path);
    if (::rmdir(p.c_str()) != 0)
        return Fail(errno == ENOENT ? MissingError(p) : platform::Win32ErrorFromErrno(errno));
    return TRUE;
}

DWORD GetCurrentDirectory(DWORD bufferLength, LPSTR buffer)
{
    std::string cwd = CurrentFolder();
    if (cwd.empty())
        return SetLastError(platform::Win32ErrorFromErrno(errno)), 0;
    return CopyOut(cwd, bufferLength, buffer);
}

BOOL SetCurrentDirectory(LPCSTR path)
{
    if (!path || !*path)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string p = platform::ResolvePath(path);
    if (::chdir(p.c_str()) != 0)
        return Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                         : platform::Win32ErrorFromErrno(errno));
    return TRUE;
}

DWORD GetTempPath(DWORD bufferLength, LPSTR buffer)
{
    std::string t = "/tmp";
    // TMPDIR counts only when it is an absolute path to an existing folder; otherwise "/tmp"
    // stays. The answer ends in "/", so callers can append a file name directly.
    if (const char* env = std::getenv("TMPDIR"); env && *env == '/') {
        struct stat st;
        if (::stat(env, &st) == 0 && S_ISDIR(st.st_mode))
            t = env;
    }
    if (t.back() != '/')
        t.push_back('/');
    return CopyOut(t, bufferLength, buffer);
}

HANDLE CreateFile(LPCSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition,
                  DWORD, HANDLE)
{
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string p = platform::ResolvePath(path);
    int flags = O_CLOEXEC;
    bool rd = access & GENERIC_READ, wr = access & GENERIC_WRITE;
    flags |= (rd && wr) ? O_RDWR : (wr ? O_WRONLY : O_RDONLY);
    struct stat st;
    // Must be asked before open, since afterwards a file that was just created looks like one that
    // was there before.
    bool existed = ::stat(p.c_str(), &st) == 0;
    switch (disposition) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        // O_TRUNC on a descriptor opened only for reading has no defined result, so write access
        // is required.
        if (!wr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        flags |= O_TRUNC;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // open would succeed on a folder for reading, so folders are turned away here.
    if (existed && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    int fd = ::open(p.c_str(), flags, 0666);
    if (fd < 0) {
        int err = errno;
        SetLastError(err == EEXIST   ? ERROR_FILE_EXISTS
                     : err == ENOENT ? MissingError(p)
                                     : platform::Win32ErrorFromErrno(err));
        return INVALID_HANDLE_VALUE;
    }
    // The last error is set on success too: ERROR_ALREADY_EXISTS tells the caller that an existing
    // file was opened or emptied, not created.
    bool reportExisting = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return new FileObject(fd);
}

BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD toRead, LPDWORD read, OVERLAPPED*)
{
    FileObject* f = ToFile(h);
    if (read)
        *read = 0;
    if (!f)
        return Fail(ERROR_INVALID_HANDLE);
    if (!buffer && toRead)
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD total = 0;
    auto* p = static_cast<char*>(buffer);
    // Goes on until the request is filled or the file ends, so a count below toRead with TRUE
    // means the end was reached. After an error, *read holds what arrived before it.
    while (total < toRead) {
        ssize_t n = ::read(f->Fd(), p + total, toRead - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (read)
                *read = total;
            return FailErrno(errno);
        }
        if (n == 0)
            break;
        total += static_cast<DWORD>(n);
    }
    if (read)
        *read = total;
    return TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD toWrite, LPDWORD written, OVERLAPPED*)
{
    FileObject* f = ToFile(h);
    if (written)
        *written = 0;
    if (!f)
        return Fail(ERROR_INVALID_HANDLE);
    if (!buffer && toWrite)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!WriteAll(f->Fd(), static_cast<const char*>(buffer), toWrite))
        return FailErrno(errno);
    if (written)
        *written = toWrite;
    return TRUE;
}

DWORD SetFilePointer(HANDLE h, LONG distance, LONG* distanceHigh, DWORD method)
{
    FileObject* f = ToFile(h);
    if (!f)
        return SetLastError(ERROR_INVALID_HANDLE), INVALID_SET_FILE_POINTER;
    // With distanceHigh the two halves form one signed 64-bit offset; without it distance is
    // sign-extended. The low half goes through uint32_t first, as a negative one would otherwise
    // fill the high half with ones.
    int64_t off = distanceHigh ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                                      static_cast<uint32_t>(distance))
                               : static_cast<int64_t>(distance);
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR
                                                : method == FILE_END     ? SEEK_END
                                                                         : -1;
    if (whence < 0)
        return SetLastError(ERROR_INVALID_PARAMETER), INVALID_SET_FILE_POINTER;
    off_t pos = ::lseek(f->Fd(), static_cast<off_t>(off), whence);
    if (pos < 0)
        return SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : platform::Win32ErrorFromErrno(errno)),
               INVALID_SET_FILE_POINTER;
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
    // Clears the last error because a position whose low half is 0xFFFFFFFF looks like the failure
    // value. Callers test both, as CFile::Seek does.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(pos);
}

DWORD GetFileSize(HANDLE h, LPDWORD sizeHigh)
{
    FileObject* f = ToFile(h);
    struct stat st;
    if (!f)
        return SetLastError(ERROR_INVALID_HANDLE), INVALID_FILE_SIZE;
    if (::fstat(f->Fd(), &st) != 0)
        return SetLastError(platform::Win32ErrorFromErrno(errno)), INVALID_FILE_SIZE;
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL SetEndOfFile(HANDLE h)
{
    FileObject* f = ToFile(h);
    if (!f)
        return Fail(ERROR_INVALID_HANDLE);
    // The current position becomes the file's new length.
    off_t pos = ::lseek(f->Fd(), 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(f->Fd(), pos) != 0)
        return FailErrno(errno);
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE h)
{
    FileObject* f = ToFile(h);
    if (!f)
        return Fail(ERROR_INVALID_HANDLE);
    if (::fsync(f->Fd()) != 0)
        return FailErrno(errno);
    return TRUE;
}

// Supports only the existence test OF_EXIST. Nothing is opened: the 1 it answers just means that
// the file is there and must not be used as a handle. info receives the full path, or the error
// code on failure.
HFILE OpenFile(LPCSTR path, OFSTRUCT* info, UINT style)
{
    if (info)
        *info = OFSTRUCT{sizeof(OFSTRUCT), 1, 0, 0, 0, {}};
    auto fail = [info](DWORD code) {
        SetLastError(code);
        if (info)
            info->nErrCode = static_cast<WORD>(code);
        return HFILE_ERROR;
    };
    if (!path || !*path || style != OF_EXIST)
        return fail(ERROR_INVALID_PARAMETER);
    std::string p = platform::ResolvePath(path);
    struct stat st;
    if (::stat(p.c_str(), &st) != 0)
        return fail(errno == ENOENT ? MissingError(p) : platform::Win32ErrorFromErrno(errno));
    if (S_ISDIR(st.st_mode))
        return fail(ERROR_ACCESS_DENIED);
    if (info) {
        std::string full = p[0] == '/' ? p : platform::JoinPath(CurrentFolder(), p);
        // A path too long for the field is cut to leave room for the zero.
        size_t n = std::min<size_t>(full.size(), OFS_MAXPATHNAME - 1);
        std::memcpy(info->szPathName, full.data(), n);
        info->szPathName[n] = '\0';
    }
    SetLastError(ERROR_SUCCESS);
    return 1;
}

namespace platform {

int FileDescriptorOf(HANDLE h)
{
    FileObject* f = ToFile(h);
    return f ? f->Fd() : -1;
}

bool WriteFileAtomically(std::string_view path, std::string_view bytes)
{
    if (path.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string p = ResolvePath(path);
    struct stat st;
    // A new file gets 0644; an existing one keeps its permission bits, because the replacement is
    // a new file and would otherwise lose them.
    mode_t mode = 0644;
    if (::stat(p.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        mode = st.st_mode & 0777;
    }
    return ReplaceAtomically(p, mode, false,
                             [bytes](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); });
}

bool ReadWholeFile(std::string_view path, std::string& out)
{
    out.clear();
    std::string p = ResolvePath(path);
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? MissingError(p) : Win32ErrorFromErrno(errno));
        return false;
    }
    struct stat st;
    // Opening a folder for reading succeeds, so it is detected here and reported as access denied,
    // as in CreateFile.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Saved first, since close may change errno. The bytes read so far remain in out, so
            // callers must not use it when the answer is false.
            int err = errno;
            ::close(fd);
            SetLastError(Win32ErrorFromErrno(err));
            return false;
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

std::string GetProgramFolder()
{
    return CurrentFolder();
}

} // namespace platform
