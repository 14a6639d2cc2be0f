// Base of the readers of the router's show output. Each kind reads the reply of one show
// command into the model; a parser is made for one reply and deleted after it.
#pragma once

#include "Platform/CString.h"
#include "Platform/WinTypes.h"

class CRouterData;

class CQorvParser {
public:
    CQorvParser() = default;
    CQorvParser(const CQorvParser&) = delete;
    CQorvParser& operator=(const CQorvParser&) = delete;
    virtual ~CQorvParser();

    // Reads output (the whole reply, echo and prompt included) into the model. E_POINTER for a
    // null output or root; what was stored before a failure stays stored.
    virtual HRESULT Parse(const char* output, CRouterData* routerData) = 0;

    // The line of text that holds the occurrence-th occurrence of key (1 the first, -1 the
    // last), without its line end; a line that holds key twice counts once. A last line without
    // a line end runs to the end of the text. The empty text when key occurs on fewer lines,
    // for an empty key and for an occurrence of 0 or below -1.
    static CString GetLine(const char* text, const char* key, int occurrence);
};
