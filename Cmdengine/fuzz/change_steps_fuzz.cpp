// A router's running configuration into the readers of what a change's withdrawals take back and
// of an access list's binding: no input may crash them or read out of bounds, what is put back is
// lines of the listing that can be sent again as they are, the steps send the change's text as it
// stands, and a binding is found only where the listing holds it. The input's first line is the
// change (its pieces parted by "|"), the rest the listing.
#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvAccessList.h"
#include "FuzzModel.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Each piece of text (parted by "|") as a line of listing that a command line may be.
void CheckPutBack(const std::string& text, const std::string& listing)
{
    for (std::string_view rest = text; !rest.empty();) {
        const size_t bar = rest.find('|');
        std::string_view piece = rest.substr(0, bar);
        rest.remove_prefix(bar == std::string_view::npos ? rest.size() : bar + 1);
        if (!piece.ends_with("\r\n"))
            std::abort();
        piece.remove_suffix(2);
        const std::string line(piece);
        if (FAILED(CheckListedLine(line)) || listing.find(line) == std::string::npos)
            std::abort();
    }
}

// text lower-cased without blanks
std::string Squeezed(std::string_view text)
{
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\r')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = qorv_fuzz::AsText(data, size);
    const size_t cut = input.find('\n');
    const std::string change = cut == std::string::npos ? input : input.substr(0, cut);
    const std::string listing = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    std::string sent, expected;
    for (const cmdengine::ChangeStep& step : cmdengine::ChangeSteps(change + "\r\n|no ip nat pool isp\r\n", listing)) {
        sent += step.piece;
        // a withdrawal's put-back (a new form's undo is its "no" form)
        if (!step.lacks.empty())
            CheckPutBack(step.undo, listing);
    }
    for (const char c : change + "\r\n|no ip nat pool isp\r\n")
        if (c != '|')
            expected += c;
    if (sent != expected)
        std::abort();
    const cmdengine::TakenBack held = cmdengine::TakenBackBy("ip nat pool isp", listing);
    CheckPutBack(held.putBack, listing);
    if (held.putBack.empty() != held.lacks.empty() && !held.putBack.empty())
        std::abort();
    if (cmdengine::BoundIn(listing, "Ethernet0", "ip access-group 101 in")) {
        const std::string squeezed = Squeezed(listing);
        if (squeezed.find("interfaceethernet0") == std::string::npos ||
            squeezed.find("ipaccess-group101in") == std::string::npos)
            std::abort();
    }
    return 0;
}
