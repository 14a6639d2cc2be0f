// The registry store on SQLite: one connection per process, cached prepared statements, every
// write in a transaction. WAL mode and a busy timeout let several processes share the file.
#include "Platform/Registry.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Backs the Windows-style registry calls with two SQLite tables, one for the key tree and one for
// the values. A call normally locks the single Store, lets it open a connection for this process,
// turns the handle into a row id and runs cached statements through Use. Lookups try an in-memory
// cache first, which stays valid while a counter shared between processes does not move; writers
// bump that counter after their statement or commit. Handles are heap objects listed in the Store
// and tied by generation to the store file they came from, so switching files makes them invalid.
constexpr int64_t kClassesRootId = 1;
// The three root ids are repeated as fixed rows in kSchema, so both places must change together.
constexpr int64_t kCurrentUserId = 2;
constexpr int64_t kLocalMachineId = 3;
constexpr size_t kMaxKeyNameLen = 255;
constexpr size_t kMaxValueNameLen = 16383;
// 16u << 20 is 16,777,216 bytes. It is checked against the caller's size, before terminators are
// added, so a stored string can be up to two bytes longer.
constexpr DWORD kMaxValueBytes = 16u << 20;
constexpr int kBusyTimeoutMs = 10000;

constexpr REGSAM kRootAccess = KEY_ALL_ACCESS;

// What an HKEY points to, apart from the three roots. It holds a row id and not a path, so it
// keeps naming the same key, and it goes stale when that row is deleted or the generation moves
// on.
struct OpenKey {
    static constexpr uint64_t kMagic = 0x54524C4E4B455931ull;
    uint64_t magic = kMagic;
    int64_t id = 0;
    uint64_t generation = 0;
    // The rights asked for when the handle was made; calls that write or create check these bits.
    REGSAM sam = 0;
};

// Each value indexes both kSql and the Store's statement array, so the order here must match the
// order of the SQL texts.
enum Q : size_t {
    kFindChild,
    kInsertKey,
    kKeyExists,
    kGetValue,
    kSetValue,
    kDeleteValue,
    kDeleteTree,
    kEnumKey,
    kEnumValue,
    kInfoKeys,
    kInfoValues,
    kBegin,
    kCommit,
    kRollback,
    kStatementCount
};

// Deleting a tree gathers the key and its descendants with a recursive query, and their values go
// through the foreign key cascade. Setting a value updates an existing row in place, so its id,
// its place in the enumeration and the first spelling of its name are kept.
const char* const kSql[kStatementCount] = {
    "SELECT id FROM keys WHERE parent=?1 AND name_folded=?2",
    "INSERT INTO keys(parent,name,name_folded) VALUES(?1,?2,?3)",
    "SELECT 1 FROM keys WHERE id=?1",
    "SELECT type,data FROM vals WHERE key=?1 AND name_folded=?2",
    "INSERT INTO vals(key,name,name_folded,type,data) VALUES(?1,?2,?3,?4,?5) "
    "ON CONFLICT(key,name_folded) DO UPDATE SET type=excluded.type,data=excluded.data",
    "DELETE FROM vals WHERE key=?1 AND name_folded=?2",
    "DELETE FROM keys WHERE id IN (WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL "
    "SELECT k.id FROM keys k JOIN sub ON k.parent=sub.id) SELECT id FROM sub)",
    "SELECT name FROM keys WHERE parent=?1 ORDER BY id LIMIT 1 OFFSET ?2",
    "SELECT name,type,data FROM vals WHERE key=?1 ORDER BY id LIMIT 1 OFFSET ?2",
    "SELECT count(*),coalesce(max(length(CAST(name AS BLOB))),0) FROM keys WHERE parent=?1",
    "SELECT count(*),coalesce(max(length(CAST(name AS BLOB))),0),coalesce(max(length(data)),0) "
    "FROM vals WHERE key=?1",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
};

// AUTOINCREMENT keeps the id of a deleted key from being given out again, so an old handle cannot
// come to mean a new key. SQLite treats NULL parents as distinct in a UNIQUE constraint, so the
// roots rely on their fixed ids for INSERT OR IGNORE to skip them on later starts.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL,"
    " name_folded TEXT NOT NULL,"
    " UNIQUE(parent,name_folded));"
    "CREATE TABLE IF NOT EXISTS vals("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL,"
    " name_folded TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key,name_folded));"
    "INSERT OR IGNORE INTO keys(id,parent,name,name_folded) VALUES"
    " (1,NULL,'HKEY_CLASSES_ROOT','hkey_classes_root'),"
    " (2,NULL,'HKEY_CURRENT_USER','hkey_current_user'),"
    " (3,NULL,'HKEY_LOCAL_MACHINE','hkey_local_machine');";

// Gives the form in which names are compared. Only ASCII letters change, so "Run" and "RUN" are
// one name, while accented letters in UTF-8 that differ in case stay different.
std::string Fold(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

LONG FromSqlite(int rc)
{
    // Extended result codes are switched on in Open, and the mask brings them back to the primary
    // code. For example, a foreign key failure is 787, and 787 & 0xFF is 19, SQLITE_CONSTRAINT.
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_TIMEOUT;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN:
        return ERROR_ACCESS_DENIED;
    case SQLITE_NOMEM:
    case SQLITE_FULL:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_CONSTRAINT:
        return ERROR_INVALID_HANDLE;  // the key a value or subkey belongs to is gone
    default:
        return ERROR_INVALID_DATA;
    }
}

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/tmp";
}

std::string DefaultStorePath()
{
    if (const char* env = std::getenv("TRELLAN_REGISTRY"); env && *env)
        return env;
    // A relative XDG_DATA_HOME is ignored, as the XDG rules ask. With HOME=/home/u and nothing
    // else set, the result is /home/u/.local/share/trellan/registry.db.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : HomeFolder() + "/.local/share";
    return base + "/trellan/registry.db";
}

// Creates the folders leading to a file (0700 for new ones).
void MakeParentFolders(const std::string& file)
{
    // The search starts at 1 to skip the leading slash. For /a/b/registry.db it makes /a and then
    // /a/b; the last part is left alone because no slash follows it.
    for (size_t pos = file.find('/', 1); pos != std::string::npos; pos = file.find('/', pos + 1)) {
        std::string dir = file.substr(0, pos);
        // Any failure other than an existing entry ends the loop quietly; the caller finds out
        // when it opens the file itself.
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

// Bumped in every forked child, so the child opens its own connection.
std::atomic<unsigned> g_forks{0};

// A cached answer of one lookup: a value (type and data) or a child key id; absent ones too.
struct Cached {
    // False records a known absence, so repeated lookups of a missing name need no query either.
    bool exists = false;
    DWORD type = 0;
    int64_t child = 0;
    std::string data;
};

// Going over this count empties the whole cache at the next lookup; entries are not evicted one by
// one.
constexpr size_t kCacheLimit = 8192;

// Owns the connection, its prepared statements, the lookup cache and the set of live handles.
// Callers hold mu around every use, and Ready must have succeeded before Statement or Db is used.
class Store {
public:
    // The connection is opened with SQLITE_OPEN_NOMUTEX, so this lock is what keeps threads from
    // using it at the same time. It is not recursive: code that holds it must not call the public
    // Reg functions.
    std::mutex mu;

    // The child handler does no more than an atomic increment, since another thread may have held
    // locks at the moment of the fork. The real work waits for the child's next Ready.
    Store() { pthread_atfork(nullptr, nullptr, [] { g_forks.fetch_add(1, std::memory_order_relaxed); }); }

    // Makes sure a connection is open in this process (a forked child opens its own).
    LONG Ready()
    {
        if (m_db && m_forks == g_forks.load(std::memory_order_relaxed))
            return ERROR_SUCCESS;
        if (m_db) {
            // Inherited over fork(): the parent still uses it, so it is set aside, never closed.
            m_abandoned.push_back(m_db);
            m_db = nullptr;
            // These statements belong to the inherited connection, so they are forgotten and not
            // finalized, which would touch that connection.
            m_statements.fill(nullptr);
        }
        // A path already in use is kept, so a forked child reopens the same file. The generation
        // does not change here, so handles inherited over the fork keep working in the child.
        std::string path = m_path.empty() ? DefaultStorePath() : m_path;
        sqlite3* db = Open(path);
        if (!db)
            return ERROR_ACCESS_DENIED;
        m_db = db;
        m_path = path;
        m_forks = g_forks.load(std::memory_order_relaxed);
        m_cache.clear();
        // The counter is a shared mapping that survives fork(), so a child goes on using the one
        // it inherited.
        if (!m_counter)
            MapCounter(path);
        return ERROR_SUCCESS;
    }

    // Moves the process to another store file. The new file is opened first, so a failure leaves
    // the current store and its handles as they were.
    bool Switch(const std::string& path)
    {
        sqlite3* db = Open(path);
        if (!db)
            return false;
        // Only a connection opened in this process may be closed; one inherited over a fork is set
        // aside, as in Ready.
        if (m_db && m_forks == g_forks.load(std::memory_order_relaxed))
            CloseCurrent();
        else if (m_db)
            m_abandoned.push_back(m_db);
        m_statements.fill(nullptr);
        m_db = db;
        m_path = path;
        m_forks = g_forks.load(std::memory_order_relaxed);
        // Handles made before this point now fail in Resolve, because their ids belong to the old
        // file. They stay in the handle set, so RegCloseKey can still free them.
        ++m_generation;
        MapCounter(path);
        return true;
    }

    // Prepares a statement on first use and keeps it for the life of the connection. A failed
    // prepare leaves the slot null, so the next call tries again. There is one statement per Q, so
    // two Use objects for the same Q must not be alive together.
    sqlite3_stmt* Statement(Q q)
    {
        sqlite3_stmt*& s = m_statements[q];
        if (!s && sqlite3_prepare_v3(m_db, kSql[q], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            s = nullptr;
        return s;
    }

    const std::string& Path()
    {
        // Settles the default path without opening the database; later changes to the environment
        // then have no effect on it.
        if (m_path.empty())
            m_path = DefaultStorePath();
        return m_path;
    }

    sqlite3* Db() const { return m_db; }

    // Lookups are cached while the store's change counter (shared by every process through a
    // small mapped file beside the database) stays the same. Null: no cache, ask the database.
    std::unordered_map<std::string, Cached>* Cache()
    {
        if (!m_counter)
            return nullptr;
        uint64_t now = std::atomic_ref<uint64_t>(*m_counter).load(std::memory_order_acquire);
        // Any difference counts, not just a larger value, so the starting mark of ~0 also forces a
        // refresh.
        if (now != m_cacheSeq || m_cache.size() > kCacheLimit) {
            m_cache.clear();
            m_cacheSeq = now;
        }
        return &m_cache;
    }

    // Called after every write: other processes and this one drop their cached lookups.
    void Changed()
    {
        // The cache is emptied even when there is no counter. It also covers writes by others just
        // before this one: if they moved the counter from 41 to 42, this call moves it to 43 and
        // records 43, and nothing read earlier remains. Call this after the commit, or another
        // process could read the old data and cache it under the new count.
        m_cache.clear();
        if (m_counter)
            m_cacheSeq = std::atomic_ref<uint64_t>(*m_counter).fetch_add(1, std::memory_order_acq_rel) + 1;
    }
    uint64_t Generation() const { return m_generation; }
    // Membership here is tested before a handle is dereferenced, so a closed or unknown pointer is
    // rejected without reading its memory.
    std::unordered_set<OpenKey*>& Handles() { return m_handles; }

private:
    // Opens and prepares a database file, or answers null after closing whatever was opened. The
    // result is a connection in WAL mode, with cascades on and the tables and root rows in place.
    static sqlite3* Open(const std::string& path)
    {
        if (path.empty())
            return nullptr;
        MakeParentFolders(path);
        // Creating the file here gives a new one mode 0600, and O_NOFOLLOW refuses a symbolic link
        // as the last path part. SQLite then opens an existing file, which is why
        // SQLITE_OPEN_CREATE is not passed.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return nullptr;
        ::close(fd);
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            sqlite3_extended_result_codes(db, 1);
            rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        }
        // SQLite keeps foreign_keys per connection and ignores a change to it inside a
        // transaction, so it is set here, ahead of BEGIN. Deleting a key depends on it to remove
        // the key's values.
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL;PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            // IMMEDIATE takes the write lock at once, so processes starting together create the
            // schema one after the other.
            rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) {
                rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
                // When the schema fails and the rollback works, rc still holds the schema's error,
                // so the connection is not accepted. A failed COMMIT or ROLLBACK becomes
                // SQLITE_ERROR.
                rc = sqlite3_exec(db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK
                         ? rc
                         : SQLITE_ERROR;
            }
        }
        // sqlite3_open_v2 can hand back a connection even when it fails, so it is closed on this
        // path as well; closing null does nothing.
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(db);
            return nullptr;
        }
        return db;
    }

    // Maps an eight-byte count from a file named after the database with "-seq" added. If any step
    // fails, m_counter stays null and lookups go straight to the database.
    void MapCounter(const std::string& dbPath)
    {
        if (m_counter)
            munmap(m_counter, sizeof(uint64_t));
        m_counter = nullptr;
        m_cache.clear();
        std::string path = dbPath + "-seq";
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return;
        struct stat st {};
        // A file that is too short is extended, and the added bytes read as zero. One that is long
        // enough is never cut, so the count other processes are using is kept.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            (st.st_size >= static_cast<off_t>(sizeof(uint64_t)) || ftruncate(fd, sizeof(uint64_t)) == 0)) {
            void* p = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (p != MAP_FAILED)
                m_counter = static_cast<uint64_t*>(p);
        }
        ::close(fd);
        m_cacheSeq = ~0ull;
    }

    // Finalizes the statements before closing, since sqlite3_close_v2 keeps a connection alive
    // while statements remain. Use it only for a connection opened in this process.
    void CloseCurrent()
    {
        for (sqlite3_stmt*& s : m_statements) {
            sqlite3_finalize(s);
            s = nullptr;
        }
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }

    sqlite3* m_db = nullptr;
    // The value of g_forks when m_db was opened; a mismatch means the connection came from a
    // parent process.
    unsigned m_forks = 0;
    uint64_t* m_counter = nullptr;
    uint64_t m_cacheSeq = ~0ull;
    std::unordered_map<std::string, Cached> m_cache;
    std::string m_path;
    uint64_t m_generation = 1;
    std::array<sqlite3_stmt*, kStatementCount> m_statements{};
    std::unordered_set<OpenKey*> m_handles;
    // Connections inherited over a fork, kept open and unused until the process ends.
    std::vector<sqlite3*> m_abandoned;
};

Store& TheStore()
{
    static Store* store = new Store;  // lives for the process; handles may outlast static teardown
    return *store;
}

// One use of a cached statement: bound on creation, reset on destruction so no read
// transaction stays open between calls.
class Use {
public:
    // The caller must hold the store lock and have a ready store. Check ok() before binding or
    // stepping, because a failed prepare leaves no statement.
    explicit Use(Q q) : m_s(TheStore().Statement(q)) {}
    ~Use()
    {
        if (m_s) {
            sqlite3_reset(m_s);
            sqlite3_clear_bindings(m_s);
        }
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    bool ok() const { return m_s != nullptr; }
    // Bind positions count from 1, while the columns read by ColInt and ColText count from 0.
    Use& Int(int i, int64_t v)
    {
        sqlite3_bind_int64(m_s, i, v);
        return *this;
    }
    Use& Text(int i, std::string_view v)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary such as the result of
        // Fold may be passed.
        sqlite3_bind_text(m_s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Use& Blob(int i, const void* p, size_t n)
    {
        // Binding a null pointer would store NULL and break the NOT NULL rule on data, so an empty
        // value points at this byte with length 0.
        static const BYTE empty = 0;
        sqlite3_bind_blob(m_s, i, n ? p : &empty, static_cast<int>(n), SQLITE_TRANSIENT);
        return *this;
    }
    int Step() { return sqlite3_step(m_s); }
    int64_t ColInt(int c) { return sqlite3_column_int64(m_s, c); }
    std::string ColText(int c)
    {
        // Reading as a blob with an explicit length keeps embedded zero bytes, so this serves
        // value data as well as names. SQLite gives a null pointer for an empty blob, which
        // becomes an empty string.
        const void* p = sqlite3_column_blob(m_s, c);
        int n = sqlite3_column_bytes(m_s, c);
        return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }

private:
    sqlite3_stmt* m_s;
};

LONG Exec(Q q)
{
    Use u(q);
    if (!u.ok())
        return ERROR_INVALID_DATA;
    int rc = u.Step();
    return rc == SQLITE_DONE ? ERROR_SUCCESS : FromSqlite(rc);
}

// Holds the write lock from construction, so what is read inside stays true until the commit.
// Leaving scope without Commit rolls back, which lets callers return early on any error.
class Transaction {
public:
    Transaction() : m_rc(Exec(kBegin)) {}
    ~Transaction()
    {
        if (m_rc == ERROR_SUCCESS && !m_done)
            Exec(kRollback);
    }
    LONG Begun() const { return m_rc; }
    LONG Commit()
    {
        // Marked done first so the destructor does not roll back a second time. A failed commit is
        // rolled back here, or the shared connection would stay in a transaction and the next
        // BEGIN would fail.
        m_done = true;
        LONG rc = Exec(kCommit);
        if (rc != ERROR_SUCCESS)
            Exec(kRollback);
        return rc;
    }

private:
    LONG m_rc;
    bool m_done = false;
};

bool KeyExists(int64_t id)
{
    // A database error also answers false, the same as a missing key.
    Use u(kKeyExists);
    return u.ok() && u.Int(1, id).Step() == SQLITE_ROW;
}

// Resolves a handle to its key id. Caller holds the store lock and the store is ready.
LONG Resolve(HKEY key, int64_t& id, REGSAM& sam)
{
    // The root handles are fixed values and not OpenKey objects, so they are compared before
    // anything is dereferenced.
    if (key == HKEY_CLASSES_ROOT)
        id = kClassesRootId;
    else if (key == HKEY_CURRENT_USER)
        id = kCurrentUserId;
    else if (key == HKEY_LOCAL_MACHINE)
        id = kLocalMachineId;
    else {
        auto* k = static_cast<OpenKey*>(key);
        Store& st = TheStore();
        // The order matters: the set lookup uses only the pointer's value, and the fields are read
        // once it is known to be live.
        if (!key || !st.Handles().count(k) || k->magic != OpenKey::kMagic || k->generation != st.Generation())
            return ERROR_INVALID_HANDLE;
        id = k->id;
        sam = k->sam;
        return ERROR_SUCCESS;
    }
    sam = kRootAccess;
    return ERROR_SUCCESS;
}

bool IsRootHandle(HKEY key)
{
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

// Splits a subkey path on '\'; empty parts (doubled or trailing separators) are skipped.
LONG SplitPath(LPCSTR subKey, std::vector<std::string_view>& parts)
{
    parts.clear();
    if (!subKey)
        return ERROR_SUCCESS;
    // The parts are views into subKey, so the caller's string must outlive them. "A\\B\" gives "A"
    // and "B"; a null or empty path gives no parts, meaning the key itself.
    std::string_view s(subKey);
    while (!s.empty()) {
        size_t cut = s.find('\\');
        std::string_view part = s.substr(0, cut);
        if (part.size() > kMaxKeyNameLen)
            return ERROR_INVALID_PARAMETER;
        if (!part.empty())
            parts.push_back(part);
        if (cut == std::string_view::npos)
            break;
        s.remove_prefix(cut + 1);
    }
    return ERROR_SUCCESS;
}

std::string CacheKey(char kind, int64_t id, std::string_view folded)
{
    // Layout is one kind byte, the eight bytes of the id, then the folded name. The fixed width
    // needs no separator, and the kind ('k' or 'v') keeps a subkey and a value of the same name
    // apart.
    std::string k(1 + sizeof id, kind);
    std::memcpy(k.data() + 1, &id, sizeof id);
    k.append(folded);
    return k;
}

// Finds a subkey by name. Inside a write transaction the cache is not used.
LONG FindChild(int64_t parent, std::string_view name, int64_t& child, bool cached = true)
{
    std::string folded = Fold(name);
    // A lookup inside a transaction could see rows that are later rolled back, and caching those
    // would leave wrong answers behind.
    auto* cache = cached ? TheStore().Cache() : nullptr;
    std::string ck;
    if (cache) {
        ck = CacheKey('k', parent, folded);
        if (auto it = cache->find(ck); it != cache->end()) {
            if (!it->second.exists)
                return ERROR_FILE_NOT_FOUND;
            child = it->second.child;
            return ERROR_SUCCESS;
        }
    }
    Use u(kFindChild);
    if (!u.ok())
        return ERROR_INVALID_DATA;
    int rc = u.Int(1, parent).Text(2, folded).Step();
    // Errors return before the cache is filled, so only a real found or not-found answer is
    // remembered.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return FromSqlite(rc);
    Cached found;
    found.exists = rc == SQLITE_ROW;
    if (found.exists)
        child = found.child = u.ColInt(0);
    if (cache)
        cache->emplace(std::move(ck), std::move(found));
    return rc == SQLITE_ROW ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// The caller holds the store lock. The object belongs to the handle set until RegCloseKey removes
// and deletes it.
HKEY NewHandle(int64_t id, REGSAM sam)
{
    Store& st = TheStore();
    auto* k = new OpenKey;
    k->id = id;
    k->sam = sam;
    k->generation = st.Generation();
    st.Handles().insert(k);
    return k;
}

// Copies a name into a caller's character buffer (size in characters, with the terminator).
LONG CopyName(const std::string& name, LPSTR out, DWORD* cch)
{
    if (!out || !cch)
        return ERROR_INVALID_PARAMETER;
    // The terminator needs a place too: a 5-character name fits when *cch is 6. With 5 the call
    // answers ERROR_MORE_DATA, leaves the buffer alone and sets *cch to 5, the length without the
    // terminator.
    if (name.size() >= *cch) {
        *cch = static_cast<DWORD>(name.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(out, name.data(), name.size());
    out[name.size()] = '\0';
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Copies value data into a caller's buffer: null data asks for the size.
LONG CopyData(const std::string& data, BYTE* out, DWORD* cb)
{
    if (out && !cb)
        return ERROR_INVALID_PARAMETER;
    if (!cb)
        return ERROR_SUCCESS;
    DWORD need = static_cast<DWORD>(data.size());
    // A short buffer is left untouched and *cb receives the full size, so the caller can allocate
    // and ask again.
    if (out && *cb < need) {
        *cb = need;
        return ERROR_MORE_DATA;
    }
    if (out && need)
        std::memcpy(out, data.data(), need);
    *cb = need;
    return ERROR_SUCCESS;
}

// Declares st, the lock and the two named variables in the calling function, so the lock is held
// until that function returns. It may also return early, so argument checks and output resets that
// must happen regardless belong before it.
#define REG_LOCKED(key, id, sam)                        \
    Store& st = TheStore();                             \
    std::lock_guard<std::mutex> lock(st.mu);            \
    if (LONG ready = st.Ready(); ready != ERROR_SUCCESS) \
        return ready;                                   \
    int64_t id = 0;                                     \
    REGSAM sam = 0;                                     \
    if (LONG r = Resolve(key, id, sam); r != ERROR_SUCCESS) \
        return r

}  // namespace

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM sam, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    REG_LOCKED(key, id, parentSam);
    std::vector<std::string_view> parts;
    if (LONG r = SplitPath(subKey, parts); r != ERROR_SUCCESS)
        return r;
    // With no parts FindChild never runs, so this is the check that the key behind the handle has
    // not been deleted.
    if (parts.empty() && !KeyExists(id))
        return ERROR_FILE_NOT_FOUND;
    for (std::string_view part : parts)
        if (LONG r = FindChild(id, part, id); r != ERROR_SUCCESS)
            return r;
    *result = NewHandle(id, sam);
    return ERROR_SUCCESS;
}

LONG RegOpenKey(HKEY key, LPCSTR subKey, HKEY* result)
{
    // A root needs no handle object; the fixed value goes back as it is, and RegCloseKey accepts
    // it without freeing anything.
    if (result && IsRootHandle(key) && (!subKey || !*subKey)) {
        *result = key;
        return ERROR_SUCCESS;
    }
    return RegOpenKeyEx(key, subKey, 0, KEY_ALL_ACCESS, result);
}

// Walks the path and inserts each missing level within one transaction, so a failure part way
// leaves none of the new keys behind.
LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM sam,
                    void* security, HKEY* result, DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    REG_LOCKED(key, id, parentSam);
    std::vector<std::string_view> parts;
    if (LONG r = SplitPath(subKey, parts); r != ERROR_SUCCESS)
        return r;
    if (!parts.empty() && !(parentSam & KEY_CREATE_SUB_KEY))
        return ERROR_ACCESS_DENIED;
    // Declared after the lock, so it is destroyed first and a rollback still runs under the lock.
    Transaction tx;
    if (tx.Begun() != ERROR_SUCCESS)
        return tx.Begun();
    // Another process may have deleted the key since the handle was opened; the write lock now
    // held keeps this answer true until the commit.
    if (!KeyExists(id))
        return ERROR_INVALID_HANDLE;
    bool created = false;
    for (std::string_view part : parts) {
        int64_t child = 0;
        LONG r = FindChild(id, part, child, false);
        if (r == ERROR_FILE_NOT_FOUND) {
            Use u(kInsertKey);
            if (!u.ok())
                return ERROR_INVALID_DATA;
            int rc = u.Int(1, id).Text(2, part).Text(3, Fold(part)).Step();
            if (rc != SQLITE_DONE)
                return FromSqlite(rc);
            // The rowid is kept per connection, and the store lock keeps other threads from
            // inserting in between.
            child = sqlite3_last_insert_rowid(st.Db());
            created = true;
        } else if (r != ERROR_SUCCESS) {
            return r;
        }
        id = child;
    }
    if (LONG r = tx.Commit(); r != ERROR_SUCCESS)
        return r;
    // Opening keys that already exist changes nothing, so the caches of other processes are left
    // in place.
    if (created)
        st.Changed();
    *result = NewHandle(id, sam);
    // One new level is enough: for A\B with A present and B missing, the answer is
    // REG_CREATED_NEW_KEY.
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegCreateKey(HKEY key, LPCSTR subKey, HKEY* result)
{
    if (result && IsRootHandle(key) && (!subKey || !*subKey)) {
        *result = key;
        return ERROR_SUCCESS;
    }
    return RegCreateKeyEx(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, result,
                          nullptr);
}

LONG RegCloseKey(HKEY key)
{
    if (IsRootHandle(key))
        return ERROR_SUCCESS;
    // Ready is not called, so a handle can be closed even when the database cannot be opened or
    // the store has been switched.
    Store& st = TheStore();
    std::lock_guard<std::mutex> lock(st.mu);
    auto* k = static_cast<OpenKey*>(key);
    // Erasing first means a second close of the same handle finds nothing and answers
    // ERROR_INVALID_HANDLE without touching freed memory.
    if (!key || st.Handles().erase(k) == 0)
        return ERROR_INVALID_HANDLE;
    delete k;
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* cbData)
{
    if (data && !cbData)
        return ERROR_INVALID_PARAMETER;
    REG_LOCKED(key, id, sam);
    // A null name means the key's default value, stored under the empty name.
    std::string folded = Fold(name ? name : "");
    auto* cache = st.Cache();
    std::string ck;
    const Cached* hit = nullptr;
    Cached fetched;
    if (cache) {
        ck = CacheKey('v', id, folded);
        if (auto it = cache->find(ck); it != cache->end())
            hit = &it->second;
    }
    if (!hit) {
        Use u(kGetValue);
        if (!u.ok())
            return ERROR_INVALID_DATA;
        int rc = u.Int(1, id).Text(2, folded).Step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return FromSqlite(rc);
        fetched.exists = rc == SQLITE_ROW;
        if (fetched.exists) {
            fetched.type = static_cast<DWORD>(u.ColInt(0));
            fetched.data = u.ColText(1);
        }
        // Both targets outlive this block: the map entry stays put while the lock is held, and
        // without a cache the local copy is used.
        hit = cache ? &cache->emplace(std::move(ck), std::move(fetched)).first->second : &fetched;
    }
    if (!hit->exists)
        return ERROR_FILE_NOT_FOUND;
    // Written before the data is copied, so the caller learns the type even when the buffer proves
    // too small.
    if (type)
        *type = hit->type;
    return CopyData(hit->data, data, cbData);
}

LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD cbData)
{
    if (cbData && !data)
        return ERROR_INVALID_PARAMETER;
    std::string_view valueName = name ? name : "";
    if (valueName.size() > kMaxValueNameLen)
        return ERROR_INVALID_PARAMETER;
    // The size limits apply to the bytes as passed in, before any terminator is added.
    if ((type == REG_DWORD && cbData != 4) || cbData > kMaxValueBytes)
        return ERROR_INVALID_PARAMETER;
    std::string bytes(reinterpret_cast<const char*>(data), cbData);
    // Strings always keep their terminator (and a list its final empty string), so readers
    // never get text without an end.
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
        // REG_SZ "ab" passed as 2 bytes is stored as 3. REG_MULTI_SZ "a\0b" passed as 3 bytes gets
        // one zero here and a second below, making 5. An empty list stays at a single zero byte.
        if (bytes.empty() || bytes.back() != '\0')
            bytes.push_back('\0');
        if (type == REG_MULTI_SZ && bytes.size() >= 2 && bytes[bytes.size() - 2] != '\0')
            bytes.push_back('\0');
    }
    REG_LOCKED(key, id, sam);
    if (!(sam & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    Use u(kSetValue);
    if (!u.ok())
        return ERROR_INVALID_DATA;
    // Outside an explicit transaction the statement commits by itself when it finishes. If the key
    // has been deleted, the foreign key check fails and FromSqlite turns that into
    // ERROR_INVALID_HANDLE.
    int rc = u.Int(1, id).Text(2, valueName).Text(3, Fold(valueName)).Int(4, type).Blob(5, bytes.data(), bytes.size()).Step();
    // Called on failure too, which costs no more than refilling the caches.
    st.Changed();
    return rc == SQLITE_DONE ? ERROR_SUCCESS : FromSqlite(rc);
}

LONG RegDeleteValue(HKEY key, LPCSTR name)
{
    REG_LOCKED(key, id, sam);
    if (!(sam & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    Use u(kDeleteValue);
    if (!u.ok())
        return ERROR_INVALID_DATA;
    int rc = u.Int(1, id).Text(2, Fold(name ? name : "")).Step();
    st.Changed();
    if (rc != SQLITE_DONE)
        return FromSqlite(rc);
    // A DELETE that matches no row still succeeds in SQLite, so the count of changed rows tells a
    // missing value from a removed one.
    return sqlite3_changes(st.Db()) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// Removes the named key with everything below it. An empty subKey means the key behind the handle,
// while null is refused.
LONG RegDeleteKey(HKEY key, LPCSTR subKey)
{
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    REG_LOCKED(key, id, sam);
    std::vector<std::string_view> parts;
    if (LONG r = SplitPath(subKey, parts); r != ERROR_SUCCESS)
        return r;
    Transaction tx;
    if (tx.Begun() != ERROR_SUCCESS)
        return tx.Begun();
    if (parts.empty() && !KeyExists(id))
        return ERROR_FILE_NOT_FOUND;
    for (std::string_view part : parts)
        if (LONG r = FindChild(id, part, id, false); r != ERROR_SUCCESS)
            return r;
    // Tested on the final id, so a root is refused even when reached through an ordinary handle
    // opened on it with an empty path.
    if (id == kClassesRootId || id == kCurrentUserId || id == kLocalMachineId)
        return ERROR_ACCESS_DENIED;
    // The lambda ends the Use, and so resets the statement, before the commit.
    if (LONG r = [&] {
            Use u(kDeleteTree);
            if (!u.ok())
                return ERROR_INVALID_DATA;
            int rc = u.Int(1, id).Step();
            return rc == SQLITE_DONE ? ERROR_SUCCESS : FromSqlite(rc);
        }();
        r != ERROR_SUCCESS)
        return r;
    LONG committed = tx.Commit();
    // Handles still open on deleted keys stay in the handle set; their ids no longer match a row,
    // and they still have to be closed.
    st.Changed();
    return committed;
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, DWORD* cchName, DWORD* reserved, LPSTR keyClass,
                  DWORD* cchClass, void* lastWriteTime)
{
    if (!name || !cchName)
        return ERROR_INVALID_PARAMETER;
    REG_LOCKED(key, id, sam);
    std::string found;
    {
        Use u(kEnumKey);
        if (!u.ok())
            return ERROR_INVALID_DATA;
        // The index is an offset in id order, which is creation order. Deleting item 0 moves item
        // 1 to index 0, so a caller that deletes while counting upward skips keys.
        int rc = u.Int(1, id).Int(2, index).Step();
        // No row can mean the end of the list or a key that has been deleted, and KeyExists tells
        // the two apart.
        if (rc == SQLITE_DONE)
            return KeyExists(id) ? ERROR_NO_MORE_ITEMS : ERROR_INVALID_HANDLE;
        if (rc != SQLITE_ROW)
            return FromSqlite(rc);
        found = u.ColText(0);
    }
    if (keyClass && cchClass && *cchClass > 0) {
        keyClass[0] = '\0';
        *cchClass = 0;
    }
    return CopyName(found, name, cchName);
}

LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD cchName)
{
    // cchName is a local copy here, so the caller does not see the length that RegEnumKeyEx writes
    // back.
    return RegEnumKeyEx(key, index, name, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValue(HKEY key, DWORD index, LPSTR name, DWORD* cchName, DWORD* reserved, DWORD* type, BYTE* data,
                  DWORD* cbData)
{
    if (!name || !cchName || (data && !cbData))
        return ERROR_INVALID_PARAMETER;
    REG_LOCKED(key, id, sam);
    std::string valueName;
    std::string bytes;
    DWORD valueType = 0;
    {
        Use u(kEnumValue);
        if (!u.ok())
            return ERROR_INVALID_DATA;
        int rc = u.Int(1, id).Int(2, index).Step();
        if (rc == SQLITE_DONE)
            return KeyExists(id) ? ERROR_NO_MORE_ITEMS : ERROR_INVALID_HANDLE;
        if (rc != SQLITE_ROW)
            return FromSqlite(rc);
        valueName = u.ColText(0);
        valueType = static_cast<DWORD>(u.ColInt(1));
        bytes = u.ColText(2);
    }
    // Name and data are both attempted, so one call reports both needed sizes when both buffers
    // are short; the name's error is the one returned.
    LONG nameRc = CopyName(valueName, name, cchName);
    if (type)
        *type = valueType;
    LONG dataRc = CopyData(bytes, data, cbData);
    return nameRc != ERROR_SUCCESS ? nameRc : dataRc;
}

LONG RegQueryInfoKey(HKEY key, LPSTR keyClass, DWORD* cchClass, DWORD* reserved, DWORD* subKeys,
                     DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen,
                     DWORD* maxValueLen, DWORD* securityDescriptor, void* lastWriteTime)
{
    REG_LOCKED(key, id, sam);
    if (!KeyExists(id))
        return ERROR_INVALID_HANDLE;
    {
        Use u(kInfoKeys);
        if (!u.ok())
            return ERROR_INVALID_DATA;
        int rc = u.Int(1, id).Step();
        // An aggregate query gives one row even for a key with no subkeys, with coalesce turning
        // the missing maximum into 0, so anything but a row is an error.
        if (rc != SQLITE_ROW)
            return FromSqlite(rc);
        if (subKeys)
            *subKeys = static_cast<DWORD>(u.ColInt(0));
        // Lengths are in bytes because the SQL casts names to BLOB; a two-byte UTF-8 letter counts
        // as 2. The terminator is not included, so a name buffer needs one more.
        if (maxSubKeyLen)
            *maxSubKeyLen = static_cast<DWORD>(u.ColInt(1));
    }
    {
        Use u(kInfoValues);
        if (!u.ok())
            return ERROR_INVALID_DATA;
        int rc = u.Int(1, id).Step();
        if (rc != SQLITE_ROW)
            return FromSqlite(rc);
        if (values)
            *values = static_cast<DWORD>(u.ColInt(0));
        if (maxValueNameLen)
            *maxValueNameLen = static_cast<DWORD>(u.ColInt(1));
        // Measured on the stored bytes, so the terminators added by RegSetValueEx are counted.
        if (maxValueLen)
            *maxValueLen = static_cast<DWORD>(u.ColInt(2));
    }
    if (keyClass && cchClass && *cchClass > 0)
        keyClass[0] = '\0';
    if (cchClass)
        *cchClass = 0;
    if (maxClassLen)
        *maxClassLen = 0;
    if (securityDescriptor)
        *securityDescriptor = 0;
    return ERROR_SUCCESS;
}

namespace platform {

// A null or empty path goes back to the default store. On success, handles opened earlier stop
// working and should only be closed.
bool UseRegistryStore(const char* path)
{
    Store& st = TheStore();
    std::lock_guard<std::mutex> lock(st.mu);
    return st.Switch(path && *path ? std::string(path) : DefaultStorePath());
}

const char* RegistryStorePath()
{
    Store& st = TheStore();
    std::lock_guard<std::mutex> lock(st.mu);
    // The pointer refers to the Store's own string, so copy it if it must outlast a later
    // UseRegistryStore.
    return st.Path().c_str();
}

}  // namespace platform
