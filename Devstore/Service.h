// Base of every service of a router's model: its kind, whether it is enabled and whether the
// connection test passes it over; the factory that creates the class of a kind and the heading
// under which each kind is stored in configuration files.
#pragma once

#include "Devstore/ModelTypes.h"
#include "Devstore/UniqueListMember.h"

class CService : public CUniqueListMember {
public:
    explicit CService(CRouterData** root);
    // The source's identity, kind and flags.
    CService(CService& source);
    ~CService() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    // Keys "Type", "SkipTestFlag", "ServiceEnabled", then "UniqueID".
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Kind, skip-test and enabled flag through the setters, then identity and root.
    virtual CService& operator=(CService& source);
    virtual int operator==(CService& other);

    HRESULT GetType(SERVICE_TYPE* type);
    HRESULT SetType(SERVICE_TYPE type);
    HRESULT GetServiceEnabled(int* enabled);
    HRESULT SetServiceEnabled(int enabled);
    HRESULT GetSkipTest(int* skip);
    HRESULT SetSkipTest(int skip);
    // E_INVALIDARG for a kind outside 2..24 or a buffer too small for the whole heading.
    HRESULT GetConfigHeading(char* buffer, unsigned long size);

    // The heading of a kind (its constant's name), or null for a kind outside 2..24.
    static const char* HeadingOf(SERVICE_TYPE type);
    // The kind of a section name: every heading it begins with writes its kind, the last match
    // wins; no match leaves *type unchanged. S_OK.
    static HRESULT GetType(const char* heading, SERVICE_TYPE* type);
    // Creates the class of a kind on the root (not added to any list). E_FAIL for a kind that
    // has no class, with *out null.
    static HRESULT InstantiateService(CRouterData** root, SERVICE_TYPE type, CService** out);

protected:
    // Whether a type read from a file or an archive is the one this object's class was made
    // for (the type it was given, or for an object made outside a list, a type of its class).
    bool TypeFitsClass(int type);

    SERVICE_TYPE m_type = SERVICE_UNKNOWN;
    int m_bServiceEnabled = 1;
    int m_bSkipTest = 0;
};
