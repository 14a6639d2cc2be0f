/*
 * Paths with either separator are turned into names that exist on disk, and names are split,
 * compared and matched. ResolvePath is the one public function that looks at the disk: it
 * normalises the text, then walks it component by component, searching the folder spelled out so
 * far. The other public functions work on the text alone. Case-blind comparison rests on Fold,
 * reached through CompareNoCase or directly from MatchWildcard.
 */
#include "Platform/Path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

namespace platform {

namespace {

char Fold(char c)
{
    // ASCII letters only, whatever the locale; UTF-8 bytes above 0x7F pass unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Exists(const std::string& p)
{
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still counts as an existing
    // entry.
    return ::lstat(p.c_str(), &st) == 0;
}

// The entry of `dir` equal to `name` without regard to case (the lowest in case-blind, then exact
// order when several match); empty when none.
std::string FindNoCase(const std::string& dir, std::string_view name)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return {};
    std::string best;
    while (dirent* e = ::readdir(d)) {
        std::string_view n(e->d_name);
        if (!EqualNoCase(n, name))
            continue;
        // readdir gives no fixed order, so keeping the smallest match makes the answer repeatable:
        // with "a.cfg" and "A.cfg" present, "A.cfg" wins.
        if (best.empty() || n < std::string_view(best))
            best.assign(n);
    }
    ::closedir(d);
    return best;
}

size_t LastSep(std::string_view p)
{
    return p.find_last_of("/\\");
}

} // namespace

std::string NormalizeSlashes(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '\\')
            c = '/';
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out.push_back(c);
    }
    return out;
}

std::string ResolvePath(std::string_view path)
{
    const std::string norm = NormalizeSlashes(path);
    if (norm.empty())
        return norm;
    const bool absolute = norm[0] == '/';
    const bool trailing = norm.size() > 1 && norm.back() == '/';

    // The parts are views into norm, which must stay alive and unchanged until the loop below
    // ends.
    std::vector<std::string_view> parts;
    std::string_view rest(norm);
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view comp = rest.substr(0, slash);
        if (!comp.empty())
            parts.push_back(comp);
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }

    std::string out = absolute ? "/" : "";
    bool onDisk = true;
    for (std::string_view comp : parts) {
        // Taken before the slash is added: for the first component of a relative path it is empty,
        // which FindNoCase reads as the current folder.
        std::string dir = out;
        if (!out.empty() && out.back() != '/')
            out.push_back('/');
        // Dots are copied, not collapsed, so the system resolves ".." after a link. Below a
        // missing component nothing is looked up.
        if (!onDisk || comp == "." || comp == "..") {
            out.append(comp);
            continue;
        }
        std::string exact = out + std::string(comp);
        if (Exists(exact)) {
            out = std::move(exact);
            continue;
        }
        std::string found = FindNoCase(dir, comp);
        if (found.empty()) {
            onDisk = false;
            out.append(comp);
        } else {
            out.append(found);
        }
    }
    // Splitting dropped the final slash. Since runs of slashes are folded, a trailing one implies
    // at least one component, so out is not empty here.
    if (trailing && out.back() != '/')
        out.push_back('/');
    return out;
}

std::string JoinPath(std::string_view head, std::string_view tail)
{
    if (head.empty() || (!tail.empty() && (tail[0] == '/' || tail[0] == '\\')))
        return std::string(tail);
    std::string out(head);
    if (out.back() != '/' && out.back() != '\\')
        out.push_back('/');
    out.append(tail);
    return out;
}

std::string FileNameOf(std::string_view path)
{
    size_t s = LastSep(path);
    return std::string(s == std::string_view::npos ? path : path.substr(s + 1));
}

std::string FolderOf(std::string_view path)
{
    size_t s = LastSep(path);
    if (s == std::string_view::npos)
        return {};
    if (s == 0)
        return std::string(path.substr(0, 1));
    return std::string(path.substr(0, s));
}

std::string FileTitleOf(std::string_view path)
{
    std::string name = FileNameOf(path);
    // The last dot decides even at the start of the name: ".profile" has an empty title and the
    // extension "profile".
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ExtensionOf(std::string_view path)
{
    std::string name = FileNameOf(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return CompareNoCase(a, b) == 0;
}

int CompareNoCase(std::string_view a, std::string_view b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes above 0x7F sort after ASCII whether or not char is
        // signed.
        unsigned char x = static_cast<unsigned char>(Fold(a[i]));
        unsigned char y = static_cast<unsigned char>(Fold(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool MatchWildcard(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*" || pattern == "*")
        return true;
    // A trailing ".*" also matches a name without a dot.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos &&
        MatchWildcard(pattern.substr(0, pattern.size() - 2), name))
        return true;
    // Greedy match with one back-tracking point per star.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // The last star takes one more character and matching restarts after it. With "a*c"
            // and "abcc" the star first takes nothing, then "b", then "bc", and the final "c"
            // fits.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "ab**" accepts "ab".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace platform
