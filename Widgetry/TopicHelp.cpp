/*
 * Maps help contexts 1 to 5535 onto sections 60001 to 65535 of the help text, so context 12 reads
 * section 60012; an empty section counts as missing.
 */
#include "Widgetry/TopicHelp.h"

#include "Widgetry/RtfBufManList.h"

namespace widgetry {

std::optional<window::HelpSection> TopicHelp(DWORD_PTR context, const std::string& title)
{
    if (context == 0 || context > kLastTopicContext)
        return std::nullopt;
    window::HelpSection section;
    section.rtf = CRtfBufManList::Document(kTopicSections + static_cast<UINT>(context));
    if (section.rtf.empty())
        return std::nullopt;
    section.title = title;
    return section;
}

}  // namespace widgetry
