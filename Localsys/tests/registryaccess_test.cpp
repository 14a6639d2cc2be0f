/*
 * Exercises CRegistryAccess, and CServiceControl on top of it, against HKEY_LOCAL_MACHINE as the
 * isolated fixture provides it. The tests write values through one method and read them back
 * through another or through the plain registry calls. Many calls report in two ways: the HRESULT
 * covers bad arguments, while an int output says whether the value was found or the change was
 * made, so the tests look mostly at the int.
 */
#include "Localsys/RegistryAccess.h"
#include "Localsys/ServiceControl.h"

#include "LocalsysTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class RegistryAccessTest : public localsys_test::IsolatedTest {
protected:
    // Copies the list into a vector so that content and order can be compared at once. GetNext
    // returns the current entry and moves pos on, which becomes null after the last.
    std::vector<std::string> Names(const CStringList& list)
    {
        std::vector<std::string> v;
        POSITION pos = list.GetHeadPosition();
        while (pos)
            v.emplace_back(static_cast<const char*>(list.GetNext(pos)));
        return v;
    }
    CRegistryAccess reg{HKEY_LOCAL_MACHINE};
};

TEST_F(RegistryAccessTest, StringsDwordsAndMultiStringsRoundTrip)
{
    int done = 0;
    ASSERT_EQ(reg.WriteString("A\\B", "Text", "hello", &done), S_OK);
    EXPECT_EQ(done, 1);
    reg.WriteDWORD("A\\B", "Number", 0x01020304ul, &done);
    EXPECT_EQ(done, 1);
    reg.WriteMultiString("A\\B", "Multi", "10.0.0.1", &done);
    EXPECT_EQ(done, 1);

    char text[64] = "untouched";
    int found = 0;
    // Key and value names are given in another case than they were written with, and must still
    // match.
    reg.ReadString(text, sizeof text, "a\\b", "text", &found);
    EXPECT_EQ(found, 1);
    EXPECT_STREQ(text, "hello");
    // Reading a multi-string as text gives its first string.
    reg.ReadString(text, "A\\B", "Multi");
    EXPECT_STREQ(text, "10.0.0.1");

    unsigned long size = 64;
    unsigned char raw[64];
    reg.ReadBinary("A\\B", "Multi", raw, &size, &found);
    EXPECT_EQ(found, 1);
    ASSERT_EQ(size, 10u);
    EXPECT_EQ(raw[8], 0);
    EXPECT_EQ(raw[9], 0);

    unsigned char number[4] = {0, 0, 0, 0};
    reg.ReadDWORD("A\\B", "Number", number, &found);
    EXPECT_EQ(found, 1);
    DWORD v;
    // The value arrives as raw bytes, and copying them avoids reading a char array through a DWORD
    // pointer.
    std::memcpy(&v, number, 4);
    EXPECT_EQ(v, 0x01020304u);

    // A missing key or value leaves the buffer as it was and found at 0.
    std::strcpy(text, "untouched");
    reg.ReadString(text, "A\\Nothing", "Text", &found);
    EXPECT_EQ(found, 0);
    EXPECT_STREQ(text, "untouched");
    reg.ReadString(text, "A\\B", "Nothing", &found);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(reg.ReadString(nullptr, "A", "B"), E_POINTER);
    EXPECT_EQ(reg.WriteString("A", nullptr, "x"), E_POINTER);
}

TEST_F(RegistryAccessTest, ReadsNeverOverrunTheCallersBuffer)
{
    std::string longText(300, 'z');
    reg.WriteString("K", "Long", longText.c_str());
    char small[8];
    int found = 0;
    reg.ReadString(small, sizeof small, "K", "Long", &found);
    EXPECT_EQ(found, 1);
    // Text is cut to fit: 8 bytes hold 7 characters and the terminating null, and the value still
    // counts as found.
    EXPECT_EQ(std::strlen(small), 7u);

    unsigned char raw[16];
    unsigned long size = sizeof raw;
    reg.ReadBinary("K", "Long", raw, &size, &found);
    // Binary data is not cut. The read fails and size reports what is needed: 300 characters and
    // the null, 301 bytes.
    EXPECT_EQ(found, 0);
    EXPECT_EQ(size, 301u);

    // A value of more than four bytes is not a DWORD.
    unsigned char number[4] = {9, 9, 9, 9};
    reg.ReadDWORD("K", "Long", number, &found);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(number[0], 9);
}

TEST_F(RegistryAccessTest, ReplaceValueOnlyTouchesExistingValuesAndKeepsTheirType)
{
    int done = 0;
    reg.WriteMultiString("K", "Gateway", "10.0.0.1", &done);
    // The written null and the literal's own null give 10 bytes, the full form of a multi-string
    // with one entry.
    const unsigned char data[] = "10.0.0.9\0";
    reg.ReplaceValue("K", "Gateway", data, sizeof data, &done);
    EXPECT_EQ(done, 1);
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "K", 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD type = 0;
    DWORD size = 0;
    // Without a data buffer the query returns just type and size, and the type is what the
    // replacement must not change.
    EXPECT_EQ(RegQueryValueEx(k, "Gateway", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_MULTI_SZ);
    RegCloseKey(k);
    reg.ReplaceValue("K", "Absent", data, sizeof data, &done);
    EXPECT_EQ(done, 0);
    char text[32] = "";
    // Starts at 1 so that the read has to set it to 0 itself.
    int found = 1;
    reg.ReadString(text, sizeof text, "K", "Absent", &found);
    EXPECT_EQ(found, 0);

    reg.DeleteValue("K", "Gateway", &done);
    EXPECT_EQ(done, 1);
    // Deleting a value that is already gone reports 0.
    reg.DeleteValue("K", "Gateway", &done);
    EXPECT_EQ(done, 0);
}

TEST_F(RegistryAccessTest, EnumerationIsInByteOrder)
{
    for (const char* name : {"b", "A", "C"})
        reg.WriteString((std::string("E\\") + name).c_str(), "v", "x");
    for (const char* name : {"zeta", "Alpha", "beta"})
        reg.WriteString("E", name, "x");
    CStringList list;
    list.AddTail(CString("stale"));
    int done = 0;
    reg.EnumSubkeys("E", &list, &done);
    EXPECT_EQ(done, 1);
    // Upper case sorts before lower case: 'A' is 0x41, 'C' is 0x43 and 'b' is 0x62. An order that
    // ignores case would put "b" second.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "C", "b"}));
    reg.EnumValues("E", &list, &done);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Alpha", "beta", "zeta"}));
    reg.EnumSubkeys("Missing", &list, &done);
    EXPECT_EQ(done, 0);
    // The names from the previous call must not survive a failed enumeration.
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(RegistryAccessTest, DepthFirstSearches)
{
    reg.WriteString("Net\\0001\\Ndi\\Params", "Type", "Fast Ethernet card");
    reg.WriteString("Net\\0002\\Remove", "x", "1");
    int found = 0;
    reg.FindSubkey(&found, "Net", "Remove");
    EXPECT_EQ(found, 1);
    reg.FindSubkey(&found, "Net\\0001", "Remove");
    EXPECT_EQ(found, 0);
    // Unlike key lookup, the search compares names with regard to case.
    reg.FindSubkey(&found, "Net", "remove");
    EXPECT_EQ(found, 0);
    // Matches part of a value's text, "Fast Ethernet card", three levels below the starting key.
    reg.FindValueText(&found, "Net", "Ethernet");
    EXPECT_EQ(found, 1);
    reg.FindValueText(&found, "Net", "ethernet");
    EXPECT_EQ(found, 0);
    reg.FindValueText(&found, "Net\\0002", "Ethernet");
    EXPECT_EQ(found, 0);
}

TEST_F(RegistryAccessTest, ServiceControlSetsDemandStartOfAKnownService)
{
    // The service key must exist before CServiceControl opens it. The start value 4 differs from
    // the 3 expected later, so the change is visible.
    CRegistryAccess(HKEY_LOCAL_MACHINE).WriteDWORD("SYSTEM\\CurrentControlSet\\Services\\DHCP", "Start", 4);
    CServiceControl dhcp("DHCP");
    ASSERT_EQ(dhcp.IsOpen(), 1);
    EXPECT_TRUE(dhcp.StartOnDemand());
    unsigned char v[4] = {};
    reg.ReadDWORD("SYSTEM\\CurrentControlSet\\Services\\DHCP", "Start", v);
    // A DWORD is stored with its lowest byte first, so the first byte holds the 3 of a demand
    // start.
    EXPECT_EQ(v[0], 3);

    CServiceControl missing("NoSuchService");
    EXPECT_EQ(missing.IsOpen(), 0);
    EXPECT_FALSE(missing.StartOnDemand());
    // A name that steps up through the key path must not open, even though a DHCP service exists.
    CServiceControl escape("..\\DHCP");
    EXPECT_EQ(escape.IsOpen(), 0);
}

}  // namespace
