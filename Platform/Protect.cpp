// Data protection with libsodium secretbox (XSalsa20-Poly1305) and a per-user key file.
#include "Platform/Protect.h"

#include <sodium.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr size_t kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr size_t kNonceBytes = crypto_secretbox_NONCEBYTES;
constexpr size_t kMacBytes = crypto_secretbox_MACBYTES;
constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

// Key state shared by all threads; mu guards every field. The key is valid only while loaded is
// true, and only for loadedPath.
struct KeyCache {
    std::mutex mu;
    std::string explicitPath;  // set by UseKeyFile
    std::string loadedPath;
    bool loaded = false;
    unsigned char key[kKeyBytes] = {};
};

KeyCache& Cache()
{
    // Allocated once and not deleted, so the mutex and key stay usable for code that runs during
    // static destruction.
    static KeyCache* cache = new KeyCache;
    return *cache;
}

bool SodiumReady()
{
    // sodium_init gives 1 when the library is already set up, which counts as ready; only a
    // negative answer is failure. The static keeps the first outcome for the whole process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Tries the environment override, then an absolute XDG_DATA_HOME, then HOME, then the password
// database. Returns an empty string when none gives a folder, which LoadKey treats as failure.
std::string DefaultKeyPath()
{
    if (const char* env = std::getenv("TRELLAN_KEYFILE"); env && *env)
        return env;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/trellan/user.key";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h)
        home = h;
    else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    else
        return std::string();
    return home + "/.local/share/trellan/user.key";
}

std::string CurrentPath(const KeyCache& c)
{
    return c.explicitPath.empty() ? DefaultKeyPath() : c.explicitPath;
}

void MakeParentFolders(const std::string& file)
{
    // Starts at 1 to skip the root slash: "/a/b/user.key" makes "/a" and "/a/b". Results are
    // ignored because existing folders also make mkdir fail; a folder that is really absent shows
    // up when the temporary file is opened.
    for (size_t pos = file.find('/', 1); pos != std::string::npos; pos = file.find('/', pos + 1))
        mkdir(file.substr(0, pos).c_str(), 0700);
}

// Reads a key file that is a regular file of this user, of exactly the key's size, and that no
// one else may read or write.
bool ReadKeyFile(const std::string& path, unsigned char* key)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    // Checked on the open descriptor, so the answers belong to the very file that is read. Mode
    // 0600 passes, 0640 is refused.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
              (st.st_mode & (S_IRWXG | S_IRWXO)) == 0 && st.st_size == static_cast<off_t>(kKeyBytes);
    size_t got = 0;
    while (ok && got < kKeyBytes) {
        ssize_t n = ::read(fd, key + got, kKeyBytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file before the full key counts as failure, so a partial key is never returned.
        if (n <= 0)
            ok = false;
        else
            got += static_cast<size_t>(n);
    }
    ::close(fd);
    // Wipes whatever part was already read, leaving the caller with zeros.
    if (!ok)
        sodium_memzero(key, kKeyBytes);
    return ok;
}

// Writes a fresh key beside the target and links it into place, so two processes starting at
// once agree on one key (the loser reads the winner's file).
bool CreateKeyFile(const std::string& path)
{
    MakeParentFolders(path);
    unsigned char key[kKeyBytes];
    randombytes_buf(key, sizeof key);
    std::string temp = path + ".new." + std::to_string(getpid()) + "." + std::to_string(randombytes_random());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool ok = fd >= 0;
    if (ok) {
        ok = fchmod(fd, 0600) == 0 && ::write(fd, key, sizeof key) == static_cast<ssize_t>(sizeof key) &&
             fsync(fd) == 0;
        ::close(fd);
        // link fails with EEXIST when the name is taken, where rename would replace the other
        // process's key and make data sealed with it unreadable. EEXIST is therefore success, and
        // the caller must read the key back from path.
        if (ok && link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST)
            ok = false;
        unlink(temp.c_str());
    }
    sodium_memzero(key, sizeof key);
    return ok;
}

// Copies the current user's key into key; creates the key file when asked and missing.
bool LoadKey(bool create, unsigned char* key)
{
    if (!SodiumReady())
        return false;
    KeyCache& c = Cache();
    // Held through the file work too, so threads of this process load or create the key one at a
    // time.
    std::lock_guard<std::mutex> lock(c.mu);
    std::string path = CurrentPath(c);
    if (path.empty())
        return false;
    // The path is worked out on each call, so a changed environment variable or UseKeyFile leads
    // to a reload.
    if (!c.loaded || c.loadedPath != path) {
        c.loaded = false;
        sodium_memzero(c.key, sizeof c.key);
        if (!ReadKeyFile(path, c.key)) {
            // A key another process linked in since the read is read again; a file that is there
            // but fails the checks is refused, never replaced.
            struct stat st {};
            const bool exists = lstat(path.c_str(), &st) == 0;
            // Creation is tried only when nothing is at path and the caller asked for it. The key
            // is then read from disk, as it may be the one another process linked first.
            if (exists ? !ReadKeyFile(path, c.key)
                       : (!create || !CreateKeyFile(path) || !ReadKeyFile(path, c.key)))
                return false;
        }
        c.loaded = true;
        c.loadedPath = path;
    }
    std::copy(c.key, c.key + kKeyBytes, key);
    return true;
}

}  // namespace

// A text shorter than the mark compares unequal. Clear text that happens to begin with the mark
// counts as protected.
bool IsProtected(std::string_view stored)
{
    return stored.substr(0, kProtectedMark.size()) == kProtectedMark;
}

// Result is the mark followed by base64 of nonce, MAC and ciphertext. On failure stored is left
// empty; clear must not view into stored, which is emptied first.
bool ProtectSecret(std::string_view clear, std::string& stored)
{
    stored.clear();
    unsigned char key[kKeyBytes];
    if (!LoadKey(true, key))
        return false;
    std::vector<unsigned char> box(kNonceBytes + kMacBytes + clear.size());
    // A fresh random nonce for each call, so equal secrets give different texts; it is stored in
    // front because opening needs it.
    randombytes_buf(box.data(), kNonceBytes);
    int rc = crypto_secretbox_easy(box.data() + kNonceBytes, reinterpret_cast<const unsigned char*>(clear.data()),
                                   clear.size(), box.data(), key);
    sodium_memzero(key, sizeof key);
    if (rc != 0)
        return false;
    std::string text(sodium_base64_ENCODED_LEN(box.size(), kBase64), '\0');
    sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), kBase64);
    // ENCODED_LEN counts the terminating NUL: a 5-byte secret makes a 45-byte box, 61 characters
    // with the NUL and 60 without.
    text.resize(text.size() - 1);  // the encoder's terminator
    stored.reserve(kProtectedMark.size() + text.size());
    stored.append(kProtectedMark);
    stored.append(text);
    return true;
}

// An empty answer means failure, since even an empty secret yields a 40-byte box.
std::string ProtectSecret(std::string_view clear)
{
    std::string stored;
    ProtectSecret(clear, stored);
    return stored;
}

// Unmarked text is passed through as Clear. Otherwise clear is wiped before stored is decoded, so
// stored must not view into clear, and it stays empty on every Unreadable return.
SecretState UnprotectSecret(std::string_view stored, std::string& clear)
{
    if (!IsProtected(stored)) {
        clear.assign(stored);
        return SecretState::Clear;
    }
    if (!clear.empty())
        sodium_memzero(clear.data(), clear.size());
    clear.clear();
    if (!SodiumReady())
        return SecretState::Unreadable;
    std::string_view text = stored.substr(kProtectedMark.size());
    // Upper bound for the decoded size: 60 characters give room for 48 bytes, enough for the 45
    // they hold.
    std::vector<unsigned char> box(text.size() / 4 * 3 + 3);
    size_t boxLen = 0;
    if (sodium_base642bin(box.data(), box.size(), text.data(), text.size(), nullptr, &boxLen, nullptr, kBase64) != 0 ||
        boxLen < kNonceBytes + kMacBytes)
        return SecretState::Unreadable;
    unsigned char key[kKeyBytes];
    // Never creates a key here: a new one could not open data sealed with another.
    if (!LoadKey(false, key))
        return SecretState::Unreadable;
    std::string out(boxLen - kNonceBytes - kMacBytes, '\0');
    int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()), box.data() + kNonceBytes,
                                        boxLen - kNonceBytes, box.data(), key);
    sodium_memzero(key, sizeof key);
    sodium_memzero(box.data(), box.size());
    if (rc != 0)
        return SecretState::Unreadable;
    // Reached only once the MAC has verified, so altered data or a wrong key never reaches the
    // caller.
    clear.swap(out);
    return SecretState::Opened;
}

// Null or an empty path goes back to the default location. The cached key is dropped even for the
// same path, so the next use reads the file again.
void UseKeyFile(const char* path)
{
    KeyCache& c = Cache();
    std::lock_guard<std::mutex> lock(c.mu);
    c.explicitPath = path ? path : "";
    c.loaded = false;
    sodium_memzero(c.key, sizeof c.key);
}

std::string KeyFilePath()
{
    KeyCache& c = Cache();
    std::lock_guard<std::mutex> lock(c.mu);
    return CurrentPath(c);
}

}  // namespace platform
