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
    // and the settings and sections of the owner's in it: what goes of the text is its own lines
    // and the owner's the router lists, each a safe command line
    std::vector<std::string> heldBack;
    const auto owners = cmdengine::OwnersSettings(listed, half, record);
    cmdengine::LeftAsTheyAre left({}, cmdengine::OwnersSections(listed, half), false, owners);
    auto trimmed = [](std::string line) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
            line.pop_back();
        line.erase(0, line.find_first_not_of(' '));
        return line;
    };
    std::set<std::string> known;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        known.insert(trimmed(text.substr(at, end - at)));
        at = end + 1;
    }
    const std::string passed = left.Pass(text, &heldBack);
    for (size_t at = 0; at < passed.size();) {
        const size_t end = std::min(passed.find('\n', at), passed.size());
        const std::string line = trimmed(passed.substr(at, end - at));
        bool fromOwner = false;
        for (const auto& o : owners)
            fromOwner = fromOwner || (std::find(o.lines.begin(), o.lines.end(), line) != o.lines.end() &&
                                      SUCCEEDED(CheckCommandLine(line.c_str())));
        if (!known.count(line) && !fromOwner)
            std::abort();
        at = end + 1;
    }
    for (const std::string& section : heldBack)
        if (section.empty())
            std::abort();
    // what a run leaves and the record it keeps then; a record with a stopped run's lines
    const auto withdrawal = cmdengine::WithdrawAfter(listed, {text.substr(0, text.size() / 3)}, record, "");
    for (const std::string& line : withdrawal.left)
        if (line.empty())
            std::abort();
    const auto next = cmdengine::KeptRecord(record, listed, cmdengine::WithStoppedRun(half, {text}), withdrawal.carried);
    if (next.empty())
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
