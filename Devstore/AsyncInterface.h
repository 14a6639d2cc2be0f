// The group-async interface: the bounds of its group (-1: not set).
#pragma once

#include "Devstore/Interface.h"

class CAsyncInterface : public CInterface {
public:
    explicit CAsyncInterface(CRouterData** root);
    CAsyncInterface(CAsyncInterface& source);
    ~CAsyncInterface() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CInterface::operator=;
    using CInterface::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The source must be of this kind: its two values through the setters, then the base part.
    CInterface& operator=(CInterface& source) override;
    int operator==(CInterface& other) override;
    // The base assignment, then the two values directly.
    CAsyncInterface& operator=(CAsyncInterface& source);
    // The typed comparison (keeps a == b unambiguous for two objects of this class).
    int operator==(CAsyncInterface& other) { return operator==(static_cast<CInterface&>(other)); }

    HRESULT GetGroupStart(int* value);
    // 0 or more.
    HRESULT SetGroupStart(int value);
    HRESULT GetGroupEnd(int* value);
    // Any value, -1 included.
    HRESULT SetGroupEnd(int value);

private:
    int m_nGroupStart = -1;
    int m_nGroupEnd = -1;
};
