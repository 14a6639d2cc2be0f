#include "Devstore/SkippedDialogs.h"

#include "Devstore/ModelUtil.h"
#include "Devstore/routerdata.h"
#include "Localsys/IniFile.h"

#include <cstring>

namespace {
constexpr const char* kSection = "Skipped Dialogs";

// A name that can stand as a key of an INI file.
bool UsableKey(const std::string& name)
{
    if (name.empty() || devstore::HasCommandBreaker(name.c_str()))
        return false;
    return name.find_first_of("=[]") == std::string::npos;
}
}  // namespace

CSkippedDialogs::CSkippedDialogs(CRouterData** root) : CUniqueListMember(root)
{
    char name[256] = {};
    CRouterData* owner = root ? *root : nullptr;
    if (owner != nullptr)
        owner->GetDefCfgFileName(name, sizeof name);
    m_pFile = std::make_unique<CIniFile>(name);
}

CSkippedDialogs::CSkippedDialogs(CSkippedDialogs& source) : CUniqueListMember(source)
{
    source.Locked([&] {
        m_entries = source.m_entries;
        m_pFile = std::make_unique<CIniFile>(*source.m_pFile);
        return S_OK;
    });
    if (!m_pFile)
        m_pFile = std::make_unique<CIniFile>("");
}

CSkippedDialogs::~CSkippedDialogs() = default;

CSkippedDialogs::Entry* CSkippedDialogs::Find(const std::string& name)
{
    for (Entry& e : m_entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

int CSkippedDialogs::ReadFromFile(const std::string& name)
{
    if (!m_pFile || !UsableKey(name))
        return 0;
    return devstore::ReadIniInt(*m_pFile, kSection, name.c_str(), 0);
}

CSkippedDialogs& CSkippedDialogs::operator=(CSkippedDialogs& source)
{
    if (&source == this)
        return *this;
    std::vector<Entry> entries;
    HRESULT hr = source.Locked([&] {
        entries = source.m_entries;
        return S_OK;
    });
    if (SUCCEEDED(hr))
        Locked([&] {
            if (m_entries.size() > entries.size())
                m_entries.resize(entries.size());
            for (size_t i = 0; i < entries.size(); ++i) {
                if (i < m_entries.size()) {
                    m_entries[i].name = entries[i].name;
                    m_entries[i].skipped = entries[i].skipped;
                } else {
                    m_entries.push_back({entries[i].name, entries[i].skipped, 0});
                }
            }
            return S_OK;
        });
    CUniqueListMember::operator=(source);
    return *this;
}

int CSkippedDialogs::operator==(CSkippedDialogs& other)
{
    if (&other == this)
        return 1;
    if (!CUniqueListMember::operator==(other))
        return 0;
    std::vector<Entry> entries;
    if (FAILED(other.Locked([&] {
            entries = other.m_entries;
            return S_OK;
        })))
        return 0;
    int equal = 0;
    Locked([&] {
        equal = m_entries.size() == entries.size();
        for (size_t i = 0; i < entries.size() && equal; ++i)
            equal = m_entries[i].name == entries[i].name && m_entries[i].skipped == entries[i].skipped;
        return S_OK;
    });
    return equal ? 1 : 0;
}

HRESULT CSkippedDialogs::GetDialogSkipped(const char* name, int* skipped)
{
    if (skipped == nullptr)
        return E_POINTER;
    if (name == nullptr)
        return E_POINTER;
    bool known = false;
    HRESULT hr = Locked([&] {
        if (Entry* e = Find(name)) {
            *skipped = e->skipped;
            known = true;
        }
        return S_OK;
    });
    if (FAILED(hr) || known)
        return hr;
    return GetDialogSkippableFromConfigFile(name, skipped);
}

HRESULT CSkippedDialogs::SetDialogSkipped(const char* name, int skipped)
{
    if (name == nullptr)
        return E_POINTER;
    return Locked([&] {
        if (Entry* e = Find(name))
            e->skipped = skipped;
        else
            m_entries.push_back({name, skipped, 0});
        return S_OK;
    });
}

HRESULT CSkippedDialogs::SetSkippableStateVisited(char* name, int visited)
{
    if (name == nullptr)
        return E_POINTER;
    return Locked([&] {
        for (Entry& e : m_entries)
            if (e.name == name)
                e.visited = visited;
        return S_OK;
    });
}

HRESULT CSkippedDialogs::GetDialogSkippableFromConfigFile(const char* name, int* skipped)
{
    if (skipped == nullptr || name == nullptr)
        return E_POINTER;
    return Locked([&] {
        int value = ReadFromFile(name);
        *skipped = value;
        if (Entry* e = Find(name))
            e->skipped = value;
        else
            m_entries.push_back({name, value, 0});
        return S_OK;
    });
}

HRESULT CSkippedDialogs::GetNumberOfSkippedDialogs(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    return Locked([&] {
        *count = static_cast<int>(m_entries.size());
        return S_OK;
    });
}

HRESULT CSkippedDialogs::GetDialogSkippedByIndex(char* name, int* skipped, int index)
{
    if (name == nullptr || skipped == nullptr)
        return E_POINTER;
    return Locked([&] {
        if (index < 0 || static_cast<size_t>(index) >= m_entries.size())
            return E_INVALIDARG;
        const Entry& e = m_entries[static_cast<size_t>(index)];
        *skipped = e.skipped;
        return devstore::CopyCut(e.name, name, kNameSize);
    });
}

HRESULT CSkippedDialogs::SetDialogSkippedByIndex(const char* name, int skipped, int index)
{
    if (name == nullptr)
        return E_POINTER;
    return Locked([&] {
        if (index < 0 || static_cast<size_t>(index) >= m_entries.size())
            return E_INVALIDARG;
        Entry& e = m_entries[static_cast<size_t>(index)];
        e.name = name;
        e.skipped = skipped;
        return S_OK;
    });
}

HRESULT CSkippedDialogs::ClearSkipableDlgArray()
{
    return Locked([&] {
        m_entries.clear();
        return S_OK;
    });
}

HRESULT CSkippedDialogs::GetDialogVisited(const char* name, int* visited)
{
    if (name == nullptr || visited == nullptr)
        return E_POINTER;
    return Locked([&] {
        Entry* e = Find(name);
        if (e == nullptr)
            return E_INVALIDARG;
        *visited = e->visited;
        return S_OK;
    });
}

long CSkippedDialogs::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        ar << static_cast<int>(m_entries.size());
        for (const Entry& e : m_entries)
            ar << e.name << e.skipped << e.visited;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CSkippedDialogs::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        m_entries.clear();
        int count = 0;
        ar >> count;
        for (int i = 0; i < count; ++i) {
            Entry e;
            ar >> e.name >> e.skipped >> e.visited;
            m_entries.push_back(e);
        }
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CSkippedDialogs::SaveConfigFile(CIniFile& file)
{
    HRESULT hr = Locked([&] {
        bool lastOk = true;
        for (const Entry& e : m_entries) {
            if (e.visited != 1 || !UsableKey(e.name))
                continue;
            lastOk = devstore::WriteIniInt(file, kSection, e.name.c_str(), e.skipped);
        }
        return lastOk ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, kSection);
}

long CSkippedDialogs::ReadConfigFile(CIniFile& file, CFG_TYPE&)
{
    return Locked([&] {
        m_pFile = std::make_unique<CIniFile>(file);
        for (Entry& e : m_entries)
            e.skipped = ReadFromFile(e.name);
        return S_OK;
    });
}
