// The layout check of a dialog or page as the Qt display shows it:
//   - every control's text fits it under the real font (labels wrapped as they draw, buttons,
//     check boxes, radio buttons and group boxes with the style's room for their frame or mark,
//     the entries of a combo box beside its arrow);
//   - no two visible controls overlap, except a group box and the controls wholly inside it;
//   - no visible control leaves the window's client area;
//   - every visible picture shows something (not one plain colour) and its bitmap fits it.
// Only the window's own children are looked at; a child that holds controls of its own (a page in
// a frame) is checked separately. A combo box counts with the height Qt shows, not its list's.
//
//   auto problems = window::qt::CheckLayout(page, "Stagenet.rc.json#3010");
//   EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
#pragma once

#include "Window/Wnd.h"

#include <string>
#include <vector>

namespace window::qt {

struct LayoutProblem {
    enum Kind { TextClipped, Overlap, Outside, Picture };
    std::string where;  // the name the caller gave the window (its template)
    Kind kind = TextClipped;
    int control = 0;    // the control's id
    int other = 0;      // the other control of an overlap
    std::string detail;
};

std::vector<LayoutProblem> CheckLayout(CWnd& window, const std::string& where);
// One line per problem: "where: control 1001 overlaps control 1002 (...)".
std::string Describe(const LayoutProblem& problem);
std::string Describe(const std::vector<LayoutProblem>& problems);

}  // namespace window::qt
