// Per-user data protection: secrets sealed with a random key kept in a file that only its owner
// can read (TRELLAN_KEYFILE, default $XDG_DATA_HOME/trellan/user.key, created on first use).
// A protected value is text: the mark "PROT1:" followed by base64 of nonce and sealed bytes, so it
// fits INI files and REG_SZ values.
#pragma once

#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view kProtectedMark = "PROT1:";

enum class SecretState {
    Clear,       // no mark: the stored text is the secret itself (older files)
    Opened,      // marked and opened with this user's key
    Unreadable,  // marked but not for this key (another user or PC), or damaged
};

// True when the text carries the protection mark.
bool IsProtected(std::string_view stored);

// Seals a secret for the current user. Answers false (and empty text) when no usable key file
// exists or can be made.
bool ProtectSecret(std::string_view clear, std::string& stored);
// The same; an empty answer means the secret could not be protected.
std::string ProtectSecret(std::string_view clear);

// Opens a stored value. Unmarked text passes as Clear; a marked value that cannot be opened
// gives Unreadable and empty text, never the marked text itself.
SecretState UnprotectSecret(std::string_view stored, std::string& clear);

// Points protection at another key file (tests); null returns to TRELLAN_KEYFILE or the default.
void UseKeyFile(const char* path);
// The key file in use.
std::string KeyFilePath();

}  // namespace platform
