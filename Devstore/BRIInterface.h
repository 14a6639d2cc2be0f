// The ISDN basic-rate interface (ordinary and leased line); owns its basic-rate line.
#pragma once

#include "Devstore/BRILine.h"
#include "Devstore/Interface.h"

class CBRIInterface : public CInterface {
public:
    explicit CBRIInterface(CRouterData** root);
    // A line of its own, assigned from the source's.
    CBRIInterface(CBRIInterface& source);
    // Deletes the line, then the layer-2 nodes.
    ~CBRIInterface() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CInterface::operator=;
    using CInterface::operator==;
    // The line's keys go into the interface's own section, before the base keys.
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The interface, its nodes and its line.
    HRESULT MoveToRoot(CRouterData* root) override;
    // The line from the source's line, then the base part.
    CInterface& operator=(CInterface& source) override;
    int operator==(CInterface& other) override;
    CBRIInterface& operator=(CBRIInterface& source);
    // The typed comparison (keeps a == b unambiguous for two objects of this class).
    int operator==(CBRIInterface& other) { return operator==(static_cast<CInterface&>(other)); }

    // The owned line; a null out-argument gives E_INVALIDARG.
    HRESULT GetBRILine(CBRILine** line);
    // With exactly one layer-2 node, switches multilink on for the first PPP node (E_FAIL when
    // there is none); any other count changes nothing.
    HRESULT GeneratePPPMulti();

private:
    CBRILine* m_pLine = nullptr;
};
