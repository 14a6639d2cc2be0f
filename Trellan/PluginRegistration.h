// Registration of plug-ins into the registry store: each library is loaded and its
// DllRegisterServer (or DllUnregisterServer) run. The host's own list, "trellan.plugins" beside
// the program, names one plug-in file a line ('#' starts a comment); names with a path separator
// or ".." are refused, so only the program's folder is read.
#pragma once

#include "Platform/WinTypes.h"

#include <string>
#include <vector>

struct PLUGIN_RESULT {
    std::string file;
    HRESULT hr;  // the entry point's answer, or why it could not be called
};

// Absolute paths of the plug-ins listed in the program folder's list file (listFile names it;
// "trellan.plugins" by default). False when the list cannot be read or names a refused entry.
bool ReadPluginList(std::vector<std::string>& files, std::string& error, const char* listFile = nullptr);

// Runs DllRegisterServer (or DllUnregisterServer) of each file (absolute, or relative to the
// current folder), in order. CO_E_DLLNOTFOUND when a library cannot be loaded, CO_E_ERRORINDLL
// when it lacks the entry point.
std::vector<PLUGIN_RESULT> RegisterPlugins(const std::vector<std::string>& files, bool unregister);
