// The names of a state tree below `state`, depth first, indented by level (the state itself left
// out); shared by the tests and the fuzz target, so without the test framework.
#pragma once

#include "Wizcore/StateText.h"

#include <string>

namespace stagemain_test {

inline void TreeText(ITLState* state, std::string& out, int depth = 0)
{
    if (depth > 0)
        out += std::string(static_cast<size_t>(2 * (depth - 1)), ' ') + StateNameText(state) + "\n";
    int count = 0;
    state->get_ChildCount(&count);
    for (int i = 0; i < count; ++i) {
        ITLState* child = nullptr;
        if (SUCCEEDED(state->GetChildState(i, &child)))
            TreeText(child, out, depth + 1);
    }
}

}  // namespace stagemain_test
