// A router's running configuration into the reader of the lines an earlier setup left: no input
// may crash it or read out of bounds, and each withdrawal it makes is one safe command line. The
// same text as the free settings of a record ("key=value" a line): it reads whole or not at all,
// and a record kept reads back the same.
#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/SetupLines.h"
#include "FuzzModel.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = qorv_fuzz::AsText(data, size);
    // the lines a setup takes back go back to the router as they stand
    const auto listed = cmdengine::ListedLines(text);
    for (const auto& line : listed)
        if (!line.withdraw.empty() &&
            (FAILED(CheckCommandLine(line.withdraw.c_str())) || FAILED(CheckCommandArgument(line.section.c_str()))))
            std::abort();
    // the listing taken as what an earlier setup wrote: the record holds every line of it
    const auto record = cmdengine::WrittenForms({text});
    // and as written in part: what the owner changed is left out of the listing sent again
    const auto half = cmdengine::WrittenForms({text.substr(0, text.size() / 2)});
    // and the sections of the owner's in it, whose removal in the text is held back and named
    std::vector<std::string> heldBack;
    cmdengine::LeftAsTheyAre left(cmdengine::OwnersChangedKeys(listed, half), cmdengine::OwnersSections(listed, half));
    if (left.Pass(text, &heldBack).size() > text.size())
        std::abort();
    for (const std::string& section : heldBack)
        if (section.empty())
            std::abort();
    // the listing's own lines as a run's translations: each piece one safe command line
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        if (SUCCEEDED(CheckCommandLine(text.substr(at, end - at).c_str())))
            lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<std::string> kept;
    const std::string texts[] = {cmdengine::WithdrawalText(listed, cmdengine::SentSetupKeys({text}), record, ""),
                                 cmdengine::WithdrawalText(listed, {}, record, ""),
                                 cmdengine::WithdrawalText(listed, {}, half, ""),
                                 cmdengine::StaticTranslationsText(listed, record, lines, &kept),
                                 cmdengine::StaticTranslationsText(listed, half, lines, &kept)};
    for (const std::string& withdrawn : texts)
        if (!withdrawn.empty() && withdrawn.back() == '|')
            std::abort();
    for (const std::string& line : cmdengine::LeftWithoutRecord(listed, {}, ""))
        if (line.empty())
            std::abort();
    for (const std::set<std::string>& forms : {record, std::set<std::string>{text}}) {
        const auto kept = cmdengine::RecordSettings(forms, 127);
        const auto read = cmdengine::RecordFromSettings(kept, 127);
        // every form a record keeps (not empty, not too long) comes back as it went in
        std::set<std::string> expected;
        for (const std::string& form : forms)
            if (!form.empty() && form.size() <= 511)
                expected.insert(form);
        if (!read || *read != expected)
            std::abort();
    }
    std::vector<std::pair<std::string, std::string>> settings;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        const size_t equals = line.find('=');
        settings.emplace_back(line.substr(0, equals), equals == std::string::npos ? "" : line.substr(equals + 1));
        at = end + 1;
    }
    if (const auto read = cmdengine::RecordFromSettings(settings, 127))
        for (const std::string& form : *read)
            if (form.empty() || form.size() > 127 * 5)
                std::abort();
    return 0;
}
