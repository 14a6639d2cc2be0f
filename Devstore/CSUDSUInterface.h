// The 56K CSU/DSU serial interface: clock source and 64k support.
#pragma once

#include "Devstore/Interface.h"

class CCSUDSUInterface : public CInterface {
public:
    explicit CCSUDSUInterface(CRouterData** root);
    CCSUDSUInterface(CCSUDSUInterface& source);
    ~CCSUDSUInterface() override;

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
    CCSUDSUInterface& operator=(CCSUDSUInterface& source);
    // The typed comparison (keeps a == b unambiguous for two objects of this class).
    int operator==(CCSUDSUInterface& other) { return operator==(static_cast<CInterface&>(other)); }

    HRESULT GetClockSource(CLOCK_SOURCE* value);
    // 1..5.
    HRESULT SetClockSource(CLOCK_SOURCE value);
    HRESULT Get64kSupported(int* value);
    // Any value.
    HRESULT Set64kSupported(int value);

private:
    CLOCK_SOURCE m_clockSource = CLOCK_SOURCE_UNKNOWN;
    int m_b64kSupported = 0;
};
