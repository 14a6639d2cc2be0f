// One IPX server known to the IPX routing service. A public record: the command generators use
// its members directly.
#pragma once

#include "Devstore/UniqueListMember.h"

#include <string>

class CIPXServer : public CUniqueListMember {
public:
    static constexpr const char* kHeading = "IPXServers";

    explicit CIPXServer(CRouterData** root);
    CIPXServer(CIPXServer& source);
    ~CIPXServer() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    CUniqueListMember& operator=(CUniqueListMember& source) override;
    int operator==(CUniqueListMember& other) override;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    CIPXServer& operator=(CIPXServer& source);

    int Hops = 0;
    std::string ServerPort;
    std::string ServerAddress;
    std::string ServerName;
    std::string ServerType;

private:
    // The server's values, read together under its lock.
    struct Values {
        int hops = 0;
        std::string port, address, name, type;
    };
    Values Snapshot();
};
