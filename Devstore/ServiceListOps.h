// List operations shared by the services: owned lists of records and reference lists of objects
// held elsewhere, with the result codes every service answers. Each takes the owner's lock.
#pragma once

#include "Devstore/ModelUtil.h"
#include "Devstore/routerdata.h"
#include "Localsys/IniFile.h"
#include "Parcelo/Archiver.h"
#include "Platform/CString.h"
#include "Platform/Sync.h"
#include "Platform/WinTypes.h"

#include <cstdio>
#include <string>
#include <vector>

namespace devstore {

// A count read from an archive; a negative count is a damaged archive.
inline int ReadArchiveCount(CArchiver& ar)
{
    int count = 0;
    ar >> count;
    if (count < 0)
        throw CArchiveException(CArchiveException::badLength, "negative entry count");
    return count;
}

// The failure code carried by an archive error, E_FAIL for anything else.
inline HRESULT ArchiveFailure(const CArchiveException& e)
{
    HRESULT hr = e.GetResult();
    return FAILED(hr) ? hr : E_FAIL;
}

// Appends a new record made on root; out gets it (null and E_FAIL when it cannot be made).
template <class T>
HRESULT ListAddNew(CRITICAL_SECTION* cs, std::vector<T*>& list, CRouterData* root, T** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    T* item = nullptr;
    try {
        CRouterData* r = root;
        item = new T(&r);
    } catch (...) {
        return E_FAIL;
    }
    HRESULT hr = Guarded(cs, [&] {
        list.push_back(item);
        return S_OK;
    });
    if (FAILED(hr)) {
        delete item;
        return hr;
    }
    *out = item;
    return S_OK;
}

// Appends a pointer held by another owner; the pointer is written back unchanged.
template <class T>
HRESULT ListAddRef(CRITICAL_SECTION* cs, std::vector<T*>& list, T** item)
{
    if (item == nullptr || *item == nullptr)
        return E_POINTER;
    return Guarded(cs, [&] {
        list.push_back(*item);
        return S_OK;
    });
}

// E_INVALIDARG (out untouched) outside the list.
template <class T>
HRESULT ListGet(CRITICAL_SECTION* cs, std::vector<T*>& list, int index, T** out)
{
    if (out == nullptr)
        return E_POINTER;
    return Guarded(cs, [&] {
        if (index < 0 || static_cast<size_t>(index) >= list.size())
            return E_INVALIDARG;
        *out = list[static_cast<size_t>(index)];
        return S_OK;
    });
}

template <class T>
HRESULT ListCount(CRITICAL_SECTION* cs, std::vector<T*>& list, int* count)
{
    if (count == nullptr)
        return E_POINTER;
    return Guarded(cs, [&] {
        *count = static_cast<int>(list.size());
        return S_OK;
    });
}

// E_FAIL outside the list; an owned record is deleted.
template <class T>
HRESULT ListRemoveAt(CRITICAL_SECTION* cs, std::vector<T*>& list, int index, bool owned)
{
    T* removed = nullptr;
    HRESULT hr = Guarded(cs, [&] {
        if (index < 0 || static_cast<size_t>(index) >= list.size())
            return E_FAIL;
        removed = list[static_cast<size_t>(index)];
        list.erase(list.begin() + index);
        return S_OK;
    });
    if (SUCCEEDED(hr) && owned)
        delete removed;
    return hr;
}

// Removes the first entry holding that very pointer; S_OK whether or not it was found.
template <class T>
HRESULT ListRemovePtr(CRITICAL_SECTION* cs, std::vector<T*>& list, T* item, bool owned)
{
    if (item == nullptr)
        return E_POINTER;
    bool found = false;
    HRESULT hr = Guarded(cs, [&] {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == item) {
                list.erase(list.begin() + static_cast<long>(i));
                found = true;
                break;
            }
        return S_OK;
    });
    if (SUCCEEDED(hr) && found && owned)
        delete item;
    return hr;
}

// Removes entry 0 while there is one.
template <class T>
HRESULT ListClear(CRITICAL_SECTION* cs, std::vector<T*>& list, bool owned)
{
    for (;;) {
        int count = 0;
        HRESULT hr = ListCount(cs, list, &count);
        if (FAILED(hr))
            return hr;
        if (count < 1)
            return S_OK;
        hr = ListRemoveAt(cs, list, 0, owned);
        if (FAILED(hr))
            return hr;
    }
}

// A snapshot of a list taken under the lock, so that its entries can be used outside it.
template <class T>
std::vector<T*> ListSnapshot(CRITICAL_SECTION* cs, std::vector<T*>& list)
{
    std::vector<T*> copy;
    Guarded(cs, [&] {
        copy = list;
        return S_OK;
    });
    return copy;
}

// Empties list, then adds a new record per source record in order and copies the source into it
// with the record's plain assignment (the copy carries the source's identity).
template <class T>
HRESULT AssignOwnedList(CRITICAL_SECTION* cs, std::vector<T*>& list, CRouterData* root,
                        const std::vector<T*>& source)
{
    HRESULT hr = ListClear(cs, list, true);
    if (FAILED(hr))
        return hr;
    for (T* from : source) {
        T* item = nullptr;
        hr = ListAddNew(cs, list, root, &item);
        if (FAILED(hr))
            return hr;
        *item = *from;
    }
    return S_OK;
}

// Equal counts and every entry of theirs equal to some entry of mine.
template <class T>
bool MatchAnyOrder(const std::vector<T*>& mine, const std::vector<T*>& theirs)
{
    if (mine.size() != theirs.size())
        return false;
    for (T* wanted : theirs) {
        bool found = false;
        for (T* item : mine)
            if (item->operator==(static_cast<CUniqueListMember&>(*wanted))) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

// Equal counts and equal entries position by position.
template <class T>
bool MatchInOrder(const std::vector<T*>& mine, const std::vector<T*>& theirs)
{
    if (mine.size() != theirs.size())
        return false;
    for (size_t i = 0; i < mine.size(); ++i)
        if (!mine[i]->operator==(*theirs[i]))
            return false;
    return true;
}

// An owned list into an archive: the count, then each record in place. The records are saved
// outside the owner's lock, since a record may look its node up through the root.
template <class T>
void SaveListToArchive(CRITICAL_SECTION* cs, std::vector<T*>& list, CArchiver& ar)
{
    std::vector<T*> items = ListSnapshot(cs, list);
    ar << static_cast<int>(items.size());
    for (T* item : items)
        ar << static_cast<CArchiveObject&>(*item);
}

// Empties the list, then reads the count and each record in place into a new record.
template <class T>
HRESULT RestoreListFromArchive(CRITICAL_SECTION* cs, std::vector<T*>& list, CRouterData* root, CArchiver& ar)
{
    HRESULT hr = ListClear(cs, list, true);
    if (FAILED(hr))
        return hr;
    int count = ReadArchiveCount(ar);
    for (int i = 0; i < count; ++i) {
        T* item = nullptr;
        hr = ListAddNew(cs, list, root, &item);
        if (FAILED(hr))
            return hr;
        ar >> static_cast<CArchiveObject&>(*item);
    }
    return S_OK;
}

// "heading(i)section", the name of a record's section.
inline std::string ItemSection(const char* heading, int index, const char* section)
{
    return platform::FormatString("%s(%d)%s", heading, index, section);
}

// "word(i)", an item key.
inline std::string ItemKey(const char* word, int index)
{
    return platform::FormatString("%s(%d)", word, index);
}

// Writes an owned list into a configuration file: the count key, then per entry the item key
// naming the entry's section and the entry's own keys there. E_FAIL on the first refused write.
template <class T>
HRESULT SaveOwnedList(const std::vector<T*>& list, CIniFile& file, const char* section,
                      const char* countKey, const char* memberWord, const char* heading)
{
    if (!WriteIniInt(file, section, countKey, static_cast<int>(list.size())))
        return E_FAIL;
    for (size_t i = 0; i < list.size(); ++i) {
        std::string itemSection = ItemSection(heading, static_cast<int>(i), section);
        if (!WriteIniString(file, section, ItemKey(memberWord, static_cast<int>(i)).c_str(),
                            itemSection.c_str()))
            return E_FAIL;
        HRESULT hr = list[i]->SaveConfigFile(file, itemSection.c_str());
        if (FAILED(hr))
            return E_FAIL;
    }
    return S_OK;
}

// Reads the entries of an owned list after it was emptied: add(T**) appends a new record. A
// count out of bounds, a missing item key or a section named twice is a damaged file (E_FAIL).
template <class T, class Add>
HRESULT ReadOwnedList(CIniFile& file, const char* section, CFG_TYPE& kind, const char* countKey,
                      const char* memberWord, Add add)
{
    int count = 0;
    if (!ReadIniCount(file, section, countKey, &count))
        return E_FAIL;
    ListedSections listed;
    for (int i = 0; i < count; ++i) {
        std::string key = ItemKey(memberWord, i);
        if (!IniHasKey(file, section, key.c_str()))
            return E_FAIL;
        std::string itemSection = ReadIniString(file, section, key.c_str(), std::string(), CIniFile::kMaxText);
        if (!listed.Add(itemSection))
            return E_FAIL;
        T* item = nullptr;
        HRESULT hr = add(&item);
        if (FAILED(hr))
            return hr;
        if (item == nullptr)
            return E_FAIL;
        if (FAILED(item->ReadConfigFile(file, itemSection.c_str(), kind)))
            return E_FAIL;
    }
    return S_OK;
}

}  // namespace devstore
