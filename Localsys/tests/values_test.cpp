/*
 * Checks hex strings, phone numbers and country names as small value types. The first two are
 * assigned a text and asked for its validity and parsed value, mostly from tables. The country
 * tests set a stored name and a system locale name and see which of them decides the type. The
 * stored name is static and lookups can change it, so the country fixture empties it around each
 * test and some tests empty it between lookups.
 */
#include "Localsys/Country.h"
#include "Localsys/HexString.h"
#include "Localsys/Phone.h"
#include "Platform/System.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

namespace {

struct HexCase {
    const char* text;
    int valid;
    int ipx;
};

// Lets a failing table row be reported by its text; without it the test library would print the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& o, const HexCase& c)
{
    return o << '"' << c.text << '"';
}

class HexStringTable : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexStringTable, FlagAndIpxRule)
{
    CHexString h;
    h = GetParam().text;
    EXPECT_EQ(h.IsValid(), GetParam().valid) << GetParam().text;
    EXPECT_EQ(h.IsValidIPX(), GetParam().ipx) << GetParam().text;
}

// The IPX rule is stricter than validity: 0, FFFFFFFE and FFFFFFFF are valid hex but refused,
// while fffffffd just passes. A letter outside the hex digits or a space inside makes the text
// invalid.
INSTANTIATE_TEST_SUITE_P(Table, HexStringTable,
                         ::testing::Values(HexCase{"00A0", 1, 1}, HexCase{"0", 1, 0}, HexCase{"FFFFFFFE", 1, 0},
                                           HexCase{"fffffffd", 1, 1}, HexCase{"FFFFFFFF", 1, 0},
                                           HexCase{"12G4", 0, 0}, HexCase{"", 1, 0}, HexCase{"1 2", 0, 0}));

TEST(HexString, ValueAndComparison)
{
    CHexString h;
    h = "00A0";
    EXPECT_EQ(h.AsInt(), 160u);
    // The comparison is by value, so letter case, leading zeros and a 0x prefix make no
    // difference. Text that is not hex, or null, compares as different.
    EXPECT_EQ(h.IsSameIPX("a0"), 1);
    EXPECT_EQ(h.IsSameIPX("0x00a0"), 1);
    EXPECT_EQ(h.IsSameIPX("A1"), 0);
    EXPECT_EQ(h.IsSameIPX("zz"), 0);
    EXPECT_EQ(h.IsSameIPX(nullptr), 0);
    // An empty text keeps the value; an invalid one still reads as far as it parses.
    h = "";
    EXPECT_EQ(h.AsInt(), 160u);
    // Reading stops at the G, which leaves 0x12 as the value while the valid flag is off. The copy
    // below takes over both.
    h = "12G4";
    EXPECT_EQ(h.AsInt(), 0x12u);
    CHexString copy(h);
    EXPECT_EQ(copy.AsInt(), 0x12u);
    EXPECT_EQ(copy.IsValid(), 0);
}

struct PhoneCase {
    const char* text;
    int valid;
    const char* digits;
};

std::ostream& operator<<(std::ostream& o, const PhoneCase& c)
{
    return o << '"' << c.text << '"';
}

class PhoneTable : public ::testing::TestWithParam<PhoneCase> {};

TEST_P(PhoneTable, ValidityAndDigits)
{
    CPhone p;
    p = GetParam().text;
    EXPECT_EQ(p.isValid(), GetParam().valid) << GetParam().text;
    EXPECT_STREQ(p.GetValue(), GetParam().digits) << GetParam().text;
    // The text as given is kept even when it is refused and has no digits.
    EXPECT_STREQ(p.GetText(), GetParam().text);
}

// Brackets, spaces and signs such as # * . : are skipped, so "*70.1:2" gives 7012. A letter or a
// plus makes the whole text invalid and leaves no digits at all, and separators without a digit
// are not a number.
INSTANTIATE_TEST_SUITE_P(Table, PhoneTable,
                         ::testing::Values(PhoneCase{"(01) 23-4 #5", 1, "012345"}, PhoneCase{"555 1234x", 0, ""},
                                           PhoneCase{"--", 0, ""}, PhoneCase{"", 0, ""},
                                           PhoneCase{"*70.1:2", 1, "7012"}, PhoneCase{"+1 555", 0, ""}));

TEST(Phone, ReassignmentClearsDigits)
{
    CPhone p;
    p = "123";
    CString bad("12a");
    // Goes in as a CString, not as a plain text. Neither the old 123 nor the leading 12 may
    // remain, unlike a hex string, which keeps the part it could read.
    p = bad;
    EXPECT_EQ(p.isValid(), 0);
    EXPECT_STREQ(p.GetValue(), "");
}

class CountryLookup : public ::testing::Test {
protected:
    void SetUp() override { CCountry::m_strCountryName.Empty(); }
    void TearDown() override { CCountry::m_strCountryName.Empty(); }
    // Looks up the type with the given locale name in force. The lookup can store that name, so a
    // second call sees it unless the stored name is emptied first.
    CCountryType TypeWithLocale(const char* locale)
    {
        sys.SetCountryName(locale);
        CCountry c;
        CCountryType t = COUNTRY_FIRST;
        EXPECT_EQ(c.GetType(&t), S_OK);
        return t;
    }
    platform::TestSystem sys;
    // Holds the address of sys, so sys has to be declared before it.
    platform::ScopedSystem scope{&sys};
};

TEST_F(CountryLookup, LocaleNameDecidesWhenNothingStored)
{
    EXPECT_EQ(TypeWithLocale("Germany"), 30);
    // The lookup above stored Germany, which would win over the next locale name.
    CCountry::m_strCountryName.Empty();
    EXPECT_EQ(TypeWithLocale("Peru"), 68);
    CCountry::m_strCountryName.Empty();
    // Names are matched with their case, so the lower-case spelling finds nothing.
    EXPECT_EQ(TypeWithLocale("germany"), COUNTRY_NONE);
    CCountry::m_strCountryName.Empty();
    EXPECT_EQ(TypeWithLocale("Atlantis"), COUNTRY_NONE);
    EXPECT_STREQ(CCountry::m_strCountryName, "Atlantis");
    CCountry::m_strCountryName.Empty();
    EXPECT_EQ(TypeWithLocale(""), COUNTRY_NONE);
    EXPECT_STREQ(CCountry::m_strCountryName, "");
}

TEST_F(CountryLookup, StoredNameWinsWhenInTableElseLocaleReplacesIt)
{
    CCountry::m_strCountryName = "Spain";
    EXPECT_EQ(TypeWithLocale("Germany"), 84);
    EXPECT_STREQ(CCountry::m_strCountryName, "Spain");
    // A stored name that is not known counts as none: the locale decides, and its name replaces
    // the stored one.
    CCountry::m_strCountryName = "Narnia";
    EXPECT_EQ(TypeWithLocale("Germany"), 30);
    EXPECT_STREQ(CCountry::m_strCountryName, "Germany");
}

TEST_F(CountryLookup, ThePagesSpellingsOfAChosenCountryStandWithoutTheLocale)
{
    const struct {
        const char* chosen;
        int type;
    } cases[] = {{"U.A.E.", 93}, {" Peru", 68}, {"Peru", 68}, {"Islamic Republic of Pakistan", COUNTRY_NONE}};
    // " Peru" and "U.A.E." differ from the table's spellings but still give the types of their
    // countries. The Pakistan spelling has no type, yet it counts as chosen, so Germany does not
    // replace it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        CCountry::m_strCountryName = c.chosen;
        EXPECT_EQ(TypeWithLocale("Germany"), c.type);
        EXPECT_STREQ(CCountry::m_strCountryName, c.chosen);
    }
    // Other spellings are no chosen country.
    CCountryType type = COUNTRY_FIRST;
    EXPECT_FALSE(CCountry::TypeOfChosenName("U.A.E.. ", &type));
    EXPECT_FALSE(CCountry::TypeOfChosenName("pakistan", &type));
}

TEST(CountryTable, RowsAreNumberedInOrderWithUniqueNames)
{
    const COUNTRY_ENTRY* t = CCountry::Table();
    std::set<std::string> names;
    // A type is its row index plus one, from 1 to 101, so a row inserted in the middle would shift
    // every later type. The set catches duplicate names, and the row at index 101 closes the
    // table.
    for (int i = 0; i < 101; ++i) {
        EXPECT_EQ(t[i].type, i + 1);
        EXPECT_NE(t[i].name[0], '\0');
        names.insert(t[i].name);
    }
    EXPECT_EQ(names.size(), 101u);
    EXPECT_EQ(t[101].type, COUNTRY_NONE);
    EXPECT_STREQ(t[101].name, "");
    // Spots where the order is not alphabetical, and the exact spellings.
    EXPECT_EQ(CCountry::TypeOfName("Guatemala"), 31);
    EXPECT_EQ(CCountry::TypeOfName("Greece"), 32);
    EXPECT_EQ(CCountry::TypeOfName("Israel"), 38);
    EXPECT_EQ(CCountry::TypeOfName("Morocco"), 59);
    EXPECT_EQ(CCountry::TypeOfName("Mexico"), 60);
    EXPECT_EQ(CCountry::TypeOfName("U.A.E"), 93);
    // The table lookup takes exact spellings only; the leading space is accepted just for a chosen
    // name.
    EXPECT_EQ(CCountry::TypeOfName(" Peru"), COUNTRY_NONE);
    EXPECT_EQ(CCountry::TypeOfName("Zimbabwe"), 101);
    EXPECT_STREQ(CCountry::NameOfType(static_cast<CCountryType>(96)), "United States");
    EXPECT_STREQ(CCountry::NameOfType(COUNTRY_NONE), "");
}

}  // namespace
