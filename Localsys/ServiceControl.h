// Start-type control of a system service. The service's settings live in the registry store
// under "SYSTEM\CurrentControlSet\Services\<name>" of HKEY_LOCAL_MACHINE ("Start" holds the start
// type); this layer changes the start type and starts no process.
#pragma once

#include <string>

class CServiceControl {
public:
    explicit CServiceControl(const char* service);
    ~CServiceControl() = default;

    // 1 when the service is known.
    int IsOpen() const { return m_bSuccess; }
    // Start type to demand start (3), other settings unchanged; answers whether it was written.
    bool StartOnDemand();

private:
    int m_bSuccess = 0;
    std::string m_strKey;
};
