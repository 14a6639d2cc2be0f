/*
 * Keeps one process-wide list of help sources and answers a request by asking them from newest to
 * oldest until one returns a section; a separate path flattens a section's RTF to plain text.
 */
#include "Window/Help.h"

#include "Window/RichText.h"

#include <utility>
#include <vector>

namespace window {
namespace {

struct Source {
    int id;
    HelpSource source;
};

std::vector<Source>& Sources()
{
    static std::vector<Source> sources;
    return sources;
}

}  // namespace

int AddHelpSource(HelpSource source)
{
    // Ids start at 1 and are not reused, so an old id cannot remove a later source.
    static int next = 0;
    Sources().push_back(Source{++next, std::move(source)});
    return next;
}

void RemoveHelpSource(int id)
{
    auto& all = Sources();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it->id == id) {
            all.erase(it);
            return;
        }
}

std::optional<HelpSection> FindHelpSection(HWND hwnd, const std::string& file, UINT command, DWORD_PTR data)
{
    if (command == HELP_QUIT)
        return std::nullopt;
    // A copy: a source may add or remove sources.
    const std::vector<Source> all = Sources();
    // An empty std::function would throw when called, so it is skipped.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->source)
            if (auto section = it->source(hwnd, file, command, data))
                return section;
    return std::nullopt;
}

std::string HelpPlainText(const HelpSection& section)
{
    RichText text;
    std::string error;
    if (!ParseRtf(section.rtf, text, error))
        return "";
    std::string out;
    for (const Paragraph& p : text.paragraphs) {
        // Tests the text so far, so leading empty paragraphs add no blank lines.
        if (!out.empty())
            out += '\n';
        out += p.Text();
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

}  // namespace window
