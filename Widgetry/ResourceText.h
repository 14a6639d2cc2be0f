// Texts of the current resource module, and the filling of their "%d" and "%s" places. A resource
// text is filled place by place with the values given ("%%" is a percent sign); a place without a
// value, or any other "%" sequence, stays as written, so a text never reads more than it is given.
#pragma once

#include "Platform/CString.h"

#include <initializer_list>
#include <string>

namespace widgetry {

// String id of the current resource module; empty when it has none.
CString LoadText(UINT id);
// Fills the "%d" and "%s" places of format with values, in order.
CString FillText(const CString& format, std::initializer_list<std::string> values);

}  // namespace widgetry
