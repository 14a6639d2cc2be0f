// The routers that the configured router sees as neighbours: name, address and platform of
// each. Kept in memory only.
#pragma once

#include "Devstore/UniqueListMember.h"

#include <string>
#include <vector>

class CRouterNeighborhood : public CUniqueListMember {
public:
    explicit CRouterNeighborhood(CRouterData** root);
    CRouterNeighborhood(const CRouterNeighborhood&) = delete;
    ~CRouterNeighborhood() override;

    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    // The source's entries, then the identity.
    virtual CRouterNeighborhood& operator=(CRouterNeighborhood& source);
    // Same identity and every entry of this object found in the other (counts not compared).
    virtual int operator==(CRouterNeighborhood& other);

    HRESULT AddRouter(const char* name, const char* address, const char* platform);
    HRESULT GetNumberOfRouters(int* count);
    // Copy at most size characters, the rest of size filled with zeros (a text of size
    // characters or more is not terminated). E_INVALIDARG for an index outside the list.
    HRESULT GetRouterName(int index, char* buffer, unsigned long size);
    HRESULT GetRouterIPAddress(int index, char* buffer, unsigned long size);
    HRESULT GetRouterSVT(int index, char* buffer, unsigned long size);
    HRESULT ClearListOfRouters();

private:
    HRESULT GetEntry(const std::vector<std::string>& list, int index, char* buffer,
                     unsigned long size);

    std::vector<std::string> m_platforms;
    std::vector<std::string> m_addresses;
    std::vector<std::string> m_names;
};
