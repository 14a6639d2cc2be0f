// The lines a setup writes that a later setup of the same router may leave out or change: what a
// running configuration holds of them, what a setup's commands wrote of them, and the lines that
// take back what is held and was not written again.
//
// Each such line has a key, the thing it sets: a local user by name, an access list by number, a
// static route by destination, a static translation by inside address, the name servers, a DHCP
// pool, a dial-peer, a time range, a routing process, an inspection rule's protocol, the address
// pool and rule of the translation, a connection's access list, translation mark and inspection by direction, its DHCP
// helper and each number it dials. A key a setup's commands name (also in a "no" form) is that
// setup's own; the others it leaves behind.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cmdengine {

// One line of a running configuration that a setup may have written.
struct HeldLine {
    std::string section;   // "interface NAME" as the router lists it, empty for a global line
    std::string key;
    std::string withdraw;  // the line that takes it back, in its section
    int order = 0;         // withdrawals go in rising order (a rule before its pool)
};

// The setup lines a running configuration holds (a global line starts at its first column, a
// section's lines are indented under it). Other text is passed over.
std::vector<HeldLine> HeldSetupLines(std::string_view config);

// The keys of the setup lines in commands as sent (each piece one or more lines); a line after
// "interface NAME" belongs to that interface until another interface is named.
std::set<std::string> SentSetupKeys(const std::vector<std::string>& sent);

// The text that withdraws each held line whose key is not in written, pieces parted by "|":
// global lines first, then each interface's lines in its section, each once. The local user
// `keepUser` (the session's login) is kept. Empty when nothing is to be withdrawn.
std::string WithdrawalText(const std::vector<HeldLine>& held, const std::set<std::string>& written,
                           std::string_view keepUser);

}  // namespace cmdengine
