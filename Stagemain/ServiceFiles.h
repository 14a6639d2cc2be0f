// Service files of service providers: router configuration files (".cfg") and configuration
// templates (".tpl") in "ServiceProvider\<English country name>" under the program's folder, and
// the PC's country from "Country.dat".
#pragma once

#include "Devstore/routerdata.h"
#include "Hubcore/RtrInfo.h"
#include "Localsys/Country.h"
#include "Platform/CString.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stagemain {

inline constexpr const char* kCountryFile = "Country.dat";
inline constexpr const char* kProviderFolder = "ServiceProvider";
inline constexpr size_t kCountryFileReadMax = 1024;

// The country named by the first line of a country file's bytes: the text after the first "="
// (the whole line without one), up to the first CR or LF or zero byte, blanks around it dropped.
std::string ParseCountryLine(std::string_view bytes);
// The country of "Country.dat" in the current folder (its first 1024 bytes); empty without one.
std::string ReadCountryFile();

// The folder of the service files: the current folder's "ServiceProvider".
std::string ProviderFolder();
// The folder of a country's service files; empty when the name is not a plain name.
std::string CountryFolder(const CString& english);
// The path of a country's service file; empty when either name is not a plain name.
std::string ServiceFilePath(const CString& english, const CString& file);

// Whether a file name ends in ".cfg" (or ".tpl"), without regard to case.
bool IsConfigurationFile(const std::string& name);
bool IsTemplateFile(const std::string& name);
bool IsServiceFile(const std::string& name);

// The sub-folders of the provider folder that hold a service file, by their names as on disk.
std::vector<std::string> CountryFolders();
// A country's files of that extension (".cfg" or ".tpl", matched without regard to case), by name.
std::vector<std::string> ServiceFileNames(const CString& english, const char* extension);

// The name shown for a file: up to its last ".".
std::string ShownFileName(const std::string& file);

enum class CopyOutcome { Copied, SameFile, Refused };
// Copies a chosen file into a country's folder under its own name (in copied), written beside and
// renamed into place. Only ".cfg" and ".tpl" files are taken; the file onto itself is not copied
// (SameFile). Refused with the reason in why; a target that was there stays as it was.
CopyOutcome CopyServiceFile(const std::string& source, const CString& english, std::string& copied, std::string& why);
// Deletes the older file that a copied file replaces; never the copied file itself (names that
// differ only in letter case are one file). False when there was a file and it stays.
bool DeleteReplacedFile(const CString& english, const std::string& older, const std::string& copied);

// What a service file tells the wizard before the hand-over.
struct ServiceFileFacts {
    bool renewLease = false;     // the PC is to renew its address lease afterwards
    bool switchOffered = true;   // the basic-rate switch type is one of the country's
    bool allRead = false;        // lease, switch and connection facts all read
    DWORD connectionType = 2;    // desired connection type of the file
};

// Reads a ".cfg" service file into a scratch router data and checks it for the PC and the
// country. Null with the reason in why when it cannot be read (a name that is not plain, a file
// that is missing, damaged or cut short).
std::unique_ptr<CRouterData> ReadServiceFile(const CString& english, const CString& file, ServiceFileFacts& facts,
                                             std::string& why);

}  // namespace stagemain
