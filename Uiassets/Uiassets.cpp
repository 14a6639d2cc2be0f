// The common resource module of the monitor and the troubleshooting texts: loaded by file name
// ("Uiassets.dll"); its strings lie beside it in "Uiassets.so.strings", its pictures and dialogs
// in "Uiassets.so.res/".
#include "Platform/Resource.h"

TRELLAN_VERSION_INFO = {
    {"CompanyName", "Kolvex Systems"},
    {"FileDescription", "Kolvex Trellan common resources"},
    {"FileVersion", "1.0.0.1"},
    {"ProductName", "Kolvex Trellan"},
    {"ProductVersion", "1.0.0.1"},
    {nullptr, nullptr},
};
