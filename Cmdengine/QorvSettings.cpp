/*
 * Reads the router session's settings from an ini file and replaces unusable values with defaults.
 * Each getter opens the file again and keeps nothing between calls. Text and numbers are checked
 * here, so callers can use them without repeating the range or format tests. The random secret
 * generator is separate and reads no setting.
 */
#include "Cmdengine/QorvSettings.h"

#include "Devstore/ModelUtil.h"
#include "Devstore/routerdata.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IniFile.h"

#include <sodium.h>

namespace {

constexpr int kDefaultSettleMs = 20;

std::string ReadText(const char* key, const char* def)
{
    CIniFile ini(CRouterData::kAdminFile);
    return devstore::ReadIniString(ini, CRouterData::kAdminSection, key, def, 255);
}

int ReadPort(const char* key, int def)
{
    CIniFile ini(CRouterData::kAdminFile);
    const int port = devstore::ReadIniInt(ini, CRouterData::kAdminSection, key, def);
    // Port 0 or 70000 gives the default instead of being clamped.
    return port >= 1 && port <= 65535 ? port : def;
}

bool IsHostName(const std::string& name)
{
    if (name.empty() || name.size() > 253)
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

std::string CQorvSettings::DiscoveryHostName()
{
    std::string name = ReadText("DiscoveryHostName", "router.setup");
    // The default passed to ReadText covers a missing key; this second one covers a name that is
    // present but malformed.
    return IsHostName(name) ? name : std::string("router.setup");
}

std::string CQorvSettings::DiscoveryServer()
{
    std::string server = ReadText("DiscoveryServer", "");
    CIPAddress check(server.c_str());
    return check.IsValid() ? server : std::string();
}

int CQorvSettings::DiscoveryPort() { return ReadPort("DiscoveryPort", 53); }

int CQorvSettings::HTTPSetupPort() { return ReadPort("HTTPSetupPort", 80); }

std::string CQorvSettings::NewRouterEnableSecret()
{
    return devstore::OpenSecret(ReadText("NewRouterEnableSecret", ""));
}

std::string CQorvSettings::ISDNCallAddress()
{
    std::string address = ReadText("ISDNCallAddress", "192.0.2.1");
    CIPAddress check(address.c_str());
    return check.IsValid() ? address : std::string("192.0.2.1");
}

int CQorvSettings::AnswerSettleMs()
{
    CIniFile ini(CRouterData::kAdminFile);
    const int ms = devstore::ReadIniInt(ini, CRouterData::kAdminSection, "AnswerSettleTime", kDefaultSettleMs);
    // Zero is accepted and means no settling time, while -1 or 5001 falls back to 20.
    return ms >= 0 && ms <= 5000 ? ms : kDefaultSettleMs;
}

std::string CQorvSettings::RandomSecret(size_t length)
{
    static const char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    // A negative result means libsodium could not start. The secret is then empty, so callers must
    // check for that.
    if (sodium_init() < 0)
        return std::string();
    std::string secret;
    // Subtracting one leaves out the terminating null: the 57 characters give indexes 0 to 56,
    // each equally likely.
    for (size_t i = 0; i < length; ++i)
        secret += kChars[randombytes_uniform(sizeof kChars - 1)];
    return secret;
}
