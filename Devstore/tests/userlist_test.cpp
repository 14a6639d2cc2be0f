/*
 * Checks a service that holds two lists of names with passwords, the current users and the deleted
 * ones. DeleteUser moves accounts from the first to the second, and the Users helper reads either
 * list back so that a test can compare it whole. The last test saves, archives and copies a filled
 * service and expects both kinds of state to part ways: the services compare equal, yet the
 * accounts do not come along.
 */
#include "ProtectionTestSupport.h"

#include "Devstore/UserListService.h"
#include "Localsys/IniFile.h"
#include "Parcelo/Archiver.h"

using namespace protection_test;

namespace {

class UserListTest : public ProtectionTest {
protected:
    struct Account {
        std::string name, password;
        // Lets whole vectors be compared, so order and passwords are checked together with the
        // names.
        bool operator==(const Account&) const = default;
    };
    static std::vector<Account> Users(CUserListService* svc, bool deleted)
    {
        std::vector<Account> out;
        int n = 0;
        deleted ? svc->GetNumberOfDeletedUsers(&n) : svc->GetNumberOfUsers(&n);
        for (int i = 0; i < n; ++i) {
            // Room for the 70-character name used below. The zeroed buffers read as empty strings
            // if a failed call writes nothing.
            char name[128] = {}, password[128] = {};
            HRESULT hr = deleted ? svc->GetDeletedUser(i, name, sizeof name, password, sizeof password)
                                 : svc->GetUser(i, name, sizeof name, password, sizeof password);
            EXPECT_EQ(hr, S_OK);
            out.push_back({name, password});
        }
        return out;
    }
};

TEST_F(UserListTest, DeleteMovesEveryMatchInOrder)
{
    auto* svc = AddService<CUserListService>(SERVICE_USER_LIST);
    // Longer than 63 characters, so a list that cut names at that length would show up in the
    // comparisons below.
    std::string longName(70, 'u');
    ASSERT_EQ(svc->AddNewUser("ann", "p1"), S_OK);
    ASSERT_EQ(svc->AddNewUser("bob", "p2"), S_OK);
    ASSERT_EQ(svc->AddNewUser("bob", "p3"), S_OK);
    ASSERT_EQ(svc->AddNewUser(longName.c_str(), "p4"), S_OK);
    // Case counts: "Bob" matches neither "bob", and a miss leaves the deleted list empty.
    EXPECT_EQ(svc->DeleteUser("Bob"), E_UNEXPECTED);
    EXPECT_EQ(Users(svc, true).size(), 0u);
    // One call takes out both accounts of that name, and they arrive in the deleted list in the
    // order they were added, p2 before p3.
    ASSERT_EQ(svc->DeleteUser("bob"), S_OK);
    EXPECT_EQ(Users(svc, false), (std::vector<Account>{{"ann", "p1"}, {longName, "p4"}}));
    EXPECT_EQ(Users(svc, true), (std::vector<Account>{{"bob", "p2"}, {"bob", "p3"}}));
    // Names are compared whole: a name sharing the first 63 characters does not match.
    EXPECT_EQ(svc->DeleteUser(std::string(63, 'u').c_str()), E_UNEXPECTED);
    ASSERT_EQ(svc->DeleteUser(longName.c_str()), S_OK);
    EXPECT_EQ(Users(svc, true).back(), (Account{longName, "p4"}));
}

TEST_F(UserListTest, IndexesArgumentsAndUpdates)
{
    auto* svc = AddService<CUserListService>(SERVICE_USER_LIST);
    ASSERT_EQ(svc->AddNewUser("ann", "p1"), S_OK);
    char name[16], password[16];
    // With one user in the list, -1 and 1 are the nearest indexes on either side of the valid 0.
    for (int index : {-1, 1})
        EXPECT_EQ(svc->GetUser(index, name, sizeof name, password, sizeof password), E_INVALIDARG) << index;
    EXPECT_EQ(svc->GetUser(0, nullptr, 1, password, sizeof password), E_POINTER);
    EXPECT_EQ(svc->AddNewUser("x", nullptr), E_POINTER);
    // A line break is refused inside a name; in a line-based router configuration the text after
    // it would stand as a command of its own.
    EXPECT_EQ(svc->AddNewUser("x\nenable", "p"), E_INVALIDARG);

    // The two forms of SetUser report a miss differently: E_INVALIDARG for an index out of range,
    // E_UNEXPECTED for an unknown name.
    EXPECT_EQ(svc->SetUser(1, "ann", "p"), E_INVALIDARG);
    ASSERT_EQ(svc->SetUser(0, "anne", "p9"), S_OK);
    EXPECT_EQ(Users(svc, false), (std::vector<Account>{{"anne", "p9"}}));
    EXPECT_EQ(svc->SetUser("nobody", "n", "p"), E_UNEXPECTED);
    ASSERT_EQ(svc->SetUser("anne", "ann", "p1"), S_OK);
    EXPECT_EQ(Users(svc, false), (std::vector<Account>{{"ann", "p1"}}));

    // A bad index gives E_FAIL here, not the E_INVALIDARG that GetUser and SetUser return.
    EXPECT_EQ(svc->ReleaseUser(3), E_FAIL);
    EXPECT_EQ(svc->ReleaseUser(0), S_OK);
    EXPECT_TRUE(Users(svc, false).empty());
}

TEST_F(UserListTest, ListsAreNeitherPersistedNorCopied)
{
    auto* svc = AddService<CUserListService>(SERVICE_USER_LIST);
    // Both passwords contain "secret", so one search of the saved file covers them, with ann in
    // the current list and bob in the deleted one.
    ASSERT_EQ(svc->AddNewUser("ann", "secret1"), S_OK);
    ASSERT_EQ(svc->AddNewUser("bob", "secret2"), S_OK);
    ASSERT_EQ(svc->DeleteUser("bob"), S_OK);
    ASSERT_EQ(svc->SetSkipTest(1), S_OK);

    CIniFile file(Path("users.cfg").c_str());
    ASSERT_EQ(svc->SaveConfigFile(file, "SERVICE_USER_LIST(0)"), S_OK);
    EXPECT_EQ(FileText("users.cfg").find("secret"), std::string::npos);
    CRouterData* root = m_pRoot;
    CUserListService back(&root);
    CFG_TYPE kind = CFG_BOTH;
    ASSERT_EQ(back.ReadConfigFile(file, "SERVICE_USER_LIST(0)", kind), S_OK);
    // Equality leaves the lists out: svc holds one current and one deleted user, back holds none,
    // and the two are still equal.
    EXPECT_TRUE(back == static_cast<CService&>(*svc));
    EXPECT_TRUE(Users(&back, false).empty());
    EXPECT_TRUE(Users(&back, true).empty());

    // The same check through an archive held in memory, whose bytes go straight from the writer to
    // the reader.
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    out << static_cast<CArchiveObject&>(*svc);
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    CUserListService restored(&root);
    in >> static_cast<CArchiveObject&>(restored);
    EXPECT_TRUE(restored == static_cast<CService&>(*svc));
    EXPECT_TRUE(Users(&restored, false).empty());

    // The copy constructor follows the same rule and starts with an empty user list.
    CUserListService copy(*svc);
    EXPECT_TRUE(Users(&copy, false).empty());
    EXPECT_TRUE(copy == static_cast<CService&>(*svc));
}

}  // namespace
