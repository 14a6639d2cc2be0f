// Reads "show version": the router OS version (kept as three numbers and stored in the model as
// "major.minor (release)") from the software line ("... Software (IMAGE), Version 12.0(3), ..."),
// and the router model from the processor line ("<maker> <model> (<cpu>) processor (revision ...)
// with .../...K bytes of memory."). Each is found by the shape of its line, never by a word that
// another line (a host name, a restart reason, a notice) may hold too.
//
// Model names: a "PYXA" word followed by a number from 400 to 499 is a router of the WN-T group
// (stored as "WN-T"); the template-only models print "WN-" followed by their letter and their
// model number (810 WN-H, 820 WN-J, 830 WN-K, 840 WN-L, 850 WN-M, 860 WN-N, 870 WN-P, 880 WN-Q,
// 890 WN-R, 900 WN-S) and are stored by their identifier alone.
#pragma once

#include "Cmdengine/QorvParser.h"

#include <string>

class CQorvVersionParser : public CQorvParser {
public:
    // S_OK; E_UNEXPECTED when the output has no software line or no processor line; a model
    // setter's failure.
    HRESULT Parse(const char* output, CRouterData* routerData) override;
    // E_POINTER when a place is null. The release is 0 when the router printed none that counts.
    HRESULT GetVersion(DWORD* major, DWORD* minor, DWORD* release);

    // The model text of a processor line's model part, after the group and model rules above.
    static CString ModelName(const char* printed);
    // What tells one router from another in the output: its model as printed, the serial number of
    // its processor board where the router prints one (the line that starts "Processor board ID"),
    // and its interface summary lines ("1 Serial network interface(s)", "2 FastEthernet
    // interfaces"), one a line, printable characters only; empty without a model. Read from the
    // whole output: a cut one may read as another router.
    static std::string RouterIdentity(const char* output);

private:
    int m_major = 0;
    int m_minor = 0;
    int m_release = 0;
};
