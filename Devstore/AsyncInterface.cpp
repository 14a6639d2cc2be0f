/*
 * Adds the start and end of a group to an interface and carries them through copying, comparing,
 * archiving and the configuration file. The setters go through SetField with a change message,
 * while typed assignment and loading store the values directly under the lock. Loading checks the
 * values in locals before it touches a field. The base class handles its own part, after these two
 * values when saving and loading.
 */
#include "Devstore/AsyncInterface.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Localsys/IniFile.h"

CAsyncInterface::CAsyncInterface(CRouterData** root) : CInterface(root) {}

CAsyncInterface::CAsyncInterface(CAsyncInterface& source) : CInterface(source)
{
    // Chooses the typed overload, so a start of -1 is copied too, which SetGroupStart would
    // refuse.
    CAsyncInterface::operator=(source);
}

CAsyncInterface::~CAsyncInterface() = default;

HRESULT CAsyncInterface::GetGroupStart(int* value) { return GetField(m_nGroupStart, value); }

HRESULT CAsyncInterface::SetGroupStart(int value)
{
    // The value -1 is only the initial state here: it can come back through loading or typed
    // assignment, but not through this setter.
    if (!(value >= 0))
        return E_INVALIDARG;
    return SetField(m_nGroupStart, value, MT_DATA_ASYNC_INTERFACE_GROUP_START_CHANGED);
}

HRESULT CAsyncInterface::GetGroupEnd(int* value) { return GetField(m_nGroupEnd, value); }

HRESULT CAsyncInterface::SetGroupEnd(int value)
{
    if (!(true))
        return E_INVALIDARG;
    return SetField(m_nGroupEnd, value, MT_DATA_ASYNC_INTERFACE_GROUP_END_CHANGED);
}

CInterface& CAsyncInterface::operator=(CInterface& source)
{
    if (&source == this)
        return *this;
    if (auto* other = dynamic_cast<CAsyncInterface*>(&source)) {
        int a{};
        // A refused value is not copied: if the source's start is -1 and this one is 4, this one
        // stays 4.
        if (SUCCEEDED(other->GetGroupStart(&a)))
            SetGroupStart(a);
        int b{};
        if (SUCCEEDED(other->GetGroupEnd(&b)))
            SetGroupEnd(b);
    }
    return CInterface::operator=(source);
}

CAsyncInterface& CAsyncInterface::operator=(CAsyncInterface& source)
{
    if (&source == this)
        return *this;
    // Naming the base class prevents virtual dispatch to the CInterface& override above, which
    // would go through the setters.
    CInterface::operator=(static_cast<CInterface&>(source));
    int a{};
    int b{};
    source.GetGroupStart(&a);
    source.GetGroupEnd(&b);
    // Both values are stored under one lock, so a reader holding that lock cannot meet a new start
    // with an old end.
    Locked([&] {
        m_nGroupStart = a;
        m_nGroupEnd = b;
        return S_OK;
    });
    return *this;
}

int CAsyncInterface::operator==(CInterface& other)
{
    if (!CInterface::operator==(other))
        return 0;
    auto* o = dynamic_cast<CAsyncInterface*>(&other);
    // An interface of another kind is unequal even when the base parts match.
    if (o == nullptr)
        return 0;
    int a1{}, a2{};
    int b1{}, b2{};
    if (FAILED(GetGroupStart(&a1)) || FAILED(o->GetGroupStart(&a2)) || FAILED(GetGroupEnd(&b1)) ||
        FAILED(o->GetGroupEnd(&b2)))
        return 0;
    return a1 == a2 && b1 == b2 ? 1 : 0;
}

long CAsyncInterface::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        ar << static_cast<int>(m_nGroupStart) << static_cast<int>(m_nGroupEnd);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CInterface::OnSaveToArchive(ar);
}

long CAsyncInterface::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // Both numbers are read into locals first, so a refused start leaves both fields
        // unchanged.
        int a = 0, b = 0;
        ar >> a >> b;
        int v = a;
        // Unlike the setter, this accepts -1, since an interface whose start was never set is
        // saved with that value. A start of -2 ends the restore with E_FAIL.
        if (!(v == -1 || v >= 0))
            return E_FAIL;
        v = b;
        if (!(true))
            return E_FAIL;
        m_nGroupStart = static_cast<int>(a);
        m_nGroupEnd = static_cast<int>(b);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CInterface::OnRestoreFromArchive(ar);
}

long CAsyncInterface::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // The end is written only if writing the start succeeded; either failure also keeps the
        // base part from being written.
        bool ok = devstore::WriteIniInt(file, section, "GroupStart", m_nGroupStart) &&
                  devstore::WriteIniInt(file, section, "GroupEnd", m_nGroupEnd);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CInterface::SaveConfigFile(file, section);
}

long CAsyncInterface::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // The present value serves as the default for a missing key. As in OnRestoreFromArchive,
        // the fields change only after the check on the start has passed.
        int a = devstore::ReadIniInt(file, section, "GroupStart", m_nGroupStart);
        int b = devstore::ReadIniInt(file, section, "GroupEnd", m_nGroupEnd);
        int v = a;
        if (!(v == -1 || v >= 0))
            return E_FAIL;
        v = b;
        if (!(true))
            return E_FAIL;
        m_nGroupStart = static_cast<int>(a);
        m_nGroupEnd = static_cast<int>(b);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CInterface::ReadConfigFile(file, section, type);
}
