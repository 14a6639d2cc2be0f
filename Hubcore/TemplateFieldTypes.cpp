/*
 * Both template readers come here to turn a tag's type word into an FTID and to check a value
 * before it is stored.
 */
#include "Hubcore/TemplateFieldTypes.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/QorvServiceText.h"
#include "Platform/Path.h"

#include <string>

FTID TemplateFieldType(std::string_view word)
{
    if (platform::EqualNoCase(word, "String"))
        return FTID_STRING;
    if (platform::EqualNoCase(word, "Number"))
        return FTID_NUMBER;
    if (platform::EqualNoCase(word, "IPAddress"))
        return FTID_IPADDRESS;
    if (platform::EqualNoCase(word, "IPXAddress"))
        return FTID_IPXADDRESS;
    return FTID_NONE;
}

bool IsValidTemplateValue(FTID type, std::string_view value)
{
    if (value.empty())
        return true;
    const std::string text(value);
    // The checks below take C strings and would stop at an embedded NUL, so the whole view is
    // searched first: "12", NUL, "x" would otherwise be judged as just "12".
    if (value.find('\0') != std::string_view::npos || !IsSafeCommandArgument(text.c_str()))
        return false;
    switch (type) {
    case FTID_STRING:
        return true;
    case FTID_NUMBER:
        return CheckNumberText(text.c_str(), 0, 0xFFFFFFFFL) == S_OK;
    case FTID_IPADDRESS:
        return cmdengine::IsDottedQuad(text.c_str());
    case FTID_IPXADDRESS:
        return cmdengine::IsIpxNetwork(text.c_str());
    // FTID_NONE ends here, so only the empty value passes for it.
    default:
        return false;
    }
}
