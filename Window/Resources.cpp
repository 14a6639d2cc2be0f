/*
 * Turns module handles and integer resource ids into bitmaps, icons, cursors, dialog templates and
 * raw resource bytes, reading a script file per module and the picture files it names. A request
 * goes from module to script path, through ScriptOf to the parsed script, then through ReadPicture
 * to an image that gets wrapped in a handle. One process-wide store behind a single non-recursive
 * mutex holds the caches, icon records and raw blobs, so helpers that lock must be called with it
 * released. Error text and the current cursor are kept per thread. Raw data is reached by calling
 * FindResource, LoadResource and LockResource in that order.
 */
#include "Window/Resources.h"

#include "Platform/Resource.h"
#include "Window/Backend.h"
#include "Window/DC.h"
#include "Window/Gdi.h"
#include "Window/Image.h"

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

namespace window {
namespace {

// 16,777,216 bytes, applied to scripts and pictures alike; a file of exactly this size still
// passes.
constexpr size_t kMaxResourceFile = 16u << 20;
// No function here clears this on success, so the text is meaningful only straight after a failure
// on the same thread.
thread_local std::string t_error;

// A null script with an error text records a failed read or parse, so a broken file is not parsed
// again until its time or size changes.
struct CachedScript {
    int64_t mtime = -1;
    int64_t size = -1;
    std::shared_ptr<const ResourceScript> script;
    std::string error;
};

// Only pictures that decoded are stored; a failed one is tried again on the next request.
struct CachedImage {
    int64_t mtime = -1;
    std::shared_ptr<Image> image;
};

// The address of the record is itself the HICON or HCURSOR handed to callers.
struct IconRecord {
    std::shared_ptr<Image> image;
    bool cursor = false;
    // Set for handles that sharedIcons can hand out again; DestroyIcon leaves such records in
    // place.
    bool shared = false;
    POINT hotspot{0, 0};
};

struct Blob {
    std::vector<BYTE> bytes;
};

// The lock guards every map here and nextIconId. The icons and blobs maps own their objects, while
// sharedIcons and blobByHandle only refer to them.
struct Store {
    std::mutex lock;
    std::map<HINSTANCE, std::string> overrides;
    std::map<std::string, CachedScript> scripts;
    std::map<std::string, CachedImage> images;
    std::map<void*, std::unique_ptr<IconRecord>> icons;
    // Keys look like "icon:32512" for a standard picture, or script path, kind, id and wanted
    // width for one loaded from a script.
    std::map<std::string, HICON> sharedIcons;
    std::map<std::string, std::unique_ptr<Blob>> blobs;
    // Single pictures of icon groups, by (resource file, RT_ICON id).
    std::map<std::pair<std::string, UINT>, std::string> iconFiles;
    UINT nextIconId = 0x8000;
    // Lets a handle be checked by lookup before it is dereferenced, so an unknown pointer gives
    // null or 0.
    std::map<const void*, Blob*> blobByHandle;
};

Store& S()
{
    // Never deleted, so handles and caches remain usable even while static objects are being
    // destroyed at exit.
    static auto* s = new Store;
    return *s;
}

// Fails for anything but a regular file, such as a directory, and then leaves both outputs
// untouched.
bool Stat(const std::string& path, int64_t& mtime, int64_t& size)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Nanoseconds in one number: 5 s and 20 ns become 5000000020, so two saves within one second
    // can still be told apart.
    mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    size = static_cast<int64_t>(st.st_size);
    return true;
}

bool ReadFile(const std::string& path, std::string& out, std::string& error)
{
    int64_t mtime = 0, size = 0;
    if (!Stat(path, mtime, size)) {
        error = path + ": cannot be read";
        return false;
    }
    if (static_cast<size_t>(size) > kMaxResourceFile) {
        error = path + ": file too large";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    // Catches a file that Stat can see but that does not open, for instance for lack of read
    // permission.
    if (!in.good() && !in.eof()) {
        error = path + ": cannot be read";
        return false;
    }
    out = ss.str();
    return true;
}

// A path set by SetModuleResourceFile wins; otherwise a module at /app/tool gets
// /app/tool.rc.json. An empty result means the module has no known path.
std::string ScriptPath(HINSTANCE module)
{
    if (!module)
        module = GetModuleHandle(nullptr);
    {
        std::lock_guard<std::mutex> g(S().lock);
        auto it = S().overrides.find(module);
        if (it != S().overrides.end())
            return it->second;
    }
    std::string path = platform::ModulePath(module);
    return path.empty() ? std::string() : path + ".rc.json";
}

// With the script /app/tool.rc.json, "img/a.bmp" becomes /app/img/a.bmp. An absolute name is kept,
// and a script path without a slash leaves the name relative to the working directory.
std::string Beside(const std::string& scriptPath, const std::string& file)
{
    if (!file.empty() && file[0] == '/')
        return file;
    size_t slash = scriptPath.find_last_of('/');
    return slash == std::string::npos ? file : scriptPath.substr(0, slash + 1) + file;
}

// The lock is dropped while the file is read and decoded, so two threads may both decode the same
// picture; the later one replaces the cache entry and the earlier image lives on with its holders.
std::shared_ptr<Image> ReadPicture(const std::string& path)
{
    int64_t mtime = 0, size = 0;
    if (!Stat(path, mtime, size)) {
        t_error = path + ": cannot be read";
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> g(S().lock);
        auto it = S().images.find(path);
        if (it != S().images.end() && it->second.mtime == mtime)
            return it->second.image;
    }
    std::string bytes, error;
    if (!ReadFile(path, bytes, error)) {
        t_error = error;
        return nullptr;
    }
    auto img = std::make_shared<Image>();
    if (!ReadImage(bytes, *img, error)) {
        t_error = path + ": " + error;
        return nullptr;
    }
    std::lock_guard<std::mutex> g(S().lock);
    // The time stored was taken before the read, so a file rewritten with a newer time in between
    // is read again on the next request.
    S().images[path] = CachedImage{mtime, img};
    return img;
}

// The record outlives the lock but not DestroyIcon, so the pointer is for immediate use and must
// not be kept.
IconRecord* Icon(HICON h)
{
    std::lock_guard<std::mutex> g(S().lock);
    auto it = S().icons.find(h);
    return it == S().icons.end() ? nullptr : it->second.get();
}

// A standard picture (arrow, wait, hand cursors; application, question, warning icons): a plain
// square the backend replaces with the platform's own.
HICON Standard(uintptr_t id, bool cursor)
{
    // The prefix is needed because the arrow cursor and the application icon share the id 32512.
    const std::string key = std::string(cursor ? "cursor:" : "icon:") + std::to_string(id);
    // Held from lookup to insertion, so each key gets one handle. MakeIcon cannot be used inside,
    // since it takes the same lock.
    std::lock_guard<std::mutex> g(S().lock);
    auto it = S().sharedIcons.find(key);
    if (it != S().sharedIcons.end())
        return it->second;
    auto rec = std::make_unique<IconRecord>();
    rec->image = std::make_shared<Image>();
    rec->image->width = rec->image->height = 32;
    rec->image->pixels.assign(32 * 32, 0xFF808080u);
    rec->cursor = cursor;
    rec->shared = true;
    HICON h = rec.get();
    S().icons.emplace(h, std::move(rec));
    S().sharedIcons[key] = h;
    return h;
}

thread_local HCURSOR t_cursor = nullptr;

}  // namespace

std::string LastResourceError()
{
    return t_error;
}

void SetLastResourceError(std::string text)
{
    t_error = std::move(text);
}

// Checks the file's time and size on each call, so an edited script is picked up while the program
// runs. Callers still holding the previous script keep it alive through their shared pointer.
std::shared_ptr<const ResourceScript> ScriptOf(HINSTANCE module)
{
    const std::string path = ScriptPath(module);
    if (path.empty()) {
        t_error = "unknown module";
        return nullptr;
    }
    int64_t mtime = 0, size = 0;
    if (!Stat(path, mtime, size)) {
        t_error = path + ": no resource file";
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> g(S().lock);
        auto it = S().scripts.find(path);
        if (it != S().scripts.end() && it->second.mtime == mtime && it->second.size == size) {
            // The cached failure has to set the text again, because this thread may never have
            // seen it or may have recorded another error since.
            if (!it->second.script)
                t_error = it->second.error;
            return it->second.script;
        }
    }
    CachedScript entry;
    entry.mtime = mtime;
    entry.size = size;
    std::string text, error;
    auto script = std::make_shared<ResourceScript>();
    // Parsing runs only if the read succeeded, so error carries the message of whichever step
    // failed.
    if (!ReadFile(path, text, error) || !ParseResourceScript(text, path, *script, error)) {
        entry.error = error;
        t_error = error;
    } else {
        entry.script = script;
    }
    std::lock_guard<std::mutex> g(S().lock);
    S().scripts[path] = entry;
    return entry.script;
}

// Returns whether the new file loads, but the override stays in force even when it does not.
bool SetModuleResourceFile(HINSTANCE module, const std::string& path)
{
    if (!module)
        module = GetModuleHandle(nullptr);
    {
        std::lock_guard<std::mutex> g(S().lock);
        S().overrides[module] = path;
        // Dropping the entry forces a fresh parse even if time and size match the cached ones. The
        // guard must end before ScriptOf, which locks again.
        S().scripts.erase(path);
    }
    return ScriptOf(module) != nullptr;
}

const DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id)
{
    auto script = ScriptOf(module);
    if (!script)
        return nullptr;
    auto it = script->dialogs.find(id);
    if (it == script->dialogs.end()) {
        t_error = script->path + ": no dialog " + std::to_string(id);
        return nullptr;
    }
    // The script stays cached while its file is unchanged; hold it for the caller's use.
    static thread_local std::shared_ptr<const ResourceScript> hold;
    // There is one slot per thread: a later successful call replaces it, so a template from an
    // earlier call may die if its script has since been reloaded.
    hold = script;
    return &it->second;
}

std::shared_ptr<Image> LoadPicture(HINSTANCE module, UINT bitmapId)
{
    auto script = ScriptOf(module);
    if (!script)
        return nullptr;
    auto it = script->bitmaps.find(bitmapId);
    if (it == script->bitmaps.end()) {
        t_error = script->path + ": no bitmap " + std::to_string(bitmapId);
        return nullptr;
    }
    return ReadPicture(Beside(script->path, it->second));
}

std::shared_ptr<Image> IconImage(HICON icon)
{
    IconRecord* r = Icon(icon);
    return r ? r->image : nullptr;
}

CSize IconSize(HICON icon)
{
    IconRecord* r = Icon(icon);
    return r && r->image ? CSize(r->image->width, r->image->height) : CSize();
}

// Makes a new, unshared record on each call, which DestroyIcon can remove. The picture is shared
// with its other holders, not copied.
HICON MakeIcon(std::shared_ptr<Image> image, bool cursor, POINT hotspot)
{
    if (!image)
        return nullptr;
    auto rec = std::make_unique<IconRecord>();
    rec->image = std::move(image);
    rec->cursor = cursor;
    rec->hotspot = hotspot;
    HICON h = rec.get();
    std::lock_guard<std::mutex> g(S().lock);
    S().icons.emplace(h, std::move(rec));
    return h;
}

HCURSOR CurrentCursor()
{
    return t_cursor;
}

// Standard pictures are known by integer id only, so a real string name gives null.
HCURSOR StandardCursor(LPCSTR id)
{
    return IS_INTRESOURCE(id) ? Standard(reinterpret_cast<uintptr_t>(id), true) : nullptr;
}

HICON StandardIcon(LPCSTR id)
{
    return IS_INTRESOURCE(id) ? Standard(reinterpret_cast<uintptr_t>(id), false) : nullptr;
}

}  // namespace window

using namespace window;

HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name)
{
    if (!name || !IS_INTRESOURCE(name))
        return nullptr;
    const UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
    // A null module with a lower id, say 100, goes on to the script of the main program, since
    // ScriptPath replaces null with that module.
    if (!module && id >= 32734) {
        // The system's pictures (OBM_*): plain 16 x 16 squares the backend draws its own way.
        auto img = std::make_shared<Image>();
        img->width = img->height = 16;
        img->bitCount = 24;
        img->pixels.assign(256, 0xFFC0C0C0u);
        return MakeBitmap(img);
    }
    auto img = LoadPicture(module, id);
    return img ? MakeBitmap(img) : nullptr;
}

namespace {
// Repeated requests for the same script, id and width return the same shared handle.
HICON LoadIconSized(HINSTANCE module, LPCSTR name, int cx, bool cursor)
{
    if (!name || !IS_INTRESOURCE(name))
        return nullptr;
    const UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
    if (!module && id >= 32512)
        return Standard(id, cursor);
    auto script = ScriptOf(module);
    if (!script)
        return nullptr;
    // The width belongs in the key because one icon group can yield different pictures for 16 and
    // 32. A hit returns without looking at the picture file.
    const std::string key = script->path + (cursor ? ":cursor:" : ":icon:") + std::to_string(id) + ":" + std::to_string(cx);
    {
        std::lock_guard<std::mutex> g(S().lock);
        auto it = S().sharedIcons.find(key);
        if (it != S().sharedIcons.end())
            return it->second;
    }
    std::shared_ptr<Image> best;
    POINT hotspot{0, 0};
    if (cursor) {
        auto it = script->cursors.find(id);
        if (it == script->cursors.end()) {
            t_error = script->path + ": no cursor " + std::to_string(id);
            return nullptr;
        }
        // A cursor has a single file, so the wanted width affects only the cache key and not the
        // choice of picture.
        best = ReadPicture(Beside(script->path, it->second.file));
        hotspot = it->second.hotspot;
    } else {
        auto it = script->icons.find(id);
        if (it == script->icons.end()) {
            t_error = script->path + ": no icon " + std::to_string(id);
            return nullptr;
        }
        // The picture whose width fits the size best: exact, else the smallest larger, else the largest.
        for (const std::string& f : it->second) {
            auto img = ReadPicture(Beside(script->path, f));
            // One unreadable picture fails the whole group, even if a good fit was already found.
            if (!img)
                return nullptr;
            if (!best) {
                best = img;
                continue;
            }
            // Lower is better. For a wanted 32, widths 16, 48 and 64 score 100016, 17 and 33, so
            // 48 wins; with only 16 and 24, 24 wins at 100008. On a tie the earlier picture stays.
            auto score = [cx](int w) { return w == cx ? 0 : (w > cx ? 1 + (w - cx) : 100000 + (cx - w)); };
            if (score(img->width) < score(best->width))
                best = img;
        }
    }
    if (!best)
        return nullptr;
    HICON h = MakeIcon(best, cursor, hotspot);
    std::lock_guard<std::mutex> g(S().lock);
    // MakeIcon must have released the lock by now. Flag and key are set under one hold, so a
    // handle found in sharedIcons is already protected from DestroyIcon.
    S().icons[h]->shared = true;
    S().sharedIcons[key] = h;
    return h;
}
}  // namespace

HICON LoadIcon(HINSTANCE module, LPCSTR name)
{
    return LoadIconSized(module, name, GetSystemMetrics(SM_CXICON), false);
}

HCURSOR LoadCursor(HINSTANCE module, LPCSTR name)
{
    return LoadIconSized(module, name, GetSystemMetrics(SM_CXCURSOR), true);
}

// The height is ignored, and the width matters only for icons and cursors taken from a script.
HANDLE LoadImage(HINSTANCE module, LPCSTR name, UINT type, int cx, int, UINT flags)
{
    if (flags & LR_LOADFROMFILE) {
        if (!name)
            return nullptr;
        // Here the name is a file path used as given, not relative to a script, and each call
        // makes a new handle.
        auto img = ReadPicture(name);
        if (!img)
            return nullptr;
        return type == IMAGE_BITMAP ? MakeBitmap(img) : MakeIcon(img, type == IMAGE_CURSOR);
    }
    switch (type) {
    case IMAGE_BITMAP:
        return LoadBitmap(module, name);
    case IMAGE_ICON:
        return LoadIconSized(module, name, cx > 0 ? cx : GetSystemMetrics(SM_CXICON), false);
    case IMAGE_CURSOR:
        return LoadIconSized(module, name, cx > 0 ? cx : GetSystemMetrics(SM_CXCURSOR), true);
    default:
        return nullptr;
    }
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old = t_cursor;
    t_cursor = cursor;
    // The backend hears only of real changes, and t_cursor is already updated, so GetCursor gives
    // the new cursor during the call.
    if (old != cursor)
        Backend().CursorChanged(cursor);
    return old;
}

HCURSOR GetCursor()
{
    return t_cursor;
}

// The copy is unshared even when the source is shared, so a copy of a standard icon can be
// destroyed on its own.
HICON CopyIcon(HICON icon)
{
    IconRecord* r = Icon(icon);
    return r ? MakeIcon(r->image, r->cursor, r->hotspot) : nullptr;
}

BOOL DestroyIcon(HICON icon)
{
    std::lock_guard<std::mutex> g(S().lock);
    auto it = S().icons.find(icon);
    if (it == S().icons.end())
        return FALSE;
    // A shared handle is kept yet reported as destroyed, because sharedIcons would otherwise hand
    // out a dangling pointer.
    if (!it->second->shared)
        S().icons.erase(it);
    return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor)
{
    return DestroyIcon(cursor);
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon)
{
    CDC* dc = CDC::FromHandle(hdc);
    return dc ? dc->DrawIcon(x, y, icon) : FALSE;
}

// Returns the address of a cached blob, so asking again for the same script, type and id gives the
// same handle.
HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type)
{
    if (!name || !IS_INTRESOURCE(name) || !type || !IS_INTRESOURCE(type))
        return nullptr;
    const UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
    auto script = ScriptOf(module);
    if (!script)
        return nullptr;
    const uintptr_t kind = reinterpret_cast<uintptr_t>(type);
    const std::string key = script->path + ":" + std::to_string(kind) + ":" + std::to_string(id);
    {
        std::lock_guard<std::mutex> g(S().lock);
        auto it = S().blobs.find(key);
        if (it != S().blobs.end())
            return it->second.get();
    }
    auto blob = std::make_unique<Blob>();
    if (kind == reinterpret_cast<uintptr_t>(RT_BITMAP)) {
        auto img = LoadPicture(module, id);
        if (!img)
            return nullptr;
        blob->bytes = ToPackedDib(*img);
    } else if (kind == reinterpret_cast<uintptr_t>(RT_GROUP_ICON)) {
        // The group's directory: "TLIG", count, then width, height and RT_ICON id of each picture.
        auto it = script->icons.find(id);
        if (it == script->icons.end())
            return nullptr;
        // Writes the low byte first: 288 (0x120) becomes 20 01 00 00 in hex.
        // LookupIconIdFromDirectoryEx reads the numbers back in this order.
        auto put = [&](uint32_t v) {
            for (int k = 0; k < 4; ++k)
                blob->bytes.push_back(static_cast<BYTE>(v >> (8 * k)));
        };
        blob->bytes = {'T', 'L', 'I', 'G'};
        // The header takes 8 bytes and each picture 12, so a group of two fills 32 bytes.
        put(static_cast<uint32_t>(it->second.size()));
        for (const std::string& f : it->second) {
            const std::string path = Beside(script->path, f);
            auto img = ReadPicture(path);
            if (!img)
                return nullptr;
            UINT iconId;
            {
                // The new id is tied to the file so that it can later be passed to FindResource as
                // RT_ICON. The lock ends with this block because ReadPicture takes it on the next
                // pass.
                std::lock_guard<std::mutex> g(S().lock);
                iconId = S().nextIconId++;
                S().iconFiles[{script->path, iconId}] = path;
            }
            put(static_cast<uint32_t>(img->width));
            put(static_cast<uint32_t>(img->height));
            put(iconId);
        }
    } else if (kind == reinterpret_cast<uintptr_t>(RT_ICON)) {
        std::string path;
        {
            std::lock_guard<std::mutex> g(S().lock);
            auto f = S().iconFiles.find({script->path, id});
            if (f != S().iconFiles.end())
                path = f->second;
        }
        // An id not handed out by a directory is read as the id of an icon group, whose first
        // picture is used.
        if (path.empty()) {
            auto it = script->icons.find(id);
            if (it == script->icons.end())
                return nullptr;
            path = Beside(script->path, it->second.front());
        }
        std::string bytes, error;
        if (!ReadFile(path, bytes, error))
            return nullptr;
        // The file's bytes go out undecoded; CreateIconFromResourceEx decodes them later.
        blob->bytes.assign(bytes.begin(), bytes.end());
    } else if (kind == reinterpret_cast<uintptr_t>(RT_DIALOG)) {
        if (!script->dialogs.count(id))
            return nullptr;
        // A dialog yields one zero byte, so the handle shows only that it exists; its contents
        // come from FindDialogTemplate.
        blob->bytes.assign(1, 0);
    } else {
        return nullptr;
    }
    std::lock_guard<std::mutex> g(S().lock);
    // Taken before the move empties blob. The object itself stays where it is, so its address
    // keeps working as the handle.
    Blob* raw = blob.get();
    S().blobs[key] = std::move(blob);
    S().blobByHandle[raw] = raw;
    return raw;
}

HGLOBAL LoadResource(HMODULE, HRSRC res)
{
    std::lock_guard<std::mutex> g(S().lock);
    return S().blobByHandle.count(res) ? res : nullptr;
}

// Points into the blob's own storage, which the store keeps; the caller must not free it.
LPVOID LockResource(HGLOBAL res)
{
    std::lock_guard<std::mutex> g(S().lock);
    auto it = S().blobByHandle.find(res);
    return it == S().blobByHandle.end() ? nullptr : it->second->bytes.data();
}

DWORD SizeofResource(HMODULE, HRSRC res)
{
    std::lock_guard<std::mutex> g(S().lock);
    auto it = S().blobByHandle.find(res);
    return it == S().blobByHandle.end() ? 0 : static_cast<DWORD>(it->second->bytes.size());
}

BOOL FreeResource(HGLOBAL)
{
    // Blobs stay in the store, so nothing is released; by Win32 convention FALSE means success
    // here.
    return FALSE;
}

HMODULE AfxFindResourceHandle(LPCSTR, LPCSTR)
{
    return AfxGetResourceHandle();
}

// Picks from a directory built by FindResource for RT_GROUP_ICON and returns an id to look up as
// RT_ICON, or 0 on failure. No length is passed, so dir must hold all the entries its count
// promises.
int LookupIconIdFromDirectoryEx(PBYTE dir, BOOL, int cx, int, UINT)
{
    if (!dir || std::memcmp(dir, "TLIG", 4) != 0)
        return 0;
    auto u32 = [](const BYTE* p) {
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
               (static_cast<uint32_t>(p[3]) << 24);
    };
    const uint32_t count = u32(dir + 4);
    if (count == 0 || count > 256)
        return 0;
    if (cx <= 0)
        cx = GetSystemMetrics(SM_CXICON);
    // Same ranking as in LoadIconSized; change both together, or the two routes will pick
    // different pictures from one group.
    auto score = [cx](int w) { return w == cx ? 0 : (w > cx ? 1 + (w - cx) : 100000 + (cx - w)); };
    int best = 0, bestScore = INT32_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        // Entry 1 starts at byte 20 and its id lies at byte 28, after the width and height.
        const BYTE* e = dir + 8 + i * 12;
        const int w = static_cast<int>(u32(e));
        if (score(w) < bestScore) {
            bestScore = score(w);
            best = static_cast<int>(u32(e + 8));
        }
    }
    return best;
}

int LookupIconIdFromDirectory(PBYTE dir, BOOL icon)
{
    return LookupIconIdFromDirectoryEx(dir, icon, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0);
}

// The requested sizes are ignored, so the icon keeps the size of the decoded picture. A false icon
// flag makes a cursor, and the handle is unshared, so DestroyIcon removes it.
HICON CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD, int, int, UINT)
{
    if (!bits || size == 0)
        return nullptr;
    auto img = std::make_shared<Image>();
    std::string error;
    if (!ReadImage(std::string_view(reinterpret_cast<const char*>(bits), size), *img, error)) {
        t_error = error;
        return nullptr;
    }
    return MakeIcon(img, !icon);
}

HICON CreateIconFromResource(PBYTE bits, DWORD size, BOOL icon, DWORD version)
{
    return CreateIconFromResourceEx(bits, size, icon, version, 0, 0, 0);
}
