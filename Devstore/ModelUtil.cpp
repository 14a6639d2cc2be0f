/*
 * Gives the model classes their shared plumbing: texts copied into callers' buffers, secrets
 * sealed and opened, INI values read and written with simple answers, and texts screened before
 * they go into router commands. Two kinds of scope, one noting secrets that would not open and one
 * collecting claims on template keys, are reached through a pointer kept per thread. A new scope
 * puts itself there and its destructor puts the outer one back, so scopes nest and must end in
 * reverse order on the thread that made them. Readers deep in a file load thus report to the
 * innermost scope without being handed it.
 */
#include "Devstore/ModelUtil.h"

#include "Localsys/IniFile.h"
#include "Parcelo/Archiver.h"
#include "Platform/Profile.h"
#include "Platform/Protect.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace devstore {

HRESULT CopyCut(const std::string& text, char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    if (size == 0)
        return S_OK;
    // Size 0 is answered above because size - 1 would wrap to a huge unsigned value. With size 4,
    // "abcdef" gives n = 3 and the buffer holds "abc" and the terminator.
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return S_OK;
}

HRESULT CopyFill(const std::string& text, char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    size_t n = text.size() < size ? text.size() : size;
    std::memcpy(buffer, text.data(), n);
    if (n < size)
        std::memset(buffer + n, 0, size - n);
    return S_OK;
}

HRESULT CopyWhole(const char* text, char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    size_t len = std::strlen(text);
    // The terminator counts: "abc" needs a size of 4, and with 3 the buffer is left untouched.
    if (len + 1 > size)
        return E_INVALIDARG;
    std::memcpy(buffer, text, len + 1);
    return S_OK;
}

std::string SealSecret(const std::string& clear)
{
    if (clear.empty())
        return std::string();
    std::string stored;
    // An empty result counts as a failure too, since storing it would silently lose the secret.
    if (!platform::ProtectSecret(clear, stored) || stored.empty())
        throw std::runtime_error("secret could not be protected");
    return stored;
}

std::string OpenSecret(const std::string& stored)
{
    std::string clear;
    platform::UnprotectSecret(stored, clear);
    return clear;
}

namespace {

thread_local UnreadableSecretsScope* t_secretsScope = nullptr;

}  // namespace

UnreadableSecretsScope::UnreadableSecretsScope() : m_outer(t_secretsScope)
{
    t_secretsScope = this;
}

UnreadableSecretsScope::~UnreadableSecretsScope()
{
    t_secretsScope = m_outer;
}

std::string OpenFileSecret(const std::string& stored, const char* label, const char* skipName)
{
    std::string clear;
    if (platform::UnprotectSecret(stored, clear) == platform::SecretState::Unreadable && t_secretsScope) {
        UnreadableSecret found{label ? label : "", skipName ? skipName : ""};
        auto& list = t_secretsScope->m_found;
        // The same label and skip name are noted once, however many values share them.
        if (std::none_of(list.begin(), list.end(), [&](const UnreadableSecret& s) {
                return s.label == found.label && s.skipName == found.skipName;
            }))
            list.push_back(std::move(found));
    }
    return clear;
}

bool CopyRecord(CArchiveObject& source, CArchiveObject& target)
{
    try {
        CArchiver out;
        if (FAILED(out.CreateForMemoryOut(1)))
            return false;
        out << source;
        std::vector<BYTE> bytes = out.GetBytes();
        out.Abandon();
        CArchiver in;
        if (FAILED(in.OpenForMemoryIn(bytes)))
            return false;
        in >> target;
        return true;
    } catch (...) {
        return false;
    }
}

bool WriteIniInt(const CIniFile& file, const char* section, const char* key, int value)
{
    int done = 0;
    // The call can succeed while the write was refused, so both the result and the flag must
    // agree.
    return SUCCEEDED(file.WriteInt(&done, section, key, value)) && done != 0;
}

bool WriteIniString(const CIniFile& file, const char* section, const char* key, const char* value)
{
    int done = 0;
    return SUCCEEDED(file.WriteString(&done, section, key, value)) && done != 0;
}

std::string ReadIniString(const CIniFile& file, const char* section, const char* key,
                          const std::string& def, size_t maxChars)
{
    // The extra character leaves room for the terminator, which is forced below whatever the read
    // put there.
    std::vector<char> buf(maxChars + 1, '\0');
    if (FAILED(file.ReadString(buf.data(), section, key, def.c_str(), buf.size())))
        return def;
    buf.back() = '\0';
    return std::string(buf.data());
}

int ReadIniInt(const CIniFile& file, const char* section, const char* key, int def)
{
    int v = def;
    if (FAILED(file.ReadInt(&v, section, key, def)))
        return def;
    return v;
}

bool IniHasKey(const CIniFile& file, const char* section, const char* key)
{
    // The marker is passed as the default, so getting it back means the key is absent. One
    // character more than its length is read, so a longer value that starts with the marker is not
    // cut down to equal it.
    static const std::string absent("\x7f<absent>\x7f");
    return ReadIniString(file, section, key, absent, absent.size() + 1) != absent;
}

bool ReadIniCount(const CIniFile& file, const char* section, const char* key, int* count)
{
    *count = ReadIniInt(file, section, key, 0);
    return *count >= 0 && *count <= kMaxListCount;
}

namespace {

thread_local TemplateKeyClaims* t_claims = nullptr;

}  // namespace

TemplateKeyClaims::TemplateKeyClaims() : m_outer(t_claims)
{
    t_claims = this;
}

TemplateKeyClaims::~TemplateKeyClaims()
{
    t_claims = m_outer;
}

bool TemplateKeyClaims::Apply(const CIniFile& file)
{
    std::set<std::string> done;
    bool ok = true;
    for (auto last = m_claims.rbegin(); last != m_claims.rend(); ++last) {
        if (!done.insert(last->name).second || !IniHasKey(file, last->section.c_str(), last->key.c_str()))
            continue;
        // The callback stands before ok in the condition, so a refusal does not keep the remaining
        // claims from being run.
        for (const Claim& claim : m_claims)
            if (claim.name == last->name && claim.own == last->own)
                ok = claim.take(file) && ok;
    }
    m_claims.clear();
    return ok;
}

void ClaimTemplateKey(const char* section, const char* key, std::string own,
                      std::function<bool(const CIniFile&)> take)
{
    // The line feed keeps the two parts apart: without it section "ab" with key "c" and section
    // "a" with key "bc" would share a name.
    if (t_claims != nullptr && section != nullptr && key != nullptr)
        t_claims->m_claims.push_back({section, key,
                                      platform::ProfileNameKey(section) + '\n' + platform::ProfileNameKey(key),
                                      std::move(own), std::move(take)});
}

bool ListedSections::Add(const std::string& name)
{
    return m_keys.insert(platform::ProfileNameKey(name)).second;
}

int EthernetPlaceIn(const char* section)
{
    static constexpr std::string_view kMark = "Ethernet interface(";
    const std::string_view name(section ? section : "");
    const size_t at = name.find(kMark);
    if (at == std::string_view::npos)
        return -1;
    int place = 0;
    size_t i = at + kMark.size();
    const size_t first = i;
    // Six digits at most keep place well inside an int. "Ethernet interface(12)" gives 12; empty
    // brackets or a seventh digit give -1, because the closing bracket is not where it must be.
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && i - first < 6; ++i)
        place = place * 10 + (name[i] - '0');
    return i > first && i < name.size() && name[i] == ')' ? place : -1;
}

bool SamePlace(const char* child, const char* parent)
{
    return EthernetPlaceIn(child) == EthernetPlaceIn(parent);
}

bool HasCommandBreaker(const char* text)
{
    // Read as unsigned, since a signed char above 0x7F would be negative and pass for a control
    // character.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p < 0x20 || *p == 0x7F || *p == '|')
            return true;
    return false;
}

bool BreaksCommand(std::initializer_list<const char*> texts)
{
    for (const char* text : texts)
        if (text != nullptr && HasCommandBreaker(text))
            return true;
    return false;
}

std::string CommandSafe(std::string text)
{
    if (HasCommandBreaker(text.c_str()))
        throw std::invalid_argument("text would break a router command");
    return text;
}

std::string ReadSafeText(const CIniFile& file, const char* section, const char* key, const std::string& present,
                         size_t maxChars)
{
    std::string read = ReadIniString(file, section, key, present, maxChars);
    return HasCommandBreaker(read.c_str()) ? present : read;
}

}  // namespace devstore
