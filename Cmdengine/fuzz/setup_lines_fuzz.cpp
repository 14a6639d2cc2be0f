// A router's running configuration into the reader of the lines an earlier setup left: no input
// may crash it or read out of bounds, and each withdrawal it makes is one safe command line.
#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/SetupLines.h"
#include "FuzzModel.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = qorv_fuzz::AsText(data, size);
    // the lines a setup takes back go back to the router as they stand
    const auto listed = cmdengine::ListedLines(text);
    for (const auto& line : listed)
        if (!line.withdraw.empty() &&
            (FAILED(CheckCommandArgument(line.withdraw.c_str())) || FAILED(CheckCommandArgument(line.section.c_str()))))
            std::abort();
    // the listing taken as what an earlier setup wrote: the record holds every line of it
    const auto record = cmdengine::WrittenForms({text});
    const std::string texts[] = {cmdengine::WithdrawalText(listed, cmdengine::SentSetupKeys({text}), record, ""),
                                 cmdengine::WithdrawalText(listed, {}, record, ""),
                                 cmdengine::ReplacedFirstText(listed, record)};
    for (const std::string& withdrawn : texts)
        if (!withdrawn.empty() && withdrawn.back() == '|')
            std::abort();
    return 0;
}
