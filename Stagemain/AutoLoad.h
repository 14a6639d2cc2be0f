// "autoload.cfg" of the current folder: a configuration prepared for the user, applied when the
// wizard hands over to the family setup root.
#pragma once

#include "Devstore/routerdata.h"
#include "Hubcore/RtrInfo.h"
#include "Platform/CString.h"
#include "Wizcore/ITLStateMachine.h"

// The file cannot be used: it cannot be read, its basic-rate switch type is not offered in the PC's
// country, or the package's name cannot name a file.
inline constexpr HRESULT E_AUTOLOAD_UNUSABLE = MAKE_HRESULT_VALUE(0x80040601u);

// Reads the file and fills the router information for package from its desired connection type
// (telnet kept, console: not a new router, file: a file target named after the package with
// ".CFG", anything else telnet). The PC is to renew its lease afterwards when it is a DHCP client
// of the file's router's one LAN interface. E_AUTOLOAD_UNUSABLE for a file that cannot be used;
// the failing call's answer when the file's connection cannot be read; E_POINTER without package.
HRESULT ReadAutoLoad(const _PACKAGE_INFO* package, RTR_INFO& info);

// When the configuration file in use is "autoload.cfg" and no country was chosen, the setup
// root's router data reads the pages the file marks skipped. S_OK also when there is nothing to
// read or no model is published yet; the first failure otherwise.
HRESULT ReadAutoLoadSkippedDialogs(ITLStateMachine* machine, const CString& setupRootName);

namespace stagemain {
// The PC is to renew its address lease after the set-up: it is a DHCP client of a router whose one
// LAN interface serves DHCP and no provider provisioning is on.
bool RenewsLease(CRouterData& data);
}  // namespace stagemain
