/*
 * Holds the settings of one bridge group on top of the CService base and moves them between
 * objects, ini files and archives. There are two ways in: the setters, four of which check a range
 * before SetField gets the value and a message id, and direct writes under Locked, used by plain
 * assignment, file reading and archive restoring. The numeric fields other than the spanning flag
 * start at -1, which their setters refuse, so only the direct way can carry an unset value along.
 * The CService part follows the own fields in files and archives.
 */
#include "Devstore/BridgingService.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/ServiceListOps.h"
#include "Localsys/IniFile.h"

using namespace devstore;

CBridgingService::CBridgingService(CRouterData** root) : CService(root) {}

CBridgingService::CBridgingService(CBridgingService& source) : CService(source)
{
    // This picks the overload for CBridgingService, so unset values of -1 reach the copy too,
    // which the setters would not let through.
    operator=(source);
}

CBridgingService::~CBridgingService() = default;

HRESULT CBridgingService::GetGroupNumber(int* value) { return GetField(m_nGroupNumber, value); }
HRESULT CBridgingService::SetGroupNumber(int value)
{
    // Both ends are allowed: 1 and 63 are stored, while 0 and 64 return E_INVALIDARG and leave the
    // field alone.
    if (value < 1 || value > 63)
        return E_INVALIDARG;
    return SetField(m_nGroupNumber, value, MT_DATA_BRIDGING_SERVICE_GROUP_NUMBER_CHANGED);
}
HRESULT CBridgingService::GetProtocol(PROTOCOL_TYPE* value) { return GetField(m_protocol, value); }
HRESULT CBridgingService::SetProtocol(PROTOCOL_TYPE value)
{
    // The check relies on the enumerators being consecutive, from PROTOCOL_UNKNOWN to
    // PROTOCOL_DEC. A protocol added after PROTOCOL_DEC would be refused until this bound is
    // changed.
    if (value < PROTOCOL_UNKNOWN || value > PROTOCOL_DEC)
        return E_INVALIDARG;
    return SetField(m_protocol, value, MT_DATA_BRIDGING_SERVICE_PROTOCOL_CHANGED);
}
HRESULT CBridgingService::GetForwardTime(int* value) { return GetField(m_nForwardTime, value); }
HRESULT CBridgingService::SetForwardTime(int value)
{
    if (value < 4 || value > 200)
        return E_INVALIDARG;
    return SetField(m_nForwardTime, value, MT_DATA_BRIDGING_SERVICE_FORWARD_TIME_CHANGED);
}
HRESULT CBridgingService::GetAgingTime(int* value) { return GetField(m_nAgingTime, value); }
HRESULT CBridgingService::SetAgingTime(int value)
{
    if (value < 10 || value > 1000000)
        return E_INVALIDARG;
    return SetField(m_nAgingTime, value, MT_DATA_BRIDGING_SERVICE_AGING_TIME_CHANGED);
}
HRESULT CBridgingService::GetSpanningDisabled(int* value) { return GetField(m_bSpanningDisabled, value); }
HRESULT CBridgingService::SetSpanningDisabled(int value)
{
    // There is no range check here, so the value is passed on as given.
    return SetField(m_bSpanningDisabled, value, MT_DATA_BRIDGING_SERVICE_SPANNING_DISABLED_CHANGED);
}

CBridgingService& CBridgingService::operator=(CBridgingService& source)
{
    if (&source == this)
        return *this;
    CService::operator=(static_cast<CService&>(source));
    int group = 0, forward = 0, aging = 0, spanning = 0;
    PROTOCOL_TYPE protocol = PROTOCOL_UNKNOWN;
    // One lock covers all five reads, so the values belong to the same moment. They go into locals
    // so that the source's lock is released before the own lock is taken; two objects assigned to
    // each other on two threads then do not wait for each other here.
    source.Locked([&] {
        group = source.m_nGroupNumber;
        protocol = source.m_protocol;
        forward = source.m_nForwardTime;
        aging = source.m_nAgingTime;
        spanning = source.m_bSpanningDisabled;
        return S_OK;
    });
    Locked([&] {
        m_nGroupNumber = group;
        m_protocol = protocol;
        m_nForwardTime = forward;
        m_nAgingTime = aging;
        m_bSpanningDisabled = spanning;
        return S_OK;
    });
    return *this;
}

CService& CBridgingService::operator=(CService& source)
{
    if (&source == this)
        return *this;
    // A source of another service type has none of these fields, so only the service part is
    // copied from it.
    if (auto* from = dynamic_cast<CBridgingService*>(&source)) {
        PROTOCOL_TYPE protocol = PROTOCOL_UNKNOWN;
        if (SUCCEEDED(from->GetProtocol(&protocol)))
            SetProtocol(protocol);
        int value = 0;
        if (SUCCEEDED(from->GetGroupNumber(&value)))
            SetGroupNumber(value);
        // If the source's forward time is still -1, the setter refuses it and the target keeps its
        // own, say 30. Plain assignment would store the -1. The refusal is ignored, and the
        // remaining fields are still copied.
        if (SUCCEEDED(from->GetForwardTime(&value)))
            SetForwardTime(value);
        if (SUCCEEDED(from->GetAgingTime(&value)))
            SetAgingTime(value);
        if (SUCCEEDED(from->GetSpanningDisabled(&value)))
            SetSpanningDisabled(value);
    }
    CService::operator=(source);
    return *this;
}

int CBridgingService::operator==(CService& other)
{
    if (!CService::operator==(other))
        return 0;
    auto* theirs = dynamic_cast<CBridgingService*>(&other);
    if (theirs == nullptr)
        return 0;
    // For the same object the field comparison can be skipped.
    if (theirs == this)
        return 1;
    // The protocol is compared separately because its getter takes a PROTOCOL_TYPE pointer and
    // does not fit the table below.
    PROTOCOL_TYPE pa = PROTOCOL_UNKNOWN, pb = PROTOCOL_UNKNOWN;
    if (FAILED(GetProtocol(&pa)) || FAILED(theirs->GetProtocol(&pb)) || pa != pb)
        return 0;
    // The four int getters share one signature, so a single loop can compare them. A new int field
    // has to be added here, or objects that differ only in that field would compare equal.
    HRESULT (CBridgingService::*getters[])(int*) = {
        &CBridgingService::GetGroupNumber, &CBridgingService::GetForwardTime, &CBridgingService::GetAgingTime,
        &CBridgingService::GetSpanningDisabled};
    for (auto get : getters) {
        int a = 0, b = 0;
        // The same getter runs on both objects; a failure on either side counts as a difference,
        // just as unequal values do.
        if (FAILED((this->*get)(&a)) || FAILED((theirs->*get)(&b)) || a != b)
            return 0;
    }
    return 1;
}

long CBridgingService::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // The chain stops at the first write that fails. The keys before it have been passed to
        // the file by then, and the service part is not written.
        bool ok = WriteIniInt(file, section, "GroupNumber", m_nGroupNumber) &&
                  WriteIniInt(file, section, "Protocol", m_protocol) &&
                  WriteIniInt(file, section, "ForwardTime", m_nForwardTime) &&
                  WriteIniInt(file, section, "AgingTime", m_nAgingTime) &&
                  WriteIniInt(file, section, "SpanningDisabled", m_bSpanningDisabled);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CService::SaveConfigFile(file, section);
}

long CBridgingService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // Each field is its own fallback, so a key missing from the section leaves that field
        // unchanged. Writing the fields directly also lets a saved -1 come back as -1, which the
        // setters would refuse.
        m_nGroupNumber = ReadIniInt(file, section, "GroupNumber", m_nGroupNumber);
        m_protocol = static_cast<PROTOCOL_TYPE>(ReadIniInt(file, section, "Protocol", m_protocol));
        m_nForwardTime = ReadIniInt(file, section, "ForwardTime", m_nForwardTime);
        m_nAgingTime = ReadIniInt(file, section, "AgingTime", m_nAgingTime);
        m_bSpanningDisabled = ReadIniInt(file, section, "SpanningDisabled", m_bSpanningDisabled);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CService::ReadConfigFile(file, section, kind);
}

long CBridgingService::OnSaveToArchive(CArchiver& ar)
{
    try {
        HRESULT hr = Locked([&] {
            // The restoring side reads five ints in exactly this order, with the protocol second.
            // A field added here needs the same place there.
            ar << m_nGroupNumber << static_cast<int>(m_protocol) << m_nForwardTime << m_nAgingTime
               << m_bSpanningDisabled;
            return S_OK;
        });
        if (FAILED(hr))
            return hr;
    } catch (const CArchiveException& e) {
        // The archive's own exception type is caught first so that ArchiveFailure can derive the
        // result from it; anything else thrown becomes a plain E_FAIL.
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnSaveToArchive(ar);
}

long CBridgingService::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        int group = 0, protocol = 0, forward = 0, aging = 0, spanning = 0;
        // All five values are extracted before the lock is taken. If the archive throws at the
        // third one, none of the fields has changed.
        ar >> group >> protocol >> forward >> aging >> spanning;
        Locked([&] {
            m_nGroupNumber = group;
            m_protocol = static_cast<PROTOCOL_TYPE>(protocol);
            m_nForwardTime = forward;
            m_nAgingTime = aging;
            m_bSpanningDisabled = spanning;
            return S_OK;
        });
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnRestoreFromArchive(ar);
}
