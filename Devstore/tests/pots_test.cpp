/*
 * Checks the analog phone service model: a new service has no BRI interface and no country, and
 * phone numbers are validated on entry but stored exactly as typed. Other tests follow the link to
 * a BRI interface, then copy a service through a config file, an archive and assignment, comparing
 * each copy with the original. Change messages are counted in m_log, which is cleared after the
 * set-up steps so that earlier messages do not disturb the counts.
 */
#include "ProtectionTestSupport.h"

#include "Devstore/BRIInterface.h"
#include "Devstore/DataMessages.h"
#include "Devstore/POTSService.h"
#include "Localsys/IniFile.h"
#include "Parcelo/Archiver.h"

using namespace protection_test;

namespace {

class POTSTest : public ProtectionTest {
protected:
    // A non-zero strip asks for the number without its punctuation; the buffer starts zeroed, so a
    // failed read comes back as an empty string.
    static std::string Number1(CPOTSService* pots, int strip)
    {
        char buffer[64] = {};
        EXPECT_EQ(pots->GetPhoneNumber1(buffer, sizeof buffer, strip), S_OK);
        return buffer;
    }
};

TEST_F(POTSTest, NewServiceHasNoInterfaceAndNoCountry)
{
    auto* pots = AddService<CPOTSService>(SERVICE_POTS);
    // The bogus non-null start value proves that the getter clears the pointer itself when it
    // answers S_FALSE.
    CBRIInterface* bri = reinterpret_cast<CBRIInterface*>(0x1);
    EXPECT_EQ(pots->GetBRIInterface(&bri), S_FALSE);
    EXPECT_EQ(bri, nullptr);
    CCountryType country = COUNTRY_FIRST;
    ASSERT_EQ(pots->GetCountryType(&country), S_OK);
    EXPECT_EQ(country, COUNTRY_NONE);
}

TEST_F(POTSTest, NumbersAreCheckedStoredAsTypedAndStrippedOnRequest)
{
    auto* pots = AddService<CPOTSService>(SERVICE_POTS);
    m_log->Clear();
    ASSERT_EQ(pots->SetPhoneNumber1("(555) 123-4567"), S_OK);
    EXPECT_EQ(pots->SetPhoneNumber1("555x123"), E_INVALIDARG);
    EXPECT_EQ(pots->SetPhoneNumber1("555\n123"), E_INVALIDARG);
    EXPECT_EQ(pots->SetPhoneNumber1(nullptr), E_POINTER);
    EXPECT_EQ(Number1(pots, 0), "(555) 123-4567");
    EXPECT_EQ(Number1(pots, 1), "5551234567");
    // Reading again unstripped shows that stripping worked on the copy handed out and left the
    // stored text alone.
    EXPECT_EQ(Number1(pots, 0), "(555) 123-4567");
    // One accepted set gives one message; the three refused ones add nothing.
    EXPECT_EQ(m_log->Count(MT_DATA_POTS_SERVICE_PHONE_NUMBER1_CHANGED, pots), 1);
    ASSERT_EQ(pots->SetPhoneNumber1(""), S_OK);
    EXPECT_EQ(Number1(pots, 1), "");
}

TEST_F(POTSTest, InterfaceIsResolvedByIdentityOnEveryRead)
{
    auto* pots = AddService<CPOTSService>(SERVICE_POTS);
    auto* bri = dynamic_cast<CBRIInterface*>(AddInterface(INTERFACE_BRI, 0));
    ASSERT_NE(bri, nullptr);
    m_log->Clear();
    ASSERT_EQ(pots->SetBRIInterface(bri), S_OK);
    // Setting the same interface again succeeds but sends no second message.
    ASSERT_EQ(pots->SetBRIInterface(bri), S_OK);
    EXPECT_EQ(m_log->Count(MT_DATA_POTS_SERVICE_BRI_INTERFACE_CHANGED, pots), 1);
    CBRIInterface* got = nullptr;
    ASSERT_EQ(pots->GetBRIInterface(&got), S_OK);
    EXPECT_EQ(got, bri);
    // ReleaseInterface takes the address of a CInterface pointer, so the derived pointer needs a
    // base-typed variable.
    CInterface* itf = bri;
    ASSERT_EQ(m_root->ReleaseInterface(&itf), S_OK);
    EXPECT_EQ(pots->GetBRIInterface(&got), S_FALSE);
    EXPECT_EQ(got, nullptr);
}

TEST_F(POTSTest, ConfigFileAndArchiveRoundTrip)
{
    auto* pots = AddService<CPOTSService>(SERVICE_POTS);
    auto* bri = dynamic_cast<CBRIInterface*>(AddInterface(INTERFACE_BRI, 0));
    ASSERT_EQ(pots->SetBRIInterface(bri), S_OK);
    ASSERT_EQ(pots->SetPhoneNumber1("555-0101"), S_OK);
    ASSERT_EQ(pots->SetPhoneNumber2("555-0102"), S_OK);
    ASSERT_EQ(pots->SetCountryType(static_cast<CCountryType>(7)), S_OK);

    CIniFile file(Path("pots.cfg").c_str());
    ASSERT_EQ(pots->SaveConfigFile(file, "SERVICE_POTS(0)"), S_OK);
    CRouterData* root = m_pRoot;
    CPOTSService back(&root);
    CFG_TYPE kind = CFG_BOTH;
    ASSERT_EQ(back.ReadConfigFile(file, "SERVICE_POTS(0)", kind), S_OK);
    EXPECT_TRUE(back == static_cast<CService&>(*pots));

    // A number that is not a phone number is not taken from a file.
    int done = 0;
    // Only this key is spoiled, so the second read still succeeds and the number from the first
    // read stays.
    file.WriteString(&done, "SERVICE_POTS(0)", "PhoneNumber1", "555|0101");
    ASSERT_EQ(back.ReadConfigFile(file, "SERVICE_POTS(0)", kind), S_OK);
    char buffer[64] = {};
    back.GetPhoneNumber1(buffer, sizeof buffer, 0);
    EXPECT_STREQ(buffer, "555-0101");

    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    out << static_cast<CArchiveObject&>(*pots);
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    CPOTSService restored(&root);
    in >> static_cast<CArchiveObject&>(restored);
    EXPECT_TRUE(restored == static_cast<CService&>(*pots));

    // The typed copy takes the numbers whole through the setters.
    CPOTSService copy(&root);
    copy = static_cast<CService&>(*pots);
    EXPECT_TRUE(copy == static_cast<CService&>(*pots));
    // Changing the second number alone is enough to make the comparison fail.
    ASSERT_EQ(copy.SetPhoneNumber2("555-0199"), S_OK);
    EXPECT_FALSE(copy == static_cast<CService&>(*pots));
}

}  // namespace
