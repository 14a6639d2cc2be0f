// Makes the reader of one show command's reply by kind.
#pragma once

#include "Platform/WinTypes.h"

class CQorvParser;

enum QORV_PARSER_KIND : int {
    QORV_PARSER_VERSION = 0,           // "show version": OS version and model
    QORV_PARSER_INVENTORY = 1,         // "show version": interfaces and lines
    QORV_PARSER_MEMORY = 2,            // "show process mem"
    QORV_PARSER_CPU = 3,               // "show process cpu"
    QORV_PARSER_INTERFACE_NUMBERS = 4, // "show protocols"
    QORV_PARSER_NEIGHBORS = 5,         // "show nbx neighbor"
};

class CQorvParserFactory {
public:
    CQorvParserFactory() = delete;
    // A new parser of that kind for the caller to delete; version is not used. E_POINTER for a
    // null out; E_FAIL (out null) for a kind outside 0..5.
    static HRESULT Create(int kind, const char* version, CQorvParser** out);
};
