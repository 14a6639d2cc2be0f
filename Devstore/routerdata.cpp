/*
 * Holds the model of one router: lists of lines, interfaces, services, router messages and GUI
 * settings, plus single settings objects, texts and flags. The lists own their items through raw
 * pointers; getters lend them out and the Release methods delete them. Shared state is mostly
 * reached inside Locked, and where a change is announced, SendRootMessage goes out after that lock
 * is left. A service can be added only once its type is in the supported list. Static checks judge
 * names and passwords before SetText stores them, with one rule switched by the admin ini file.
 */
#include "Devstore/routerdata.h"

#include "Devstore/CurrentConnection.h"
#include "Devstore/DataMessages.h"
#include "Devstore/GUISetting.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Line.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/RouterMBoard.h"
#include "Devstore/RouterMessage.h"
#include "Devstore/RouterNeighborhood.h"
#include "Devstore/Service.h"
#include "Devstore/ServiceSelection.h"
#include "Devstore/SkippedDialogs.h"
#include "Localsys/HostPC.h"
#include "Localsys/IniFile.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Files.h"

#include <cctype>
#include <cstring>
#include <strings.h>

using devstore::ItemByID;

namespace {

// A default password from the program's settings; absent or unusable gives "".
std::string DefaultPassword(const char* key)
{
    // The stored value goes through OpenSecret before it is checked, because ValidatePassword
    // judges the clear text.
    CIniFile ini(CRouterData::kAdminFile);
    std::string stored = devstore::ReadIniString(ini, CRouterData::kAdminSection, key, "", 255);
    std::string clear = devstore::OpenSecret(stored);
    // A default has to meet the same rules as a password given to SetPassword, since the
    // constructor stores it directly and not through SetText.
    if (FAILED(CRouterData::ValidatePassword(clear.c_str())))
        return std::string();
    return clear;
}

// Deletes one item of an owning list; every pointer lent out for it is dead afterwards. Callers
// hold the lock, as this helper takes none.
template <class T>
HRESULT ReleaseAt(std::vector<T*>& list, int index)
{
    // The sign is tested before the cast, so a negative index never reaches the unsigned
    // comparison. An empty list refuses any index.
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return E_UNEXPECTED;
    T* item = list[static_cast<size_t>(index)];
    // The item leaves the list before it is deleted, so the list never holds a pointer to a
    // destroyed object, even while the destructor runs. Later items move down by one index.
    list.erase(list.begin() + index);
    delete item;
    return S_OK;
}

// An index out of range is not an error here: the result is S_OK with a null item, so callers must
// test the pointer as well as the HRESULT.
template <class T>
HRESULT ItemAt(const std::vector<T*>& list, int index, T** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // For a list of 3, indexes 0 to 2 give an item; -1 and 3 leave the null set above.
    if (index >= 0 && static_cast<size_t>(index) < list.size())
        *out = list[static_cast<size_t>(index)];
    return S_OK;
}

// Removes the first item that the given object's typed comparison finds equal.
template <class T>
HRESULT ReleaseMatching(std::vector<T*>& list, T** item)
{
    // Both levels are checked because the address of the pointer and the pointer itself may each
    // be null.
    if (item == nullptr || *item == nullptr)
        return E_POINTER;
    // The match is by comparison, not by address, so the object deleted may be another one that
    // compares equal. The caller must not use *item afterwards, as it may be the one that was
    // deleted.
    T& wanted = **item;
    for (size_t i = 0; i < list.size(); ++i)
        if (wanted.operator==(*list[i]))
            return ReleaseAt(list, static_cast<int>(i));
    return E_UNEXPECTED;
}

// Both ends are included, so SERVICE_UNKNOWN itself passes. The supported list may therefore hold
// it.
bool ValidServiceRange(SERVICE_TYPE type)
{
    return type >= SERVICE_UNKNOWN && type <= SERVICE_TIMERANGEACCLIST;
}

// Reads the setting anew on each call, so a change to the admin file takes effect at the next
// check. Leading digits are allowed if the setting cannot be had.
bool AllowLeadingNumeric()
{
    int allow = 1;
    if (FAILED(CRouterData::CheckAllowLeadingNumeric(&allow)))
        return true;
    return allow != 0;
}

}  // namespace

// The settings objects receive a pointer to this model while it is still being built, so what they
// may need of it has to be set before they are created.
CRouterData::CRouterData(unsigned long group)
{
    // Must come first: anything that locks the model needs the critical section to exist.
    InitializeCriticalSection(&m_cs);
    m_ulGroupID = group;
    // The settings classes take the address of a pointer to the model, hence this local; it lives
    // only as long as the constructor.
    CRouterData* self = this;
    m_pCurrentConnection = new CCurrentConnection(&self);
    m_pKVTSettings = new CKVTSettings(&self);
    m_pRouterMBoard = new CRouterMBoard(&self);
    m_pRouterNeighborhood = new CRouterNeighborhood(&self);
    m_pOstraSystemService = new COstraSystemService(&self);
    m_pServiceSelection = new CServiceSelection(&self);
    m_strRouterName = "Router";
    // Both passwords are stored directly, so no change message goes out for a model that is still
    // under construction.
    m_strPassword = DefaultPassword(kDefaultPasswordKey);
    m_strEnablePassword = DefaultPassword(kDefaultEnablePasswordKey);
    // Last: it opens the default configuration file, named after the router.
    m_pSkippedDialogs = new CSkippedDialogs(&self);
    RegisterErrors();
}

// List items go first, while the settings objects and the critical section still exist, then the
// settings objects, and the critical section last.
CRouterData::~CRouterData()
{
    ReleaseAll();
    m_supportedServices.clear();
    {
        // The inner block ends the lock before DeleteCriticalSection, which must not be called on
        // a section that is still held.
        CCriticalSectionLock lock(&m_cs);
        delete m_pCurrentConnection;
        delete m_pRouterMBoard;
        delete m_pRouterNeighborhood;
        delete m_pOstraSystemService;
        delete m_pServiceSelection;
        delete m_pSkippedDialogs;
        delete m_pKVTSettings;
        // The pointers are cleared under the same lock, so a method that tests for null, such as
        // SetStateSkipped, finds nothing to use.
        m_pCurrentConnection = nullptr;
        m_pRouterMBoard = nullptr;
        m_pRouterNeighborhood = nullptr;
        m_pOstraSystemService = nullptr;
        m_pServiceSelection = nullptr;
        m_pSkippedDialogs = nullptr;
        m_pKVTSettings = nullptr;
    }
    DeleteCriticalSection(&m_cs);
}

// Takes items from the front until each list is empty. The loops end because releasing index 0 of
// a list that is not empty removes an item; a Release method that could refuse would make its loop
// endless.
void CRouterData::ReleaseAll()
{
    while (!m_lines.empty())
        ReleaseLine(0);
    while (!m_interfaces.empty())
        ReleaseInterface(0);
    while (!m_services.empty())
        ReleaseService(0);
    while (!m_routerMessages.empty())
        ReleaseRouterMessage(0);
    while (!m_guiSettings.empty())
        ReleaseGUISetting(0);
}

void CRouterData::RegisterErrors()
{
    RegisterDataMessageNames();
}

// Sends the model's address as the message parameter and its group as the target group. A receiver
// gets a bare pointer, which is good only while this model exists.
void CRouterData::SendRootMessage(unsigned int message, const char* file, int line)
{
    unsigned long group = 0;
    GetGroupID(&group);
    CMessageTarget::SendMessageEx(file, line, message, reinterpret_cast<LPARAM>(this),
                                  static_cast<DWORD>(group));
}

// ---- identities and group ----

HRESULT CRouterData::RegisterNewMember(CUniqueListMember* member)
{
    if (member == nullptr)
        return E_POINTER;
    // fetch_add returns the value before the increment: with the counter at 5, the member gets 5
    // and the next one gets 6. Being one atomic step, it never gives two threads the same number.
    member->SetUniqueID(m_lUniqueIDCounter.fetch_add(1));
    return S_OK;
}

// Makes sure identities drawn from now on are not below atLeast, for instance after members arrive
// with identities of their own.
void CRouterData::RaiseUniqueIDCounter(long atLeast)
{
    // Members may draw identities meanwhile: raise in one step, never lower.
    long seen = m_lUniqueIDCounter.load();
    // A failed exchange reloads seen. With the counter at 10 and atLeast 20, another thread may
    // draw 10 in between: the exchange fails, seen becomes 11, and the next pass stores 20. At 25
    // the loop does not run at all.
    while (seen < atLeast && !m_lUniqueIDCounter.compare_exchange_weak(seen, atLeast)) {
    }
}

HRESULT CRouterData::GetUniqueIDCounter(long* counter)
{
    if (counter == nullptr)
        return E_POINTER;
    *counter = m_lUniqueIDCounter;
    return S_OK;
}

// Unlike RaiseUniqueIDCounter this can also lower the counter, after which numbers already handed
// out would be drawn again.
HRESULT CRouterData::SetUniqueIDCounter(long counter)
{
    if (counter < 0)
        return E_INVALIDARG;
    m_lUniqueIDCounter = counter;
    return S_OK;
}

HRESULT CRouterData::GetGroupID(unsigned long* group)
{
    if (group == nullptr)
        return E_POINTER;
    *group = m_ulGroupID;
    return S_OK;
}

// Messages sent from now on go to the new group, as SendRootMessage asks for the group each time.
HRESULT CRouterData::SetGroupID(unsigned long group)
{
    m_ulGroupID = group;
    return S_OK;
}

// ---- creating list items ----

HRESULT CRouterData::CheckServiceType(SERVICE_TYPE type)
{
    // A type outside the valid range fails in GetServiceSupported; a valid type that is not listed
    // is turned into E_INVALIDARG here. Both reach AddService as a refusal.
    int supported = 0;
    HRESULT hr = GetServiceSupported(type, &supported);
    if (FAILED(hr))
        return hr;
    return supported ? S_OK : E_INVALIDARG;
}

// The new service belongs to the model; *out only lends it until one of the ReleaseService
// methods, or the destructor, deletes it.
HRESULT CRouterData::AddService(SERVICE_TYPE type, CService** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // The support check and the insertion share one lock, so the type cannot be withdrawn between
    // them.
    return Locked([&] {
        HRESULT hr = CheckServiceType(type);
        if (FAILED(hr))
            return hr;
        CRouterData* self = this;
        CService* service = nullptr;
        if (FAILED(CService::InstantiateService(&self, type, &service)) || service == nullptr)
            return E_FAIL;
        m_services.push_back(service);
        *out = service;
        return S_OK;
    });
}

// Adds without looking at the lines already there, so several lines of one type are possible;
// GetLine by type then finds the first.
HRESULT CRouterData::AddLine(LINE_TYPE type, CLine** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return Locked([&] {
        CRouterData* self = this;
        CLine* line = nullptr;
        if (FAILED(CLine::InstantiateLine(&self, type, &line)) || line == nullptr)
            return E_FAIL;
        m_lines.push_back(line);
        *out = line;
        return S_OK;
    });
}

HRESULT CRouterData::AddRouterMessage(CRouterMessage** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    HRESULT hr = Locked([&] {
        CRouterData* self = this;
        CRouterMessage* message = nullptr;
        if (FAILED(CRouterMessage::InstantiateRouterMessage(&self, &message)) || message == nullptr)
            return E_FAIL;
        m_routerMessages.push_back(message);
        *out = message;
        return S_OK;
    });
    // Sent after the lock taken above is released, so a receiver that calls back into the model
    // does not run inside it. A failed creation sends nothing.
    if (SUCCEEDED(hr))
        SendRootMessage(MT_DATA_ROUTER_MESSAGE_CREATED);
    return hr;
}

HRESULT CRouterData::AddGUISetting(CGUISetting** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return Locked([&] {
        CRouterData* self = this;
        CGUISetting* setting = nullptr;
        if (FAILED(CGUISetting::InstantiateGUISetting(&self, &setting)) || setting == nullptr)
            return E_FAIL;
        m_guiSettings.push_back(setting);
        *out = setting;
        return S_OK;
    });
}

// Finds or creates: a key already present returns its existing setting, so adding through this
// method does not create duplicates.
HRESULT CRouterData::AddGUISetting(const char* key, CGUISetting** out)
{
    if (key == nullptr || out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // The key is checked before anything is created, so a bad key leaves no setting without a key
    // in the list.
    if (HRESULT hr = CGUISetting::ValidateText(key); FAILED(hr))
        return hr;
    // Search and creation must be one locked step, or two threads could both miss the key and both
    // add it. The methods called inside lock again, so the lock has to allow nesting on the same
    // thread.
    return Locked([&] {
        CGUISetting* found = nullptr;
        GetGUISetting(key, &found);
        if (found != nullptr) {
            *out = found;
            return S_OK;
        }
        CGUISetting* setting = nullptr;
        HRESULT hr = AddGUISetting(&setting);
        if (FAILED(hr))
            return hr;
        setting->SetKey(key);
        *out = setting;
        return S_OK;
    });
}

// Builds the two starting lines, console 0 to 0 and VTY 0 to 4. It stops at the first failure and
// returns its code; lines added by then stay in the list. A second call adds a second pair.
HRESULT CRouterData::AddLines()
{
    CLine* console = nullptr;
    HRESULT hr = AddLine(LINE_CONSOLE, &console);
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = console->SetStartNumber(0)) || FAILED(hr = console->SetEndNumber(0)) ||
        FAILED(hr = console->SetExecTimeout(120)))
        return hr;
    CLine* vty = nullptr;
    if (FAILED(hr = AddLine(LINE_VTY, &vty)))
        return hr;
    // Telnet logins are checked against the router's local users; "no login" only by choice.
    if (FAILED(hr = vty->SetLoginType(3)) || FAILED(hr = vty->SetStartNumber(0)) ||
        FAILED(hr = vty->SetEndNumber(4)) || FAILED(hr = vty->SetExecTimeout(0)))
        return hr;
    return S_OK;
}

// ---- removing list items ----

HRESULT CRouterData::ReleaseService(int index)
{
    // E_UNEXPECTED reports an index outside the list.
    return Locked([&] { return ReleaseAt(m_services, index); });
}

HRESULT CRouterData::ReleaseLine(int index)
{
    return Locked([&] { return ReleaseAt(m_lines, index); });
}

HRESULT CRouterData::ReleaseRouterMessage(int index)
{
    return Locked([&] { return ReleaseAt(m_routerMessages, index); });
}

HRESULT CRouterData::ReleaseGUISetting(int index)
{
    return Locked([&] { return ReleaseAt(m_guiSettings, index); });
}

// Removes one service equal to the given one, by comparison and not by identity; ReleaseMatching
// holds the rules for the pointer passed in.
HRESULT CRouterData::ReleaseService(CService** item)
{
    return Locked([&] { return ReleaseMatching(m_services, item); });
}

HRESULT CRouterData::ReleaseLine(CLine** item)
{
    return Locked([&] { return ReleaseMatching(m_lines, item); });
}

HRESULT CRouterData::ReleaseRouterMessage(CRouterMessage** item)
{
    return Locked([&] { return ReleaseMatching(m_routerMessages, item); });
}

HRESULT CRouterData::ReleaseGUISetting(CGUISetting** item)
{
    return Locked([&] { return ReleaseMatching(m_guiSettings, item); });
}

// Removes every setting with this key, where AddGUISetting expects at most one: lists filled by
// other means, such as blank settings given a key later, may repeat a key.
HRESULT CRouterData::ReleaseGUISetting(const char* key)
{
    if (key == nullptr)
        return E_POINTER;
    return Locked([&] {
        bool removed = false;
        // The index moves on only when nothing was removed. With keys x, k, k, removing index 1
        // brings the second k to index 1, and the next pass must look there again.
        for (size_t i = 0; i < m_guiSettings.size();) {
            if (m_guiSettings[i]->KeyText() == key) {
                ReleaseAt(m_guiSettings, static_cast<int>(i));
                removed = true;
            } else {
                ++i;
            }
        }
        // Finding no such key is reported as E_UNEXPECTED, the same code as for a bad index.
        return removed ? S_OK : E_UNEXPECTED;
    });
}

// ---- counting and reading the lists ----

HRESULT CRouterData::GetNumberOfLines(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    return Locked([&] {
        *count = static_cast<int>(m_lines.size());
        return S_OK;
    });
}

HRESULT CRouterData::GetNumberOfRouterMessages(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    return Locked([&] {
        *count = static_cast<int>(m_routerMessages.size());
        return S_OK;
    });
}

HRESULT CRouterData::GetNumberOfGUISettings(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    return Locked([&] {
        *count = static_cast<int>(m_guiSettings.size());
        return S_OK;
    });
}

// The type narrows the count only from SERVICE_IP_POOL to SERVICE_TIMERANGEACCLIST; any other
// value, SERVICE_UNKNOWN included, counts all services.
HRESULT CRouterData::GetNumberOfServices(int* count, SERVICE_TYPE type)
{
    if (count == nullptr)
        return E_POINTER;
    return Locked([&] {
        if (type < SERVICE_IP_POOL || type > SERVICE_TIMERANGEACCLIST) {
            *count = static_cast<int>(m_services.size());
            return S_OK;
        }
        int n = 0;
        for (CService* service : m_services) {
            SERVICE_TYPE t = SERVICE_UNKNOWN;
            // The count is written only at the end, so a service that cannot tell its type leaves
            // the caller's value as it was.
            HRESULT hr = service->GetType(&t);
            if (FAILED(hr))
                return hr;
            if (t == type)
                ++n;
        }
        *count = n;
        return S_OK;
    });
}

// Past the end this returns S_OK with null; the overload that takes a type returns E_FAIL instead.
// Code that moves from one to the other must change its test.
HRESULT CRouterData::GetService(int index, CService** out)
{
    return Locked([&] { return ItemAt(m_services, index, out); });
}

HRESULT CRouterData::GetLine(int index, CLine** out)
{
    return Locked([&] { return ItemAt(m_lines, index, out); });
}

HRESULT CRouterData::GetRouterMessage(int index, CRouterMessage** out)
{
    return Locked([&] { return ItemAt(m_routerMessages, index, out); });
}

HRESULT CRouterData::GetGUISetting(int index, CGUISetting** out)
{
    return Locked([&] { return ItemAt(m_guiSettings, index, out); });
}

// The index counts only services of the given type. With types A, B, A in the list, type A and
// index 1 give the third service; index 2, or a negative one, gives E_FAIL.
HRESULT CRouterData::GetService(CService** out, SERVICE_TYPE type, int index)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return Locked([&] {
        int n = 0;
        for (CService* service : m_services) {
            SERVICE_TYPE t = SERVICE_UNKNOWN;
            HRESULT hr = service->GetType(&t);
            if (FAILED(hr))
                return hr;
            if (t != type)
                continue;
            if (n == index) {
                *out = service;
                return S_OK;
            }
            ++n;
        }
        return E_FAIL;
    });
}

// Gives the first line of the type in the order they were added, or E_FAIL with a null pointer
// when there is none.
HRESULT CRouterData::GetLine(CLine** out, LINE_TYPE type)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return Locked([&] {
        for (CLine* line : m_lines) {
            LINE_TYPE t = LINE_UNKNOWN;
            HRESULT hr = line->GetType(&t);
            if (FAILED(hr))
                return hr;
            if (t == type) {
                *out = line;
                return S_OK;
            }
        }
        return E_FAIL;
    });
}

// The search does not stop at a match, so the last setting with the key wins. A key that is not
// found gives S_OK and null, which AddGUISetting relies on to decide whether to create one.
HRESULT CRouterData::GetGUISetting(const char* key, CGUISetting** out)
{
    if (key == nullptr || out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return Locked([&] {
        for (CGUISetting* setting : m_guiSettings)
            if (setting->KeyText() == key)
                *out = setting;
        return S_OK;
    });
}

// ---- lookups by identity ----

HRESULT CRouterData::GetServiceByID(long id, CService** out)
{
    // An identity is the better handle across changes to the list, as an index shifts whenever an
    // earlier item is released.
    return Locked([&] { return ItemByID(m_services, id, out); });
}

HRESULT CRouterData::GetLineByID(long id, CLine** out)
{
    return Locked([&] { return ItemByID(m_lines, id, out); });
}

HRESULT CRouterData::GetRouterMessageByID(long id, CRouterMessage** out)
{
    return Locked([&] { return ItemByID(m_routerMessages, id, out); });
}

HRESULT CRouterData::GetGUISettingByID(long id, CGUISetting** out)
{
    return Locked([&] { return ItemByID(m_guiSettings, id, out); });
}

// ---- supported services ----

HRESULT CRouterData::AddSupportedService(SERVICE_TYPE type)
{
    if (!ValidServiceRange(type))
        return E_INVALIDARG;
    return Locked([&] {
        for (SERVICE_TYPE t : m_supportedServices)
            if (t == type)
                return S_OK;
        m_supportedServices.push_back(type);
        return S_OK;
    });
}

// Succeeds even when the type is not listed. Services of that type already in the model are not
// touched; only later AddService calls are refused.
HRESULT CRouterData::RemoveSupportedService(SERVICE_TYPE type)
{
    if (!ValidServiceRange(type))
        return E_INVALIDARG;
    return Locked([&] {
        for (size_t i = 0; i < m_supportedServices.size(); ++i)
            if (m_supportedServices[i] == type) {
                m_supportedServices.erase(m_supportedServices.begin() + static_cast<long>(i));
                // The loop must stop after the erase, which shifts the remaining entries. One
                // removal is enough because AddSupportedService keeps types unique.
                break;
            }
        return S_OK;
    });
}

// E_FAIL here means only that the list was already empty, so a caller that just wants it empty can
// ignore the result.
HRESULT CRouterData::ClearListOfSupportedServices()
{
    return Locked([&] {
        bool removed = false;
        while (!m_supportedServices.empty()) {
            m_supportedServices.erase(m_supportedServices.begin());
            removed = true;
        }
        return removed ? S_OK : E_FAIL;
    });
}

HRESULT CRouterData::GetNumberOfSupportedServices(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    return Locked([&] {
        *count = static_cast<int>(m_supportedServices.size());
        return S_OK;
    });
}

// A valid type that is not listed gives S_OK with 0; only a type outside the range is an error.
HRESULT CRouterData::GetServiceSupported(SERVICE_TYPE type, int* supported)
{
    if (supported == nullptr)
        return E_POINTER;
    if (!ValidServiceRange(type))
        return E_INVALIDARG;
    return Locked([&] {
        *supported = 0;
        for (SERVICE_TYPE t : m_supportedServices)
            if (t == type)
                *supported = 1;
        return S_OK;
    });
}

// Lends a pointer into the vector itself, not a copy. Adding, removing or clearing supported types
// may leave it dangling, so read the value at once. An index past the end gives S_OK and null.
HRESULT CRouterData::GetServiceSupported(int index, SERVICE_TYPE** type)
{
    if (type == nullptr)
        return E_POINTER;
    *type = nullptr;
    return Locked([&] {
        if (index >= 0 && static_cast<size_t>(index) < m_supportedServices.size())
            *type = &m_supportedServices[static_cast<size_t>(index)];
        return S_OK;
    });
}

// ---- router texts ----

HRESULT CRouterData::GetText(const std::string& field, char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    // The copy is made under the lock, so a setter on another thread cannot change the string
    // halfway through.
    return Locked([&] { return devstore::CopyCut(field, buffer, size); });
}

// Common path of the text setters: refuse null, check, store under the lock, then announce. The
// field must be a member of this model, since it is this model's lock that protects it.
HRESULT CRouterData::SetText(std::string& field, const char* text, HRESULT (*check)(const char*),
                             unsigned int message)
{
    if (text == nullptr)
        return E_POINTER;
    // Whatever code the check returns, the caller sees E_INVALIDARG. The check runs before the
    // lock is taken, as some checks read the admin file.
    if (FAILED(check(text)))
        return E_INVALIDARG;
    bool changed = false;
    HRESULT hr = Locked([&] {
        // Storing the same text again is no change, so no message goes out. This also ends a loop
        // in which a receiver sets the value it was just told about.
        if (field != text) {
            field = text;
            changed = true;
        }
        return S_OK;
    });
    if (changed)
        SendRootMessage(message);
    return hr;
}

namespace {
// Model and version texts: not empty, and nothing that would break a line of a file or a command.
HRESULT NotEmpty(const char* text)
{
    // SetText has already refused null, so the first character can be read here.
    return *text && !devstore::HasCommandBreaker(text) ? S_OK : E_FAIL;
}
}  // namespace

HRESULT CRouterData::GetRouterName(char* buffer, unsigned long size)
{
    return GetText(m_strRouterName, buffer, size);
}

HRESULT CRouterData::SetRouterName(const char* name)
{
    return SetText(m_strRouterName, name, &CRouterData::ValidateRouterName,
                   MT_DATA_ROUTER_ROUTER_NAME_CHANGED);
}

HRESULT CRouterData::GetRouterModel(char* buffer, unsigned long size)
{
    return GetText(m_strRouterModel, buffer, size);
}

HRESULT CRouterData::SetRouterModel(const char* model)
{
    return SetText(m_strRouterModel, model, &NotEmpty, MT_DATA_ROUTER_ROUTER_MODEL_CHANGED);
}

HRESULT CRouterData::GetQorvVersion(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] { return devstore::CopyWhole(m_strQorvVersion.c_str(), buffer, size); });
}

HRESULT CRouterData::SetQorvVersion(const char* version)
{
    return SetText(m_strQorvVersion, version, &NotEmpty, MT_DATA_ROUTER_QORV_VERSION_CHANGED);
}

HRESULT CRouterData::GetPassword(char* buffer, unsigned long size)
{
    return GetText(m_strPassword, buffer, size);
}

HRESULT CRouterData::SetPassword(const char* password)
{
    return SetText(m_strPassword, password, &CRouterData::ValidatePassword,
                   MT_DATA_ROUTER_PASSWORD_CHANGED);
}

HRESULT CRouterData::GetEnablePassword(char* buffer, unsigned long size)
{
    return GetText(m_strEnablePassword, buffer, size);
}

HRESULT CRouterData::SetEnablePassword(const char* password)
{
    return SetText(m_strEnablePassword, password, &CRouterData::ValidatePassword,
                   MT_DATA_ROUTER_ENABLE_PASSWORD_CHANGED);
}

HRESULT CRouterData::GetUserNameA(char* buffer, unsigned long size)
{
    return GetText(m_strUserName, buffer, size);
}

HRESULT CRouterData::SetUserName(const char* name)
{
    return SetText(m_strUserName, name, &CRouterData::ValidateUserName,
                   MT_DATA_ROUTER_USER_NAME_CHANGED);
}

// The caller owns the returned string and frees it as any BSTR. Only a failed allocation gives a
// null one, reported as E_OUTOFMEMORY.
HRESULT CRouterData::get_RouterName(BSTR* name)
{
    if (name == nullptr)
        return E_POINTER;
    return Locked([&] {
        *name = platform::AllocBstrFromUtf8(m_strRouterName);
        return *name ? S_OK : E_OUTOFMEMORY;
    });
}

// ---- flags and other values ----

HRESULT CRouterData::GetStartMonitorOnExit(int* value)
{
    if (value == nullptr)
        return E_POINTER;
    return Locked([&] {
        *value = m_bStartMonitorOnExit;
        return S_OK;
    });
}

// Values are compared as plain integers, so going from 1 to 2 counts as a change and is announced
// although both mean true.
HRESULT CRouterData::SetStartMonitorOnExit(int value)
{
    bool changed = false;
    Locked([&] {
        changed = m_bStartMonitorOnExit != value;
        m_bStartMonitorOnExit = value;
        return S_OK;
    });
    if (changed)
        SendRootMessage(MT_DATA_ROUTER_START_MONITOR_ON_EXIT_CHANGED);
    return S_OK;
}

HRESULT CRouterData::GetSkipAllTests(int* value)
{
    if (value == nullptr)
        return E_POINTER;
    return Locked([&] {
        *value = m_bSkipAllTests;
        return S_OK;
    });
}

HRESULT CRouterData::SetSkipAllTests(int value)
{
    bool changed = false;
    Locked([&] {
        changed = m_bSkipAllTests != value;
        m_bSkipAllTests = value;
        return S_OK;
    });
    if (changed)
        SendRootMessage(MT_DATA_ROUTER_SKIP_ALL_TESTS_CHANGED);
    return S_OK;
}

HRESULT CRouterData::GetFromCfgFile(int* value)
{
    if (value == nullptr)
        return E_POINTER;
    return Locked([&] {
        *value = m_bFromCfgFile;
        return S_OK;
    });
}

HRESULT CRouterData::GetIsSetup(int* value)
{
    if (value == nullptr)
        return E_POINTER;
    return Locked([&] {
        *value = m_bIsSetup;
        return S_OK;
    });
}

// Stores without a change message, unlike the two setters above; code that shows this flag has to
// ask for it.
HRESULT CRouterData::SetIsSetup(int value)
{
    Locked([&] {
        m_bIsSetup = value;
        return S_OK;
    });
    return S_OK;
}

HRESULT CRouterData::get_MinimumQorvVersion(unsigned long* major, unsigned long* minor,
                                            unsigned long* release)
{
    if (major == nullptr || minor == nullptr || release == nullptr)
        return E_POINTER;
    return Locked([&] {
        *major = m_ulMinMajor;
        *minor = m_ulMinMinor;
        *release = m_ulMinRelease;
        return S_OK;
    });
}

// The three parts are written under one lock and read the same way, so a reader never sees the
// major number of one version with the minor of another.
HRESULT CRouterData::set_MinimumQorvVersion(unsigned long major, unsigned long minor,
                                            unsigned long release)
{
    return Locked([&] {
        m_ulMinMajor = major;
        m_ulMinMinor = minor;
        m_ulMinRelease = release;
        return S_OK;
    });
}

HRESULT CRouterData::GetAdditionalCommandsToRouter(CString& commands)
{
    return Locked([&] {
        // Having no commands is reported as E_FAIL, and the caller's string keeps its old content.
        if (m_strAdditionalCommands.IsEmpty())
            return E_FAIL;
        commands = m_strAdditionalCommands;
        return S_OK;
    });
}

HRESULT CRouterData::SetAdditionalCommandsToRouter(const CString& commands)
{
    // An empty text is refused, so this method can replace the stored commands but not clear them.
    if (commands.IsEmpty())
        return E_FAIL;
    return Locked([&] {
        m_strAdditionalCommands = commands;
        return S_OK;
    });
}

// A router counts as new when no address is wanted and the connection is neither console nor file,
// as those two need no address. An empty address with the console type thus gives 0. On failure
// the result is not written.
HRESULT CRouterData::DiscoveringNewRouter(int* discovering)
{
    if (discovering == nullptr)
        return E_POINTER;
    CCurrentConnection* connection = nullptr;
    HRESULT hr = GetCurrentConnection(&connection);
    if (FAILED(hr))
        return hr;
    char address[256] = {};
    if (FAILED(hr = connection->GetDesiredIPAddress(address, sizeof address)))
        return hr;
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    if (FAILED(hr = connection->GetDesiredConnectionType(&type)))
        return hr;
    *discovering = (address[0] == '\0' && type != CONNECTION_C_CONSOLE && type != CONNECTION_C_FILE) ? 1 : 0;
    return S_OK;
}

// Compares the package's type with the whole names in a list separated by bars, ignoring case.
// Without a package it returns E_UNEXPECTED and leaves the result unwritten.
HRESULT CRouterData::IsCableModem(int* cableModem)
{
    if (cableModem == nullptr)
        return E_POINTER;
    const _PACKAGE_INFO* package = nullptr;
    if (FAILED(GetRoutersPackage(&package)) || package == nullptr)
        return E_UNEXPECTED;
    *cableModem = 0;
    std::string models = kCableModemModels;
    size_t start = 0;
    // For "ab|cd" the bar at 2 gives "ab" and start 3; the next search finds none, takes "cd" and
    // ends. A start equal to the size is still valid for substr, which then gives an empty name.
    while (start <= models.size()) {
        size_t bar = models.find('|', start);
        std::string name = models.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (strcasecmp(name.c_str(), package->szSupportedTypes) == 0)
            *cableModem = 1;
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return S_OK;
}

HRESULT CRouterData::CheckDemoMode(int* demo)
{
    if (demo == nullptr)
        return E_POINTER;
    // The file is opened on every call and nothing is cached, so the answer follows the file while
    // the program runs.
    CIniFile ini(kAdminFile);
    *demo = devstore::ReadIniInt(ini, kAdminSection, "DemoMode", 0);
    return S_OK;
}

// Static, because the checks of names and passwords need it without a model. A null argument gives
// E_INVALIDARG here, where the neighbouring methods use E_POINTER.
HRESULT CRouterData::CheckAllowLeadingNumeric(int* allow)
{
    if (allow == nullptr)
        return E_INVALIDARG;
    CIniFile ini(kAdminFile);
    *allow = devstore::ReadIniInt(ini, kAdminSection, "AllowLeadingNumeric", 1);
    return S_OK;
}

// ---- the router's package ----

HRESULT CRouterData::GetRoutersPackage(const _PACKAGE_INFO** package)
{
    if (package == nullptr)
        return E_POINTER;
    *package = m_pPackage;
    // A package not yet set is an error, not just a null result, so callers such as IsCableModem
    // can stop on the HRESULT.
    return m_pPackage ? S_OK : E_UNEXPECTED;
}

HRESULT CRouterData::SetRoutersPackage(const _PACKAGE_INFO* package)
{
    if (package == nullptr)
        return E_INVALIDARG;
    // Only the pointer is kept and the model does not delete it, so the package must stay alive as
    // long as the model may use it.
    m_pPackage = package;
    return S_OK;
}

// ---- checks of names and passwords ----

HRESULT CRouterData::ValidateUserName(const char* name)
{
    if (name == nullptr)
        return E_FAIL;
    if (devstore::HasCommandBreaker(name))
        return E_FAIL;
    size_t len = std::strlen(name);
    // 64 characters pass and 65 fail.
    if (len > 64)
        return E_FAIL;
    // An empty name is valid, which lets SetUserName clear the name. Returning here also keeps the
    // test of the first character off an empty text.
    if (len == 0)
        return S_OK;
    size_t i = 0;
    // With leading digits switched off the first character must be a letter, so "9lab" fails and
    // so does "-lab". The cast matters: isalpha is undefined for negative char values.
    if (!AllowLeadingNumeric()) {
        if (!std::isalpha(static_cast<unsigned char>(name[0])))
            return E_FAIL;
        i = 1;
    }
    for (; i < len; ++i)
        if (name[i] == ' ' || name[i] == '"')
            return E_FAIL;
    return S_OK;
}

HRESULT CRouterData::ValidateRouterName(const char* name)
{
    if (name == nullptr)
        return E_FAIL;
    if (std::strchr(name, '*') != nullptr)
        return E_FAIL;
    // Brings in the length limit, the rule for the first character and the refusal of command
    // breakers; the tests after it only narrow the result further.
    if (FAILED(ValidateUserName(name)))
        return E_FAIL;
    // the longest host name a router takes: one its session follows in the router's prompt
    if (std::strlen(name) > kLongestRouterName)
        return E_FAIL;
    // The name becomes a file name and a registry key: letters, digits and hyphens only.
    for (const char* p = name; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '-')
            return E_FAIL;
    return S_OK;
}

// Used by both password setters and by DefaultPassword, so a stricter rule here also drops stored
// defaults that no longer meet it.
HRESULT CRouterData::ValidatePassword(const char* password)
{
    if (password == nullptr)
        return E_FAIL;
    // Secrets go into router commands: no line breaks, control characters or "|".
    if (devstore::HasCommandBreaker(password))
        return E_FAIL;
    size_t len = std::strlen(password);
    // The configuration file carries a secret of at most 127 characters.
    if (len > 127)
        return E_FAIL;
    if (len == 0 || len > 25)
        return S_OK;
    // Leading spaces are skipped so that the rule applies to the first visible character: with
    // leading digits off, "  7ab" is refused because of the 7 at index 2. A text of spaces alone
    // reaches the end and passes.
    size_t i = 0;
    while (i < len && password[i] == ' ')
        ++i;
    if (i < len && !AllowLeadingNumeric()) {
        if (!std::isalpha(static_cast<unsigned char>(password[i])))
            return E_FAIL;
        ++i;
    }
    // The rest must be printable ASCII, from space to tilde. The unsigned type keeps bytes above
    // 0x7F from turning negative in the comparison.
    for (; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(password[i]);
        if (c < 0x20 || c > 0x7E)
            return E_FAIL;
    }
    return S_OK;
}

// Builds the current folder, a slash, the router name and ".CFG", and cuts the middle rather than
// the extension when the buffer is small.
HRESULT CRouterData::GetDefCfgFileName(char* name, unsigned long size)
{
    if (name == nullptr)
        return E_POINTER;
    char folder[MAX_PATH + 1] = {};
    // The call returns 0 on failure and the size it needs when the buffer is too small, so both
    // cases fall back to ".".
    DWORD n = GetCurrentDirectory(sizeof folder, folder);
    std::string path = (n == 0 || n > MAX_PATH) ? std::string(".") : std::string(folder);
    path += "/";  // the name is shown to the user: the PC's own separator
    Locked([&] {
        path += m_strRouterName;
        return S_OK;
    });
    // With no room even for a terminator nothing is written, and this must be tested before size -
    // 5, which would wrap around in an unsigned type.
    if (size == 0)
        return S_OK;
    // Five places are kept for ".CFG" and the terminator. With size 20 the path is cut to 15
    // characters, and 15 + 4 + 1 fills the buffer exactly. With 5 or less the path is dropped and
    // only the extension remains to be copied.
    if (size > 5 && path.size() > size - 5)
        path.resize(size - 5);
    else if (size <= 5)
        path.clear();
    path += ".CFG";
    return devstore::CopyCut(path, name, size);
}

// ---- settings objects ----

HRESULT CRouterData::GetCurrentConnection(CCurrentConnection** out)
{
    if (out == nullptr)
        return E_POINTER;
    return Locked([&] {
        *out = m_pCurrentConnection;
        return S_OK;
    });
}

HRESULT CRouterData::GetKVTSettings(CKVTSettings** out)
{
    if (out == nullptr)
        return E_POINTER;
    return Locked([&] {
        *out = m_pKVTSettings;
        return S_OK;
    });
}

HRESULT CRouterData::GetRouterMBoard(CRouterMBoard** out)
{
    if (out == nullptr)
        return E_POINTER;
    return Locked([&] {
        *out = m_pRouterMBoard;
        return S_OK;
    });
}

HRESULT CRouterData::GetRouterNeighborhood(CRouterNeighborhood** out)
{
    if (out == nullptr)
        return E_POINTER;
    return Locked([&] {
        *out = m_pRouterNeighborhood;
        return S_OK;
    });
}

HRESULT CRouterData::GetOstraSystemService(COstraSystemService** out)
{
    if (out == nullptr)
        return E_POINTER;
    return Locked([&] {
        *out = m_pOstraSystemService;
        return S_OK;
    });
}

HRESULT CRouterData::GetServiceSelection(CServiceSelection** out)
{
    if (out == nullptr)
        return E_POINTER;
    return Locked([&] {
        *out = m_pServiceSelection;
        return S_OK;
    });
}

HRESULT CRouterData::GetSkippedDialogs(CSkippedDialogs** out)
{
    if (out == nullptr)
        return E_POINTER;
    return Locked([&] {
        *out = m_pSkippedDialogs;
        return S_OK;
    });
}

// ---- skipped dialogs ----

HRESULT CRouterData::GetUnreadableSecrets(std::vector<devstore::UnreadableSecret>* out)
{
    if (out == nullptr)
        return E_POINTER;
    return Locked([&] {
        *out = m_unreadableSecrets;
        return S_OK;
    });
}

// Returns S_OK whatever happens inside, so the caller should set *skipped beforehand: without a
// settings object and without a matching secret it is left alone.
HRESULT CRouterData::GetSkippedDialogSetting(char* stateName, int* skipped)
{
    Locked([&] {
        // The stored answer must come first, because the loop below overrides it with 0 where a
        // secret could not be read. In the other order the stored answer would win.
        if (m_pSkippedDialogs)
            m_pSkippedDialogs->GetDialogSkipped(stateName, skipped);
        // The page must ask again for what the file held but this PC cannot read.
        if (stateName && skipped)
            for (const auto& secret : m_unreadableSecrets)
                if (!secret.skipName.empty() && secret.skipName == stateName)
                    *skipped = 0;
        return S_OK;
    });
    return S_OK;
}

HRESULT CRouterData::SetSkippableStateVisited(char* stateName, int visited)
{
    Locked([&] {
        if (m_pSkippedDialogs)
            m_pSkippedDialogs->SetSkippableStateVisited(stateName, visited);
        return S_OK;
    });
    return S_OK;
}

// Its result does not tell whether the state was stored: S_OK comes back even when there is no
// settings object.
HRESULT CRouterData::SetStateSkipped(const char* stateName, int skipped)
{
    Locked([&] {
        if (m_pSkippedDialogs)
            m_pSkippedDialogs->SetDialogSkipped(stateName, skipped);
        return S_OK;
    });
    return S_OK;
}

HRESULT CRouterData::SetSkippableDialogStrings(CArray<CString, CString>* names)
{
    if (names == nullptr)
        return E_POINTER;
    Locked([&] {
        if (m_pSkippedDialogs == nullptr)
            return S_OK;
        // The new names replace the old ones, so an empty array leaves no skippable dialogs. The
        // array itself stays the caller's.
        m_pSkippedDialogs->ClearSkipableDlgArray();
        for (INT_PTR i = 0; i < names->GetSize(); ++i) {
            CString name = names->GetAt(i);
            // Reset for each name, so one whose setting is not filled in counts as not skipped and
            // does not take over the value of the name before it.
            int skipped = 0;
            m_pSkippedDialogs->GetDialogSkippableFromConfigFile(name, &skipped);
            m_pSkippedDialogs->SetDialogSkipped(name, skipped);
        }
        return S_OK;
    });
    return S_OK;
}

HRESULT CRouterData::GetSkippableDialogStrings(CArray<CString, CString>** names)
{
    if (names == nullptr)
        return E_POINTER;
    return Locked([&] {
        *names = m_pSkippableDialogs;
        return S_OK;
    });
}
