/*
 * Collects the sent commands in a temporary file and renames it to the configured name on
 * Disconnect. Connect goes through Open, Send appends to the open descriptor, and Disconnect,
 * Abandon and the destructor end in Finish, which places or deletes the text. SetFilename has to
 * come before Connect, since Open refuses an empty name.
 */
#include "Cmdengine/CommandTargetFile.h"

#include "Platform/Path.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CCommandTargetFile::CCommandTargetFile() = default;

CCommandTargetFile::~CCommandTargetFile()
{
    Finish(false);
}

HRESULT CCommandTargetFile::SetFilename(const char* name)
{
    m_fileName = name ? name : "";
    return S_OK;
}

HRESULT CCommandTargetFile::Open()
{
    if (m_fileName.GetLength() == 0)
        return E_UNEXPECTED;
    // Must run before m_tempPath is overwritten, or the earlier descriptor would leak and its
    // temporary file would stay behind.
    Finish(false);
    m_finalPath = platform::ResolvePath(static_cast<const char*>(m_fileName));
    // Both names lie in one directory, because rename cannot move a file across file systems.
    std::string temp = m_finalPath + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // created 0600
    if (fd < 0)
        return E_FAIL;
    m_fd = fd;
    m_tempPath = temp;
    m_writeFailed = false;
    return S_OK;
}

HRESULT CCommandTargetFile::Finish(bool place)
{
    if (m_fd < 0)
        return S_OK;
    // A file with a failed write is incomplete: the earlier file stays.
    bool ok = place && !m_writeFailed && ::fsync(m_fd) == 0;
    // close stands first so that it runs even when ok is already false.
    ok = (::close(m_fd) == 0) && ok;
    m_fd = -1;
    m_writeFailed = false;
    if (ok && ::rename(m_tempPath.c_str(), m_finalPath.c_str()) == 0) {
        m_tempPath.clear();
        return S_OK;
    }
    ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
    // With place false, dropping the text is the wanted result and no failure.
    return place ? E_FAIL : S_OK;
}

HRESULT CCommandTargetFile::Connect(int)
{
    CConnectionLock hold(this);
    return Open();
}

HRESULT CCommandTargetFile::Connect(const char*, int)
{
    CConnectionLock hold(this);
    return Open();
}

HRESULT CCommandTargetFile::Disconnect()
{
    CConnectionLock hold(this);
    return Finish(true);
}

HRESULT CCommandTargetFile::Abandon()
{
    CConnectionLock hold(this);
    return Finish(false);
}

void AbandonFileText(CCommandTarget* target)
{
    if (auto* file = dynamic_cast<CCommandTargetFile*>(target))
        file->Abandon();
}

HRESULT CCommandTargetFile::Send(const char* command, char* reply, DWORD replySize)
{
    if (!command || !reply)
        return E_POINTER;
    CConnectionLock hold(this);
    if (m_fd < 0)
        return E_UNEXPECTED;
    if (replySize > 0)
        reply[0] = '\0';
    if (m_writeFailed)
        return E_FAIL;
    if (const HRESULT checked = CheckSendable(command); FAILED(checked))
        return checked;
    const char* p = command;
    size_t left = std::char_traits<char>::length(command);
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, left);
        // A signal came before any byte was taken, so the same bytes are tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_writeFailed = true;
            return E_FAIL;
        }
        // write may take fewer bytes than asked: if it takes 4 of 10, p moves on by 4 and left
        // becomes 6.
        p += n;
        left -= static_cast<size_t>(n);
    }
    return S_OK;
}

HRESULT CCommandTargetFile::IsConnected()
{
    CConnectionLock hold(this);
    return m_fd >= 0 ? S_OK : S_FALSE;
}

HRESULT CCommandTargetFile::GetDeviceType(DWORD* type)
{
    if (!type)
        return E_POINTER;
    *type = DEVICE_TYPE_FILE;
    return S_OK;
}

HRESULT CCommandTargetFile::UseDebugFile(int on)
{
    m_debug = on;
    return S_OK;
}
