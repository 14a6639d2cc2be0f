#include "Platform/Profile.h"

#include "Platform/Files.h"
#include "Platform/Path.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

std::string_view Trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

struct Entry {
    size_t line = 0;
    std::string key;
    std::string value;
    bool hasEquals = false;
};

std::string SectionLine(std::string_view name)
{
    std::string line;
    line.reserve(name.size() + 2);
    line.push_back('[');
    line.append(name);
    line.push_back(']');
    return line;
}

struct Section {
    std::string name;
    size_t header;
    size_t end; // one past the section's last line
    std::vector<Entry> entries;
};

// Position after the section's last key line (right after the header when it has none), so
// comments and blank lines before the next section stay with that section.
size_t EndOfContent(const Section& s)
{
    return s.entries.empty() ? s.header + 1 : s.entries.back().line + 1;
}

// A parsed file: its lines (without line ends), the sections found in them, and the line end the
// file uses (CR LF unless its first line ends in LF alone), which a rewrite keeps.
struct IniData {
    std::vector<std::string> lines;
    std::vector<Section> sections;
    std::string lineEnd = "\r\n";

    // The entry a section's line makes (false for blank lines and comments).
    bool ParseEntry(size_t i, Entry& out) const
    {
        std::string_view t = Trim(lines[i]);
        if (t.empty() || t[0] == ';')
            return false;
        size_t eq = t.find('=');
        if (eq == std::string_view::npos)
            out = Entry{i, std::string(t), {}, false};
        else
            out = Entry{i, std::string(Trim(t.substr(0, eq))), std::string(Trim(t.substr(eq + 1))), true};
        return true;
    }

    void Index()
    {
        sections.clear();
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string_view t = Trim(lines[i]);
            if (!t.empty() && t[0] == '[') {
                if (!sections.empty())
                    sections.back().end = i;
                size_t close = t.find(']');
                std::string_view name = t.substr(1, close == std::string_view::npos ? t.npos : close - 1);
                sections.push_back(Section{std::string(Trim(name)), i, lines.size(), {}});
                continue;
            }
            Entry e;
            if (!sections.empty() && ParseEntry(i, e))
                sections.back().entries.push_back(std::move(e));
        }
    }

    // The edits below keep the index as Index() would build it, so a run of writes does not
    // parse the whole file again for each one.

    // Replaces an entry's line with a key line ("key=value", key without '=' or a leading '[').
    void ReplaceEntryLine(Entry& e, std::string line)
    {
        lines[e.line] = std::move(line);
        ParseEntry(e.line, e);
    }

    // Adds a key line at the end of a section's keys.
    void AppendEntryLine(Section& s, std::string line)
    {
        const size_t at = EndOfContent(s);
        lines.insert(lines.begin() + static_cast<ptrdiff_t>(at), std::move(line));
        for (Section& other : sections) {
            if (other.header >= at)
                ++other.header;
            if (other.end >= at)
                ++other.end;
            if (!other.entries.empty() && other.entries.back().line >= at)
                for (Entry& e : other.entries)
                    if (e.line >= at)
                        ++e.line;
        }
        Entry e;
        ParseEntry(at, e);
        s.entries.push_back(std::move(e));
    }

    // Removes lines [from, to) and moves the index of the lines after them.
    void EraseLines(size_t from, size_t to)
    {
        const size_t n = to - from;
        lines.erase(lines.begin() + static_cast<ptrdiff_t>(from), lines.begin() + static_cast<ptrdiff_t>(to));
        for (Section& other : sections) {
            if (other.header >= to)
                other.header -= n;
            if (other.end >= to)
                other.end -= n;
            else if (other.end > from)
                other.end = from;
            if (!other.entries.empty() && other.entries.back().line >= to)
                for (Entry& e : other.entries)
                    if (e.line >= to)
                        e.line -= n;
        }
    }

    // Removes an entry and its line.
    void RemoveEntryLine(Section& s, const Entry& e)
    {
        const size_t line = e.line;
        s.entries.erase(s.entries.begin() + (&e - s.entries.data()));
        EraseLines(line, line + 1);
    }

    // Removes a section with all its lines (the section's header up to the next one).
    void RemoveSectionLines(const Section& s)
    {
        const size_t header = s.header, end = s.end;
        sections.erase(sections.begin() + (&s - sections.data()));
        EraseLines(header, end);
    }

    // Adds a section with one key line at the end of the file.
    void AppendSection(std::string_view name, std::string line)
    {
        const size_t header = lines.size();
        if (!sections.empty())
            sections.back().end = header;
        lines.push_back(SectionLine(name));
        lines.push_back(std::move(line));
        sections.push_back(Section{std::string(name), header, lines.size(), {}});
        Entry e;
        ParseEntry(header + 1, e);
        sections.back().entries.push_back(std::move(e));
    }

    const Section* FindSection(std::string_view name) const
    {
        for (const Section& s : sections)
            if (platform::SameProfileName(s.name, name))
                return &s;
        return nullptr;
    }
    Section* FindSection(std::string_view name)
    {
        return const_cast<Section*>(std::as_const(*this).FindSection(name));
    }

    static const Entry* FindKey(const Section& s, std::string_view key)
    {
        for (const Entry& e : s.entries)
            if (platform::SameProfileName(e.key, key))
                return &e;
        return nullptr;
    }
    static Entry* FindKey(Section& s, std::string_view key)
    {
        return const_cast<Entry*>(FindKey(std::as_const(s), key));
    }

    std::string Serialize() const
    {
        std::string out;
        size_t total = 0;
        for (const std::string& l : lines)
            total += l.size() + lineEnd.size();
        out.reserve(total);
        for (const std::string& l : lines) {
            out += l;
            out += lineEnd;
        }
        return out;
    }
};

std::atomic<unsigned long> g_parseCount{0};

std::shared_ptr<IniData> Parse(std::string_view text)
{
    g_parseCount.fetch_add(1, std::memory_order_relaxed);
    auto data = std::make_shared<IniData>();
    size_t pos = 0;
    const size_t firstEnd = text.find('\n');
    if (firstEnd != std::string_view::npos && (firstEnd == 0 || text[firstEnd - 1] != '\r'))
        data->lineEnd = "\n";
    // A CR alone ends a line as LF and CR LF do: no value ever holds a line end, so whatever is
    // read can be written back.
    while (pos < text.size()) {
        const size_t end = text.find_first_of("\r\n", pos);
        data->lines.emplace_back(text.substr(pos, end == std::string_view::npos ? text.npos : end - pos));
        if (end == std::string_view::npos)
            break;
        pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    data->Index();
    return data;
}

struct Identity {
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec mtime;
    struct timespec ctime;

    bool operator==(const Identity& o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

Identity IdentityOf(const struct stat& st)
{
    return Identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

struct CacheEntry {
    std::string resolved;
    Identity id{};
    std::shared_ptr<const IniData> data;
    // An open write batch keeps the file's new contents here until the batch ends.
    int batchDepth = 0;
    std::shared_ptr<IniData> pending;
    bool pendingExists = false;
    bool dirty = false;
};

constexpr size_t kMaxCached = 64;

std::mutex g_mutex; // guards the cache and serialises writes
std::unordered_map<std::string, CacheEntry> g_cache;

std::string AbsoluteName(LPCSTR fileName)
{
    std::string norm = platform::NormalizeSlashes(fileName);
    if (!norm.empty() && norm[0] == '/')
        return norm;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd))
        return norm;
    return platform::JoinPath(cwd, norm);
}

// The cache slot for a file name, with its on-disk path resolved (kept while the file exists).
CacheEntry& Slot(const std::string& abs)
{
    auto it = g_cache.find(abs);
    if (it != g_cache.end())
        return it->second;
    if (g_cache.size() >= kMaxCached)
        std::erase_if(g_cache, [](const auto& kv) { return kv.second.batchDepth == 0; });
    return g_cache[abs];
}

// Current contents of the file (g_mutex held): the cached parse when the file is unchanged.
// nullptr when the file does not exist (or cannot be read; GetLastError tells).
std::shared_ptr<const IniData> Load(CacheEntry& slot, const std::string& abs, bool* exists)
{
    if (slot.pending) {
        *exists = slot.pendingExists;
        return slot.pendingExists ? slot.pending : nullptr;
    }
    struct stat st;
    bool found = !slot.resolved.empty() && ::stat(slot.resolved.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (!found) {
        slot.resolved = platform::ResolvePath(abs);
        found = ::stat(slot.resolved.c_str(), &st) == 0;
    }
    *exists = found;
    if (!found) {
        slot.data.reset();
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : platform::Win32ErrorFromErrno(errno));
        return nullptr;
    }
    Identity id = IdentityOf(st);
    if (slot.data && slot.id == id)
        return slot.data;
    std::string text;
    if (!platform::ReadWholeFile(slot.resolved, text)) {
        slot.data.reset();
        return nullptr;
    }
    // Keep the identity seen before reading: a change while reading shows on the next call.
    slot.id = id;
    slot.data = Parse(text);
    return slot.data;
}

std::shared_ptr<const IniData> LoadForRead(LPCSTR fileName)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::string abs = AbsoluteName(fileName);
    std::lock_guard<std::mutex> lock(g_mutex);
    bool exists = false;
    return Load(Slot(abs), abs, &exists);
}

// Copies a NUL-separated list (each item with its NUL) and the final NUL with the Win32 rules.
DWORD CopyList(const std::string& items, LPSTR buffer, DWORD nSize)
{
    if (!buffer || nSize == 0)
        return 0;
    if (nSize < 2) {
        buffer[0] = '\0';
        return 0;
    }
    if (items.size() + 1 <= nSize) {
        std::memcpy(buffer, items.data(), items.size());
        buffer[items.size()] = '\0';
        if (items.empty())
            buffer[1] = '\0';
        return static_cast<DWORD>(items.size());
    }
    std::memcpy(buffer, items.data(), nSize - 2);
    buffer[nSize - 2] = '\0';
    buffer[nSize - 1] = '\0';
    return nSize - 2;
}

DWORD CopyValue(std::string_view value, LPSTR buffer, DWORD nSize)
{
    if (!buffer || nSize == 0)
        return 0;
    size_t n = value.size() < nSize - 1 ? value.size() : nSize - 1;
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The form a value is written in so that it reads back as it is: in double quotes when the reader
// would otherwise trim blanks off it or take matching quotes off it.
std::string StoredValue(std::string_view v)
{
    if (Trim(v).size() == v.size() && Unquote(v).size() == v.size())
        return std::string(v);
    std::string quoted;
    quoted.reserve(v.size() + 2);
    quoted.push_back('"');
    quoted.append(v);
    quoted.push_back('"');
    return quoted;
}

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

bool ValidSection(std::string_view s)
{
    return !HasLineBreak(s) && s.find(']') == std::string_view::npos && !Trim(s).empty();
}

bool ValidKey(std::string_view k)
{
    std::string_view t = Trim(k);
    return !t.empty() && !HasLineBreak(k) && k.find('=') == std::string_view::npos && t[0] != '[' &&
           t[0] != ';';
}

// A line written into a section by WritePrivateProfileSection.
bool ValidLine(std::string_view l)
{
    std::string_view t = Trim(l);
    return !HasLineBreak(l) && (t.empty() || t[0] != '[');
}

// An exclusive flock on a folder for the life of the object (none when it cannot be opened).
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : m_fd(::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
};

// Applies change() to a copy of the file's contents (g_mutex held) and writes the result when
// change() answers that something changed; change() leaves the copy's index up to date. A missing
// file starts empty; createIfMissing false leaves a missing file missing.
template <class Change>
BOOL Modify(LPCSTR fileName, bool createIfMissing, Change change)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string abs = AbsoluteName(fileName);
    std::lock_guard<std::mutex> lock(g_mutex);
    CacheEntry& slot = Slot(abs);
    if (slot.batchDepth > 0) {
        bool exists = false;
        std::shared_ptr<const IniData> cur = Load(slot, abs, &exists);
        if (exists && !cur)
            return FALSE;
        if (!exists && !createIfMissing)
            return TRUE;
        if (!slot.pending)
            slot.pending = std::make_shared<IniData>(cur ? *cur : IniData{});
        if (!change(*slot.pending))
            return TRUE;
        slot.pendingExists = true;
        slot.dirty = true;
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    // Other processes writing INI files in the same folder wait, so no update is lost.
    FolderLock folderLock(platform::ResolvePath(platform::FolderOf(abs)));
    bool exists = false;
    std::shared_ptr<const IniData> cur = Load(slot, abs, &exists);
    if (exists && !cur)
        return FALSE; // present but unreadable
    if (!exists && !createIfMissing)
        return TRUE;
    IniData next = cur ? *cur : IniData{};
    if (!change(next))
        return TRUE;
    const std::string text = next.Serialize();
    if (!platform::WriteFileAtomically(slot.resolved, text)) {
        slot.data.reset();
        return FALSE;
    }
    struct stat st;
    if (::stat(slot.resolved.c_str(), &st) == 0) {
        slot.id = IdentityOf(st);
        slot.data = std::make_shared<const IniData>(std::move(next));
    } else {
        slot.data.reset();
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

bool RemoveSection(IniData& d, std::string_view section)
{
    bool changed = false;
    for (;;) {
        const Section* s = d.FindSection(section);
        if (!s)
            return changed;
        d.RemoveSectionLines(*s);
        changed = true;
    }
}

} // namespace

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                              DWORD nSize, LPCSTR fileName)
{
    if (!buffer || nSize == 0)
        return 0;
    std::shared_ptr<const IniData> d = LoadForRead(fileName);
    if (!section) {
        std::string items;
        if (d)
            for (const Section& s : d->sections) {
                items += s.name;
                items.push_back('\0');
            }
        return CopyList(items, buffer, nSize);
    }
    const Section* s = d ? d->FindSection(Trim(section)) : nullptr;
    if (!key) {
        std::string items;
        if (s)
            for (const Entry& e : s->entries) {
                items += e.key;
                items.push_back('\0');
            }
        return CopyList(items, buffer, nSize);
    }
    if (s)
        if (const Entry* e = IniData::FindKey(*s, Trim(key)))
            return CopyValue(Unquote(e->value), buffer, nSize);
    std::string_view def = defaultValue ? std::string_view(defaultValue) : std::string_view();
    while (!def.empty() && (def.back() == ' ' || def.back() == '\t'))
        def.remove_suffix(1);
    return CopyValue(def, buffer, nSize);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    std::shared_ptr<const IniData> d = LoadForRead(fileName);
    const Section* s = d ? d->FindSection(Trim(section)) : nullptr;
    const Entry* e = s ? IniData::FindKey(*s, Trim(key)) : nullptr;
    if (!e)
        return static_cast<UINT>(defaultValue);
    std::string_view v = Unquote(e->value);
    if (v.empty())
        return static_cast<UINT>(defaultValue);
    size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+'))
        negative = v[i++] == '-';
    uint64_t n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
        if (n < 0x100000000ull)
            n = n * 10 + static_cast<uint64_t>(v[i] - '0');
    if (n > 0xFFFFFFFFull)
        n = 0xFFFFFFFFull;
    uint32_t r = static_cast<uint32_t>(n);
    return negative ? static_cast<UINT>(0u - r) : static_cast<UINT>(r);
}

BOOL WritePrivateProfileString(LPCSTR sectionName, LPCSTR keyName, LPCSTR value, LPCSTR fileName)
{
    if (!sectionName) {
        // All NULL: the old platform's "flush the cache" call; nothing is held back here.
        if (!keyName && !value && !fileName)
            return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!ValidSection(sectionName) || (keyName && !ValidKey(keyName)) ||
        (keyName && value && HasLineBreak(value))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Names are trimmed as the parser trims them, so a write finds what it wrote before.
    const std::string_view section = Trim(sectionName);
    const std::string key(keyName ? Trim(keyName) : std::string_view());
    if (!keyName)
        return Modify(fileName, false, [&](IniData& d) { return RemoveSection(d, section); });
    if (!value)
        return Modify(fileName, false, [&](IniData& d) {
            bool changed = false;
            for (;;) {
                Section* s = d.FindSection(section);
                const Entry* e = s ? IniData::FindKey(*s, key) : nullptr;
                if (!e)
                    return changed;
                d.RemoveEntryLine(*s, *e);
                changed = true;
            }
        });
    const std::string stored = StoredValue(value);
    return Modify(fileName, true, [&](IniData& d) {
        Section* s = d.FindSection(section);
        if (!s) {
            d.AppendSection(section, key + "=" + stored);
            return true;
        }
        if (Entry* e = IniData::FindKey(*s, key)) {
            std::string line = e->key + "=" + stored;
            if (d.lines[e->line] == line)
                return false;
            d.ReplaceEntryLine(*e, std::move(line));
            return true;
        }
        d.AppendEntryLine(*s, key + "=" + stored);
        return true;
    });
}

DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buffer, DWORD nSize, LPCSTR fileName)
{
    if (!buffer || nSize == 0)
        return 0;
    std::string items;
    if (section) {
        std::shared_ptr<const IniData> d = LoadForRead(fileName);
        if (const Section* s = d ? d->FindSection(Trim(section)) : nullptr)
            for (const Entry& e : s->entries) {
                items += e.key;
                if (e.hasEquals) {
                    items.push_back('=');
                    items += e.value;
                }
                items.push_back('\0');
            }
    }
    return CopyList(items, buffer, nSize);
}

BOOL WritePrivateProfileSection(LPCSTR sectionName, LPCSTR lines, LPCSTR fileName)
{
    if (!sectionName || !ValidSection(sectionName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string_view section = Trim(sectionName);
    if (!lines)
        return Modify(fileName, false, [&](IniData& d) { return RemoveSection(d, section); });
    std::vector<std::string> items;
    for (const char* p = lines; *p; p += std::strlen(p) + 1) {
        if (!ValidLine(p)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        items.emplace_back(p);
    }
    return Modify(fileName, true, [&](IniData& d) {
        const Section* s = d.FindSection(section);
        if (!s) {
            d.lines.push_back(SectionLine(section));
            d.lines.insert(d.lines.end(), items.begin(), items.end());
            d.Index();
            return true;
        }
        auto first = d.lines.begin() + static_cast<ptrdiff_t>(s->header + 1);
        auto last = d.lines.begin() + static_cast<ptrdiff_t>(EndOfContent(*s));
        d.lines.insert(d.lines.erase(first, last), items.begin(), items.end());
        d.Index();
        return true;
    });
}

DWORD GetPrivateProfileSectionNames(LPSTR buffer, DWORD nSize, LPCSTR fileName)
{
    return GetPrivateProfileString(nullptr, nullptr, nullptr, buffer, nSize, fileName);
}

namespace platform {
ProfileWriteBatch::ProfileWriteBatch(const char* fileName)
{
    if (!fileName || !*fileName)
        return;
    m_file = AbsoluteName(fileName);
    std::lock_guard<std::mutex> lock(g_mutex);
    ++Slot(m_file).batchDepth;
}

ProfileWriteBatch::~ProfileWriteBatch()
{
    Commit();
}

bool ProfileWriteBatch::Commit()
{
    if (m_file.empty() || m_done)
        return m_ok;
    m_done = true;
    std::lock_guard<std::mutex> lock(g_mutex);
    CacheEntry& slot = Slot(m_file);
    if (--slot.batchDepth > 0 || !slot.dirty) {
        if (slot.batchDepth == 0)
            slot.pending.reset();
        return m_ok = true;
    }
    FolderLock folderLock(platform::ResolvePath(platform::FolderOf(m_file)));
    if (slot.resolved.empty())
        slot.resolved = platform::ResolvePath(m_file);
    std::shared_ptr<IniData> next = std::move(slot.pending);
    slot.dirty = false;
    m_ok = platform::WriteFileAtomically(slot.resolved, next->Serialize());
    struct stat st;
    if (m_ok && ::stat(slot.resolved.c_str(), &st) == 0) {
        slot.id = IdentityOf(st);
        slot.data = std::move(next);
    } else {
        slot.data.reset();
    }
    return m_ok;
}

unsigned long ProfileParseCount()
{
    return g_parseCount.load(std::memory_order_relaxed);
}

bool SameProfileName(std::string_view a, std::string_view b)
{
    return EqualNoCase(Trim(a), Trim(b));
}

std::string ProfileNameKey(std::string_view name)
{
    std::string key(Trim(name));
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}
} // namespace platform
