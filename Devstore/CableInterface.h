// The cable-modem interface: the modem's MAC state and MAC error.
#pragma once

#include "Devstore/Interface.h"

class CCableInterface : public CInterface {
public:
    explicit CCableInterface(CRouterData** root);
    CCableInterface(CCableInterface& source);
    ~CCableInterface() override;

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
    CCableInterface& operator=(CCableInterface& source);
    // The typed comparison (keeps a == b unambiguous for two objects of this class).
    int operator==(CCableInterface& other) { return operator==(static_cast<CInterface&>(other)); }

    HRESULT GetMACState(MAC_STATE* value);
    // 1..16.
    HRESULT SetMACState(MAC_STATE value);
    HRESULT GetMACStateError(MAC_STATE_ERROR* value);
    // 1..31.
    HRESULT SetMACStateError(MAC_STATE_ERROR value);

private:
    MAC_STATE m_macState = MAC_STATE_UNKNOWN;
    MAC_STATE_ERROR m_macStateError = MAC_STATE_ERROR_NONE;
};
