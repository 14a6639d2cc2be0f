// The technical-support text: the router's output with its secrets removed, saved owner-only or
// printed through the system's print command.
#pragma once

#include "Devstore/SecretRedaction.h"

#include <string>

namespace stageverify {

// The router's text without its secrets (the model keeps the report this way already).
inline std::string RedactSecrets(const std::string& text) { return devstore::RedactSecrets(text); }

// A plausible e-mail address (local@domain.tld) without blanks or control characters.
bool IsMailAddress(const std::string& address);

// Writes the text to path, owner-only (0600), replacing the file whole. false when it cannot.
bool SaveOwnerOnly(const std::string& path, const std::string& text);

// The print command: TRELLAN_PRINT_COMMAND when it is an absolute path, else lp from /usr/bin,
// /usr/local/bin or /bin; empty when there is none.
std::string PrintCommandPath();

enum class PrintResult { Printed, NoPrintCommand, Failed };
// Prints the text: an owner-only temporary file handed to the print command (argument vector,
// waited for), deleted after.
PrintResult PrintText(const std::string& text);

}  // namespace stageverify
