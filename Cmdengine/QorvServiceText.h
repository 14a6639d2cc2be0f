// Pieces the service generators share: the kind checks every value passes (besides
// CheckCommandArgument) before it goes into a command, the router names of interfaces and
// connections, the readers of their show listings, the save that ends a generator's own
// dialogue, and its bus messages.
#pragma once

#include "Devstore/ModelTypes.h"
#include "Platform/WinTypes.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class CAsyncObject;
class CCommandTarget;
class CCurrentConnection;
class CInterface;
class CLayer2Node;
class CRouterData;

namespace cmdengine {

// Four decimal groups of 0..255: also "0.0.0.0", masks and inverse masks, which the address
// check of CommandValues.h refuses.
bool IsDottedQuad(const char* text);
// 1 to 8 hexadecimal digits (either case).
bool IsIpxNetwork(const char* text);
// An IPX network and node: "AA.0000.0c00.0001".
bool IsIpxAddress(const char* text);
// 1 to maxDigits decimal digits.
bool IsDecimalNumber(const char* text, size_t maxDigits);
// Letters, digits, '-' and '.'; 1 to 253 characters.
bool IsHostName(const char* text);

// Each line of text that holds key, in order, without its line end (a line that holds key twice
// counts once), at most max lines.
std::vector<std::string_view> LinesWith(std::string_view text, std::string_view key, size_t max);
// The dialer a listed line leaves by: the first number after "Di" ("Di1", "Dialer2"); -1 when
// the line names none.
int DialerOf(std::string_view line);

// S_OK when every value passes the argument check and is a dotted quad; E_POINTER for a null
// value; E_INVALIDARG otherwise.
HRESULT CheckAddresses(std::initializer_list<const char*> values);

// The interface's router name ("serial 0", "bri 0/1"). E_POINTER for null; the model's code.
HRESULT InterfaceName(CInterface* itf, std::string* name);
// Where a route or a translation leaves by a layer-2 node, from its place k (from 0) in its
// interface: "dialer k+1" on a basic-rate interface; otherwise the interface's name, followed
// by ".k+1" (the subinterface) for a Frame Relay node on a serial, CSU/DSU or T1 interface (on
// any interface when frOnAnyInterface). E_FAIL for a node without an interface or not in it.
HRESULT ConnectionName(CLayer2Node* node, bool frOnAnyInterface, std::string* name);

// The connections of the root's first basic-rate interface that lead to the provider and to the
// corporate network: of each destination the last node and its dialer number (its place + 1);
// null and 0 when there is none.
struct BRIDialers {
    CInterface* bri = nullptr;
    CLayer2Node* isp = nullptr;
    CLayer2Node* corporate = nullptr;
    int ispDialer = 0, corporateDialer = 0;
};
// E_FAIL without a basic-rate interface; the model's failure.
HRESULT FirstBRIDialers(CRouterData* root, BRIDialers* dialers);

// The root's current connection (and its type): the model's failure; E_FAIL without a connection.
HRESULT CurrentConnectionOf(CRouterData* root, CCurrentConnection** cc);
HRESULT CurrentConnectionType(CRouterData* root, CCurrentConnection** cc, CONNECTION_C_TYPE* type);
// What identifies the router the run opened first, as the current connection recorded it (empty:
// none yet); the failures of CurrentConnectionOf and the connection's.
HRESULT RecordedIdentity(CRouterData* root, CCurrentConnection** cc, std::string* recorded);

// Sends command unless the router does not know it. Over telnet or the console, question (the
// command's keyword and " ?") is typed first: a reply holding "Unrecognized" means the router
// does not know it; the half-typed line is wiped with Ctrl-U, so the question never runs, and
// 500 ms pass. The caller holds the connection lock. S_OK (also when not sent), E_ABORT, the
// send's code.
HRESULT SendIfKnown(CAsyncObject* request, CCommandTarget* target, CONNECTION_C_TYPE connection, const char* question,
                    const char* command);

// Whether the target is a file (E_POINTER; the target's code).
HRESULT IsFileTarget(CCommandTarget* target, bool* file);

// Saves the running configuration at the privileged prompt: on a router through
// CQorv::SaveRunningConfig, which needs the router's "[OK]"; a file takes the command. S_OK,
// E_FAIL for a save the router did not confirm, E_ABORT, the target's code.
HRESULT SaveConfiguration(CAsyncObject* request, CRouterData* root, CCommandTarget* target, DWORD group);

// One generator message on the bus, from source (the generator's source name).
void Notify(const char* source, DWORD message, LPARAM param, DWORD group, int line = __builtin_LINE());

// Sends a run of commands ("a\r\n|b\r\n") with MultiSend, the reply in a buffer of size.
HRESULT MultiSendText(CCommandTarget* target, const std::string& text, DWORD size = 1024);
// Sends the run of commands build writes, under the connection lock. S_OK and nothing sent when
// it writes nothing; build's failure (nothing sent); the send's code.
HRESULT SendBuiltText(CCommandTarget* target, const std::function<HRESULT(std::string*)>& build);

// Drops the last character (the final "|" of a run of commands).
void DropLast(std::string& text);

} // namespace cmdengine
