/*
 * Keeps one published server's values and carries them between the live record, archives, config
 * files and other records. Transfers work on a Values copy: Snapshot takes it under the record's
 * lock, the file work runs on the copy, and Store puts it back in one locked step. The interface
 * is a pointer in memory but a unique ID in files, so InterfaceID and InterfaceByID translate on
 * the way out and in, and the record needs its root before it is read.
 */
#include "Devstore/InetServer.h"

#include "Devstore/Interface.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/RootMoveOps.h"
#include "Devstore/ServiceListOps.h"
#include "Devstore/routerdata.h"
#include "Localsys/IniFile.h"

namespace {

// 0 stands for no interface, both for a null pointer and for an interface that can't give its ID;
// InterfaceByID turns anything below 1 back into null.
long InterfaceID(CInterface* itf)
{
    long id = 0;
    if (itf == nullptr || FAILED(itf->GetUniqueID(&id)))
        return 0;
    return id;
}

}  // namespace

CInetServer::CInetServer(CRouterData** root) : CUniqueListMember(root)
{
    InsideIPAddress = "";
    OutsideIPAddress = "";
}

CInetServer::CInetServer(CInetServer& source) : CUniqueListMember(source)
{
    operator=(source);
}

CInetServer::~CInetServer() = default;

bool CInetServer::AddressKeys(SERVER_PROTOCOL_TYPE type, const char** insideKey, const char** outsideKey)
{
    // On false the two pointers are left as they were, so callers set them to null first and use
    // them only after true.
    switch (type) {
    case SERVER_PROTOCOL_FTP:
        *insideKey = "LocalFTPServerAddress";
        *outsideKey = "ISPFTPServerAddress";
        return true;
    case SERVER_PROTOCOL_HTTP:
        *insideKey = "LocalWebServerAddress";
        *outsideKey = "ISPWebServerAddress";
        return true;
    case SERVER_PROTOCOL_SMTP:
        *insideKey = "LocalMailServerAddress";
        *outsideKey = "ISPMailServerAddress";
        return true;
    case SERVER_PROTOCOL_WEB_AND_MAIL:
        *insideKey = "LocalWebAndMailServerAddress";
        *outsideKey = "ISPWebAndMailServerAddress";
        return true;
    default:
        return false;
    }
}

CInetServer::Values CInetServer::Snapshot()
{
    Values v{};
    Locked([&] {
        // The values are matched to the members of Values by position, so a new member must be
        // added at the same place in both.
        v = Values{Interface, ProtocolType, InsideIPAddress, OutsideIPAddress, InsidePort, OutsidePort};
        return S_OK;
    });
    return v;
}

void CInetServer::Store(const Values& v)
{
    Locked([&] {
        Interface = v.itf;
        ProtocolType = v.type;
        InsideIPAddress = v.inside;
        OutsideIPAddress = v.outside;
        InsidePort = v.insidePort;
        OutsidePort = v.outsidePort;
        return S_OK;
    });
}

CUniqueListMember& CInetServer::operator=(CUniqueListMember& source)
{
    auto* other = dynamic_cast<CInetServer*>(&source);
    if (other == this)
        return *this;
    // The source's copy is complete before Store locks this record, so the two locks are not held
    // together here. A source of another class gives just its base part.
    if (other != nullptr)
        Store(other->Snapshot());
    CUniqueListMember::operator=(source);
    return *this;
}

CInetServer& CInetServer::operator=(CInetServer& source)
{
    if (&source == this)
        return *this;
    CUniqueListMember::operator=(source);
    Store(source.Snapshot());
    return *this;
}

int CInetServer::operator==(CUniqueListMember& other)
{
    auto* o = dynamic_cast<CInetServer*>(&other);
    if (o == nullptr || !CUniqueListMember::operator==(other))
        return 0;
    if (o == this)
        return 1;
    Values a = Snapshot();
    Values b = o->Snapshot();
    if ((a.itf == nullptr) != (b.itf == nullptr))
        return 0;
    // Different pointers can still be equal: records on separate roots each point to their own
    // interface object, so the interfaces are compared with their own operator.
    if (a.itf != nullptr && a.itf != b.itf && !a.itf->operator==(*b.itf))
        return 0;
    return (a.type == b.type && a.inside == b.inside && a.outside == b.outside && a.insidePort == b.insidePort &&
            a.outsidePort == b.outsidePort)
               ? 1
               : 0;
}

HRESULT CInetServer::GetConfigHeading(char* buffer, unsigned long size)
{
    return devstore::CopyWhole(kHeading, buffer, size);
}

HRESULT CInetServer::InterfaceByID(long id, CInterface** itf)
{
    *itf = nullptr;
    // An unknown ID, a missing root or a failed search all end as null with S_OK, so a record
    // whose interface is gone can still be read and callers needn't test the result.
    if (id < 1)
        return S_OK;
    CRouterData* root = nullptr;
    if (FAILED(GetRouterDataPtr(&root)) || root == nullptr)
        return S_OK;
    if (FAILED(root->GetInterfaceByID(id, itf)))
        *itf = nullptr;
    return S_OK;
}

long CInetServer::OnSaveToArchive(CArchiver& ar)
{
    try {
        Values v = Snapshot();
        // The order and types here are the archive format: OnRestoreFromArchive reads the same six
        // values in this order, and the base part follows them in both.
        ar << InterfaceID(v.itf) << static_cast<int>(v.type) << v.inside.GetText() << v.outside.GetText()
           << v.insidePort << v.outsidePort;
    } catch (const CArchiveException& e) {
        return devstore::ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CInetServer::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        long id = 0;
        int type = 0;
        CString inside, outside;
        Values v{};
        ar >> id >> type >> inside >> outside >> v.insidePort >> v.outsidePort;
        // Checked before Store, so refused text leaves the six members as they were.
        if (devstore::HasCommandBreaker(inside) || devstore::HasCommandBreaker(outside))
            return E_FAIL;
        InterfaceByID(id, &v.itf);
        v.type = static_cast<SERVER_PROTOCOL_TYPE>(type);
        v.inside = inside;
        v.outside = outside;
        Store(v);
    } catch (const CArchiveException& e) {
        return devstore::ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CInetServer::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    Values v = Snapshot();
    using devstore::WriteIniInt;
    using devstore::WriteIniString;
    const char* insideKey = nullptr;
    const char* outsideKey = nullptr;
    bool ok = true;
    // A kind without a pair skips the shared section and still counts as success. From here on the
    // && chain stops at the first write that fails.
    if (AddressKeys(v.type, &insideKey, &outsideKey))
        ok = WriteIniString(file, kAddressSection, insideKey, v.inside) &&
             WriteIniString(file, kAddressSection, outsideKey, v.outside);
    // The own keys keep the addresses of any kind, and of two servers of one kind.
    ok = ok && WriteIniInt(file, section, "ProtocolType", v.type) &&
         WriteIniInt(file, section, "InsidePort", v.insidePort) &&
         WriteIniInt(file, section, "OutsidePort", v.outsidePort) &&
         WriteIniString(file, section, "InsideIPAddress", v.inside) &&
         WriteIniString(file, section, "OutsideIPAddress", v.outside);
    // The key is written only for a server with an interface; reading takes a missing key as 0,
    // which means none.
    if (ok && v.itf != nullptr)
        ok = WriteIniInt(file, section, "InterfaceID", static_cast<int>(InterfaceID(v.itf)));
    if (!ok)
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, section);
}

namespace {

// An address read from the file with the present one as default; one that would break a router
// command keeps the present one.
CIPAddress ReadAddress(const CIniFile& file, const char* section, const char* key, const CIPAddress& present)
{
    std::string text = devstore::ReadIniString(file, section, key, present.GetText().Str(), CIniFile::kMaxText);
    return devstore::HasCommandBreaker(text.c_str()) ? present : CIPAddress(text.c_str());
}

}  // namespace

long CInetServer::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    // The present values serve as defaults for missing keys, except the interface, which then
    // becomes none. The kind is read first because it picks the names of the shared keys.
    Values v = Snapshot();
    v.type = static_cast<SERVER_PROTOCOL_TYPE>(devstore::ReadIniInt(file, section, "ProtocolType", v.type));
    const char* insideKey = nullptr;
    const char* outsideKey = nullptr;
    const bool shared = (kind == CFG_2_3_FORMAT || kind == CFG_BOTH) && AddressKeys(v.type, &insideKey, &outsideKey);
    if (shared) {
        // What is read here becomes the default for the own keys below. With .5 in the pair, a
        // missing own key leaves .5, while an own key of .9 wins.
        v.inside = ReadAddress(file, kAddressSection, insideKey, v.inside);
        v.outside = ReadAddress(file, kAddressSection, outsideKey, v.outside);
    }
    // The own keys keep each server's addresses; in a whole file the kind's shared pair, when
    // edited, is then taken by the servers whose addresses it showed.
    v.inside = ReadAddress(file, section, "InsideIPAddress", v.inside);
    v.outside = ReadAddress(file, section, "OutsideIPAddress", v.outside);
    v.insidePort = devstore::ReadIniInt(file, section, "InsidePort", v.insidePort);
    v.outsidePort = devstore::ReadIniInt(file, section, "OutsidePort", v.outsidePort);
    InterfaceByID(devstore::ReadIniInt(file, section, "InterfaceID", 0), &v.itf);
    // Stored before the keys are claimed, since the claim callbacks start from a new Snapshot and
    // replace one address in it.
    Store(v);
    if (shared) {
        const std::string inside = v.inside.GetText().Str(), outside = v.outside.GetText().Str();
        // The callback keeps this and the key pointer. The key is a string literal and lasts for
        // the whole program, but the record must still exist whenever the callback runs.
        devstore::ClaimTemplateKey(kAddressSection, insideKey, inside, [this, insideKey](const CIniFile& f) {
            Values now = Snapshot();
            now.inside = ReadAddress(f, kAddressSection, insideKey, now.inside);
            Store(now);
            return true;
        });
        devstore::ClaimTemplateKey(kAddressSection, outsideKey, outside, [this, outsideKey](const CIniFile& f) {
            Values now = Snapshot();
            now.outside = ReadAddress(f, kAddressSection, outsideKey, now.outside);
            Store(now);
            return true;
        });
    }
    return CUniqueListMember::ReadConfigFile(file, section, kind);
}

HRESULT CInetServer::MoveToRoot(CRouterData* root)
{
    HRESULT hr = CUniqueListMember::MoveToRoot(root);
    if (FAILED(hr))
        return hr;
    CInterface* itf = nullptr;
    Locked([&] {
        itf = Interface;
        return S_OK;
    });
    itf = devstore::InterfaceOnRoot(root, itf);
    return Locked([&] {
        Interface = itf;
        return S_OK;
    });
}
