// The NAT pool the provider gave: a first-last range or a network with its mask, checked and turned
// into the pool's first and last address and mask. Nothing wraps: a range or mask whose arithmetic
// would leave the 32-bit address space, or a mask that is not contiguous, is refused.
#pragma once

#include "Platform/WinTypes.h"

#include <functional>
#include <string>

struct NatPoolAnswer {
    int field = 0;  // the refused field (0: accepted)
    UINT help = 0;  // its help text
    std::string first, last, mask;
};

// Answers whether an address is used elsewhere in the router data.
using AddressInUse = std::function<bool(const std::string&)>;

namespace nat_pool {

inline constexpr int kFirst = 1017, kLast = 1018, kNetwork = 1003, kMask = 1004;

// Range: first empty 9535, last empty 9536; last before first, or first not a host address 9527; first in use 9529; last not a host
// address 9528; last in use 9530; a range without a common network (no mask) 9528.
NatPoolAnswer FromRange(const std::string& first, const std::string& last, const AddressInUse& used);
// Network: bits outside the mask, or a network whose first host is no host address, 9531; in use
// 9532; a mask that is not a contiguous mask of 1 to 30 bits 9533. The pool runs from the
// network's first host to the last even address below its broadcast address.
NatPoolAnswer FromNetwork(const std::string& network, const std::string& mask, const AddressInUse& used);

}  // namespace nat_pool
