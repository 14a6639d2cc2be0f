/*
 * Implements file classes that report failures by throwing exceptions, on top of the handle
 * functions in Files.cpp. CFile passes its work to the handle directly, while CStdioFile opens the
 * same handle first and then lays a C stream over a duplicate of its descriptor. Once the stream
 * exists, CStdioFile does its reading, writing and seeking through it, so the two layers must not
 * be mixed on one open file. Error numbers, from the last error or from errno, are turned into a
 * cause by OsErrorToException. A stream opened for reading and writing needs a Seek between a read
 * and a following write, and a Seek or Flush between a write and a following read, as the C
 * standard demands.
 */
#include "Platform/File.h"

#include "Platform/Path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

const char* CauseText(int cause)
{
    switch (cause) {
    case CFileException::none: return "No error occurred";
    case CFileException::fileNotFound: return "The file could not be found";
    case CFileException::badPath: return "All or part of the path is invalid";
    case CFileException::tooManyOpenFiles: return "Too many files are open";
    case CFileException::accessDenied: return "Access to the file was denied";
    case CFileException::invalidFile: return "The file handle is invalid";
    case CFileException::removeCurrentDir: return "The current folder cannot be removed";
    case CFileException::directoryFull: return "The folder is full";
    case CFileException::badSeek: return "The file position could not be set";
    case CFileException::hardIO: return "A hardware error occurred";
    case CFileException::sharingViolation: return "The file is in use";
    case CFileException::lockViolation: return "The file is locked";
    case CFileException::diskFull: return "The disk is full";
    case CFileException::endOfFile: return "The end of the file was reached";
    default: return "An error occurred with the file";
    }
}

std::string FullPath(const std::string& resolved)
{
    if (!resolved.empty() && resolved[0] == '/')
        return resolved;
    char cwd[4096];
    // The path stays relative when the current folder cannot be had.
    return ::getcwd(cwd, sizeof cwd) ? platform::JoinPath(cwd, resolved) : resolved;
}

} // namespace

// ---- CFileException ----

BOOL CFileException::GetErrorMessage(LPSTR buffer, UINT maxLength, UINT* helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    if (!buffer || maxLength == 0)
        return FALSE;
    std::string text = CauseText(m_cause);
    if (!m_strFileName.IsEmpty())
        text += std::string(": ") + m_strFileName.GetString();
    text += '.';
    // Cuts the text to leave room for the zero. Example: maxLength 5 turns "The disk is full."
    // into "The " plus the zero, and the answer is still TRUE.
    size_t n = text.size() < maxLength - 1 ? text.size() : maxLength - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return TRUE;
}

// Several system errors share one cause, and numbers without a case become genericException.
// Callers that need the exact reason find it in m_lOsError, which keeps the original number.
int CFileException::OsErrorToException(LONG osError)
{
    switch (osError) {
    case 0: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND: return badPath;
    case 4: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case 33: return lockViolation;
    case 112: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return accessDenied;
    default: return genericException;
    }
}

void CFileException::ThrowOsError(LONG osError, LPCSTR fileName)
{
    throw new CFileException(OsErrorToException(osError), osError, fileName);
}

// ---- CFile ----

CFile::CFile(LPCSTR fileName, UINT openFlags)
{
    // The destructor does not run when a constructor throws, so this relies on Open leaving no
    // handle behind when it fails. The local error is copied to the heap because catchers expect a
    // pointer.
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        throw new CFileException(error);
}

CFile::~CFile()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
}

BOOL CFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error)
{
    // An object that is already open is refused rather than reopened; its present file stays open.
    if (m_hFile != INVALID_HANDLE_VALUE || !fileName || !*fileName) {
        if (error)
            *error = CFileException(CFileException::genericException, ERROR_INVALID_PARAMETER, fileName);
        return FALSE;
    }
    DWORD access = 0;
    // modeRead is 0 and cannot be tested as a bit, so the two lowest bits are compared as one
    // value.
    switch (openFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    default: access = GENERIC_READ | GENERIC_WRITE; break;
    }
    DWORD disposition = OPEN_EXISTING;
    // modeNoTruncate counts only together with modeCreate: both open an existing file with its
    // content kept, modeCreate alone empties it, and without modeCreate a missing file is an
    // error.
    if (openFlags & modeCreate)
        disposition = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    HANDLE h = CreateFile(fileName, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (error) {
            LONG os = static_cast<LONG>(GetLastError());
            *error = CFileException(CFileException::OsErrorToException(os), os, fileName);
        }
        return FALSE;
    }
    m_hFile = h;
    // Stored as a full path so that a later change of the current folder does not alter what
    // GetFilePath answers.
    m_strFilePath = FullPath(platform::ResolvePath(fileName));
    return TRUE;
}

void CFile::Close()
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return;
    CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_strFilePath.Empty();
}

void CFile::Abort()
{
    Close();
}

// Call it straight after the failed function, before anything else can change the last error.
void CFile::ThrowLastError() const
{
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFilePath);
}

UINT CFile::Read(void* buffer, UINT count)
{
    DWORD got = 0;
    if (!ReadFile(m_hFile, buffer, count, &got, nullptr))
        ThrowLastError();
    return got;
}

void CFile::Write(const void* buffer, UINT count)
{
    DWORD put = 0;
    if (!WriteFile(m_hFile, buffer, count, &put, nullptr))
        ThrowLastError();
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    // Splits the offset into two halves. Example: 5 GiB is 0x140000000, giving high 1 and low
    // 0x40000000; -1 gives all ones in both halves, which SetFilePointer joins to -1 again.
    LONG high = static_cast<LONG>(static_cast<uint64_t>(offset) >> 32);
    DWORD low = SetFilePointer(m_hFile, static_cast<LONG>(offset), &high, from);
    // 0xFFFFFFFF is also a valid low half of a position, so only the last error tells a failure
    // from a success.
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        ThrowLastError();
    return (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
}

ULONGLONG CFile::GetPosition() const
{
    int fd = platform::FileDescriptorOf(m_hFile);
    off_t pos = fd >= 0 ? ::lseek(fd, 0, SEEK_CUR) : -1;
    if (pos < 0)
        CFileException::ThrowOsError(fd < 0 ? ERROR_INVALID_HANDLE : platform::Win32ErrorFromErrno(errno),
                                     m_strFilePath);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const
{
    DWORD high = 0;
    DWORD low = GetFileSize(m_hFile, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
        ThrowLastError();
    return (static_cast<ULONGLONG>(high) << 32) | low;
}

void CFile::SetLength(ULONGLONG length)
{
    // ftruncate cuts the file or extends it with zeros and leaves the file position where it was.
    int fd = platform::FileDescriptorOf(m_hFile);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(length)) != 0)
        CFileException::ThrowOsError(fd < 0 ? ERROR_INVALID_HANDLE : platform::Win32ErrorFromErrno(errno),
                                     m_strFilePath);
}

void CFile::Flush()
{
    if (m_hFile != INVALID_HANDLE_VALUE && !FlushFileBuffers(m_hFile))
        ThrowLastError();
}

CString CFile::GetFileName() const
{
    return CString(platform::FileNameOf(m_strFilePath.View()));
}

CString CFile::GetFileTitle() const
{
    return CString(platform::FileTitleOf(m_strFilePath.View()));
}

void CFile::Rename(LPCSTR oldName, LPCSTR newName)
{
    if (!MoveFile(oldName, newName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), oldName);
}

void CFile::Remove(LPCSTR fileName)
{
    if (!DeleteFile(fileName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
}

// ---- CStdioFile ----

CStdioFile::CStdioFile(LPCSTR fileName, UINT openFlags)
{
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        throw new CFileException(error);
}

CStdioFile::~CStdioFile()
{
    // Errors are dropped here because a destructor must not throw; call Close to learn of a failed
    // flush. The base destructor closes the handle afterwards.
    if (m_pStream)
        std::fclose(m_pStream);
    m_pStream = nullptr;
}

BOOL CStdioFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error)
{
    if (!CFile::Open(fileName, openFlags, error))
        return FALSE;
    // The stream gets its own descriptor, since fclose closes the one it was given and m_hFile
    // must still be closed separately. Both descriptors share one file position.
    int fd = ::dup(platform::FileDescriptorOf(m_hFile));
    // With fdopen, "w" does not truncate; whether old content survives was settled by CFile::Open.
    const char* mode = (openFlags & 3) == modeRead ? "r" : (openFlags & 3) == modeWrite ? "w" : "r+";
    m_pStream = fd >= 0 ? ::fdopen(fd, mode) : nullptr;
    if (!m_pStream) {
        LONG os = static_cast<LONG>(platform::Win32ErrorFromErrno(errno));
        if (fd >= 0)
            ::close(fd);
        CFile::Close();
        if (error)
            *error = CFileException(CFileException::OsErrorToException(os), os, fileName);
        return FALSE;
    }
    m_text = !(openFlags & typeBinary);
    return TRUE;
}

void CStdioFile::Close()
{
    bool failed = false;
    int err = 0;
    if (m_pStream) {
        failed = std::fclose(m_pStream) != 0;
        // errno is saved before CFile::Close can overwrite it, and the path is copied before that
        // call empties it. The exception comes last, so stream and handle are closed even when the
        // final flush fails.
        err = errno;
        m_pStream = nullptr;
    }
    CString path = m_strFilePath;
    CFile::Close();
    if (failed)
        CFileException::ThrowOsError(static_cast<LONG>(platform::Win32ErrorFromErrno(err)), path);
}

void CStdioFile::Abort()
{
    if (m_pStream)
        std::fclose(m_pStream);
    m_pStream = nullptr;
    CFile::Close();
}

// Moves raw bytes in text mode too; only the string functions treat line ends.
UINT CStdioFile::Read(void* buffer, UINT count)
{
    if (!m_pStream)
        CFileException::ThrowOsError(ERROR_INVALID_HANDLE, m_strFilePath);
    size_t n = std::fread(buffer, 1, count, m_pStream);
    if (n < count && std::ferror(m_pStream))
        CFileException::ThrowOsError(static_cast<LONG>(platform::Win32ErrorFromErrno(errno)), m_strFilePath);
    return static_cast<UINT>(n);
}

void CStdioFile::Write(const void* buffer, UINT count)
{
    if (!m_pStream)
        CFileException::ThrowOsError(ERROR_INVALID_HANDLE, m_strFilePath);
    if (std::fwrite(buffer, 1, count, m_pStream) != count)
        CFileException::ThrowOsError(static_cast<LONG>(platform::Win32ErrorFromErrno(errno)), m_strFilePath);
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from)
{
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    // Any failed seek on an open stream is reported as ERROR_NEGATIVE_SEEK, whatever errno says.
    if (!m_pStream || ::fseeko(m_pStream, static_cast<off_t>(offset), whence) != 0)
        CFileException::ThrowOsError(m_pStream ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_HANDLE, m_strFilePath);
    return GetPosition();
}

ULONGLONG CStdioFile::GetPosition() const
{
    off_t pos = m_pStream ? ::ftello(m_pStream) : -1;
    if (pos < 0)
        CFileException::ThrowOsError(ERROR_INVALID_HANDLE, m_strFilePath);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CStdioFile::GetLength() const
{
    if (!m_pStream)
        CFileException::ThrowOsError(ERROR_INVALID_HANDLE, m_strFilePath);
    // Bytes still in the stream's buffer are not yet part of the size fstat reports.
    std::fflush(m_pStream);
    struct stat st;
    if (::fstat(::fileno(m_pStream), &st) != 0)
        CFileException::ThrowOsError(static_cast<LONG>(platform::Win32ErrorFromErrno(errno)), m_strFilePath);
    return static_cast<ULONGLONG>(st.st_size);
}

void CStdioFile::SetLength(ULONGLONG length)
{
    if (!m_pStream)
        CFileException::ThrowOsError(ERROR_INVALID_HANDLE, m_strFilePath);
    // Buffered bytes go out first; written after the cut, they could lengthen the file again.
    std::fflush(m_pStream);
    if (::ftruncate(::fileno(m_pStream), static_cast<off_t>(length)) != 0)
        CFileException::ThrowOsError(static_cast<LONG>(platform::Win32ErrorFromErrno(errno)), m_strFilePath);
}

// Hands the buffer to the system only, whereas CFile::Flush also waits for the disk.
void CStdioFile::Flush()
{
    if (m_pStream && std::fflush(m_pStream) != 0)
        CFileException::ThrowOsError(static_cast<LONG>(platform::Win32ErrorFromErrno(errno)), m_strFilePath);
}

LPSTR CStdioFile::ReadString(LPSTR buffer, UINT maxLength)
{
    if (!m_pStream)
        CFileException::ThrowOsError(ERROR_INVALID_HANDLE, m_strFilePath);
    if (!buffer || maxLength == 0)
        return nullptr;
    if (maxLength == 1) {
        buffer[0] = '\0';
        return buffer;
    }
    if (!std::fgets(buffer, static_cast<int>(maxLength), m_pStream)) {
        if (std::ferror(m_pStream))
            CFileException::ThrowOsError(static_cast<LONG>(platform::Win32ErrorFromErrno(errno)), m_strFilePath);
        buffer[0] = '\0';
        return nullptr;
    }
    if (m_text) {
        size_t n = std::strlen(buffer);
        if (n >= 2 && buffer[n - 2] == '\r' && buffer[n - 1] == '\n') {
            buffer[n - 2] = '\n';
            buffer[n - 1] = '\0';
        } else if (n >= 1 && buffer[n - 1] == '\r') {
            // The buffer ended between CR and LF: take the LF too.
            int c = std::fgetc(m_pStream);
            // Example: maxLength 4 on the line "ab" CR LF first yields "ab" CR; the LF fetched
            // here makes it "ab\n". Any other character is pushed back for the next read.
            if (c == '\n')
                buffer[n - 1] = '\n';
            else if (c != EOF)
                std::ungetc(c, m_pStream);
        }
    }
    return buffer;
}

BOOL CStdioFile::ReadString(CString& line)
{
    if (!m_pStream)
        CFileException::ThrowOsError(ERROR_INVALID_HANDLE, m_strFilePath);
    std::string text;
    bool any = false;
    int c;
    // any tells an empty line (TRUE, empty text) from the end of the file (FALSE). A last line
    // without a line end still counts as a line.
    while ((c = std::fgetc(m_pStream)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        text.push_back(static_cast<char>(c));
    }
    if (c == EOF && std::ferror(m_pStream))
        CFileException::ThrowOsError(static_cast<LONG>(platform::Win32ErrorFromErrno(errno)), m_strFilePath);
    if (m_text && !text.empty() && text.back() == '\r')
        text.pop_back();
    line = std::move(text);
    return any ? TRUE : FALSE;
}

void CStdioFile::WriteString(LPCSTR text)
{
    if (!text)
        CFileException::ThrowOsError(ERROR_INVALID_PARAMETER, m_strFilePath);
    if (!m_text) {
        Write(text, static_cast<UINT>(std::strlen(text)));
        return;
    }
    std::string out;
    for (const char* p = text; *p; ++p) {
        // A "\n" already preceded by CR gets no second one: "a\nb" becomes "a\r\nb", while
        // "a\r\nb" stays as it is. The check sees this text only, not what an earlier call wrote.
        if (*p == '\n' && (p == text || p[-1] != '\r'))
            out.push_back('\r');
        out.push_back(*p);
    }
    Write(out.data(), static_cast<UINT>(out.size()));
}
