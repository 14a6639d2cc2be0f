// A terminal line of the router (console, auxiliary, virtual terminal, asynchronous): line
// numbers, how users log in, the exec timeout and the line's login password.
#pragma once

#include "Devstore/ModelTypes.h"
#include "Devstore/UniqueListMember.h"

#include <string>

class CLine : public CUniqueListMember {
public:
    explicit CLine(CRouterData** root);
    // A new line's values, then the source's through the setters, and its identity.
    CLine(CLine& source);
    ~CLine() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Values through the setters (refused values are not copied), then the identity.
    virtual CLine& operator=(CLine& source);
    virtual int operator==(CLine& other);

    // Types 2..5 create their class; any other answers E_FAIL with *out null.
    static HRESULT InstantiateLine(CRouterData** root, LINE_TYPE type, CLine** out);
    // The type of a section name (last matching heading wins; no match leaves *type). S_OK.
    static HRESULT GetType(const char* heading, LINE_TYPE* type);
    // The heading of a type, or null.
    static const char* HeadingOf(LINE_TYPE type);

    HRESULT GetType(LINE_TYPE* type);
    HRESULT SetType(LINE_TYPE type);
    HRESULT GetStartNumber(int* number);
    HRESULT SetStartNumber(int number);
    HRESULT GetEndNumber(int* number);
    HRESULT SetEndNumber(int number);
    // 1 none, 2 line password, 3 local users, 4 TACACS, 5 "no login"; -1 never set.
    HRESULT GetLoginType(int* type);
    HRESULT SetLoginType(int type);
    HRESULT GetExecTimeout(int* timeout);
    HRESULT SetExecTimeout(int timeout);
    HRESULT GetLoginPassword(char* buffer, unsigned long size);
    // Not empty, no control character or "|".
    HRESULT SetLoginPassword(const char* password);
    HRESULT GetConfigHeading(char* buffer, unsigned long size);

protected:
    // Member-wise copy with no checks and no messages.
    void CopyFields(const CLine& source);

    LINE_TYPE m_type = LINE_UNKNOWN;
    // Whether a type read from a file or an archive fits this object's class and its type so far.
    bool TypeFitsClass(int type) const;
    int m_nStartNumber = -1;
    int m_nEndNumber = -1;
    int m_nLoginType = -1;
    int m_nExecTimeout = -1;
    std::string m_strLoginPassword;
};
