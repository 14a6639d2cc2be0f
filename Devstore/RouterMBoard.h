// The router's processor load and memory figures as last reported; -1 for a figure not yet
// reported.
#pragma once

#include "Devstore/UniqueListMember.h"

class CRouterMBoard : public CUniqueListMember {
public:
    explicit CRouterMBoard(CRouterData** root);
    CRouterMBoard(CRouterMBoard& source);
    ~CRouterMBoard() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    using CUniqueListMember::SaveConfigFile;
    using CUniqueListMember::ReadConfigFile;
    // Each figure through its setter (so -1 is not copied), then the identity.
    virtual CRouterMBoard& operator=(CRouterMBoard& source);
    virtual int operator==(CRouterMBoard& other);
    // Section "Router-M-Board".
    virtual long SaveConfigFile(CIniFile& file);
    virtual long ReadConfigFile(CIniFile& file, CFG_TYPE& type);

    HRESULT GetCPU5Sec(int* value);
    HRESULT GetCPU1Min(int* value);
    HRESULT GetCPU5Min(int* value);
    HRESULT GetMemoryTotal(int* value);
    HRESULT GetMemoryFree(int* value);
    HRESULT GetMemoryUsed(int* value);
    // E_INVALIDARG for a negative value.
    HRESULT SetCPU5Sec(int value);
    HRESULT SetCPU1Min(int value);
    HRESULT SetCPU5Min(int value);
    HRESULT SetMemoryTotal(int value);
    HRESULT SetMemoryFree(int value);
    HRESULT SetMemoryUsed(int value);

private:
    int m_nCPU5Sec = -1;
    int m_nCPU1Min = -1;
    int m_nCPU5Min = -1;
    int m_nMemoryTotal = -1;
    int m_nMemoryFree = -1;
    int m_nMemoryUsed = -1;
};
