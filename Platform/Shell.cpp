/*
 * Maps Windows shell folder numbers to XDG folders, keeps shortcuts there as .desktop files, and
 * hands web addresses and documents to an external opener. CreateShortcut quotes each argument for
 * Exec and then escapes the whole value; ResolveShortcut undoes the two layers in the opposite
 * order. The overloads taking a folder number and a name build a path and pass it to the overloads
 * that take a file. No state is kept between calls: folders are read from the environment each
 * time.
 */
#include "Platform/Shell.h"

#include "Platform/Process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Only an absolute path counts; a relative, empty or unset variable gives an empty string, which
// makes the callers use their defaults.
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return (v && v[0] == '/') ? std::string(v) : std::string();
}

std::string Home()
{
    std::string h = Env("HOME");
    return h.empty() ? std::string("/tmp") : h;
}

// The first absolute entry of a colon-separated list: ":share:/opt/share:/usr/share" gives
// "/opt/share". The fallback serves when the variable is unset or has no such entry.
std::string FirstOfList(const char* name, const char* fallback)
{
    const char* v = std::getenv(name);
    std::string list = v ? v : "";
    size_t start = 0;
    while (start <= list.size()) {
        size_t colon = list.find(':', start);
        std::string item = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!item.empty() && item[0] == '/')
            return item;
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return fallback;
}

std::string DataHome()
{
    std::string d = Env("XDG_DATA_HOME");
    return d.empty() ? Home() + "/.local/share" : d;
}

std::string ConfigHome()
{
    std::string d = Env("XDG_CONFIG_HOME");
    return d.empty() ? Home() + "/.config" : d;
}

std::string Desktop()
{
    std::string d = Env("XDG_DESKTOP_DIR");
    return d.empty() ? Home() + "/Desktop" : d;
}

// Creates each level in turn: "/a/b" makes "/a", then "/a/b". Levels made before a failure are
// left in place.
bool MakeDirs(const std::string& path)
{
    if (path.empty())
        return false;
    std::string cur;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        cur = path.substr(0, pos);
        if (cur.empty())
            continue;
        if (::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    // EEXIST is also what mkdir reports for a plain file of that name, so the result is checked to
    // be a directory.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasControl(const std::string& s)
{
    // The bytes are read as unsigned: where char is signed, the bytes of a UTF-8 sequence would be
    // negative and count as control characters.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

std::string DirName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A path ending in a slash gives an empty name, which IsValidShortcutName then refuses.
std::string BaseName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file itself, or the one in its folder whose name differs only by case.
std::string FindFile(const std::string& file)
{
    struct stat st;
    // lstat counts a link with a missing target as present, so such a link can still be replaced
    // or deleted. When nothing matches, the path comes back unchanged and can serve as the name of
    // a new file.
    if (::lstat(file.c_str(), &st) == 0)
        return file;
    std::string dir = DirName(file), base = BaseName(file);
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return file;
    std::string found = file;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, base.c_str()) == 0) {
            found = (dir == "/" ? "" : dir) + "/" + e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// Quoting of one Exec argument (desktop entry rules): reserved characters force double quotes,
// inside which '"', '`', '$' and '\' are escaped; '%' is doubled.
std::string QuoteExecArg(const std::string& arg)
{
    static const char* reserved = " \t\n\"'\\><~|&;$*?#()`";
    // An empty argument is quoted too, otherwise it would vanish from the line. "/opt/My App/50%"
    // becomes "/opt/My App/50%%" with the quotes written out, because of the blank.
    bool quote = arg.empty() || arg.find_first_of(reserved) != std::string::npos;
    std::string out;
    if (quote)
        out += '"';
    for (char c : arg) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    if (quote)
        out += '"';
    return out;
}

// Escapes of a desktop entry string value.
std::string EscapeValue(const std::string& v)
{
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == ' ' && i == 0)
            out += "\\s";
        else
            out += c;
    }
    return out;
}

// An unknown escape keeps its backslash, and so does a lone backslash at the end, so text that was
// not escaped comes through unchanged.
std::string UnescapeValue(const std::string& v)
{
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            char n = v[++i];
            switch (n) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default: out += '\\'; out += n; break;
            }
        } else {
            out += v[i];
        }
    }
    return out;
}

// Splits an Exec value into arguments; false when a quote is left open.
bool ParseExec(const std::string& exec, std::vector<std::string>& args)
{
    args.clear();
    size_t i = 0;
    while (i < exec.size()) {
        while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t'))
            ++i;
        if (i >= exec.size())
            break;
        std::string arg;
        bool fieldCodeOnly = false;
        // Quotes count only at the start of an argument, and the closing quote ends it: "a"b is
        // read as the two arguments a and b.
        if (exec[i] == '"') {
            ++i;
            bool closed = false;
            while (i < exec.size()) {
                char c = exec[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // Inside quotes a backslash makes the next character literal, undoing
                // QuoteExecArg.
                if (c == '\\' && i < exec.size())
                    c = exec[i++];
                arg += c;
            }
            if (!closed)
                return false;
        } else {
            while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t')
                arg += exec[i++];
            // A bare field code such as %U marks a place for files or addresses and is no argument
            // of the shortcut, so it is dropped; %% is a literal percent sign.
            if (arg.size() == 2 && arg[0] == '%' && arg[1] != '%')
                fieldCodeOnly = true;
        }
        if (fieldCodeOnly)
            continue;
        // Doubled percent signs become single here, so x%% gives x%. This runs after the field
        // code test, which has to see the raw text.
        std::string unpct;
        for (size_t k = 0; k < arg.size(); ++k) {
            if (arg[k] == '%' && k + 1 < arg.size() && arg[k + 1] == '%')
                ++k;
            unpct += arg[k];
        }
        args.push_back(unpct);
    }
    return true;
}

bool WriteWhole(const std::string& file, const std::string& text)
{
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // replaces the old file in one step. Readers see the old text or the new, not a half-written
    // file.
    std::string tmpl = file + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    bool ok = true;
    size_t sent = 0;
    while (ok && sent < text.size()) {
        // A short write continues from sent and an interrupted one is tried again; any other
        // result gives up.
        ssize_t w = ::write(fd, text.data() + sent, text.size() - sent);
        if (w > 0)
            sent += static_cast<size_t>(w);
        else if (!(w < 0 && errno == EINTR))
            ok = false;
    }
    // mkstemp creates the file readable by its owner only, so the mode is widened here. fsync
    // comes before the rename, so the final name is not given to data that failed to reach the
    // disk.
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // close stands first in the expression so that it runs even after an earlier failure.
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(name.data(), file.c_str()) == 0;
    if (!ok)
        ::unlink(name.data());
    return ok;
}

bool IsHttpUrl(const std::string& url)
{
    if (url.size() > 2048 || HasControl(url) || url.find(' ') != std::string::npos)
        return false;
    for (const char* scheme : {"http://", "https://"}) {
        size_t n = std::strlen(scheme);
        if (url.size() > n && ::strncasecmp(url.c_str(), scheme, n) == 0) {
            char first = url[n];
            return first != '/' && first != '\\';
        }
    }
    return false;
}

}  // namespace

// Only names the folder; nothing is created, and the create flag is masked off before the choice.
// An unknown number gives an empty string, which callers treat as failure. The common folders use
// the first absolute entry of the system lists, and the common desktop falls back to the user's
// own.
std::string SpecialFolderPath(int csidl)
{
    switch (csidl & ~CSIDL_FLAG_CREATE) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        return Desktop();
    case CSIDL_STARTMENU:
        return DataHome() + "/applications";
    case CSIDL_PROGRAMS:
        return DataHome() + "/applications/programs";
    case CSIDL_STARTUP:
        return ConfigHome() + "/autostart";
    case CSIDL_COMMON_STARTMENU:
        return FirstOfList("XDG_DATA_DIRS", "/usr/local/share") + "/applications";
    case CSIDL_COMMON_PROGRAMS:
        return FirstOfList("XDG_DATA_DIRS", "/usr/local/share") + "/applications/programs";
    case CSIDL_COMMON_STARTUP:
        return FirstOfList("XDG_CONFIG_DIRS", "/etc/xdg") + "/autostart";
    case CSIDL_COMMON_DESKTOPDIRECTORY: {
        std::string d = Env("TRELLAN_COMMON_DESKTOP_DIR");
        return d.empty() ? Desktop() : d;
    }
    case CSIDL_APPDATA:
        return DataHome();
    default:
        return {};
    }
}

// A name must be a single path component, since it is joined to a folder as it stands. The length
// is counted in bytes, not characters.
bool IsValidShortcutName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.size() < 200 && !HasControl(name) &&
           name.find_first_of("/\\") == std::string::npos;
}

// An empty result stands for an unknown folder or an invalid name; the overloads below turn it
// into E_INVALIDARG or false.
std::string ShortcutFile(int csidl, const std::string& name)
{
    std::string dir = SpecialFolderPath(csidl);
    if (dir.empty() || !IsValidShortcutName(name))
        return {};
    return dir + "/" + name + ".desktop";
}

// A quote switches quoting on or off anywhere in a word and is dropped itself; a backslash has no
// special meaning. The text a"b c"d "" gives two arguments, "ab cd" and an empty one. An open
// quote runs to the end of the text.
std::vector<std::string> SplitArguments(const std::string& text)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= text.size())
            break;
        std::string arg;
        bool inQuote = false;
        while (i < text.size() && (inQuote || (text[i] != ' ' && text[i] != '\t'))) {
            if (text[i] == '"')
                inQuote = !inQuote;
            else
                arg += text[i];
            ++i;
        }
        out.push_back(arg);
    }
    return out;
}

std::string JoinArguments(const std::vector<std::string>& args)
{
    std::string out;
    for (const auto& a : args) {
        if (!out.empty())
            out += ' ';
        // Without quotes an empty argument would disappear, and one with a blank would be split in
        // two, when SplitArguments reads the text again.
        if (a.empty() || a.find_first_of(" \t") != std::string::npos)
            out += '"' + a + '"';
        else
            out += a;
    }
    return out;
}

HRESULT CreateShortcut(const std::string& file, const ShortcutInfo& info)
{
    // The length limit includes the extension here: a name of 191 bytes plus the 8 of ".desktop"
    // gives 199, the longest accepted.
    if (file.empty() || file[0] != '/' || !IsValidShortcutName(BaseName(file)))
        return E_INVALIDARG;
    if (info.target.empty() || info.target[0] != '/')
        return E_INVALIDARG;
    // A line break in one of these values would end its line in the file and start another entry,
    // so control characters are refused before anything is written.
    if (HasControl(info.target) || HasControl(info.arguments) || HasControl(info.workingDir) ||
        HasControl(info.description))
        return E_INVALIDARG;
    std::string dir = DirName(file);
    if (!MakeDirs(dir))
        return E_FAIL;

    // The target and each argument are quoted one by one, so blanks inside them survive while
    // those between them separate. EscapeValue is applied to the joined line later and doubles the
    // backslashes added here.
    std::string exec = QuoteExecArg(info.target);
    for (const auto& a : SplitArguments(info.arguments))
        exec += ' ' + QuoteExecArg(a);
    std::string name = BaseName(file);
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0)
        name.resize(name.size() - 8);
    // Without a working folder the program starts in the folder of its own file.
    std::string working = info.workingDir.empty() ? DirName(info.target) : info.workingDir;

    std::ostringstream text;
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Version=1.0\n"
         << "Name=" << EscapeValue(info.description.empty() ? name : info.description) << "\n";
    if (!info.description.empty())
        text << "Comment=" << EscapeValue(info.description) << "\n";
    text << "Exec=" << EscapeValue(exec) << "\n"
         << "Path=" << EscapeValue(working) << "\n"
         << "Terminal=" << (info.terminal ? "true" : "false") << "\n";
    // FindFile picks an existing shortcut whose name differs only by case, so it is replaced
    // rather than joined by a second one.
    return WriteWhole(FindFile(file), text.str()) ? S_OK : E_FAIL;
}

// Fills *info only on success; on failure it is left as it was. A file that reads well but is no
// application entry with a usable Exec line answers ERROR_INVALID_DATA as an HRESULT.
HRESULT ResolveShortcut(const std::string& file, ShortcutInfo* info)
{
    if (!info)
        return E_POINTER;
    if (!ShortcutExists(file))
        return E_FAIL;
    std::ifstream in(FindFile(file));
    if (!in)
        return E_FAIL;
    std::string line, group, type, exec, path, name, comment, terminal;
    bool haveExec = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            group = line;
            continue;
        }
        // Keys of other groups, such as extra actions with an Exec of their own, must not replace
        // those of the main entry.
        if (group != "[Desktop Entry]")
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        // Blanks are trimmed before the escapes are undone, so a leading blank written as \s
        // survives.
        while (!value.empty() && value.front() == ' ')
            value.erase(value.begin());
        value = UnescapeValue(value);
        // Keys must match exactly, so a translated one such as Name[de] is ignored. When a key is
        // repeated, the last line wins.
        if (key == "Type")
            type = value;
        else if (key == "Exec") {
            exec = value;
            haveExec = true;
        } else if (key == "Path")
            path = value;
        else if (key == "Name")
            name = value;
        else if (key == "Comment")
            comment = value;
        else if (key == "Terminal")
            terminal = value;
    }
    std::vector<std::string> args;
    // exec has lost its value escapes by now, so ParseExec sees just the quoting. An open quote,
    // or a line with nothing but field codes, is refused.
    if (type != "Application" || !haveExec || !ParseExec(exec, args) || args.empty())
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    ShortcutInfo r;
    r.target = args[0];
    args.erase(args.begin());
    r.arguments = JoinArguments(args);
    r.workingDir = path;
    // CreateShortcut writes Comment only for a given description, so for a shortcut made without
    // one this answers its name.
    r.description = comment.empty() ? name : comment;
    r.terminal = terminal == "true";
    *info = r;
    return S_OK;
}

// S_FALSE tells that there was nothing to delete. lstat and unlink act on a link itself, not on
// its target, and a directory is refused.
HRESULT DeleteShortcut(const std::string& file)
{
    if (file.empty())
        return E_INVALIDARG;
    std::string real = FindFile(file);
    struct stat st;
    if (::lstat(real.c_str(), &st) != 0)
        return S_FALSE;
    if (S_ISDIR(st.st_mode))
        return E_FAIL;
    return ::unlink(real.c_str()) == 0 ? S_OK : E_FAIL;
}

// Follows links, unlike DeleteShortcut: a link whose target is missing does not exist here but can
// still be deleted.
bool ShortcutExists(const std::string& file)
{
    if (file.empty())
        return false;
    struct stat st;
    return ::stat(FindFile(file).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

HRESULT CreateShortcut(int csidl, const std::string& name, const ShortcutInfo& info)
{
    std::string file = ShortcutFile(csidl, name);
    return file.empty() ? E_INVALIDARG : CreateShortcut(file, info);
}

HRESULT DeleteShortcut(int csidl, const std::string& name)
{
    std::string file = ShortcutFile(csidl, name);
    return file.empty() ? E_INVALIDARG : DeleteShortcut(file);
}

bool ShortcutExists(int csidl, const std::string& name)
{
    std::string file = ShortcutFile(csidl, name);
    return !file.empty() && ShortcutExists(file);
}

// A configured absolute path is taken without a check that it can run. When none of the usual
// places has an executable, the first of them is still answered, and StartProgram decides the
// outcome.
std::string UrlOpenerPath()
{
    std::string configured = Env("TRELLAN_URL_OPENER");
    if (!configured.empty())
        return configured;
    for (const char* p : {"/usr/bin/xdg-open", "/usr/local/bin/xdg-open", "/bin/xdg-open"})
        if (::access(p, X_OK) == 0)
            return p;
    return "/usr/bin/xdg-open";
}

// S_OK tells that the opener was started, not that the page was shown.
HRESULT OpenURL(const std::string& url)
{
    if (!IsHttpUrl(url))
        return E_INVALIDARG;
    return StartProgram(UrlOpenerPath(), {url}) ? S_OK : E_FAIL;
}

HRESULT OpenDocument(const std::string& path)
{
    // The leading slash also keeps the opener from taking the path for an option.
    if (path.empty() || path[0] != '/' || HasControl(path))
        return E_INVALIDARG;
    struct stat st;
    std::string real = FindFile(path);
    // FindFile may also answer a directory or a missing path, so the result must still prove to be
    // a regular file. The name as found on disk is what the opener gets.
    if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return E_INVALIDARG;
    return StartProgram(UrlOpenerPath(), {real}) ? S_OK : E_FAIL;
}

}  // namespace platform

// path must hold MAX_PATH bytes. It is emptied first, so it stays an empty string after any later
// failure.
BOOL SHGetSpecialFolderPath(HWND, char* path, int csidl, BOOL create)
{
    if (!path)
        return FALSE;
    path[0] = '\0';
    std::string dir = platform::SpecialFolderPath(csidl);
    // A length equal to MAX_PATH is too long already, since the closing zero needs a byte.
    if (dir.empty() || dir.size() >= MAX_PATH)
        return FALSE;
    // Either the argument or the flag inside csidl asks for creation; if that fails, the path is
    // not handed out.
    if ((create || (csidl & CSIDL_FLAG_CREATE)) && !platform::MakeDirs(dir))
        return FALSE;
    std::memcpy(path, dir.c_str(), dir.size() + 1);
    return TRUE;
}

BOOL SHGetSpecialFolderPathA(HWND owner, char* path, int csidl, BOOL create)
{
    return SHGetSpecialFolderPath(owner, path, csidl, create);
}
