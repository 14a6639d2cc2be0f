// Comparison of referenced model objects by unique identity, so that an object and its copy in
// another root (a read-back ".cfg", a copied root) count as the same.
#pragma once

#include "Devstore/UniqueListMember.h"

#include <algorithm>
#include <vector>

// The unique identity of a member (0 for none or when it cannot be read).
inline long ModelIdentity(CUniqueListMember* member)
{
    long id = 0;
    if (member == nullptr || FAILED(member->GetUniqueID(&id)))
        return 0;
    return id;
}

// The same object or, in another root, an object with the same identity.
inline bool SameByIdentity(CUniqueListMember* a, CUniqueListMember* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    return ModelIdentity(a) == ModelIdentity(b);
}

// Both lists have the same length and each member of `theirs` is found by identity in `mine`.
template <class T>
bool SameSetByIdentity(const std::vector<T*>& mine, const std::vector<T*>& theirs)
{
    if (mine.size() != theirs.size())
        return false;
    for (T* node : theirs)
        if (std::none_of(mine.begin(), mine.end(), [&](T* m) { return SameByIdentity(m, node); }))
            return false;
    return true;
}
