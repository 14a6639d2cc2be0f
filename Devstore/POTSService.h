// The router's two analog phone ports: the number each port answers, the basic-rate interface
// that carries them (kept as its identity) and the country of the ISDN line.
#pragma once

#include "Devstore/Service.h"
#include "Localsys/Country.h"

#include <string>

class CBRIInterface;

class CPOTSService : public CService {
public:
    explicit CPOTSService(CRouterData** root);
    // The service part, then the four fields of the source directly.
    CPOTSService(CPOTSService& source);
    ~CPOTSService() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CService::operator=;
    using CService::operator==;
    // "BRIID", "PhoneNumber1", "PhoneNumber2", "CountryType", then the service keys.
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Numbers through the setters (a refused one keeps this one), interface through
    // SetBRIInterface, country directly, then the service part.
    CService& operator=(CService& source) override;
    int operator==(CService& other) override;

    // strip not 0: the number in its normalised form (the stored text is unchanged).
    HRESULT GetPhoneNumber1(char* buffer, unsigned long size, int strip);
    HRESULT GetPhoneNumber2(char* buffer, unsigned long size, int strip);
    // Empty clears; otherwise the number must be a valid phone number (E_INVALIDARG).
    HRESULT SetPhoneNumber1(const char* number);
    HRESULT SetPhoneNumber2(const char* number);
    // S_FALSE with null when no interface has the stored identity.
    HRESULT GetBRIInterface(CBRIInterface** itf);
    // Null stores no interface.
    HRESULT SetBRIInterface(CBRIInterface* itf);
    HRESULT GetCountryType(CCountryType* type);
    HRESULT SetCountryType(CCountryType type);

    // S_OK for a valid phone number, else E_FAIL (E_POINTER for null).
    static HRESULT ValidatePhoneNumber(const char* number);
    static std::string StripPhoneNumber(const std::string& number);

protected:
    HRESULT GetNumber(const std::string& field, char* buffer, unsigned long size, int strip);
    HRESULT SetNumber(std::string& field, const char* number, unsigned int message);

    long m_lBRIID = 0;
    std::string m_strPhoneNumber1;
    std::string m_strPhoneNumber2;
    CCountryType m_countryType = COUNTRY_NONE;
};
