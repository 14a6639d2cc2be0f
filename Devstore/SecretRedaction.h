// The router's secrets taken out of its own text (the technical-support report, its running
// configuration) before the text is kept, shown or written anywhere.
#pragma once

#include <string>

namespace devstore {

// Every value after "password", "secret" or "enable" (whole words, any case) up to the end of its
// line becomes "<removed>"; an encryption-type digit before it stays. Applying it twice changes
// nothing more.
std::string RedactSecrets(const std::string& text);

}  // namespace devstore
