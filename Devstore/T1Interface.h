// The T1 CSU/DSU interface; owns its T1 line of 23 channels.
#pragma once

#include "Devstore/T1E1Interface.h"

class CT1Interface : public CT1E1Interface {
public:
    static constexpr int kChannels = 23;

    explicit CT1Interface(CRouterData** root) : CT1E1Interface(root, kChannels) {}
    CT1Interface(CT1Interface& source) : CT1E1Interface(source, kChannels) {}

    using CT1E1Interface::operator=;
    using CT1E1Interface::operator==;
    CT1Interface& operator=(CT1Interface& source)
    {
        CT1E1Interface::operator=(static_cast<CInterface&>(source));
        return *this;
    }
    // The typed comparison (keeps a == b unambiguous for two objects of this class).
    int operator==(CT1Interface& other) { return operator==(static_cast<CInterface&>(other)); }

    HRESULT GetT1Line(CT1E1Line** line) { return GetLine(line); }
};
