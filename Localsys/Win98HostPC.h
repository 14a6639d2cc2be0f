// Host object of the Windows 98 family: the Windows 95 operations, the WINS servers of the TCP/IP
// instance and its own lease renewal.
#pragma once

#include "Localsys/Win95HostPC.h"

class CWin98HostPC : public CWin95HostPC {
public:
    CWin98HostPC();
    ~CWin98HostPC() override = default;

    HRESULT RenewDHCPLease() override;
};
