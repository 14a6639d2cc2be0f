// AppleTalk addressing of a layer-2 node: cable range, ARAP network number and zone name.
// A cable-range value below 1 counts as not set.
#pragma once

#include "Devstore/Layer3Node.h"

#include <string>

class CAppleTalkNode : public CLayer3Node {
public:
    // Highest cable-range value plus one.
    static constexpr int kCableRangeLimit = 65280;

    explicit CAppleTalkNode(CRouterData** root);
    CAppleTalkNode(CAppleTalkNode& source);
    ~CAppleTalkNode() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CLayer3Node::operator=;
    using CLayer3Node::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The source must be an AppleTalk node: its values go through the setters (refused ones are
    // not copied), then type and identity.
    CLayer3Node& operator=(CLayer3Node& source) override;
    int operator==(CLayer3Node& other) override;
    // Member-wise: everything copied directly, no checks and no messages.
    CAppleTalkNode& operator=(CAppleTalkNode& source);
    // The typed comparison (keeps a == b unambiguous for two objects of this class).
    int operator==(CAppleTalkNode& other) { return operator==(static_cast<CLayer3Node&>(other)); }

    HRESULT GetCableRangeStart(int* value);
    HRESULT SetCableRangeStart(int value);
    HRESULT GetCableRangeEnd(int* value);
    HRESULT SetCableRangeEnd(int value);
    HRESULT GetARAPNetworkNumber(int* value);
    HRESULT SetARAPNetworkNumber(int value);
    HRESULT GetZoneName(char* buffer, unsigned long size);
    HRESULT SetZoneName(const char* name);

private:
    HRESULT SetInt(int& field, int value, unsigned int message);

    int m_nCableRangeStart = -1;
    int m_nCableRangeEnd = -1;
    int m_nARAPNetworkNumber = -1;
    std::string m_strZoneName;
};
