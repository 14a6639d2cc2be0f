// The T1 CSU/DSU interface; owns its T1 line of 23 channels.
#pragma once

#include "Devstore/T1E1Line.h"
#include "Devstore/Interface.h"

class CT1Interface : public CInterface {
public:
    static constexpr int kChannels = 23;

    explicit CT1Interface(CRouterData** root);
    // A line of its own, assigned from the source's.
    CT1Interface(CT1Interface& source);
    // Deletes the line, then the layer-2 nodes.
    ~CT1Interface() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CInterface::operator=;
    using CInterface::operator==;
    // The line's keys go into the interface's own section, before the base keys.
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The line from the source's line, then the base part.
    CInterface& operator=(CInterface& source) override;
    int operator==(CInterface& other) override;
    CT1Interface& operator=(CT1Interface& source);
    // The typed comparison (keeps a == b unambiguous for two objects of this class).
    int operator==(CT1Interface& other) { return operator==(static_cast<CInterface&>(other)); }

    // The owned line; a null out-argument gives E_INVALIDARG.
    HRESULT GetT1Line(CT1E1Line** line);

private:
    CT1E1Line* m_pLine = nullptr;
};
