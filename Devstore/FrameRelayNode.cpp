/*
 * Keeps a Frame Relay connection's DLCI, LMI type and valid flag on top of the layer-2 node, which
 * handles everything else. The setters check their ranges, and the archive and configuration
 * readers repeat those checks before they store. The valid flag is written to neither form by this
 * class, so reading leaves it as it was. Assignment through the base type copies the layer-2 part
 * alone, while assignment between two objects of this class also copies the three fields.
 */
#include "Devstore/FrameRelayNode.h"

#include "Devstore/DataMessages.h"
#include "Devstore/IPNode.h"
#include "Devstore/ModelUtil.h"
#include "Localsys/IniFile.h"

namespace {

constexpr const char* kFrameRelaySection = "FrameRelay Settings";

// Completes the DLCI key for a destination: DEST_ISP gives "DLCINumberISP", DEST_RCN gives
// "DLCINumberRCN", and other destinations, the backup ones included, use plain "DLCINumber".
const char* DLCISuffix(DEST_TYPE dest)
{
    return dest == DEST_ISP ? "ISP" : dest == DEST_RCN ? "RCN" : "";
}

// Used by the readers, which must also take -1 because a node whose DLCI was not set saves that
// value. 16 and 1007 pass, 15 and 1008 do not. SetDLCI is stricter and refuses -1.
bool DLCIAcceptable(int dlci)
{
    return dlci == -1 || (dlci >= CFrameRelayNode::kMinDLCI && dlci <= CFrameRelayNode::kMaxDLCI);
}

}  // namespace

CFrameRelayNode::CFrameRelayNode(CRouterData** root) : CLayer2Node(root) {}

CFrameRelayNode::CFrameRelayNode(CFrameRelayNode& source) : CLayer2Node(source)
{
    CFrameRelayNode::operator=(source);
    // Has to follow the assignment, which has just copied the source's flag. A new copy thus
    // starts as not found active, whereas a plain assignment keeps the flag.
    Locked([&] {
        m_bDLCIValid = 0;
        return S_OK;
    });
}

CFrameRelayNode::~CFrameRelayNode() = default;

HRESULT CFrameRelayNode::GetDLCI(int* value) { return GetIntField(m_nDLCI, value); }

HRESULT CFrameRelayNode::SetDLCI(int value)
{
    if (value < kMinDLCI || value > kMaxDLCI)
        return E_INVALIDARG;
    return SetField(m_nDLCI, value, MT_DATA_FRAME_RELAY_NODE_DLCI_CHANGED);
}

HRESULT CFrameRelayNode::GetLMIType(LMI_TYPE* type)
{
    if (type == nullptr)
        return E_POINTER;
    return Locked([&] {
        *type = m_lmiType;
        return S_OK;
    });
}

HRESULT CFrameRelayNode::SetLMIType(LMI_TYPE type)
{
    if (type < LMI_TYPE_1 || type > LMI_TYPE_5)
        return E_INVALIDARG;
    return SetField(m_lmiType, type, MT_DATA_FRAME_RELAY_NODE_LMI_TYPE_CHANGED);
}

HRESULT CFrameRelayNode::GetDLCIValid(int* value) { return GetIntField(m_bDLCIValid, value); }

HRESULT CFrameRelayNode::SetDLCIValid(int value)
{
    // Values above 1 are stored unchanged, so test the flag for non-zero and not for 1.
    if (value < 0)
        return E_INVALIDARG;
    return SetField(m_bDLCIValid, value, MT_DATA_FRAME_RELAY_NODE_DLCI_VALID_CHANGED);
}

HRESULT CFrameRelayNode::GetMapIPAddress(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    // A missing IP node also ends in S_OK, so the caller should put an empty string in the buffer
    // first to recognise that case.
    CLayer3Node* node = nullptr;
    if (FAILED(GetLayer3Node(&node, LAYER_3_IP)) || node == nullptr)
        return S_OK;
    auto* ip = dynamic_cast<CIPNode*>(node);
    if (ip == nullptr)
        return S_OK;
    return ip->GetIPAddress(buffer, size);
}

CLayer2Node& CFrameRelayNode::operator=(CLayer2Node& source)
{
    return CLayer2Node::operator=(source);
}

int CFrameRelayNode::operator==(CLayer2Node& other)
{
    // The DLCI takes no part: nodes with DLCI 16 and 17 are equal if their layer-2 parts are.
    return CLayer2Node::operator==(other);
}

CFrameRelayNode& CFrameRelayNode::operator=(CFrameRelayNode& source)
{
    if (&source == this)
        return *this;
    CLayer2Node::operator=(static_cast<CLayer2Node&>(source));
    int valid = 0, dlci = -1;
    LMI_TYPE lmi = LMI_TYPE_1;
    // The getters lock the source and the block below locks this object, one after the other.
    // Storing directly lets an unset DLCI of -1 through, which SetDLCI would refuse.
    source.GetDLCIValid(&valid);
    source.GetDLCI(&dlci);
    source.GetLMIType(&lmi);
    Locked([&] {
        m_bDLCIValid = valid;
        m_nDLCI = dlci;
        m_lmiType = lmi;
        return S_OK;
    });
    return *this;
}

long CFrameRelayNode::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // The restore reads by position: DLCI, LMI type as an int, then the layer-2 part.
        ar << m_nDLCI << static_cast<int>(m_lmiType);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CLayer2Node::OnSaveToArchive(ar);
}

long CFrameRelayNode::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        int dlci = 0, lmi = 0;
        ar >> dlci >> lmi;
        // Both numbers are checked before either is stored, so a bad LMI type does not leave a new
        // DLCI behind.
        if (!DLCIAcceptable(dlci) || lmi < LMI_TYPE_1 || lmi > LMI_TYPE_5)
            return E_FAIL;
        m_nDLCI = dlci;
        m_lmiType = static_cast<LMI_TYPE>(lmi);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CLayer2Node::OnRestoreFromArchive(ar);
}

long CFrameRelayNode::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    DEST_TYPE dest = DEST_NONE;
    if (FAILED(GetDestinationType(&dest)) || dest < DEST_NONE || dest > DEST_BACKUP_RCN)
        return E_FAIL;
    std::string key = std::string("DLCINumber") + DLCISuffix(dest);
    HRESULT hr = Locked([&] {
        // The DLCI goes to the common Frame Relay section, where the suffix tells destinations
        // apart, and the LMI type to the node's own section. If the first write fails, the second
        // is not tried.
        bool ok = devstore::WriteIniInt(file, kFrameRelaySection, key.c_str(), m_nDLCI) &&
                  devstore::WriteIniInt(file, section, "LMIType", m_lmiType);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CLayer2Node::SaveConfigFile(file, section);
}

long CFrameRelayNode::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        using namespace devstore;
        int dlci = m_nDLCI;
        if (type == CFG_2_3_FORMAT || type == CFG_BOTH) {
            // The destination is taken from the file and not from this object, whose layer-2 part
            // is read only at the end of the method. The range check comes before the cast to the
            // enum.
            int dest = ReadIniInt(file, section, "Destination Type", DEST_NONE);
            if (dest < DEST_NONE || dest > DEST_BACKUP_RCN)
                return E_FAIL;
            std::string key = std::string("DLCINumber") + DLCISuffix(static_cast<DEST_TYPE>(dest));
            dlci = ReadIniInt(file, kFrameRelaySection, key.c_str(), dlci);
        } else {
            // Other formats keep the DLCI in the node's own section. In both branches a missing
            // key leaves the present DLCI.
            dlci = ReadIniInt(file, section, "DLCI", dlci);
        }
        int lmi = ReadIniInt(file, section, "LMIType", m_lmiType);
        if (!DLCIAcceptable(dlci) || lmi < LMI_TYPE_1 || lmi > LMI_TYPE_5)
            return E_FAIL;
        m_nDLCI = dlci;
        m_lmiType = static_cast<LMI_TYPE>(lmi);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CLayer2Node::ReadConfigFile(file, section, type);
}
