// The E1 CSU/DSU interface; owns its E1 line of 31 channels.
#pragma once

#include "Devstore/T1E1Interface.h"

class CE1Interface : public CT1E1Interface {
public:
    static constexpr int kChannels = 31;

    explicit CE1Interface(CRouterData** root) : CT1E1Interface(root, kChannels) {}
    CE1Interface(CE1Interface& source) : CT1E1Interface(source, kChannels) {}

    using CT1E1Interface::operator=;
    using CT1E1Interface::operator==;
    CE1Interface& operator=(CE1Interface& source)
    {
        CT1E1Interface::operator=(static_cast<CInterface&>(source));
        return *this;
    }
    // The typed comparison (keeps a == b unambiguous for two objects of this class).
    int operator==(CE1Interface& other) { return operator==(static_cast<CInterface&>(other)); }

    HRESULT GetE1Line(CT1E1Line** line) { return GetLine(line); }
};
