// CRtfBufManList: the process-wide list of loaded RTF help files, through which pages show a help
// section by its number. User-interface thread only; not locked.
#pragma once

#include "Platform/WinTypes.h"

#include <list>
#include <string>

class CRichEditCtrl;
class CRtfBufferManager;

class CRtfBufManList {
public:
    // Loads the file and appends it. E_INVALIDARG for null; E_FAIL when the load fails (nothing
    // is kept). The same file may be added more than once.
    static HRESULT AddRtf(const char* fileName);
    // Removes and deletes the first manager of exactly that file name; S_OK whether or not one
    // was found. E_INVALIDARG for null.
    static HRESULT RemoveRtf(const char* fileName);
    // Shows section id of the first file (in the order added) that has it. E_INVALIDARG for a
    // null control; E_FAIL when no loaded file has the id (the control keeps its text).
    static HRESULT SetRtfBuffer(CRichEditCtrl* control, UINT id);
    // The document SetRtfBuffer would stream for section id (prologue, header, section, footer);
    // "" when no loaded file has the id.
    static std::string Document(UINT id);

    // The managers in the order added.
    static std::list<CRtfBufferManager*>& Managers();
};
