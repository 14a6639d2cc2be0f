/*
 * Chooses the data folder, brings earlier files into it and words the result for the user.
 * MoveEarlierData lists the candidates, skips those whose line is already in the record, finds a
 * free name for each remaining file and places it by rename or copy. What happened is gathered in
 * a Moved, which Note turns into text. The record links one start to the next: its lines must be
 * built the same way when written and when looked up, or files would be copied and links told
 * again.
 */
#include "Trellan/DataFolder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace data_folder {

// An empty variable counts as unset, and a relative XDG path is passed over: with no dataDir,
// "data" and home "/home/u" the result is "/home/u/.local/share/trellan". dataDir is taken as
// given, even if relative. No folder is created here.
std::string Choose(const char* dataDir, const char* xdgDataHome, const char* home)
{
    if (dataDir && *dataDir)
        return dataDir;
    if (xdgDataHome && xdgDataHome[0] == '/')
        return std::string(xdgDataHome) + "/trellan";
    if (home && *home)
        return std::string(home) + "/.local/share/trellan";
    return {};
}

namespace {

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: tolower is undefined for the negative values that bytes
    // from 0x80 up have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

bool IsEarlierData(const std::string& name)
{
    const std::string lower = Lower(name);
    if (lower == "trellan.stm" || lower == "trellan.ini")
        return true;
    // Something must stand before the extension: "a.CFG" matches, ".cfg" alone does not.
    return lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".cfg") == 0;
}

namespace {

// Names are compared whatever their case: files are found that way.
using Taken = std::set<std::string>;

// Collects names of entries of whatever kind, including dangling links. A read error ends the
// listing early, so the set is a first guess; the exclusive rename or create in Place has the last
// word on whether a name is free.
Taken NamesIn(const fs::path& folder)
{
    Taken taken;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        taken.insert(Lower(it->path().filename().string()));
    return taken;
}

// The name itself when the data folder has none like it, else "Name (earlier).ext",
// "Name (earlier 2).ext", ...; "" when all are taken.
std::string FreeName(const std::string& name, const Taken& taken)
{
    if (!taken.count(Lower(name)))
        return name;
    // The last dot starts the extension: "a.b.cfg" becomes "a.b (earlier).cfg". A name whose last
    // dot comes first is all stem. The loop offers 99 names, up to "(earlier 99)".
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = stem.size() == name.size() ? std::string() : name.substr(dot);
    for (int i = 1; i < 100; ++i) {
        const std::string other = stem + (i == 1 ? " (earlier)" : " (earlier " + std::to_string(i) + ")") + ext;
        if (!taken.count(Lower(other)))
            return other;
    }
    return {};
}

enum class Outcome { Moved, Copied, Taken, Failed };

// Copies into a file that does not exist yet (a link of that name, even dangling, refuses it),
// with the original's permissions and times; a copy that is not complete is removed.
Outcome Copy(const std::string& from, const std::string& to)
{
    // O_NOFOLLOW refuses a link as the last part of the path, and fstat then checks the file
    // really opened, whatever the name has come to mean since the listing.
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return Outcome::Failed;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return Outcome::Failed;
    }
    // O_EXCL makes the test for an existing name and the creation one step, so a file that appears
    // meanwhile is not overwritten.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        // Read before close, which may change errno.
        const bool taken = errno == EEXIST;
        ::close(in);
        return taken ? Outcome::Taken : Outcome::Failed;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        // write may take fewer bytes than offered: of 65536 it may take 40000, and the next round
        // offers the other 25536. A result of 0 counts as failure, which keeps the loop from
        // spinning.
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
        if (!ok)
            break;
    }
    // The times are set after the last write, since writing would change them again. fsync comes
    // before success is reported because Place may then delete the original.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ok = ok && ::futimens(out, times) == 0 && ::fsync(out) == 0;
    // close stands first so that it runs even when ok is already false; it can also report a late
    // write error.
    ok = ::close(out) == 0 && ok;
    ::close(in);
    // Reached only after the exclusive create succeeded, so the file removed is the one made here,
    // not one the user had.
    if (!ok)
        ::unlink(to.c_str());
    return ok ? Outcome::Copied : Outcome::Failed;
}

// Moves one file without replacing anything: a rename on one file system, else a copy whose
// original is removed once the copy is complete. A program folder that cannot be changed keeps
// the original (Copied).
Outcome Place(const std::string& from, const std::string& to, bool fromWritable)
{
    if (fromWritable) {
        // RENAME_NOREPLACE fails with EEXIST instead of replacing the target. Other errors, such
        // as source and target on different file systems, fall through to the copy.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return Outcome::Moved;
        if (errno == EEXIST)
            return Outcome::Taken;
    }
    const Outcome copied = Copy(from, to);
    if (copied != Outcome::Copied)
        return copied;
    // If the original cannot be removed the outcome is Copied, not Moved, so the caller records
    // the file and the next start does not copy it again.
    return fromWritable && ::unlink(from.c_str()) == 0 ? Outcome::Moved : Outcome::Copied;
}

std::string ReadRecord(const std::string& path)
{
    // At most 1048576 bytes are read. A record that does not exist yet reads as empty text, since
    // gcount is then 0.
    constexpr size_t kRecordMax = 1 << 20;
    std::ifstream in(path, std::ios::binary);
    std::string text(kRecordMax, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

void Remember(const std::string& path, const std::string& line)
{
    // O_APPEND keeps the earlier lines. If the record cannot be opened, the line is dropped
    // without a message and the files already placed stay where they are.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::fprintf(stderr, "trellan: the record %s is incomplete\n", Shown(path).c_str());
    ::close(fd);
}

std::string Quoted(const std::string& name)
{
    return "\"" + Shown(name) + "\"";
}

std::string List(const std::vector<Placed>& files)
{
    std::string out;
    for (const Placed& file : files) {
        out += (out.empty() ? "" : ", ") + Quoted(file.from);
        if (file.to != file.from)
            out += " as " + Quoted(file.to);
    }
    return out;
}

std::string List(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : ", ") + Quoted(name);
    return out;
}

std::string List(const std::vector<Link>& links)
{
    std::string out;
    for (const Link& link : links)
        out += (out.empty() ? "" : ", ") + Quoted(link.name) + " (to " + Quoted(link.target) + ")";
    return out;
}

// The length of the UTF-8 sequence at text[i] that is no control character; 0 when there is none.
size_t PrintableSequence(std::string_view text, size_t i)
{
    // A position past the end reads as 0, which no range below accepts, so a sequence cut off by
    // the end of the text is refused without further length tests.
    const auto byte = [&](size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
    const auto tail = [&](size_t k) { return byte(k) >= 0x80 && byte(k) <= 0xBF; };
    const unsigned c = byte(0);
    // Leads 0xC0 and 0xC1 are left out because they could only encode ASCII in overlong form.
    if (c >= 0xC2 && c <= 0xDF)  // two bytes; U+0080..U+009F are the C1 controls
        return tail(1) && !(c == 0xC2 && byte(1) <= 0x9F) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // The second byte has a narrower range after two leads: after 0xE0 it excludes overlong
        // forms, after 0xED the surrogates U+D800 to U+DFFF.
        const unsigned low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
        return byte(1) >= low && byte(1) <= high && tail(2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // After 0xF0 the limit excludes overlong forms, after 0xF4 code points above U+10FFFF.
        const unsigned low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
        return byte(1) >= low && byte(1) <= high && tail(2) && tail(3) ? 4 : 0;
    }
    return 0;
}

bool Renamed(const std::vector<Placed>& files)
{
    return std::any_of(files.begin(), files.end(), [](const Placed& f) { return f.from != f.to; });
}

}  // namespace

std::string Shown(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char escaped[8];
        if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else if (const size_t n = c >= 0x80 ? PrintableSequence(text, i) : 0) {
            out.append(text, i, n);
            i += n;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            std::snprintf(escaped, sizeof escaped, "\\u00%02X", static_cast<unsigned char>(text[i + 1]));
            out += escaped;
            i += 2;
        } else {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
            ++i;
        }
    }
    return out;
}

// The name comes last, so blanks in it do no harm. LF and CR are escaped to keep the record at one
// line per file, and % so that an escape cannot be confused with a name: "a%b.cfg" of 120 bytes
// gives "120 <time> a%25b.cfg".
std::string CopiedLine(const std::string& name, unsigned long long size, long long mtimeNs)
{
    std::string line = std::to_string(size) + " " + std::to_string(mtimeNs) + " ";
    for (const char c : name) {
        if (c == '\n' || c == '\r' || c == '%') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            line += hex;
        } else {
            line += c;
        }
    }
    return line;
}

// Compares whole lines, so "12 5 a.cfg" is not found inside "112 5 a.cfg". A last line without a
// line end counts too.
bool HasLine(const std::string& record, const std::string& line)
{
    for (size_t pos = 0; pos < record.size();) {
        size_t end = record.find('\n', pos);
        if (end == std::string::npos)
            end = record.size();
        if (std::string_view(record).substr(pos, end - pos) == line)
            return true;
        pos = end + 1;
    }
    return false;
}

Moved MoveEarlierData(const std::string& from, const std::string& to, bool fromWritable)
{
    Moved result;
    std::error_code ec;
    // When both paths are the same folder there is nothing to move; without this test the files
    // would meet their own names and be renamed.
    if (from.empty() || to.empty() || fs::equivalent(from, to, ec))
        return result;
    // The names are gathered before anything is moved, because a directory changed while it is
    // being read may or may not show the changed entries.
    std::vector<std::string> names, links;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (!IsEarlierData(name))
            continue;
        // The link test must come first: is_regular_file follows links and would take a link to a
        // file for the file.
        if (it->is_symlink(kind))
            links.push_back(name);
        else if (it->is_regular_file(kind))
            names.push_back(name);
    }
    // Sorting makes the new names and the report independent of directory order.
    std::sort(names.begin(), names.end());
    std::sort(links.begin(), links.end());
    const std::string recordPath = (fs::path(to) / kCopiedRecord).string();
    const std::string record = ReadRecord(recordPath);
    for (const std::string& name : links) {
        const std::string source = (fs::path(from) / name).string();
        struct stat st {};
        std::error_code unread;
        const fs::path target = fs::read_symlink(source, unread);
        if (::lstat(source.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || unread)
            continue;
        // Told once: the record remembers the link as it is (a changed one is told again).
        const std::string line = "link " + CopiedLine(name + " -> " + target.string(), 0,
                                                      static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL +
                                                          st.st_mtim.tv_nsec);
        if (HasLine(record, line))
            continue;
        result.links.push_back({name, target.string()});
        Remember(recordPath, line);
    }
    Taken taken = NamesIn(to);
    for (const std::string& name : names) {
        const std::string source = (fs::path(from) / name).string();
        struct stat st {};
        // Looked at again because the entry may have changed since the listing. Size and time must
        // be taken now, as a successful move leaves no source to ask.
        if (::lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const std::string line = CopiedLine(name, static_cast<unsigned long long>(st.st_size),
                                            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec);
        // A source edited since its copy has another size or time, so it does not match and is
        // copied again under a free name.
        if (HasLine(record, line))
            continue;  // copied at an earlier start
        Outcome outcome = Outcome::Taken;
        std::string target;
        while (outcome == Outcome::Taken) {
            target = FreeName(name, taken);
            if (target.empty()) {
                outcome = Outcome::Failed;
                break;
            }
            // Entered before the attempt, for two reasons: if Place answers Taken, FreeName goes
            // on to the next name and the loop ends; and of "A.cfg" and "a.cfg" the second becomes
            // "a (earlier).cfg".
            taken.insert(Lower(target));
            outcome = Place(source, (fs::path(to) / target).string(), fromWritable);
        }
        if (outcome == Outcome::Moved) {
            result.moved.push_back({name, target});
        } else if (outcome == Outcome::Copied) {
            result.copied.push_back({name, target});
            // Copies are recorded because their source remains and would be found at the next
            // start; moved files are gone from there.
            Remember(recordPath, line);
        } else {
            result.kept.push_back(name);
        }
    }
    return result;
}

std::string Note(const Moved& result, const std::string& fromFolder, const std::string& toFolder)
{
    if (result.moved.empty() && result.copied.empty() && result.kept.empty() && result.links.empty())
        return {};
    const std::string from = Shown(fromFolder), to = Shown(toFolder);
    std::string text = "Your data now lives in " + to + ".";
    if (!result.moved.empty())
        text += " Moved there from " + from + ": " + List(result.moved) + ".";
    if (!result.copied.empty())
        text += " Copied there from " + from + ", which cannot be changed, so the files there stay as they are: " +
                List(result.copied) + ".";
    // One renamed file in either list is enough for this sentence, since a name changes when the
    // data folder already had it in some case.
    if (Renamed(result.moved) || Renamed(result.copied))
        text += " The files the data folder had of those names are left as they were.";
    if (!result.kept.empty())
        text += " Left in " + from + ", because they could not be copied: " + List(result.kept) + ".";
    if (!result.links.empty())
        text += " Left in " + from + ", because they are links, which are not followed: " + List(result.links) +
                ". Copy what they name into " + to + " if it is still wanted.";
    return text;
}

}  // namespace data_folder
