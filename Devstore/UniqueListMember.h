// Base of every object of the router data model except the root: the owning root, a unique
// identity drawn from the root's counter, a lock of its own, and change messages on the bus with
// the root's group.
//
// Lock order of the whole model: the root's lock comes before any member's, and an owner's before
// those of the objects it owns (interface, layer-2 node, layer-3 node; line, switch, channel,
// call list, call; service, its records). While a member holds its lock it calls only into what
// it owns, and those calls keep the same rule: the root, the owner and other members are reached,
// and change messages sent, only after leaving the lock. The root may hold its lock while it
// reaches its members. Drawing an identity and reading the group take no lock, so a member may
// be made under its owner's lock.
#pragma once

#include "Devstore/ModelTypes.h"
#include "Parcelo/Archiver.h"
#include "Platform/Sync.h"
#include "Platform/WinTypes.h"

class CRouterData;
class CIniFile;
struct IProductManager;
struct IResourceManager;


class CUniqueListMember : public CArchiveObject {
public:
    // Registers with the root that *root leads to (a null root leaves the identity -1).
    explicit CUniqueListMember(CRouterData** root);
    // Registers with the source's root (a counter value is used up), then takes the source's
    // identity and root.
    CUniqueListMember(CUniqueListMember& source);
    ~CUniqueListMember() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    // Copies identity and root (a negative identity or null root in the source is not copied).
    virtual CUniqueListMember& operator=(CUniqueListMember& source);
    // 1 when both identities are readable and equal.
    virtual int operator==(CUniqueListMember& other);
    // Key "UniqueID" of the section.
    virtual long SaveConfigFile(CIniFile& file, const char* section);
    virtual long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type);

    HRESULT GetRouterDataPtr(CRouterData** out);
    HRESULT SetRouterDataPtr(CRouterData** root);
    // Puts this object and everything it owns on root; references to objects it does not own
    // are found again on root by their identities. E_POINTER for a null root.
    virtual HRESULT MoveToRoot(CRouterData* root);
    HRESULT GetUniqueID(long* out);
    HRESULT SetUniqueID(long id);

    // The router package's product manager (no reference added), or null.
    IProductManager* GetProductManager();
    // The package's resource manager with one reference for the caller, or null.
    IResourceManager* GetResourceManager();
    // The package's module, or null.
    HINSTANCE GetResourceHandle();

protected:
    // Sends message (0 sends nothing) with this object as parameter and the root's group.
    // Call it after leaving the lock. Always S_OK.
    HRESULT SendChangedMessage(unsigned int message, const char* file = __builtin_FILE(),
                               int line = __builtin_LINE());

    // Runs body under this object's lock; anything thrown answers E_FAIL.
    template <class F>
    HRESULT Locked(F&& body)
    {
        try {
            CCriticalSectionLock lock(&m_cs);
            return body();
        } catch (...) {
            return E_FAIL;
        }
    }

    // Reads a field under the lock. E_POINTER for a null out.
    template <class T>
    HRESULT GetField(const T& field, T* out)
    {
        if (out == nullptr)
            return E_POINTER;
        return Locked([&] {
            *out = field;
            return S_OK;
        });
    }
    // The setter pattern: store under the lock when the value differs, then send message
    // after leaving the lock.
    template <class T, class U>
    HRESULT SetField(T& field, const U& value, unsigned int message,
                     const char* file = __builtin_FILE(), int line = __builtin_LINE())
    {
        bool changed = false;
        HRESULT hr = Locked([&] {
            if (!(field == value)) {
                field = value;
                changed = true;
            }
            return S_OK;
        });
        if (FAILED(hr))
            return hr;
        if (changed)
            SendChangedMessage(message, file, line);
        return S_OK;
    }

    CRITICAL_SECTION m_cs;

private:
    void Register();

    CRouterData* m_pRouterData = nullptr;
    long m_lUniqueID = -1;
};
