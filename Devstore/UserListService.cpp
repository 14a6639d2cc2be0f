/*
 * Keeps accounts as heap entries in two lists, current and deleted, both guarded by the object's
 * lock. AddNewUser puts an entry into the first list, DeleteUser moves the same entry to the
 * second, and the release methods take one out of its list by index. Indexes are plain positions,
 * so a removal shifts those behind it and a caller must not keep them across changes. Names and
 * passwords are checked before the lock is taken.
 */
#include "Devstore/UserListService.h"

#include "Devstore/ModelUtil.h"
#include "Devstore/ServiceListOps.h"

using namespace devstore;

CUserListService::CUserListService(CRouterData** root) : CService(root) {}

CUserListService::CUserListService(CUserListService& source) : CService(source) {}

CUserListService::~CUserListService()
{
    ListClear(&m_cs, m_users, true);
    ListClear(&m_cs, m_deletedUsers, true);
}

CService& CUserListService::operator=(CService& source)
{
    // Only the service part is assigned; the target keeps the accounts it already had.
    CService::operator=(source);
    return *this;
}

int CUserListService::operator==(CService& other)
{
    if (dynamic_cast<CUserListService*>(&other) == nullptr)
        return 0;
    // The accounts are not compared, so two services with different users can be equal.
    return CService::operator==(other);
}

HRESULT CUserListService::CheckAccount(const char* userName, const char* password)
{
    // The callers assign these pointers to std::string, which needs a real text, so null has to
    // stop here.
    if (userName == nullptr || password == nullptr)
        return E_POINTER;
    // Both go into the router's commands.
    if (HasCommandBreaker(userName) || HasCommandBreaker(password))
        return E_INVALIDARG;
    return S_OK;
}

HRESULT CUserListService::AddNewUser(const char* userName, const char* password)
{
    HRESULT hr = CheckAccount(userName, password);
    if (FAILED(hr))
        return hr;
    CUserListEntry* entry = nullptr;
    // Building the entry happens outside Locked, so a failed allocation is caught here.
    try {
        entry = new CUserListEntry{userName, password};
    } catch (...) {
        return E_FAIL;
    }
    hr = Locked([&] {
        m_users.push_back(entry);
        return S_OK;
    });
    // When push_back throws, the vector is unchanged and Locked returns E_FAIL; the entry is still
    // ours to free.
    if (FAILED(hr))
        delete entry;
    return hr;
}

HRESULT CUserListService::DeleteUser(const char* userName)
{
    if (userName == nullptr)
        return E_POINTER;
    return Locked([&] {
        bool moved = false;
        // The index advances only past entries that stay, because erase moves the next one into
        // the same place. Deleting "ann" from ann, bob, ann moves index 0, steps over bob, then
        // moves index 1, leaving bob.
        for (size_t i = 0; i < m_users.size();) {
            if (m_users[i]->UserName != userName) {
                ++i;
                continue;
            }
            // Making room is the step that can throw, so it comes while the entry is still in
            // m_users. After it push_back needs no memory, and the entry cannot be lost between
            // the lists.
            m_deletedUsers.reserve(m_deletedUsers.size() + 1);
            CUserListEntry* entry = m_users[i];
            m_users.erase(m_users.begin() + static_cast<long>(i));
            m_deletedUsers.push_back(entry);
            moved = true;
        }
        return moved ? S_OK : E_UNEXPECTED;
    });
}

HRESULT CUserListService::GetNumberOfUsers(int* count)
{
    return ListCount(&m_cs, m_users, count);
}

HRESULT CUserListService::GetNumberOfDeletedUsers(int* count)
{
    return ListCount(&m_cs, m_deletedUsers, count);
}

HRESULT CUserListService::GetEntry(std::vector<CUserListEntry*>& list, int index, char* userName,
                                   unsigned long nameSize, char* password, unsigned long passwordSize)
{
    if (userName == nullptr || password == nullptr)
        return E_POINTER;
    // The texts are copied out under the lock, so no other thread can change or remove the entry
    // meanwhile. With two entries, indexes 0 and 1 pass while -1 and 2 are refused.
    return Locked([&] {
        if (index < 0 || static_cast<size_t>(index) >= list.size())
            return E_INVALIDARG;
        const CUserListEntry* entry = list[static_cast<size_t>(index)];
        CopyCut(entry->UserName, userName, nameSize);
        CopyCut(entry->Password, password, passwordSize);
        return S_OK;
    });
}

HRESULT CUserListService::GetUser(int index, char* userName, unsigned long nameSize, char* password,
                                  unsigned long passwordSize)
{
    return GetEntry(m_users, index, userName, nameSize, password, passwordSize);
}

HRESULT CUserListService::GetDeletedUser(int index, char* userName, unsigned long nameSize, char* password,
                                         unsigned long passwordSize)
{
    return GetEntry(m_deletedUsers, index, userName, nameSize, password, passwordSize);
}

HRESULT CUserListService::ReleaseUser(int index)
{
    // Unlike DeleteUser, this does not put the account on the deleted list.
    return ListRemoveAt(&m_cs, m_users, index, true);
}

HRESULT CUserListService::ReleaseDeletedUser(int index)
{
    return ListRemoveAt(&m_cs, m_deletedUsers, index, true);
}

HRESULT CUserListService::SetUser(int index, const char* userName, const char* password)
{
    HRESULT hr = CheckAccount(userName, password);
    if (FAILED(hr))
        return hr;
    return Locked([&] {
        if (index < 0 || static_cast<size_t>(index) >= m_users.size())
            return E_INVALIDARG;
        CUserListEntry* entry = m_users[static_cast<size_t>(index)];
        entry->UserName = userName;
        entry->Password = password;
        return S_OK;
    });
}

HRESULT CUserListService::SetUser(const char* userName, const char* newUserName, const char* newPassword)
{
    if (userName == nullptr)
        return E_POINTER;
    HRESULT hr = CheckAccount(newUserName, newPassword);
    if (FAILED(hr))
        return hr;
    return Locked([&] {
        bool changed = false;
        // Each entry is tested once, before it is rewritten, so a new name equal to the old one
        // just changes the password.
        for (CUserListEntry* entry : m_users)
            if (entry->UserName == userName) {
                entry->UserName = newUserName;
                entry->Password = newPassword;
                changed = true;
            }
        return changed ? S_OK : E_UNEXPECTED;
    });
}
