// Small helpers shared by the model classes: guarded bodies, text copies into callers' buffers,
// protected secrets in archives and files, and checked INI reads and writes.
#pragma once

#include "Platform/CString.h"
#include "Platform/Sync.h"
#include "Platform/WinTypes.h"

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

class CIniFile;
class CArchiver;
class CArchiveObject;

namespace devstore {

// Runs body with cs held; anything thrown leaves the lock and answers E_FAIL.
template <class F>
HRESULT Guarded(CRITICAL_SECTION* cs, F&& body)
{
    try {
        CCriticalSectionLock lock(cs);
        return body();
    } catch (...) {
        return E_FAIL;
    }
}

// The item of list whose unique identity is id (E_UNEXPECTED when none is; out is null then).
template <class T>
HRESULT ItemByID(const std::vector<T*>& list, long id, T** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    for (T* item : list) {
        long itemID = -1;
        if (SUCCEEDED(item->GetUniqueID(&itemID)) && itemID == id) {
            *out = item;
            return S_OK;
        }
    }
    return E_UNEXPECTED;
}

// Copies text into buffer[size], cut to fit and always terminated (size 0 writes nothing).
HRESULT CopyCut(const std::string& text, char* buffer, unsigned long size);
// Copies at most size characters and fills the rest of the size with zeros; a text of size
// characters or more is not terminated.
HRESULT CopyFill(const std::string& text, char* buffer, unsigned long size);
// Copies the whole text or answers E_INVALIDARG when text and terminator do not fit.
HRESULT CopyWhole(const char* text, char* buffer, unsigned long size);

// A secret in its stored form: protected for the current user. Throws when it cannot be
// protected, so a secret is never written in clear.
std::string SealSecret(const std::string& clear);
// A stored secret back in clear: a protected value is opened (empty when it cannot be); an
// unmarked value is taken as clear text.
std::string OpenSecret(const std::string& stored);

// A value that was stored sealed but could not be opened (sealed for another user or PC, or
// damaged): what it is, for the user, and the skip name of the page that asks for it ("" when
// none).
struct UnreadableSecret {
    std::string label;
    std::string skipName;
};

// While one lives on a thread, OpenFileSecret notes there every value it cannot open.
class UnreadableSecretsScope {
public:
    UnreadableSecretsScope();
    ~UnreadableSecretsScope();
    UnreadableSecretsScope(const UnreadableSecretsScope&) = delete;
    UnreadableSecretsScope& operator=(const UnreadableSecretsScope&) = delete;
    const std::vector<UnreadableSecret>& Found() const { return m_found; }

private:
    friend std::string OpenFileSecret(const std::string&, const char*, const char*);
    std::vector<UnreadableSecret> m_found;
    UnreadableSecretsScope* m_outer;
};

// OpenSecret for a value read from a configuration file; one that carries the protection mark
// but cannot be opened is noted (label, skip name) in the thread's scope.
std::string OpenFileSecret(const std::string& stored, const char* label, const char* skipName = "");

// A key of the file's template layer that several objects write (a pair of server addresses per
// kind, the switch type, a SPID per channel, the NAT range) holds the value of the one saved last;
// each keeps its own value in its own section too, which it reads after the shared key. While a
// scope lives on a thread (a whole file being read, in the order it was saved), each object that
// reads such a key claims it with its own value. Apply then gives the file's value of the key to
// every claim whose own value is the one a save left there (the last claim's): a value edited in
// the template layer holds for the objects it showed, and the others keep their own.
class TemplateKeyClaims {
public:
    TemplateKeyClaims();
    ~TemplateKeyClaims();
    TemplateKeyClaims(const TemplateKeyClaims&) = delete;
    TemplateKeyClaims& operator=(const TemplateKeyClaims&) = delete;
    // Takes the keys the file holds (an absent key leaves every claim its own value); false when
    // a claim refused the file's value (the file is then refused as a whole).
    bool Apply(const CIniFile& file);

private:
    struct Claim {
        std::string section, key, name, own;  // name: the key as the INI layer finds it
        std::function<bool(const CIniFile&)> take;
    };
    friend void ClaimTemplateKey(const char*, const char*, std::string, std::function<bool(const CIniFile&)>);
    std::vector<Claim> m_claims;
    TemplateKeyClaims* m_outer;
};
// Claims a shared key of the template layer (see above) for an object whose own value is own; take
// reads the key from the file, takes it when it passes its checks and answers whether it did.
// Outside a scope nothing is claimed and the object keeps its own value.
void ClaimTemplateKey(const char* section, const char* key, std::string own,
                      std::function<bool(const CIniFile&)> take);

// Copies one object's values into another through its archive record, so that the target keeps
// its own root and its children are made on it. False when the record could not be carried
// (a secret that cannot be protected, a value the target refuses).
bool CopyRecord(CArchiveObject& source, CArchiveObject& target);

// INI helpers that report a refused write as false.
bool WriteIniInt(const CIniFile& file, const char* section, const char* key, int value);
bool WriteIniString(const CIniFile& file, const char* section, const char* key, const char* value);
// The key's value with def as default, at most maxChars characters.
std::string ReadIniString(const CIniFile& file, const char* section, const char* key,
                          const std::string& def, size_t maxChars);
int ReadIniInt(const CIniFile& file, const char* section, const char* key, int def);
// Whether the section holds the key.
bool IniHasKey(const CIniFile& file, const char* section, const char* key);
// No model has anywhere near this many items in one list; a larger count is a damaged file.
inline constexpr int kMaxListCount = 100000;
// A list's count (absent: 0); false when it is negative or above kMaxListCount.
bool ReadIniCount(const CIniFile& file, const char* section, const char* key, int* count);
// The sections one list of a file names, each to be named once (else two objects would be read
// from one section). Names are compared as the INI layer finds sections: whatever their case and
// the blanks and tabs at either end, which a name in quotes keeps when read.
class ListedSections {
public:
    // False when name finds a section the list named before.
    bool Add(const std::string& name);

private:
    std::set<std::string> m_keys;
};
// The place in the root's list that a section name of the file gives its Ethernet: the N of
// "Ethernet interface(N)"; -1 when it names none.
int EthernetPlaceIn(const char* section);
// Whether a child's section name gives the place its parent's does (or both none), as a save
// names a child after its parent.
bool SamePlace(const char* child, const char* parent);

// ---- texts that go into router commands ----
// Whether text holds a control character or "|" (names and secrets go into router commands).
bool HasCommandBreaker(const char* text);
// Whether any of the texts would break a router command; null texts are skipped.
bool BreaksCommand(std::initializer_list<const char*> texts);
// The text read from a file or an archive; one that would break a router command is refused
// (throws std::invalid_argument, which the readers answer with a failure).
std::string CommandSafe(std::string text);
// A text read from a file that goes into router commands; one that would break a command keeps
// the present value.
std::string ReadSafeText(const CIniFile& file, const char* section, const char* key, const std::string& present,
                         size_t maxChars);

}  // namespace devstore
