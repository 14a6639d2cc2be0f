// The topics a window's Help asks for by its WinHelp context (the main windows' Help menus, F1 in
// a dialog, a page without a help text of its own): sections of the package's help text numbered
// kTopicSections + context, beside the pages' own sections.
#pragma once

#include "Platform/WinTypes.h"
#include "Window/Help.h"

#include <optional>
#include <string>

namespace widgetry {

inline constexpr UINT kTopicSections = 60000;
// The highest context that has a section number.
inline constexpr UINT kLastTopicContext = 65535 - kTopicSections;

// The topic of a WinHelp context under title, as the help window shows it; nullopt for context 0,
// a context above kLastTopicContext, or one no loaded help text has.
std::optional<window::HelpSection> TopicHelp(DWORD_PTR context, const std::string& title);

}  // namespace widgetry
