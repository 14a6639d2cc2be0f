/*
 * Checks mail addresses and gets the support text out to a file or a printer. Saving and printing
 * both write a private temporary file first, looping until every byte is written, and treat a
 * failed write or close as failure. Saving then renames the file over the target, while printing
 * passes its name to the command found by PrintCommandPath and deletes it.
 */
#include "Stageverify/TechInfoText.h"

#include "Platform/Files.h"
#include "Platform/Process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

namespace stageverify {

bool IsMailAddress(const std::string& address)
{
    if (address.empty() || address.size() > 254)
        return false;
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7f || c == '<' || c == '>' || c == '"' || c == '\\' || c == ',' || c == ';' ||
            c == '?' || c == '&' || c == '%')
            return false;
    size_t at = address.find('@');
    if (at == 0 || at == std::string::npos || address.find('@', at + 1) != std::string::npos)
        return false;
    const std::string domain = address.substr(at + 1);
    size_t dot = domain.rfind('.');
    // The last dot needs text on both sides: for "b.cd" dot is 1 and 2 < 4 passes, while for "b."
    // 2 < 2 fails.
    return dot != std::string::npos && dot > 0 && dot + 1 < domain.size() && domain.find("..") == std::string::npos &&
           domain[0] != '.';
}

bool SaveOwnerOnly(const std::string& path, const std::string& text)
{
    if (path.empty())
        return false;
    // The temporary file sits beside the target because rename replaces a file in one step only
    // within the same file system. mkstemp writes the real name into temp, which the rename needs.
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The data is forced to disk before the rename, so the new name never points at contents still
    // unwritten. Until the rename succeeds an existing file keeps its old text.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::string PrintCommandPath()
{
    const char* configured = std::getenv("TRELLAN_PRINT_COMMAND");
    // An unset, empty or relative setting falls through to the fixed list.
    if (configured && configured[0] == '/')
        return configured;
    for (const char* p : {"/usr/bin/lp", "/usr/local/bin/lp", "/bin/lp"})
        if (::access(p, X_OK) == 0)
            return p;
    return {};
}

PrintResult PrintText(const std::string& text)
{
    const std::string command = PrintCommandPath();
    if (command.empty())
        return PrintResult::NoPrintCommand;
    char folder[MAX_PATH + 1] = {};
    DWORD n = GetTempPathA(sizeof folder, folder);
    // GetTempPathA returns 0 on failure and the needed size when the buffer is too small, so only
    // a length below the buffer size is a usable path.
    std::string dir = n > 0 && n < sizeof folder ? std::string(folder, n) : std::string("/tmp/");
    if (dir.back() != '/')
        dir += '/';
    std::string temp = dir + "techinfo-XXXXXX";
    int fd = ::mkstemp(temp.data());  // 0600, a name no one else holds
    if (fd < 0)
        return PrintResult::Failed;
    size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(w);
    }
    ok = ::close(fd) == 0 && ok;
    PrintResult result = PrintResult::Failed;
    if (ok) {
        platform::ProcessResult r = platform::RunProgram(command, {temp}, 60000);
        if (r.Succeeded())
            result = PrintResult::Printed;
    }
    ::unlink(temp.c_str());
    return result;
}

}  // namespace stageverify
