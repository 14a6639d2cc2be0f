// The router's local user accounts and the accounts deleted since, held in memory only: files
// and archives keep only the service part.
#pragma once

#include "Devstore/Service.h"

#include <string>
#include <vector>

// One account: a user name and its password, as given.
struct CUserListEntry {
    std::string UserName;
    std::string Password;
};

class CUserListService : public CService {
public:
    explicit CUserListService(CRouterData** root);
    // The service part only: a copy starts with both lists empty.
    CUserListService(CUserListService& source);
    ~CUserListService() override;

    using CService::operator=;
    using CService::operator==;
    CService& operator=(CService& source) override;
    int operator==(CService& other) override;

    // Null texts: E_POINTER; a text holding a control character or "|" is refused (E_INVALIDARG).
    HRESULT AddNewUser(const char* userName, const char* password);
    // Moves every user of that name (exact text) to the deleted users; E_UNEXPECTED when none.
    HRESULT DeleteUser(const char* userName);
    HRESULT GetNumberOfUsers(int* count);
    HRESULT GetNumberOfDeletedUsers(int* count);
    HRESULT GetUser(int index, char* userName, unsigned long nameSize, char* password, unsigned long passwordSize);
    HRESULT GetDeletedUser(int index, char* userName, unsigned long nameSize, char* password,
                           unsigned long passwordSize);
    HRESULT ReleaseUser(int index);
    HRESULT ReleaseDeletedUser(int index);
    // Replaces the name and password of the user at index.
    HRESULT SetUser(int index, const char* userName, const char* password);
    // Gives every user named userName the new name and password; E_UNEXPECTED when none has it.
    HRESULT SetUser(const char* userName, const char* newUserName, const char* newPassword);

protected:
    static HRESULT CheckAccount(const char* userName, const char* password);
    HRESULT GetEntry(std::vector<CUserListEntry*>& list, int index, char* userName, unsigned long nameSize,
                     char* password, unsigned long passwordSize);

    std::vector<CUserListEntry*> m_users;
    std::vector<CUserListEntry*> m_deletedUsers;
};
