// The ISDN switch of a basic-rate or T1/E1 line: switch type, B-channel speed and whether the
// router confirmed the type; and the fixed knowledge of which switch types each country offers.
#pragma once

#include "Devstore/UniqueListMember.h"
#include "Localsys/Country.h"

// The ISDN switch of the provider's exchange.
enum SWITCH_TYPE : int {
    SWITCH_UNKNOWN = 1,
    SWITCH_1TR6 = 2,
    SWITCH_5ESS = 3,
    SWITCH_DMS100 = 4,
    SWITCH_NET3 = 5,
    SWITCH_NI1 = 6,
    SWITCH_TS013 = 7,
    SWITCH_NTT = 8,
    SWITCH_VN3 = 9,
};

// Data speed of a B channel.
enum SWITCH_SPEED : int {
    SWITCH_SPEED_UNKNOWN = 1,
    SWITCH_SPEED_56K = 2,
    SWITCH_SPEED_64K = 3,
};

enum SPID_FLAG : int {
    SPID_FLAG_NOT_REQUIRED = 2,
    SPID_FLAG_REQUIRED = 3,
    SPID_FLAG_OPTIONAL = 4,
};

// ISDN region of a country.
enum LOCALE_TYPE : int {
    LOCALE_UNKNOWN = 1,  // ends the switch table
    LOCALE_NORTH_AMERICA = 2,
    LOCALE_EUROPE = 3,
    LOCALE_FRANCE = 4,
    LOCALE_GERMANY = 5,
    LOCALE_JAPAN = 6,
    LOCALE_AUSTRALIA = 7,
    LOCALE_OTHER = 8,
};

class CSwitch : public CUniqueListMember {
public:
    // Section that holds the switch keys of a configuration file, whatever section is given.
    static constexpr const char* kIsdnSection = "ISDN Settings";

    explicit CSwitch(CRouterData** root);
    // A new switch on the source's root, assigned from the source.
    CSwitch(CSwitch& source);
    ~CSwitch() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    // "SwitchType" and "SwitchSpeed" in "ISDN Settings" and in the line's own section; read from
    // the own section when it holds them (a file with two lines), else from "ISDN Settings". In a
    // whole file the last line saved takes those of "ISDN Settings" (TemplateKeyClaims).
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Type through its setter, speed, then identity and root; the valid flag is not copied.
    virtual CSwitch& operator=(CSwitch& source);
    // Identities, types and speeds equal; the valid flags are not compared.
    virtual int operator==(CSwitch& other);

    HRESULT GetSwitchType(SWITCH_TYPE* type);
    HRESULT SetSwitchType(SWITCH_TYPE type);
    HRESULT GetSpeed(SWITCH_SPEED* speed);
    // A value in 1..9 is stored; null derives the speed from "ISDNSpeed" of "trellan.ini" and the
    // PC's country. No change message.
    HRESULT SetSpeed(SWITCH_SPEED* speed);
    HRESULT GetSwitchValid(int* valid);
    HRESULT SetSwitchValid(int valid);
    // E_INVALIDARG for null.
    HRESULT GetSPIDRequired(SPID_FLAG* flag);

    static HRESULT GetSPIDRequired(SWITCH_TYPE type, SPID_FLAG* flag);
    static HRESULT CountryToLocale(CCountryType country, LOCALE_TYPE* locale);
    static HRESULT GetNumberOfSwitches(int* count, CCountryType country);
    // SWITCH_UNKNOWN for an index outside the country's row.
    static HRESULT GetSwitch(int index, CCountryType country, SWITCH_TYPE* type);
    // Display name from the current resource module, cut to length - 1 characters.
    static HRESULT get_Name(SWITCH_TYPE type, char* buffer, unsigned long length);
    // The word after "isdn switch-type "; empty for SWITCH_UNKNOWN and any value outside 1..9.
    static const char* GetSwitchKeyword(SWITCH_TYPE type);

private:
    int m_bSwitchValid = 0;
    SWITCH_TYPE m_switchType = SWITCH_UNKNOWN;
    SWITCH_SPEED m_speed = SWITCH_SPEED_UNKNOWN;
};
