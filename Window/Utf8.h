// UTF-8 pieces the controls and the rich-text reader share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace window {

// Appends code point cp in UTF-8.
void AppendUtf8(std::string& s, uint32_t cp);
// The start of the UTF-8 character before / after byte i.
size_t PrevChar(const std::string& s, size_t i);
size_t NextChar(const std::string& s, size_t i);

}  // namespace window
