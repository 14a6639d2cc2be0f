/*
 * Holds two phone numbers, the identity of the ISDN interface that carries them and a country, and
 * guards what may enter the number fields. Text from setters, configuration files and archives
 * must be empty or pass ValidatePhoneNumber before it is stored. The interface is kept as a number
 * and looked up in the root on each request, so no pointer is held here that could outlive its
 * object. Saving and loading treat these fields first and then hand over to the service part.
 */
#include "Devstore/POTSService.h"

#include "Devstore/BRIInterface.h"
#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/ServiceListOps.h"
#include "Devstore/routerdata.h"

#include <stdexcept>
#include <vector>

using namespace devstore;

namespace {

// A number read back from a file or archive: empty, or a valid phone number.
bool AcceptableNumber(const std::string& number)
{
    // The empty test is made here because ValidatePhoneNumber has no exception for empty text,
    // while an empty field is the normal state of an unused port.
    return number.empty() || SUCCEEDED(CPOTSService::ValidatePhoneNumber(number.c_str()));
}

}  // namespace

CPOTSService::CPOTSService(CRouterData** root) : CService(root) {}

CPOTSService::CPOTSService(CPOTSService& source) : CService(source)
{
    // Copies the stored identity as it is, without looking up the interface. Assignment differs:
    // it goes through GetBRIInterface and stores 0 when nothing is found.
    source.Locked([&] {
        m_lBRIID = source.m_lBRIID;
        m_strPhoneNumber1 = source.m_strPhoneNumber1;
        m_strPhoneNumber2 = source.m_strPhoneNumber2;
        m_countryType = source.m_countryType;
        return S_OK;
    });
}

CPOTSService::~CPOTSService() = default;

HRESULT CPOTSService::ValidatePhoneNumber(const char* number)
{
    if (number == nullptr)
        return E_POINTER;
    // Runs before the format check so that text able to break out of a router command is refused
    // whatever the format check would accept.
    if (HasCommandBreaker(number))
        return E_FAIL;
    return CRouterData::ValidatePhoneNumber(number);
}

std::string CPOTSService::StripPhoneNumber(const std::string& number)
{
    // The router's routine edits a character buffer in place, so the text is copied into a
    // writable one with its own terminator. A failure is thrown, whereas GetNumber does the same
    // work and returns the error code.
    std::vector<char> text(number.begin(), number.end());
    text.push_back('\0');
    if (FAILED(CRouterData::StripPhoneNumber(text.data())))
        throw std::runtime_error("phone number not normalised");
    return text.data();
}

HRESULT CPOTSService::GetNumber(const std::string& field, char* buffer, unsigned long size, int strip)
{
    if (buffer == nullptr)
        return E_POINTER;
    std::string number;
    // Only the copy is made inside Locked; stripping and the transfer to the caller's buffer work
    // on the local text, so the stored number never changes.
    HRESULT hr = Locked([&] {
        number = field;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    if (strip) {
        std::vector<char> text(number.begin(), number.end());
        text.push_back('\0');
        hr = CRouterData::StripPhoneNumber(text.data());
        if (FAILED(hr))
            return hr;
        number = text.data();
    }
    return CopyCut(number, buffer, size);
}

HRESULT CPOTSService::SetNumber(std::string& field, const char* number, unsigned int message)
{
    if (number == nullptr)
        return E_POINTER;
    // Empty text skips the check and clears the number. Every refusal by the check reaches the
    // caller as E_INVALIDARG, whatever code it gave.
    if (*number != '\0' && FAILED(ValidatePhoneNumber(number)))
        return E_INVALIDARG;
    return SetField(field, std::string(number), message);
}

HRESULT CPOTSService::GetPhoneNumber1(char* buffer, unsigned long size, int strip)
{
    return GetNumber(m_strPhoneNumber1, buffer, size, strip);
}

HRESULT CPOTSService::GetPhoneNumber2(char* buffer, unsigned long size, int strip)
{
    return GetNumber(m_strPhoneNumber2, buffer, size, strip);
}

HRESULT CPOTSService::SetPhoneNumber1(const char* number)
{
    return SetNumber(m_strPhoneNumber1, number, MT_DATA_POTS_SERVICE_PHONE_NUMBER1_CHANGED);
}

HRESULT CPOTSService::SetPhoneNumber2(const char* number)
{
    return SetNumber(m_strPhoneNumber2, number, MT_DATA_POTS_SERVICE_PHONE_NUMBER2_CHANGED);
}

HRESULT CPOTSService::GetBRIInterface(CBRIInterface** itf)
{
    if (itf == nullptr)
        return E_POINTER;
    *itf = nullptr;
    long id = 0;
    HRESULT hr = GetField(m_lBRIID, &id);
    if (FAILED(hr))
        return hr;
    // 0 is what SetBRIInterface stores for a null pointer, so it means that no interface was
    // chosen.
    if (id == 0)
        return S_FALSE;
    CRouterData* root = nullptr;
    hr = GetRouterDataPtr(&root);
    if (FAILED(hr))
        return hr;
    if (root == nullptr)
        return S_FALSE;
    CInterface* found = nullptr;
    hr = root->GetInterfaceByID(id, &found);
    // E_UNEXPECTED from the lookup is taken as "no such interface" and becomes S_FALSE; other
    // failures are passed on. S_FALSE is a success code, so callers that test with FAILED must
    // also look at the pointer.
    if (hr == E_UNEXPECTED || (SUCCEEDED(hr) && found == nullptr))
        return S_FALSE;
    if (FAILED(hr))
        return hr;
    *itf = dynamic_cast<CBRIInterface*>(found);
    // An identity that belongs to an interface of another class also ends here with null and
    // S_FALSE.
    return *itf == nullptr ? S_FALSE : S_OK;
}

HRESULT CPOTSService::SetBRIInterface(CBRIInterface* itf)
{
    long id = 0;
    if (itf != nullptr) {
        // If the identity cannot be read, the function returns before SetField and the earlier
        // choice stays.
        HRESULT hr = itf->GetUniqueID(&id);
        if (FAILED(hr))
            return hr;
    }
    return SetField(m_lBRIID, id, MT_DATA_POTS_SERVICE_BRI_INTERFACE_CHANGED);
}

HRESULT CPOTSService::GetCountryType(CCountryType* type)
{
    return GetField(m_countryType, type);
}

HRESULT CPOTSService::SetCountryType(CCountryType type)
{
    return SetField(m_countryType, type, MT_DATA_POTS_SERVICE_COUNTRY_TYPE_CHANGED);
}

CService& CPOTSService::operator=(CService& source)
{
    if (&source == this)
        return *this;
    // A source of another service class has none of these fields, so just the service part is
    // copied from it.
    if (auto* other = dynamic_cast<CPOTSService*>(&source)) {
        std::string one, two;
        CCountryType country = COUNTRY_NONE;
        other->Locked([&] {
            one = other->m_strPhoneNumber1;
            two = other->m_strPhoneNumber2;
            country = other->m_countryType;
            return S_OK;
        });
        SetPhoneNumber1(one.c_str());
        SetPhoneNumber2(two.c_str());
        // Starts as null, so a source whose identity matches no interface stores 0 here. For
        // example, a stored 7 with no interface 7 in the source's root is not carried over.
        CBRIInterface* bri = nullptr;
        other->GetBRIInterface(&bri);
        SetBRIInterface(bri);
        // Written directly rather than with SetCountryType, so the country change is not announced
        // the way the number changes are.
        Locked([&] {
            m_countryType = country;
            return S_OK;
        });
    }
    CService::operator=(source);
    return *this;
}

int CPOTSService::operator==(CService& other)
{
    if (!CService::operator==(other))
        return 0;
    auto* o = dynamic_cast<CPOTSService*>(&other);
    if (o == nullptr)
        return 0;
    if (o == this)
        return 1;
    struct Values {
        std::string one, two;
        CCountryType country;
        bool operator==(const Values&) const = default;
    };
    auto values = [](CPOTSService* s) {
        Values v{};
        s->Locked([&] {
            v = Values{s->m_strPhoneNumber1, s->m_strPhoneNumber2, s->m_countryType};
            return S_OK;
        });
        return v;
    };
    // The cheap comparison of numbers and country comes first; the interfaces are looked up only
    // if these agree.
    if (!(values(this) == values(o)))
        return 0;
    CBRIInterface* mine = nullptr;
    CBRIInterface* theirs = nullptr;
    if (FAILED(GetBRIInterface(&mine)) || FAILED(o->GetBRIInterface(&theirs)))
        return 0;
    // Compares the objects found, not the stored identities: 0 on one side and an identity without
    // an interface on the other both give null and count as equal.
    return mine == theirs ? 1 : 0;
}

long CPOTSService::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        bool ok = WriteIniInt(file, section, "BRIID", static_cast<int>(m_lBRIID)) &&
                  WriteIniString(file, section, "PhoneNumber1", m_strPhoneNumber1.c_str()) &&
                  WriteIniString(file, section, "PhoneNumber2", m_strPhoneNumber2.c_str()) &&
                  WriteIniInt(file, section, "CountryType", static_cast<int>(m_countryType));
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CService::SaveConfigFile(file, section);
}

long CPOTSService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        m_lBRIID = ReadIniInt(file, section, "BRIID", static_cast<int>(m_lBRIID));
        // A number that is not a phone number could change the router's commands: keep the present one.
        std::string one = ReadIniString(file, section, "PhoneNumber1", m_strPhoneNumber1, CIniFile::kMaxText);
        std::string two = ReadIniString(file, section, "PhoneNumber2", m_strPhoneNumber2, CIniFile::kMaxText);
        // Each number is judged alone, so a refused first number does not keep the second from
        // being taken. The fields are set directly, without the setters' messages.
        if (AcceptableNumber(one))
            m_strPhoneNumber1 = one;
        if (AcceptableNumber(two))
            m_strPhoneNumber2 = two;
        m_countryType = static_cast<CCountryType>(ReadIniInt(file, section, "CountryType", m_countryType));
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CService::ReadConfigFile(file, section, kind);
}

long CPOTSService::OnSaveToArchive(CArchiver& ar)
{
    try {
        HRESULT hr = Locked([&] {
            // The restore reads in exactly this order and with the same types, which is why the
            // country is written as an int.
            ar << m_strPhoneNumber1 << m_strPhoneNumber2 << m_lBRIID << static_cast<int>(m_countryType);
            return S_OK;
        });
        if (FAILED(hr))
            return hr;
    } catch (const CArchiveException& e) {
        // Callers expect a result code, so an archive exception is turned into one here.
        return ArchiveFailure(e);
    }
    return CService::OnSaveToArchive(ar);
}

long CPOTSService::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        std::string one, two;
        long bri = 0;
        int country = COUNTRY_NONE;
        // Everything is read into locals, so an archive that ends halfway leaves the fields
        // untouched.
        ar >> one >> two >> bri >> country;
        // Stricter than the configuration read: one bad number refuses the whole restore and the
        // service part is not read.
        if (!AcceptableNumber(one) || !AcceptableNumber(two))
            return E_FAIL;
        Locked([&] {
            m_strPhoneNumber1 = one;
            m_strPhoneNumber2 = two;
            m_lBRIID = bri;
            m_countryType = static_cast<CCountryType>(country);
            return S_OK;
        });
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnRestoreFromArchive(ar);
}
