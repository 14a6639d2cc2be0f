// IP-style access-list entries (the IP, NetBIOS and time-range lists): adding one from values to
// an IP or NetBIOS list, and the archive and file forms of the values every entry carries.
#pragma once

#include "Devstore/IPAccessListProtocol.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/ServiceListOps.h"
#include "Localsys/IniFile.h"
#include "Parcelo/Archiver.h"

namespace devstore {

// Sets the entry's time range when the keyword is "time-range" in any case and the name is
// not empty; the keyword is kept in lower case.
inline void FillTimeRange(CIPAccessListEntry& entry, const char* timeRange, const char* timeRangeName)
{
    CString keyword(timeRange);
    keyword.MakeLower();
    if (keyword == "time-range" && timeRangeName[0] != '\0') {
        entry.TimeRange = keyword;
        entry.TimeRangeName = timeRangeName;
    }
}

// Checks the values, appends a new entry and fills it under the list owner's lock. Null time
// range texts answer E_POINTER (empty texts stand for none).
template <class T>
HRESULT AddIPEntry(CRITICAL_SECTION* cs, std::vector<T*>& list, CRouterData* root, PERMIT_OR_DENY_TYPE action,
                   SERVER_PROTOCOL_TYPE protocol, const char* source, const char* sourceMask,
                   const char* destination, const char* destinationMask, unsigned long portOrMessage,
                   unsigned long destinationPort, const char* timeRange, const char* timeRangeName)
{
    HRESULT hr = CheckEntryValues(action, protocol, source, sourceMask, destination, destinationMask, portOrMessage);
    if (FAILED(hr))
        return hr;
    if (timeRange == nullptr || timeRangeName == nullptr)
        return E_POINTER;
    if (BreaksCommand({timeRangeName}))
        return E_INVALIDARG;
    T* entry = nullptr;
    hr = ListAddNew(cs, list, root, &entry);
    if (FAILED(hr))
        return hr;
    return Guarded(cs, [&] {
        FillEntry(*entry, action, protocol, source, sourceMask, destination, destinationMask, portOrMessage,
                  destinationPort);
        FillTimeRange(*entry, timeRange, timeRangeName);
        return S_OK;
    });
}

// ---- the values every entry carries ----
// Action, protocol, the four address texts, ICMP message and both ports: in this order in an
// archive, and under their member names as keys in a file section. Called under the entry's lock.

template <class T>
void SaveEntryValues(T& entry, CArchiver& ar)
{
    ar << static_cast<int>(entry.PermitOrDeny) << static_cast<int>(entry.Protocol) << entry.Source.GetText()
       << entry.SourceMask.GetText() << entry.Destination.GetText() << entry.DestinationMask.GetText()
       << entry.ICMPMessage << entry.SourcePort << entry.DestinationPort;
}

// The values as read from an archive, before they are taken.
struct ArchivedEntryValues {
    int action = 0, protocol = 0, icmp = -1, sourcePort = -1, destinationPort = -1;
    CString source, sourceMask, destination, destinationMask;
};

// A text that would break a router command throws std::invalid_argument.
inline ArchivedEntryValues RestoreEntryValues(CArchiver& ar)
{
    ArchivedEntryValues v;
    ar >> v.action >> v.protocol >> v.source >> v.sourceMask >> v.destination >> v.destinationMask >> v.icmp >>
        v.sourcePort >> v.destinationPort;
    for (const CString* text : {&v.source, &v.sourceMask, &v.destination, &v.destinationMask})
        CommandSafe(text->Str());
    return v;
}

template <class T>
void TakeEntryValues(T& entry, const ArchivedEntryValues& v)
{
    entry.PermitOrDeny = static_cast<PERMIT_OR_DENY_TYPE>(v.action);
    entry.Protocol = static_cast<SERVER_PROTOCOL_TYPE>(v.protocol);
    entry.Source = v.source;
    entry.SourceMask = v.sourceMask;
    entry.Destination = v.destination;
    entry.DestinationMask = v.destinationMask;
    entry.ICMPMessage = v.icmp;
    entry.SourcePort = v.sourcePort;
    entry.DestinationPort = v.destinationPort;
}

template <class T>
bool WriteEntryValues(T& entry, CIniFile& file, const char* section)
{
    return WriteIniString(file, section, "Source", entry.Source) &&
           WriteIniString(file, section, "SourceMask", entry.SourceMask) &&
           WriteIniString(file, section, "Destination", entry.Destination) &&
           WriteIniString(file, section, "DestinationMask", entry.DestinationMask) &&
           WriteIniInt(file, section, "PermitOrDeny", entry.PermitOrDeny) &&
           WriteIniInt(file, section, "Protocol", entry.Protocol) &&
           WriteIniInt(file, section, "ICMPMessage", entry.ICMPMessage) &&
           WriteIniInt(file, section, "SourcePort", entry.SourcePort) &&
           WriteIniInt(file, section, "DestinationPort", entry.DestinationPort);
}

// A text read from the file that would break a router command throws std::invalid_argument.
inline CString ReadEntryText(CIniFile& file, const char* section, const char* key, const CString& present)
{
    return CString(CommandSafe(ReadIniString(file, section, key, present.Str(), CIniFile::kMaxText)));
}

// Absent keys keep the present values.
template <class T>
void ReadEntryValues(T& entry, CIniFile& file, const char* section)
{
    auto number = [&](const char* key, int present) { return ReadIniInt(file, section, key, present); };
    entry.Source = ReadEntryText(file, section, "Source", entry.Source.GetText());
    entry.SourceMask = ReadEntryText(file, section, "SourceMask", entry.SourceMask.GetText());
    entry.Destination = ReadEntryText(file, section, "Destination", entry.Destination.GetText());
    entry.DestinationMask = ReadEntryText(file, section, "DestinationMask", entry.DestinationMask.GetText());
    entry.PermitOrDeny = static_cast<PERMIT_OR_DENY_TYPE>(number("PermitOrDeny", entry.PermitOrDeny));
    entry.Protocol = static_cast<SERVER_PROTOCOL_TYPE>(number("Protocol", entry.Protocol));
    entry.ICMPMessage = number("ICMPMessage", entry.ICMPMessage);
    entry.SourcePort = number("SourcePort", entry.SourcePort);
    entry.DestinationPort = number("DestinationPort", entry.DestinationPort);
}

}  // namespace devstore
