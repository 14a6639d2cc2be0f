// The root's operations on its interfaces: the list, lookups and the LAN and WAN sides.
#include "Devstore/routerdata.h"
#include "Devstore/ModelUtil.h"

#include "Devstore/Interface.h"

namespace {

// SideNone is for types that belong to neither side; such interfaces appear in no LAN or WAN count
// or lookup.
enum Side { SideNone = 0, SideLAN = 1, SideWAN = 2 };

// The single place that assigns a type to a side. A new interface type must be listed here, or it
// falls to the default and stays out of both sides.
Side SideOfType(INTERFACE_TYPE type)
{
    switch (type) {
    case INTERFACE_ETHERNET:
        return SideLAN;
    case INTERFACE_CSUDSU:
    case INTERFACE_GROUP_ASYNC:
    case INTERFACE_CABLE:
    case INTERFACE_SERIAL:
    case INTERFACE_BRI:
    case INTERFACE_BRI_LEASED:
    case INTERFACE_T1:
    case INTERFACE_E1:
        return SideWAN;
    default:
        return SideNone;
    }
}

}  // namespace

// The root keeps ownership of the new interface; the caller gets a pointer that is good until the
// interface is released. On failure nothing is added and the caller's pointer stays null.
HRESULT CRouterData::AddInterface(INTERFACE_TYPE type, CInterface** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return Locked([&] {
        CRouterData* self = this;
        CInterface* item = nullptr;
        if (FAILED(CInterface::InstantiateInterface(&self, type, &item)) || item == nullptr)
            return E_FAIL;
        m_interfaces.push_back(item);
        *out = item;
        return S_OK;
    });
}

// Releases by position and moves the later interfaces down by one: of three, releasing index 0
// turns index 1 into 0. An index outside the list, and so any index on an empty list, gives
// E_UNEXPECTED, on which the emptying loop in operator= relies.
HRESULT CRouterData::ReleaseInterface(int index)
{
    return Locked([&] {
        if (index < 0 || static_cast<size_t>(index) >= m_interfaces.size())
            return E_UNEXPECTED;
        CInterface* item = m_interfaces[static_cast<size_t>(index)];
        // Taken out of the list before it is deleted, so the list does not hold a dead pointer
        // while the destructor runs.
        m_interfaces.erase(m_interfaces.begin() + index);
        delete item;
        return S_OK;
    });
}

// Looks for the first interface that is equal by value, which need not be the very object passed
// in. The caller's pointer is not reset, so it must not be used afterwards if it pointed to the
// released one.
HRESULT CRouterData::ReleaseInterface(CInterface** item)
{
    if (item == nullptr || *item == nullptr)
        return E_POINTER;
    // The release by index enters Locked again from inside this block, so Locked has to allow
    // nesting on one thread.
    return Locked([&] {
        CInterface& wanted = **item;
        for (size_t i = 0; i < m_interfaces.size(); ++i)
            if (wanted.operator==(*m_interfaces[i]))
                return ReleaseInterface(static_cast<int>(i));
        return E_UNEXPECTED;
    });
}

HRESULT CRouterData::GetNumberOfInterfaces(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    return Locked([&] {
        *count = static_cast<int>(m_interfaces.size());
        return S_OK;
    });
}

// An index out of range is no error: the result is S_OK with a null pointer, so callers must test
// the pointer and not just the code.
HRESULT CRouterData::GetInterface(int index, CInterface** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return Locked([&] {
        if (index >= 0 && static_cast<size_t>(index) < m_interfaces.size())
            *out = m_interfaces[static_cast<size_t>(index)];
        return S_OK;
    });
}

// A number or slot of -1 matches any value: number 0 with slot -1 finds the first interface of the
// type that has number 0, in whatever slot. Unlike the lookup by index, finding nothing is a
// failure.
HRESULT CRouterData::GetInterface(CInterface** out, INTERFACE_TYPE type, int number, int slot)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return Locked([&] {
        for (CInterface* item : m_interfaces) {
            INTERFACE_TYPE t = INTERFACE_NONE;
            int n = -1, s = -1;
            HRESULT hr;
            // An interface that cannot be read ends the search with its error, even if a later one
            // would match.
            if (FAILED(hr = item->GetType(&t)) || FAILED(hr = item->GetInterfaceNumber(&n)) ||
                FAILED(hr = item->GetSlotNumber(&s)))
                return hr;
            if (t == type && (number == -1 || n == number) && (slot == -1 || s == slot)) {
                *out = item;
                return S_OK;
            }
        }
        return E_FAIL;
    });
}

// Compares addresses, not values, so an equal copy is not found. The index is written only on
// success.
HRESULT CRouterData::GetInterfacesIndex(CInterface* item, int* index)
{
    if (item == nullptr || index == nullptr)
        return E_POINTER;
    return Locked([&] {
        for (size_t i = 0; i < m_interfaces.size(); ++i)
            if (m_interfaces[i] == item) {
                *index = static_cast<int>(i);
                return S_OK;
            }
        return E_INVALIDARG;
    });
}

HRESULT CRouterData::GetInterfaceByID(long id, CInterface** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return Locked([&] { return devstore::ItemByID(m_interfaces, id, out); });
}

// Asks each interface in turn and stops at the first that delivers a node. If none does, the
// answer is the code of the last interface asked, or S_OK for an empty list, so the pointer alone
// tells whether a node was found.
HRESULT CRouterData::GetLayer2NodeByID(long id, CLayer2Node** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return Locked([&] {
        HRESULT hr = S_OK;
        for (CInterface* item : m_interfaces) {
            CLayer2Node* node = nullptr;
            hr = item->GetLayer2NodeByID(id, &node);
            if (SUCCEEDED(hr) && node != nullptr) {
                *out = node;
                return hr;
            }
        }
        return hr;
    });
}

// Same walk and same answers as for layer 2 nodes, one level deeper.
HRESULT CRouterData::GetLayer3NodeByID(long id, CLayer3Node** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return Locked([&] {
        HRESULT hr = S_OK;
        for (CInterface* item : m_interfaces) {
            CLayer3Node* node = nullptr;
            hr = item->GetLayer3NodeByID(id, &node);
            if (SUCCEEDED(hr) && node != nullptr) {
                *out = node;
                return hr;
            }
        }
        return hr;
    });
}

// ---- sides ----

HRESULT CRouterData::SideOf(CInterface* item, int* side)
{
    INTERFACE_TYPE type = INTERFACE_NONE;
    HRESULT hr = item->GetType(&type);
    if (FAILED(hr))
        return hr;
    *side = SideOfType(type);
    return S_OK;
}

// Yes is S_OK and no is S_FALSE, and SUCCEEDED accepts both, so callers must compare with S_OK.
HRESULT CRouterData::IsLANInterface(CInterface* item)
{
    if (item == nullptr)
        return E_POINTER;
    int side = SideNone;
    HRESULT hr = SideOf(item, &side);
    if (FAILED(hr))
        return hr;
    return side == SideLAN ? S_OK : S_FALSE;
}

// Not the opposite of IsLANInterface: a type on neither side gets S_FALSE from both.
HRESULT CRouterData::IsWANInterface(CInterface* item)
{
    if (item == nullptr)
        return E_POINTER;
    int side = SideNone;
    HRESULT hr = SideOf(item, &side);
    if (FAILED(hr))
        return hr;
    return side == SideWAN ? S_OK : S_FALSE;
}

// Serves the counts and the lookups of both sides. Counts pass a null out and run to the end;
// lookups pass a null count and stop at the match with the wanted index. With Ethernet, serial and
// BRI, WAN index 1 skips Ethernet, counts serial as match 0 and returns BRI. An index past the
// last match gives S_OK and leaves out as the caller cleared it.
HRESULT CRouterData::WalkSide(int side, bool configuredOnly, int index, int* count, CInterface** out)
{
    return Locked([&] {
        int matches = 0;
        for (CInterface* item : m_interfaces) {
            HRESULT hr;
            if (configuredOnly) {
                int nodes = 0;
                if (FAILED(hr = item->GetNumberOfLayer2Nodes(&nodes)))
                    return hr;
                // An interface counts as configured once it has at least one layer 2 node.
                if (nodes == 0)
                    continue;
            }
            int itemSide = SideNone;
            if (FAILED(hr = SideOf(item, &itemSide)))
                return hr;
            if (itemSide != side)
                continue;
            // Tested before the count goes up, so that index 0 means the first match.
            if (out != nullptr && matches == index) {
                *out = item;
                return S_OK;
            }
            ++matches;
        }
        if (count != nullptr)
            *count = matches;
        return S_OK;
    });
}

HRESULT CRouterData::get_NumberOfLANInterfaces(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    // The index of -1 is a filler; with a null out it is not looked at.
    return WalkSide(SideLAN, false, -1, count, nullptr);
}

HRESULT CRouterData::get_NumberOfWANInterfaces(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    return WalkSide(SideWAN, false, -1, count, nullptr);
}

HRESULT CRouterData::GetNumberOfWANsBeingConfigured(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    return WalkSide(SideWAN, true, -1, count, nullptr);
}

HRESULT CRouterData::GetLANInterface(int index, CInterface** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return WalkSide(SideLAN, false, index, nullptr, out);
}

HRESULT CRouterData::GetWANInterface(int index, CInterface** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return WalkSide(SideWAN, false, index, nullptr, out);
}

// The index counts configured WAN interfaces only, so it is not interchangeable with that of
// GetWANInterface. If only the third of three WAN interfaces has nodes, it is index 0 here and
// index 2 there.
HRESULT CRouterData::GetWANBeingConfigured(int index, CInterface** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return WalkSide(SideWAN, true, index, nullptr, out);
}

// The inverse of GetLANInterface: it counts the LAN interfaces before the item. In the list
// serial, Ethernet A, Ethernet B, the item B gets 1. The item is found by address.
HRESULT CRouterData::GetLANSideInterfaceIndex(CInterface* item, int* index)
{
    if (item == nullptr || index == nullptr)
        return E_POINTER;
    return Locked([&] {
        int before = 0;
        for (CInterface* other : m_interfaces) {
            int side = SideNone;
            HRESULT hr = SideOf(other, &side);
            if (FAILED(hr))
                return hr;
            if (other == item) {
                // The item is in the list but on another side, so it has no LAN index.
                if (side != SideLAN)
                    return E_INVALIDARG;
                *index = before;
                return S_OK;
            }
            if (side == SideLAN)
                ++before;
        }
        return E_INVALIDARG;
    });
}

// The inverse of GetWANInterface, counting all WAN interfaces whether configured or not; the
// result does not fit GetWANBeingConfigured.
HRESULT CRouterData::GetWANSideInterfaceIndex(CInterface* item, int* index)
{
    if (item == nullptr || index == nullptr)
        return E_POINTER;
    return Locked([&] {
        int before = 0;
        for (CInterface* other : m_interfaces) {
            int side = SideNone;
            HRESULT hr = SideOf(other, &side);
            if (FAILED(hr))
                return hr;
            if (other == item) {
                if (side != SideWAN)
                    return E_INVALIDARG;
                *index = before;
                return S_OK;
            }
            if (side == SideWAN)
                ++before;
        }
        // The item is not in this root's list, and index is left unwritten.
        return E_INVALIDARG;
    });
}

