/*
 * Checks how CHostPC decides whether a service provider can be selected, and how it lists
 * configuration files. Each table row writes a country file and provider files below the temporary
 * "cwd" folder, then compares the answer and the country name left in CCountry. That name and the
 * CHostPC instance are static state, so the fixtures release or clear them after each test.
 */
#include "Localsys/HostPC.h"

#include "LocalsysTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct ProviderCase {
    const char* label;
    const char* countryFile;  // relative to the current folder; null: no file
    std::string content;
    std::vector<std::string> files;  // made below the current folder
    int expected;
    const char* storedName;  // CCountry::m_strCountryName afterwards (preset "Spain")
};

// GoogleTest prints a parameter through this operator, so a failing row shows its label instead of
// raw bytes.
std::ostream& operator<<(std::ostream& o, const ProviderCase& c)
{
    return o << c.label;
}

class ServiceSelection : public localsys_test::IsolatedTest, public ::testing::WithParamInterface<ProviderCase> {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        sys.SetSystemType(ST_WIN2000);
        sys.SetCountryName("Spain");
        // The preset differs from the names in the country files, so a row that ends with "Spain"
        // shows that the file's name was not taken over.
        CCountry::m_strCountryName = "Spain";
    }
    void TearDown() override
    {
        // The instance outlives a single test unless released, and the next row must start with a
        // new one.
        CHostPC::ReleaseInstance();
        CCountry::m_strCountryName.Empty();
        IsolatedTest::TearDown();
    }
    // Declared before scope, which is given its address: members are destroyed in reverse order,
    // so sys outlives scope.
    platform::TestSystem sys;
    platform::ScopedSystem scope{&sys};
};

TEST_P(ServiceSelection, DecidedByCountryFileAndServiceFolder)
{
    const ProviderCase& c = GetParam();
    if (c.countryFile)
        m_root.Write(std::string("cwd/") + c.countryFile, c.content);
    // The provider files all get the same content; rows differ in their folders, names and
    // extensions.
    for (const auto& f : c.files)
        m_root.Write("cwd/" + f, "[RouterData]\r\n");
    CHostPC* host = nullptr;
    ASSERT_EQ(CHostPC::Instance(&host), S_OK);
    ASSERT_NE(host, nullptr);
    // Neither expected answer is -1, so a call that succeeds without setting the value is caught.
    int enabled = -1;
    ASSERT_EQ(host->IsServiceSelectionEnabled(&enabled), S_OK);
    EXPECT_EQ(enabled, c.expected);
    // The row with the 300 character name skips this check; its provider folder of 254 characters
    // already proves where the name was cut.
    if (c.storedName) {
        EXPECT_STREQ(CCountry::m_strCountryName, c.storedName);
    }
}

// The first line alone gives the name, and the text before "=" does not matter: "Country=",
// "Land=" and "C=" all work. A .cfg or .tpl file must lie in the folder of that name, so
// readme.txt gives 0. EmptyFile and NoFile give 0 although Spain has a .cfg file, so the preset
// name alone is not enough.
INSTANTIATE_TEST_SUITE_P(
    Table, ServiceSelection,
    ::testing::Values(
        ProviderCase{"TemplateOnly", "Country.dat", "Country=Germany\r\nignored=France\r\n",
                     {"ServiceProvider/Germany/isp.tpl"}, 1, "Germany"},
        ProviderCase{"MixedCaseNames", "COUNTRY.DAT", "Land=Germany\n", {"serviceprovider/germany/Provider.CFG"}, 1,
                     "Germany"},
        ProviderCase{"BlanksAroundTheNameAreDropped", "Country.dat", "Country= Germany \r\n",
                     {"ServiceProvider/Germany/a.cfg"}, 1, "Germany"},
        ProviderCase{"LineWithoutEquals", "Country.dat", "France\r\n", {"ServiceProvider/France/x.cfg"}, 1, "France"},
        ProviderCase{"NoEndOfLine", "Country.dat", "C=France", {"ServiceProvider/France/x.tpl"}, 1, "France"},
        ProviderCase{"EmptyFile", "Country.dat", "", {"ServiceProvider/Spain/x.cfg"}, 0, "Spain"},
        ProviderCase{"NoFile", nullptr, "", {"ServiceProvider/Spain/x.cfg"}, 0, "Spain"},
        ProviderCase{"NoServiceFiles", "Country.dat", "C=Germany\r\n", {"ServiceProvider/Germany/readme.txt"}, 0,
                     "Germany"},
        ProviderCase{"NoServiceFolder", "Country.dat", "C=Germany\r\n", {}, 0, "Germany"},
        ProviderCase{"PathInNameRefused", "Country.dat", "C=../cwd/ServiceProvider/Germany\r\n",
                     {"ServiceProvider/Germany/x.cfg"}, 0, "Spain"},
        // Only the first 256 bytes are read: the name is cut to 254 characters.
        ProviderCase{"ReadIsCutAt256Bytes", "Country.dat", "C=" + std::string(300, 'x') + "\r\n",
                     {"ServiceProvider/" + std::string(254, 'x') + "/x.cfg"}, 1, nullptr},
        ProviderCase{"WildcardRefused", "Country.dat", "C=Ger*\r\n", {"ServiceProvider/Germany/x.cfg"}, 0, "Spain"},
        ProviderCase{"ControlCharacterRefused", "Country.dat", std::string("C=Ger\x01many\r\n"),
                     {"ServiceProvider/Germany/x.cfg"}, 0, "Spain"}));

class ConfigFiles : public localsys_test::IsolatedTest {
protected:
    void TearDown() override
    {
        CHostPC::ReleaseInstance();
        IsolatedTest::TearDown();
    }
    platform::TestSystem sys;
    platform::ScopedSystem scope{&sys};
};

TEST_F(ConfigFiles, ListsTheCfgFilesOfAFolderWhateverTheirCase)
{
    m_root.Write("cfgs/one.CFG", "x");
    m_root.Write("cfgs/two.cfg", "x");
    m_root.Write("cfgs/three.tpl", "x");
    CHostPC* host = nullptr;
    CHostPC::Instance(&host);
    ASSERT_NE(host, nullptr);
    CStringArray names;
    // The entry must be gone afterwards: the call replaces the list and does not append to it.
    names.Add(CString("stale"));
    std::string folder = m_root / "cfgs";
    ASSERT_EQ(host->GetConfigFilenames(folder.c_str(), &names), S_OK);
    std::vector<std::string> got;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        got.emplace_back(static_cast<const char*>(names.GetAt(i)));
    // The order in which a folder is listed is not fixed, so the names are sorted before
    // comparing.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{folder + "\\one.CFG", folder + "\\two.cfg"}));

    // With a trailing backslash the result must be the same two entries, without a doubled
    // separator. The list still holds the first result, so a size of 2 also shows it was emptied
    // again.
    ASSERT_EQ(host->GetConfigFilenames((folder + "\\").c_str(), &names), S_OK);
    EXPECT_EQ(names.GetSize(), 2);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        std::string entry = static_cast<const char*>(names.GetAt(i));
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test.
        EXPECT_EQ(entry.rfind(folder + "\\", 0), 0u) << entry;
        EXPECT_EQ(entry.find("\\\\"), std::string::npos) << entry;
    }
}

}  // namespace
