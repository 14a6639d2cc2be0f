// A Frame Relay connection: the DLCI of its circuit, the LMI type and whether the router found the
// circuit active. The typed assignment and comparison cover only the layer-2 part.
#pragma once

#include "Devstore/Layer2Node.h"

class CFrameRelayNode : public CLayer2Node {
public:
    static constexpr int kMinDLCI = 16;
    static constexpr int kMaxDLCI = 1007;

    explicit CFrameRelayNode(CRouterData** root);
    // The member-wise assignment, then DLCI valid 0.
    CFrameRelayNode(CFrameRelayNode& source);
    ~CFrameRelayNode() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CLayer2Node::operator=;
    using CLayer2Node::operator==;
    // The DLCI under "DLCINumber" + suffix in "FrameRelay Settings"; "LMIType" in the own section.
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    CLayer2Node& operator=(CLayer2Node& source) override;
    int operator==(CLayer2Node& other) override;
    // The layer-2 part, then DLCI valid, DLCI and LMI type directly.
    CFrameRelayNode& operator=(CFrameRelayNode& source);
    // The typed comparison (keeps a == b unambiguous for two objects of this class).
    int operator==(CFrameRelayNode& other) { return operator==(static_cast<CLayer2Node&>(other)); }

    HRESULT GetDLCI(int* value);
    // 16..1007.
    HRESULT SetDLCI(int value);
    HRESULT GetLMIType(LMI_TYPE* type);
    HRESULT SetLMIType(LMI_TYPE type);
    HRESULT GetDLCIValid(int* value);
    // Not negative.
    HRESULT SetDLCIValid(int value);
    // The address of the first IP layer-3 node; the buffer is untouched when there is none.
    HRESULT GetMapIPAddress(char* buffer, unsigned long size);

private:
    int m_bDLCIValid = 0;
    int m_nDLCI = -1;
    LMI_TYPE m_lmiType = LMI_TYPE_1;
};
