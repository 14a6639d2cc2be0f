// The setup file last chosen on the setup-type page, module-wide ("" = none).
#pragma once

#include "Platform/CString.h"

CString GetSetupFileName();
void SetSetupFileName(const CString& name);
