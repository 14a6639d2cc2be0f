/*
 * Keeps a list of routers as three parallel string vectors, where one index stands for one router.
 * Adding and clearing touch all three inside a single Locked call so that they keep equal lengths,
 * which the comparison and the indexed getters rely on. Assignment goes through the public getters
 * and AddRouter, entry by entry.
 */
#include "Devstore/RouterNeighborhood.h"

#include "Devstore/ModelUtil.h"

CRouterNeighborhood::CRouterNeighborhood(CRouterData** root) : CUniqueListMember(root) {}

CRouterNeighborhood::~CRouterNeighborhood()
{
    ClearListOfRouters();
}

CRouterNeighborhood& CRouterNeighborhood::operator=(CRouterNeighborhood& source)
{
    // Without this test, assigning an object to itself would empty the list before it could be
    // copied.
    if (&source == this)
        return *this;
    ClearListOfRouters();
    int count = 0;
    source.GetNumberOfRouters(&count);
    for (int i = 0; i < count; ++i) {
        // The getters are told 256 and may fill all of it without a terminator; the zeroed 257th
        // byte ends the text. A name of 300 characters is therefore copied as its first 256.
        char name[257] = {}, address[257] = {}, platform[257] = {};
        if (FAILED(source.GetRouterName(i, name, 256)) ||
            FAILED(source.GetRouterIPAddress(i, address, 256)) ||
            FAILED(source.GetRouterSVT(i, platform, 256)))
            continue;
        AddRouter(name, address, platform);
    }
    CUniqueListMember::operator=(source);
    return *this;
}

int CRouterNeighborhood::operator==(CRouterNeighborhood& other)
{
    if (&other == this)
        return 1;
    if (!CUniqueListMember::operator==(other))
        return 0;
    // The other object's lists are copied out first, so the code never enters Locked on one object
    // from inside Locked on the other.
    std::vector<std::string> names, addresses, platforms;
    if (FAILED(other.Locked([&] {
            names = other.m_names;
            addresses = other.m_addresses;
            platforms = other.m_platforms;
            return S_OK;
        })))
        return 0;
    int equal = 1;
    Locked([&] {
        for (size_t i = 0; i < m_names.size() && equal; ++i) {
            bool found = false;
            // Name, address and platform must all match at the same index j. An empty list here
            // matches any list, and two equal entries here may match the same one there.
            for (size_t j = 0; j < names.size() && !found; ++j)
                found = m_names[i] == names[j] && m_addresses[i] == addresses[j] &&
                        m_platforms[i] == platforms[j];
            equal = found ? 1 : 0;
        }
        return S_OK;
    });
    return equal;
}

// Null is refused before the strings are built, as std::string must not be made from a null
// pointer. Duplicates are accepted as further entries.
HRESULT CRouterNeighborhood::AddRouter(const char* name, const char* address, const char* platform)
{
    if (name == nullptr || address == nullptr || platform == nullptr)
        return E_POINTER;
    return Locked([&] {
        m_names.emplace_back(name);
        m_addresses.emplace_back(address);
        m_platforms.emplace_back(platform);
        return S_OK;
    });
}

HRESULT CRouterNeighborhood::GetNumberOfRouters(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    return Locked([&] {
        *count = static_cast<int>(m_names.size());
        return S_OK;
    });
}

HRESULT CRouterNeighborhood::GetEntry(const std::vector<std::string>& list, int index,
                                      char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] {
        // The index is checked in the same Locked call as the copy, since the list may have shrunk
        // after the caller asked for the count.
        if (index < 0 || static_cast<size_t>(index) >= list.size())
            return E_INVALIDARG;
        return devstore::CopyFill(list[static_cast<size_t>(index)], buffer, size);
    });
}

HRESULT CRouterNeighborhood::GetRouterName(int index, char* buffer, unsigned long size)
{
    return GetEntry(m_names, index, buffer, size);
}

HRESULT CRouterNeighborhood::GetRouterIPAddress(int index, char* buffer, unsigned long size)
{
    return GetEntry(m_addresses, index, buffer, size);
}

// Returns the text that AddRouter received as platform.
HRESULT CRouterNeighborhood::GetRouterSVT(int index, char* buffer, unsigned long size)
{
    return GetEntry(m_platforms, index, buffer, size);
}

HRESULT CRouterNeighborhood::ClearListOfRouters()
{
    return Locked([&] {
        m_names.clear();
        m_addresses.clear();
        m_platforms.clear();
        return S_OK;
    });
}
