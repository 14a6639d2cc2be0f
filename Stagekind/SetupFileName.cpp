/*
 * Holds a single setup file name that all callers share.
 */
#include "Stagekind/SetupFileName.h"

namespace {
CString g_setupFileName;
}

CString GetSetupFileName() { return g_setupFileName; }
void SetSetupFileName(const CString& name) { g_setupFileName = name; }
