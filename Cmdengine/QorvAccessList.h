// Access-list pieces shared by the IP, NetBIOS, time-range and IPX list generators: the text of
// one entry, the list numbers, the binding in a connection (the firewall binds its rule set by
// the same rule) and the rewrite of a whole list.
//
// Numbers: the IP, NetBIOS and time-range lists are extended IP lists and share 100..199; each
// list's own number is its base (100, NetBIOS 120) plus 1 when it has inside connections or 2
// when it has only outside ones, plus 10 times the place of the first such connection's
// interface in the router's interface list. Lists are numbered in the order of the model's
// service list; a number that is taken or out of range gives the next free one. IPX lists share
// 900..999 the same way from 900 plus their identity. Disabled lists take no number.
#pragma once

#include "Devstore/IPAccessListProtocol.h"
#include "Platform/CString.h"
#include "Platform/WinTypes.h"

#include <string>
#include <string_view>

class CAccessListService;
class CCommandTarget;
class CIPAccessListEntry;
class CLayer2Node;
class CRouterData;
class CService;
class CTimeRangeAccListProtocol;

namespace cmdengine {

// One entry of an extended IP list as the generators write it.
struct AccessListEntry {
    PERMIT_OR_DENY_TYPE action = PERMIT_OR_DENY_NONE;
    SERVER_PROTOCOL_TYPE protocol = SERVER_PROTOCOL_NONE;
    std::string source, sourceMask, destination, destinationMask;
    int icmpMessage = -1, sourcePort = -1, destinationPort = -1, established = 0;
    std::string timeRange, timeRangeName;
};

AccessListEntry EntryOf(CIPAccessListEntry& entry);
AccessListEntry EntryOf(CTimeRangeAccListProtocol& entry);

// S_OK when the addresses and masks are dotted quads and a time-range name that is written is
// one word; E_INVALIDARG otherwise.
HRESULT CheckEntry(const AccessListEntry& entry);

// "permit " or "deny " (nothing for another value).
std::string ActionText(PERMIT_OR_DENY_TYPE action);

// "permit tcp any host 10.0.0.5 eq www" (after "access-list N "): action, protocol, source with
// its port, destination with its port, the ICMP message, " established", the time range.
std::string EntryText(const AccessListEntry& entry);
// The same for a time-range list: the entry holds inside the time range "TIME".
std::string TimeRangeEntryText(const AccessListEntry& entry);

// The number of an enabled IP, NetBIOS or time-range list of root (see the file comment):
// S_OK with it; S_FALSE and -1 for a list without connections, a disabled one or one whose
// connections have no interface in the model; E_FAIL when the lists need more numbers than
// 100..199 hold; the model's failure.
HRESULT ExtendedListNumber(CRouterData* root, CService* list, int* number);
// The number of an enabled IPX list (900..999); E_FAIL when more lists are enabled.
HRESULT IpxListNumber(CRouterData* root, CService* list, int* number);

// The direction guard (an access list or the firewall) is bound in at node: "in" at one of its
// inside connections; only when it has none, "out" at one of its outside ones; null elsewhere.
// S_OK or the model's failure.
template <class Guard>
HRESULT BindingDirection(Guard* guard, CLayer2Node* node, const char** direction)
{
    *direction = nullptr;
    int inside = 0, count = 0;
    HRESULT hr = guard->GetNumberOfInsideLayer2Nodes(&inside);
    if (FAILED(hr))
        return hr;
    const bool in = inside > 0;
    if (in)
        count = inside;
    else if (FAILED(hr = guard->GetNumberOfOutsideLayer2Nodes(&count)))
        return hr;
    for (int i = 0; i < count; ++i) {
        CLayer2Node* n = nullptr;
        if (FAILED(hr = in ? guard->GetInsideLayer2Node(i, &n) : guard->GetOutsideLayer2Node(i, &n)))
            return hr;
        if (n == node) {
            *direction = in ? "in" : "out";
            break;
        }
    }
    return S_OK;
}

// The binding of list number in the connection node (inside the interface's configuration):
// " ip access-group N in" on an inside connection; only for a list without inside connections,
// " ip access-group N out" on an outside one. Nothing for another node. S_OK or the failure.
HRESULT BindList(CAccessListService* list, CCommandTarget* target, CLayer2Node* node, int number);
// BindList with the list's own number, for an enabled IP, NetBIOS or time-range list that has
// one; S_OK and nothing sent otherwise. E_POINTER for null; the model's failure.
HRESULT BindExtendedList(CRouterData* root, CCommandTarget* target, CAccessListService* list, CLayer2Node* node);

// Whether listing (a router's running configuration) holds line indented under the interface
// named (its name as typed: case and blanks aside).
bool BoundIn(std::string_view listing, const std::string& name, const std::string& line);

// Replaces list number on the target by the entries of text (pieces ending in "\r\n|", the last
// may end without "|"), all under one holding of the connection lock: on a router reached over
// telnet or the console through an Ethernet interface that the list guards inbound, the list is
// first lifted from that interface; then "no access-list N" and the entries; then the binding is
// put back. S_OK, the first failing send's code, the model's failure.
HRESULT RewriteList(CRouterData* root, CCommandTarget* target, CAccessListService* list, int number,
                    const std::string& text);

// What sets the IP, NetBIOS and time-range lists apart when they are written.
struct ExtendedListForm {
    std::string (*entryText)(const AccessListEntry& entry);
    bool closingDeny;       // "access-list N deny ip any any" ends the list
    bool nothingWhenEmpty;  // a list without entries writes nothing (asked before its number)
};

// An enabled extended list with its own number rewritten whole (RewriteList): "access-list N "
// and the form's text of each entry that entryAt (the list's GetProtocol) reads. S_OK and
// nothing sent for a disabled list or one without a number; E_INVALIDARG for an entry that
// fails CheckEntry (nothing sent); the model's failure or the send's code.
template <class List, class Entry>
HRESULT WriteExtendedList(CRouterData* root, CCommandTarget* target, List* list, HRESULT (List::*entryAt)(int, Entry**),
                          const ExtendedListForm& form)
{
    int enabled = 0, count = 0, number = -1;
    HRESULT hr = list->GetServiceEnabled(&enabled);
    if (FAILED(hr) || !enabled)
        return hr;
    if (form.nothingWhenEmpty && (FAILED(hr = list->GetNumberOfProtocols(&count)) || count == 0))
        return hr;
    if (FAILED(hr = ExtendedListNumber(root, list, &number)) || number < 0)
        return FAILED(hr) ? hr : S_OK;
    if (!form.nothingWhenEmpty && FAILED(hr = list->GetNumberOfProtocols(&count)))
        return hr;
    std::string text;
    for (int i = 0; i < count; ++i) {
        Entry* entry = nullptr;
        if (FAILED(hr = (list->*entryAt)(i, &entry)))
            return hr;
        const AccessListEntry e = EntryOf(*entry);
        if (FAILED(hr = CheckEntry(e)))
            return hr;
        text += platform::FormatString("access-list %d ", number) + form.entryText(e) + "\r\n|";
    }
    if (form.closingDeny)
        text += platform::FormatString("access-list %d deny ip any any\r\n", number);
    return RewriteList(root, target, list, number, text);
}

} // namespace cmdengine
