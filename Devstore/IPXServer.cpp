/*
 * Stores one server's hop count and four texts, and copies, compares and saves them. Copying and
 * comparing go through Snapshot, which reads the five values under one lock so that they belong
 * together. The CUniqueListMember part is handled first when copying or comparing and last when
 * saving or loading.
 */
#include "Devstore/IPXServer.h"

#include "Devstore/ModelUtil.h"
#include "Devstore/RoutingOps.h"
#include "Devstore/ServiceListOps.h"
#include "Localsys/IniFile.h"

using namespace devstore;

CIPXServer::CIPXServer(CRouterData** root) : CUniqueListMember(root) {}

CIPXServer::CIPXServer(CIPXServer& source) : CUniqueListMember(source)
{
    operator=(source);
}

CIPXServer::~CIPXServer() = default;

CIPXServer::Values CIPXServer::Snapshot()
{
    Values values;
    Locked([&] {
        // The values are assigned by position and must follow the member order of Values: hops,
        // port, address, name, type. Four of them are strings, so a swapped pair would still
        // compile.
        values = {Hops, ServerPort, ServerAddress, ServerName, ServerType};
        return S_OK;
    });
    return values;
}

CIPXServer& CIPXServer::operator=(CIPXServer& source)
{
    if (&source == this)
        return *this;
    CUniqueListMember::operator=(static_cast<CUniqueListMember&>(source));
    // The source's lock is released before this object's lock is taken, so two servers assigned to
    // each other on two threads do not wait for each other here.
    const Values v = source.Snapshot();
    Locked([&] {
        Hops = v.hops;
        ServerPort = v.port;
        ServerAddress = v.address;
        ServerName = v.name;
        ServerType = v.type;
        return S_OK;
    });
    return *this;
}

CUniqueListMember& CIPXServer::operator=(CUniqueListMember& source)
{
    // Assignment through the base type still copies the whole server when the source is one; a
    // list member of another class gives just its base part.
    if (auto* server = dynamic_cast<CIPXServer*>(&source))
        return operator=(*server);
    return CUniqueListMember::operator=(source);
}

int CIPXServer::operator==(CUniqueListMember& other)
{
    if (!CUniqueListMember::operator==(other))
        return 0;
    auto* server = dynamic_cast<CIPXServer*>(&other);
    if (server == nullptr)
        return 0;
    if (server == this)
        return 1;
    const Values theirs = server->Snapshot();
    const Values mine = Snapshot();
    // Texts are compared exactly, so the addresses "A1" and "00a1" count as different.
    const bool same = mine.hops == theirs.hops && mine.port == theirs.port && mine.type == theirs.type &&
                      mine.address == theirs.address && mine.name == theirs.name;
    return same ? 1 : 0;
}

long CIPXServer::OnSaveToArchive(CArchiver& ar)
{
    try {
        HRESULT hr = Locked([&] {
            // The type comes before address and name, unlike in Values. OnRestoreFromArchive reads
            // in this same order.
            ar << Hops << ServerPort << ServerType << ServerAddress << ServerName;
            return S_OK;
        });
        if (FAILED(hr))
            return hr;
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CIPXServer::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        int hops = 0;
        std::string port, type, address, name;
        ar >> hops >> port >> type >> address >> name;
        // The complete record is read and checked before a member changes, so a text that would
        // break a router command leaves the server's own values as they were.
        for (const std::string* text : {&port, &type, &address, &name})
            if (HasCommandBreaker(text->c_str()))
                return E_FAIL;
        Locked([&] {
            Hops = hops;
            ServerPort = port;
            ServerType = type;
            ServerAddress = address;
            ServerName = name;
            return S_OK;
        });
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CIPXServer::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // Writing stops at the first key that fails; the keys before it may already be in the
        // file.
        bool ok = WriteIniInt(file, section, "Hops", Hops) &&
                  WriteIniString(file, section, "ServerAddress", ServerAddress.c_str()) &&
                  WriteIniString(file, section, "ServerName", ServerName.c_str()) &&
                  WriteIniString(file, section, "ServerPort", ServerPort.c_str()) &&
                  WriteIniString(file, section, "ServerType", ServerType.c_str());
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CIPXServer::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // Present values are passed as fallbacks, so a key absent from the section does not clear
        // its member.
        Hops = ReadIniInt(file, section, "Hops", Hops);
        ServerPort = ReadSafeText(file, section, "ServerPort", ServerPort, 255);
        ServerType = ReadSafeText(file, section, "ServerType", ServerType, 255);
        ServerAddress = ReadSafeText(file, section, "ServerAddress", ServerAddress, 255);
        ServerName = ReadSafeText(file, section, "ServerName", ServerName, 255);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::ReadConfigFile(file, section, kind);
}
