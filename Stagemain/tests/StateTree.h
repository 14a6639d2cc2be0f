// The names of a state tree below `state`, depth first, indented by level (the state itself left
// out), and the choices the states share for the whole run; shared by the tests and the fuzz
// target, so without the test framework.
#pragma once

#include "Localsys/Country.h"
#include "Localsys/HostPC.h"
#include "Platform/Resource.h"
#include "Stagemain/StagemainShared.h"
#include "Wizcore/StateText.h"

#include <sstream>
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

inline std::string SharedChoicesText()
{
    std::ostringstream out;
    out << "country " << CHostPC::strCountryName.Str() << "/" << CCountry::m_strCountryName.Str() << ", file "
        << CHostPC::strCFG_FileName.Str() << ", unlisted " << CHostPC::bWrenUnListed << "/"
        << CHostPC::bWren_HeronUnListed << ", lease " << CHostPC::bRenewDHCPLease << ", router "
        << SelectedRouterInfo.szRouterName << "/" << SelectedRouterInfo.dwTargetKind << ", roots "
        << SplashSetupRootName.Str() << "/" << SelectionSetupRootName.Str() << ", resources "
        << AfxGetResourceHandle();
    return out.str();
}

}  // namespace stagemain_test
