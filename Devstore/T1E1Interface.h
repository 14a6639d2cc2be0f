// The common part of the E1 and T1 CSU/DSU interfaces: each owns one T1/E1 line whose keys go into
// the interface's own section, before the base keys.
#pragma once

#include "Devstore/Interface.h"
#include "Devstore/T1E1Line.h"

class CT1E1Interface : public CInterface {
public:
    // Deletes the line, then the layer-2 nodes.
    ~CT1E1Interface() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CInterface::operator=;
    using CInterface::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The interface, its nodes and its line.
    HRESULT MoveToRoot(CRouterData* root) override;
    // The line from the source's line when the source is of the same kind, then the base part.
    CInterface& operator=(CInterface& source) override;
    int operator==(CInterface& other) override;

protected:
    CT1E1Interface(CRouterData** root, int channels);
    // A line of its own, assigned from the source's.
    CT1E1Interface(CT1E1Interface& source, int channels);
    // The owned line; a null out-argument gives E_INVALIDARG.
    HRESULT GetLine(CT1E1Line** line);

private:
    CT1E1Line* SameKindLine(CInterface& other);

    CT1E1Line* m_pLine = nullptr;
};
