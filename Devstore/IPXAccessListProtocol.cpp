/*
 * Copies, compares, saves and loads one IPX access list entry: an action, six address texts and
 * two integers. Copying and comparing go through a plain IPXValues record filled under the
 * source's lock, so the locks of two entries are not held together there. Archive and
 * configuration work runs inside the entry's own lock and passes on to the base class only if that
 * step succeeded. An archive is read purely by position, whereas the configuration file is read by
 * key name, so the two formats have different rules for change.
 */
#include "Devstore/IPXAccessListProtocol.h"

#include "Devstore/ModelUtil.h"
#include "Localsys/IniFile.h"

namespace {

// Carries an entry's members from one lock to the next. It is filled by position, and its six
// texts share one type, so the compiler would not notice two of them swapped: a new or moved field
// must be changed in both places that fill it.
struct IPXValues {
    PERMIT_OR_DENY_TYPE permitOrDeny;
    CString sourceNetwork, sourceNode, sourceSocket, destinationNetwork, destinationNode, destinationSocket;
    int sap, service;
};

}  // namespace

CIPXAccessListProtocol::CIPXAccessListProtocol(CRouterData** root) : CUniqueListMember(root) {}

CIPXAccessListProtocol::CIPXAccessListProtocol(CIPXAccessListProtocol& source) : CUniqueListMember(source)
{
    operator=(source);
}

CIPXAccessListProtocol::~CIPXAccessListProtocol() = default;

CIPXAccessListProtocol& CIPXAccessListProtocol::operator=(CIPXAccessListProtocol& src)
{
    if (&src == this)
        return *this;
    IPXValues v{};
    // The source is copied out and its lock left before this entry's lock is taken. Nesting the
    // two could deadlock when two threads assign a pair of entries in opposite directions.
    src.Locked([&] {
        v = IPXValues{src.PermitOrDeny,       src.SourceNetwork,   src.SourceNode,
                      src.SourceSocket,       src.DestinationNetwork, src.DestinationNode,
                      src.DestinationSocket,  src.SAP,             src.Service};
        return S_OK;
    });
    Locked([&] {
        PermitOrDeny = v.permitOrDeny;
        SourceNetwork = v.sourceNetwork;
        SourceNode = v.sourceNode;
        SourceSocket = v.sourceSocket;
        DestinationNetwork = v.destinationNetwork;
        DestinationNode = v.destinationNode;
        DestinationSocket = v.destinationSocket;
        SAP = v.sap;
        Service = v.service;
        return S_OK;
    });
    CUniqueListMember::operator=(src);
    return *this;
}

CUniqueListMember& CIPXAccessListProtocol::operator=(CUniqueListMember& source)
{
    // Lets an assignment through a base reference still copy the whole entry; any other kind of
    // source has only a base part to give.
    if (auto* entry = dynamic_cast<CIPXAccessListProtocol*>(&source))
        return operator=(*entry);
    return CUniqueListMember::operator=(source);
}

int CIPXAccessListProtocol::operator==(CUniqueListMember& other)
{
    // The type is tested before the base comparison, so an object of another class is unequal
    // whatever its identity.
    auto* o = dynamic_cast<CIPXAccessListProtocol*>(&other);
    if (o == nullptr || !CUniqueListMember::operator==(other))
        return 0;
    // An entry equals itself once the base agrees, so the copying below is skipped.
    if (o == this)
        return 1;
    IPXValues v{};
    o->Locked([&] {
        v = IPXValues{o->PermitOrDeny,      o->SourceNetwork,   o->SourceNode,
                      o->SourceSocket,      o->DestinationNetwork, o->DestinationNode,
                      o->DestinationSocket, o->SAP,             o->Service};
        return S_OK;
    });
    int equal = 0;
    Locked([&] {
        // The texts are compared exactly as stored, and both integers count as well: an entry with
        // SAP 0 and one with SAP 1 differ even if their networks and nodes match.
        equal = PermitOrDeny == v.permitOrDeny && SourceNetwork == v.sourceNetwork && SourceNode == v.sourceNode &&
                SourceSocket == v.sourceSocket && DestinationNetwork == v.destinationNetwork &&
                DestinationNode == v.destinationNode && DestinationSocket == v.destinationSocket &&
                SAP == v.sap && Service == v.service;
        return S_OK;
    });
    return equal;
}

HRESULT CIPXAccessListProtocol::GetConfigHeading(char* buffer, unsigned long size)
{
    return devstore::CopyWhole(kHeading, buffer, size);
}

long CIPXAccessListProtocol::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // The action is written as an int because the restore reads it into one. This sequence
        // must match the reads in OnRestoreFromArchive, item for item.
        ar << static_cast<int>(PermitOrDeny) << SourceNetwork << SourceNode << SourceSocket << DestinationNetwork
           << DestinationNode << DestinationSocket << SAP << Service;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CIPXAccessListProtocol::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // Reading goes into locals first, so an exception partway through the archive leaves the
        // members as they were.
        int action = 0, sap = 0, service = -1;
        CString sNet, sNode, sSock, dNet, dNode, dSock;
        ar >> action >> sNet >> sNode >> sSock >> dNet >> dNode >> dSock >> sap >> service;
        // The returned texts are not used; the calls stand here so that a text on which
        // CommandSafe throws stops the restore before the first member is assigned.
        for (const CString* text : {&sNet, &sNode, &sSock, &dNet, &dNode, &dSock})
            devstore::CommandSafe(text->Str());
        PermitOrDeny = static_cast<PERMIT_OR_DENY_TYPE>(action);
        SourceNetwork = sNet;
        SourceNode = sNode;
        SourceSocket = sSock;
        DestinationNetwork = dNet;
        DestinationNode = dNode;
        DestinationSocket = dSock;
        SAP = sap;
        Service = service;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CIPXAccessListProtocol::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        using devstore::WriteIniInt;
        using devstore::WriteIniString;
        // The chain stops at the first write that fails, and the later keys are then not
        // attempted.
        bool ok = WriteIniString(file, section, "SourceNetwork", SourceNetwork) &&
                  WriteIniString(file, section, "SourceNode", SourceNode) &&
                  WriteIniString(file, section, "SourceSocket", SourceSocket) &&
                  WriteIniString(file, section, "DestinationNetwork", DestinationNetwork) &&
                  WriteIniString(file, section, "DestinationNode", DestinationNode) &&
                  WriteIniString(file, section, "DestinationSocket", DestinationSocket) &&
                  WriteIniInt(file, section, "PermitOrDeny", PermitOrDeny) && WriteIniInt(file, section, "SAP", SAP) &&
                  WriteIniInt(file, section, "Service", Service);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CIPXAccessListProtocol::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // Hands in the member's present text as the default for its key, and passes the result
        // through CommandSafe before it is stored. The key must be spelled as in SaveConfigFile.
        auto text = [&](const char* key, const CString& present) {
            return CString(devstore::CommandSafe(
                devstore::ReadIniString(file, section, key, present.Str(), CIniFile::kMaxText)));
        };
        SourceNetwork = text("SourceNetwork", SourceNetwork);
        SourceNode = text("SourceNode", SourceNode);
        SourceSocket = text("SourceSocket", SourceSocket);
        DestinationNetwork = text("DestinationNetwork", DestinationNetwork);
        DestinationNode = text("DestinationNode", DestinationNode);
        DestinationSocket = text("DestinationSocket", DestinationSocket);
        PermitOrDeny = static_cast<PERMIT_OR_DENY_TYPE>(devstore::ReadIniInt(file, section, "PermitOrDeny", PermitOrDeny));
        // The integers also hand in their present value, so what the entry held before the call
        // matters: a new entry starts from SAP 0 and Service -1.
        SAP = devstore::ReadIniInt(file, section, "SAP", SAP);
        Service = devstore::ReadIniInt(file, section, "Service", Service);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::ReadConfigFile(file, section, kind);
}
