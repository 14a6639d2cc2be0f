// The access-list generators (IP, NetBIOS, time range, IPX): entry texts, numbering and its
// limits, bindings, the rewrite under the guard of the PC's own interface on the router
// simulator, and the time-range keep-current sequence.
#include "Cmdengine/QorvAccessList.h"
#include "Cmdengine/QorvIPAccessListService.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/IPAccessListService.h"
#include "Devstore/IPXAccessListService.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/NetBiosAccessListService.h"
#include "Devstore/PPPNode.h"
#include "Devstore/TimeRangeAccListService.h"
#include "ServiceSimTestSupport.h"

#include <regex>

using service_gen::Configure;
using service_gen::ConfigureAfter;

namespace {

// Builds access lists in a router model, runs their generators and compares the commands that come
// out, first as written text and then as lines the router simulator received. An Entry is one row
// of test data, which Add copies into a new record of the list under test. A list's number depends
// on which other lists of the model are enabled and bound, so adding or binding one more list in a
// test can shift the numbers expected later in it. The router fixtures log in during SetUp, and
// each run marks the received lines first, so that Sent starts at that run.
struct Entry {
    PERMIT_OR_DENY_TYPE action;
    SERVER_PROTOCOL_TYPE protocol;
    const char *source, *sourceMask, *destination, *destinationMask;
    // A port or icmp of -1 leaves that part out of the command. With sourcePort -1 and
    // destinationPort 80 the line has only "eq www", after the destination.
    int sourcePort, destinationPort, icmp, established;
    const char *timeRange, *timeRangeName;
};

// The caller names both the list and the record type, because AddProtocol hands back a record of a
// different class for each kind of list. A failed ASSERT leaves only this function, so the test
// goes on with the entry missing.
template <class List, class Record>
void Add(List* list, const Entry& e)
{
    Record* r = nullptr;
    ASSERT_EQ(list->AddProtocol(&r), S_OK);
    r->PermitOrDeny = e.action;
    r->Protocol = e.protocol;
    r->Source = e.source;
    r->SourceMask = e.sourceMask;
    r->Destination = e.destination;
    r->DestinationMask = e.destinationMask;
    r->SourcePort = e.sourcePort;
    r->DestinationPort = e.destinationPort;
    r->ICMPMessage = e.icmp;
    r->Established = e.established;
    // The time-range record gets neither field: the branch is dropped at compile time for that
    // type, so an Entry's timeRange and timeRangeName have no effect there.
    if constexpr (!std::is_same_v<Record, CTimeRangeAccListProtocol>) {
        r->TimeRange = e.timeRange;
        r->TimeRangeName = e.timeRangeName;
    }
}

constexpr const char* kAny = "0.0.0.0";
constexpr const char* kAnyMask = "255.255.255.255";

class AccessLists : public service_gen::FileFixture {
protected:
    CIPAccessListService* IPList() { return m_build->Service<CIPAccessListService>(SERVICE_IPACCESSLIST); }
    int Number(CService* list)
    {
        // Starts at -2 because -1 is a real answer, the one for a list without a number. A call
        // that succeeds but leaves n alone would show up as -2.
        int n = -2;
        EXPECT_TRUE(SUCCEEDED(cmdengine::ExtendedListNumber(m_root.get(), list, &n)));
        return n;
    }
    // Returns what the list's generator writes for one node, which is the binding command or
    // nothing. The entries come from ConfigureAfter instead, so a test has to check the two
    // separately.
    std::string Bind(CService* list, CLayer2Node* node)
    {
        return Written(list, [node](CQorvService& g, CAsyncObject* r, CRouterData* root, CCommandTarget* t) {
            return g.ConfigureLayer2Node(r, root, t, node);
        });
    }
};

TEST_F(AccessLists, IPListEntriesAreRewrittenAndClosed)
{
    // The expected lines keep the generators' exact spacing, such as the blank after "eq 137" and
    // the two before "established", since the whole text is compared. The rows also cover the
    // translations: protocol FTP becomes tcp, port 21 becomes ftp, ICMP message 2 becomes echo,
    // while 53 and 137 stay numbers.
    struct Case {
        Entry entry;
        const char* line;
    } cases[] = {
        {{PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_TCP, kAny, kAnyMask, "10.0.0.5", "0.0.0.0", -1, 80, -1, 0, "", ""},
         "permit tcp any host 10.0.0.5 eq www"},
        {{PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_ICMP, kAny, kAnyMask, kAny, kAnyMask, -1, -1, 2, 0, "", ""},
         "permit icmp any any echo"},
        {{PERMIT_OR_DENY_DENY, SERVER_PROTOCOL_UDP, "10.0.0.0", "0.0.0.255", kAny, kAnyMask, 53, 137, -1, 0, "", ""},
         "deny udp 10.0.0.0 0.0.0.255 eq 53 any eq 137 "},
        {{PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_FTP, kAny, kAnyMask, "10.0.0.9", "0.0.0.0", 21, -1, -1, 1, "", ""},
         "permit tcp any eq ftp host 10.0.0.9  established"},
        {{PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, kAny, kAnyMask, kAny, kAnyMask, -1, -1, -1, 0, "Time-Range",
          "work"},
         "permit ip any any  time-range work"},
    };
    CLayer2Node* lan = m_build->LAN(0, "10.0.0.1");
    for (const Case& c : cases) {
        CIPAccessListService* list = IPList();
        // The outside binding on the Ethernet node leads to number 102; an inside one there would
        // give 101.
        ASSERT_EQ(list->AddOutsideLayer2Node(&lan), S_OK);
        Add<CIPAccessListService, CIPAccessListProtocol>(list, c.entry);
        EXPECT_EQ(Written(list, ConfigureAfter), std::string("no access-list 102\r\naccess-list 102 ") + c.line +
                                                     "\r\naccess-list 102 deny ip any any\r\n");
        // The list has to go before the next pass, or it would still hold 102 and the next list
        // would move on to another number. ReleaseService takes the address of a CService pointer,
        // hence the extra variable.
        CService* done = list;
        m_root->ReleaseService(&done);
    }
}

TEST_F(AccessLists, WhatIsWrittenForEmptyDisabledAndBadLists)
{
    CLayer2Node* lan = m_build->LAN(0, "10.0.0.1");
    CIPAccessListService* list = IPList();
    EXPECT_EQ(Written(list, ConfigureAfter), "");  // no connection: no number, nothing written
    // Being bound is enough to get a number. A bound list without entries still replaces the old
    // list and writes the closing deny.
    ASSERT_EQ(list->AddInsideLayer2Node(&lan), S_OK);
    EXPECT_EQ(Written(list, ConfigureAfter), "no access-list 101\r\naccess-list 101 deny ip any any\r\n");
    // The source carries a second word, which would end up as an extra keyword in the command. The
    // whole list is refused and not even the "no access-list" line is written, so the check has to
    // come before the first output.
    Add<CIPAccessListService, CIPAccessListProtocol>(list, {PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, "10.0.0.0 log",
                                                            "0.0.0.255", kAny, kAnyMask, -1, -1, -1, 0, "", ""});
    EXPECT_EQ(Written(list, ConfigureAfter, E_INVALIDARG), "");
    // The bad entry is still in the list, so this also shows that a disabled list writes nothing,
    // whatever it holds.
    list->SetServiceEnabled(0);
    EXPECT_EQ(Written(list, ConfigureAfter), "");
    EXPECT_EQ(Bind(list, lan), "");
}

TEST_F(AccessLists, NumbersStayInRangeAndUnique)
{
    CLayer2Node* lan0 = m_build->LAN(0, "10.0.0.1");
    m_build->LAN(1, "10.1.0.1");
    CLayer2Node* wan = m_build->Node(m_build->Interface(INTERFACE_SERIAL, 0), LAYER_2_HDLC, DEST_ISP);
    // Takes the node pointer by value, so AddInsideLayer2Node gets the address of a copy and the
    // test's own pointers stay as they are.
    auto inside = [](CAccessListService* l, CLayer2Node* n) { EXPECT_EQ(l->AddInsideLayer2Node(&n), S_OK); };
    CIPAccessListService* a = IPList();
    inside(a, lan0);
    CIPAccessListService* b = IPList();
    ASSERT_EQ(b->AddOutsideLayer2Node(&lan0), S_OK);
    CIPAccessListService* c = IPList();
    inside(c, wan);
    auto* d = m_build->Service<CNetBiosAccessListService>(SERVICE_NETBIOSACCESSLIST);
    inside(d, lan0);
    auto* e = m_build->Service<CTimeRangeAccListService>(SERVICE_TIMERANGEACCLIST);
    inside(e, lan0);
    CIPAccessListService* off = IPList();
    inside(off, lan0);
    off->SetServiceEnabled(0);
    CIPAccessListService* f = IPList();
    inside(f, lan0);
    CIPAccessListService* loose = IPList();
    // own numbers 101, 102, 121, 121, 101, -, 101, -: a taken number gives the next free one
    EXPECT_EQ(Number(a), 101);
    EXPECT_EQ(Number(b), 102);
    EXPECT_EQ(Number(c), 121);
    // The NetBIOS list would take 121, but c on the serial node already has it, so it moves on to
    // 122.
    EXPECT_EQ(Number(d), 122);
    // This list starts from 101 as well. 101 and 102 are taken by a and b, which leaves 103; f
    // then finds 103 taken too and gets 104.
    EXPECT_EQ(Number(e), 103);
    EXPECT_EQ(Number(off), -1);
    EXPECT_EQ(Number(f), 104);
    EXPECT_EQ(Number(loose), -1);
    // The generator's own answer must agree with ExtendedListNumber, or bindings and entries could
    // name different lists. The cast to a reference throws if the generator is of another class.
    EXPECT_EQ(dynamic_cast<CQorvIPAccessListService&>(*service_gen::GeneratorOf(m_group, f))
                  .GetAccessListNumber(m_root.get()),
              104);
    // The binding carries the number finally assigned, 104, not the 101 that the list started
    // from.
    EXPECT_EQ(Bind(f, lan0), " ip access-group 104 in\r\n");

    // a model that needs more numbers than the range holds is refused, every list of it
    for (int i = 0; i < 95; ++i)
        inside(IPList(), lan0);
    // Starts at 0 to show that a failing call sets the number to -1. Six lists had numbers before
    // the loop, so 101 now ask for one. List a fails too, although it had 101 before, because the
    // numbers are worked out for the model as a whole.
    int n = 0;
    EXPECT_EQ(cmdengine::ExtendedListNumber(m_root.get(), a, &n), E_FAIL);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(Written(a, ConfigureAfter, E_FAIL), "");
    // Spelled out instead of calling Bind, which has no way to pass the expected E_FAIL. The
    // binding must fail along with the entries, or the interface would point to a list that was
    // never written.
    EXPECT_EQ(Written(
                  a,
                  [lan0](CQorvService& g, CAsyncObject* r, CRouterData* root, CCommandTarget* t) {
                      return g.ConfigureLayer2Node(r, root, t, lan0);
                  },
                  E_FAIL),
              "");
}

TEST_F(AccessLists, BindingsInOrOut)
{
    CLayer2Node* lan = m_build->LAN(0, "10.0.0.1");
    CLayer2Node* other = m_build->LAN(1, "10.1.0.1");
    CIPAccessListService* both = IPList();
    ASSERT_EQ(both->AddInsideLayer2Node(&lan), S_OK);
    ASSERT_EQ(both->AddOutsideLayer2Node(&other), S_OK);
    EXPECT_EQ(Bind(both, lan), " ip access-group 101 in\r\n");
    // A list that has an inside node is bound there only, so its outside node gets no command.
    EXPECT_EQ(Bind(both, other), "");
    auto* netbios = m_build->Service<CNetBiosAccessListService>(SERVICE_NETBIOSACCESSLIST);
    ASSERT_EQ(netbios->AddOutsideLayer2Node(&other), S_OK);
    EXPECT_EQ(Bind(netbios, other), " ip access-group 132 out\r\n");
    EXPECT_EQ(Bind(netbios, lan), "");
    Add<CNetBiosAccessListService, CNetBiosAccessListProtocol>(
        netbios, {PERMIT_OR_DENY_DENY, SERVER_PROTOCOL_TCP, kAny, kAnyMask, kAny, kAnyMask, -1, 137, -1, 0, "", ""});
    // The text ends after the entry: unlike the IP and time-range lists, the NetBIOS list gets no
    // closing "deny ip any any".
    EXPECT_EQ(Written(netbios, ConfigureAfter), "no access-list 132\r\naccess-list 132 deny tcp any any eq 137 \r\n");
}

TEST_F(AccessLists, TimeRangeListAndIPXList)
{
    auto* window = m_build->Service<CTimeRangeAccListService>(SERVICE_TIMERANGEACCLIST);
    CLayer2Node* lan = m_build->LAN(0, "10.0.0.1");
    ASSERT_EQ(window->AddInsideLayer2Node(&lan), S_OK);
    EXPECT_EQ(Written(window, ConfigureAfter), "");  // no entries: not even the closing deny
    // Adds the single entry that the next check expects, tied to the time range TIME. The same
    // list wrote nothing just before, so the closing deny depends on there being an entry.
    ASSERT_EQ(window->GenerateTimeRangeAccessList(), S_OK);
    EXPECT_EQ(Written(window, ConfigureAfter), "no access-list 101\r\n"
                                               "access-list 101 permit ip any any  time-range TIME \r\n"
                                               "access-list 101 deny ip any any\r\n");
    EXPECT_EQ(Bind(window, lan), " ip access-group 101 in\r\n");

    auto* ipx = m_build->Service<CIPXAccessListService>(SERVICE_IPXACCESSLIST);
    // The unique ID decides the IPX number: 205 leads to 905. The ID 5 further down leads to 905
    // as well, and since that is taken the second list gets 906.
    ASSERT_EQ(ipx->SetUniqueID(205), S_OK);
    CIPXAccessListProtocol* entry = nullptr;
    ASSERT_EQ(ipx->AddProtocol(&entry), S_OK);
    entry->PermitOrDeny = PERMIT_OR_DENY_PERMIT;
    ASSERT_EQ(ipx->AddProtocol(&entry), S_OK);
    entry->PermitOrDeny = PERMIT_OR_DENY_DENY;
    EXPECT_EQ(Written(ipx, Configure), "no access-list 905\r\naccess-list 905 permit \r\naccess-list 905 deny \r\n");
    auto* clash = m_build->Service<CIPXAccessListService>(SERVICE_IPXACCESSLIST);
    ASSERT_EQ(clash->SetUniqueID(5), S_OK);
    // An IPX list without entries still removes the old list of its number, and no deny follows.
    EXPECT_EQ(Written(clash, Configure), "no access-list 906\r\n");
    EXPECT_EQ(Bind(ipx, lan), "");
}

// On the router: the list is lifted from the PC's own Ethernet interface while it is rewritten,
// and nothing of an older list with the same number stays.
class AccessListsOnRouter : public service_gen::SimServiceFixture {
protected:
    // The base SetUp must run first, as it creates m_build and logs in. Marking Ethernet 0 as the
    // interface the PC is connected to is what makes the generators lift the binding around a
    // rewrite.
    void SetUp() override
    {
        SimServiceFixture::SetUp();
        m_lan = m_build->LAN(0, "10.0.0.1");
        CInterface* eth = nullptr;
        ASSERT_EQ(m_root->GetInterface(&eth, INTERFACE_ETHERNET, 0, -1), S_OK);
        ASSERT_EQ(m_cc->SetConnectedInterface(eth), S_OK);
    }
    // Run puts the session into configuration mode before it marks the received lines, so Sent
    // begins with the first command of the rewrite.
    HRESULT After(CService* service) { return Run(service, QORV_STATE_CONFIG, ConfigureAfter); }
    CLayer2Node* m_lan = nullptr;
};

TEST_F(AccessListsOnRouter, RewriteUnbindsAndRebindsThePCsInterface)
{
    auto* ip = m_build->Service<CIPAccessListService>(SERVICE_IPACCESSLIST);
    auto* netbios = m_build->Service<CNetBiosAccessListService>(SERVICE_NETBIOSACCESSLIST);
    auto* window = m_build->Service<CTimeRangeAccListService>(SERVICE_TIMERANGEACCLIST);
    struct Case {
        CAccessListService* list;
        // The lists are bound one at a time in this order. The time-range list would start from
        // 101, but the IP list has that by then, so 102 is expected.
        int number;
    } cases[] = {{ip, 101}, {netbios, 121}, {window, 102}};
    for (const Case& c : cases) {
        ASSERT_EQ(c.list->AddInsideLayer2Node(&m_lan), S_OK);
        const std::string n = std::to_string(c.number);
        for (const char* network : {"10.9.0.0", "10.8.0.0"}) {
            // The casts find the concrete class, since Add needs the matching record type.
            // RemoveProtocol(0) runs before anything was added on the first pass, so its result is
            // not looked at.
            if (auto* l = dynamic_cast<CIPAccessListService*>(c.list)) {
                l->RemoveProtocol(0);
                Add<CIPAccessListService, CIPAccessListProtocol>(l, {PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, network,
                                                                     "0.0.255.255", kAny, kAnyMask, -1, -1, -1, 0, "",
                                                                     ""});
            } else if (auto* nb = dynamic_cast<CNetBiosAccessListService*>(c.list)) {
                nb->RemoveProtocol(0);
                Add<CNetBiosAccessListService, CNetBiosAccessListProtocol>(nb, {PERMIT_OR_DENY_DENY, SERVER_PROTOCOL_IP,
                                                                                network, "0.0.255.255", kAny, kAnyMask,
                                                                                -1, -1, -1, 0, "", ""});
            } else if (auto* tr = dynamic_cast<CTimeRangeAccListService*>(c.list)) {
                tr->RemoveProtocol(0);
                Add<CTimeRangeAccListService, CTimeRangeAccListProtocol>(tr, {PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP,
                                                                              network, "0.0.255.255", kAny, kAnyMask,
                                                                              -1, -1, -1, 0, "", ""});
            }
            ASSERT_EQ(After(c.list), S_OK) << n;
            const auto sent = Sent();
            // Covers the indexes used below: four lines from the front and three from the back.
            // With a shorter result, size() - 3 could wrap round, as it is unsigned.
            ASSERT_GE(sent.size(), 7u) << n;
            // The order protects the PC's own connection. The binding goes before the list is
            // deleted and comes back after the last entry, so traffic through this interface never
            // meets a half-written list.
            EXPECT_EQ(sent[0], "interface ethernet 0");
            EXPECT_EQ(sent[1], "no ip access-group " + n + " in");
            EXPECT_EQ(sent[2], "exit");
            EXPECT_EQ(sent[3], "no access-list " + n);
            EXPECT_EQ(sent[sent.size() - 3], "interface ethernet 0");
            EXPECT_EQ(sent[sent.size() - 2], "ip access-group " + n + " in");
            EXPECT_EQ(sent.back(), "exit");
        }
        // the router lists only the entries of the last rewrite
        GoTo(QORV_STATE_PRIVILEGED);
        std::vector<char> lists(8192, '\0');
        ASSERT_EQ(m_router.Send("show access-lists\r\n", lists.data(), 8192), S_OK);
        const std::string shown = lists.data();
        const std::string header = "Extended IP access list " + n + "\r\n";
        const size_t at = shown.find(header);
        ASSERT_NE(at, std::string::npos) << shown;
        const size_t end = shown.find("access list", at + header.size());
        const std::string entries =
            shown.substr(at + header.size(), end == std::string::npos ? std::string::npos : end - at - header.size());
        EXPECT_NE(entries.find("ip 10.8.0.0 0.0.255.255 any"), std::string::npos) << entries;
        EXPECT_EQ(entries.find("10.9.0.0"), std::string::npos) << entries;
        const std::string config = m_sim->RunningConfig();
        EXPECT_NE(config.find(" ip access-group " + n + " in"), std::string::npos) << n;
    }
}

// A rewrite whose entry the router refuses, within a run that read what the router held: the list
// the router held comes back, and so does its binding on the PC's interface.
TEST_F(AccessListsOnRouter, ARefusedRewriteGetsTheOldListAndItsBindingBack)
{
    auto* ip = m_build->Service<CIPAccessListService>(SERVICE_IPACCESSLIST);
    ASSERT_EQ(ip->AddInsideLayer2Node(&m_lan), S_OK);
    Add<CIPAccessListService, CIPAccessListProtocol>(ip, {PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, "10.9.0.0",
                                                          "0.0.255.255", kAny, kAnyMask, -1, -1, -1, 0, "", ""});
    ASSERT_EQ(After(ip), S_OK);
    const std::string before = m_sim->RunningConfig();
    // Makes sure the snapshot really holds the list and its binding; otherwise the comparison at
    // the end could pass with both missing.
    ASSERT_NE(before.find("access-list 101 permit ip 10.9.0.0 0.0.255.255 any"), std::string::npos) << before;
    ASSERT_NE(before.find(" ip access-group 101 in"), std::string::npos) << before;

    ip->RemoveProtocol(0);
    Add<CIPAccessListService, CIPAccessListProtocol>(ip, {PERMIT_OR_DENY_PERMIT, SERVER_PROTOCOL_IP, "10.8.0.0",
                                                          "0.0.255.255", kAny, kAnyMask, -1, -1, -1, 0, "", ""});
    // Hands the target the configuration as it was before the rewrite, which is where the old list
    // can be restored from.
    m_router.KeepRunListing(before);
    // The refusal comes at the new entry, when "no access-list 101" has already been sent, so the
    // old list has to be entered again. The text "%Error" is not among the marks that Refused
    // looks for, so the check in TearDown still passes.
    m_sim->RefuseAtCommand("access-list 101 permit ip 10.8.0.0", "%Error: not taken");
    // The caller still gets the refusal as the result, even though the router is put back as it
    // was.
    EXPECT_EQ(After(ip), CMDTARGET_E_REFUSED);
    m_router.KeepRunListing({});
    const std::string after = m_sim->RunningConfig();
    // Comparing the whole configuration covers the entries, the binding and any leftovers of the
    // failed rewrite at once.
    EXPECT_EQ(after, before);
    CString lacking;
    EXPECT_EQ(m_router.GetLacking(lacking), S_FALSE) << lacking.Str();
}

class TimeRangeKeepCurrent : public AccessListsOnRouter {
protected:
    void SetUp() override
    {
        AccessListsOnRouter::SetUp();
        m_window = m_build->Service<CTimeRangeAccListService>(SERVICE_TIMERANGEACCLIST);
        CKVTSettings* settings = nullptr;
        ASSERT_EQ(m_root->GetKVTSettings(&settings), S_OK);
        // These two times come back in the router command "periodic daily 08:00 to 18:30".
        ASSERT_EQ(settings->SetStartTime("08:00"), S_OK);
        ASSERT_EQ(settings->SetEndTime("18:30"), S_OK);
        m_bri = m_build->Interface(INTERFACE_BRI, 0);
        m_dial = dynamic_cast<CPPPNode*>(m_build->Node(m_bri, LAYER_2_PPP, DEST_ISP));
    }
    // Only the router target has a session to bring into privileged mode, which KeepCurrent starts
    // from, as it sends "configure terminal" itself. Mark comes after GoTo, so the mode change is
    // not part of Sent.
    HRESULT Keep(CCommandTarget* target)
    {
        if (target == &m_router)
            GoTo(QORV_STATE_PRIVILEGED);
        Mark();
        return service_gen::GeneratorOf(m_group, m_window)->KeepCurrent(&m_request, m_root.get(), target);
    }
    CTimeRangeAccListService* m_window = nullptr;
    CInterface* m_bri = nullptr;
    CPPPNode* m_dial = nullptr;
};

TEST_F(TimeRangeKeepCurrent, ClockMultilinkTimeRangeAndSave)
{
    ASSERT_EQ(m_dial->SetMultiLink(1), S_OK);
    ASSERT_EQ(Keep(&m_router), S_OK);
    const auto sent = Sent();
    // The empty strings are bare line ends that the router received. The time range is removed
    // before it is entered again, so that no earlier period stays in it, and multilink is set on
    // both the BRI and the dialer interface.
    const std::vector<std::string> expected = {"",
                                               "configure terminal",
                                               "interface bri 0",
                                               "ppp multilink",
                                               "exit",
                                               "interface dialer 1",
                                               "ppp multilink",
                                               "exit",
                                               "no time-range TIME",
                                               "",
                                               "time-range TIME",
                                               "periodic daily 08:00 to 18:30",
                                               "end",
                                               "copy running-config startup-config"};
    // Three lines come before the expected block, with the clock command as the second of them, so
    // 14 + 3 = 17 lines are needed before the iterators below are valid.
    ASSERT_GE(sent.size(), expected.size() + 3);
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 3, sent.begin() + 3 + static_cast<long>(expected.size())),
              expected);
    const auto clock = sent.begin() + 1;
    // The time depends on when the test runs, so only the form is checked: a two-digit day, the
    // month's full name and a four-digit year, with nothing before or after.
    EXPECT_TRUE(
        std::regex_match(*clock, std::regex("clock set \\d\\d:\\d\\d:\\d\\d \\d\\d (January|February|March|April|May|"
                                            "June|July|August|September|October|November|December) \\d{4}")))
        << *clock;
    EXPECT_EQ(m_sim->SaveCount(), 1);
    EXPECT_NE(m_sim->RunningConfig().find("periodic daily 08:00 to 18:30"), std::string::npos);

    // a save the router does not confirm is the answer
    m_sim->AddCommand(
        {routersim::Mode::Privileged}, "copy LINE",
        [](routersim::Context& c, const std::vector<std::string>&) { c.Print("%Error writing nvram\n"); });
    // The added command now answers "copy" in place of the built-in one. The steps before it are
    // the same as in the first, successful run, so the failure comes from the save.
    EXPECT_EQ(Keep(&m_router), E_FAIL);
}

TEST_F(TimeRangeKeepCurrent, FileTargetAndSlottedInterface)
{
    // With slot 1 set, the interface is written as "bri 0/1" instead of "bri 0".
    ASSERT_EQ(m_bri->SetSlotNumber(1), S_OK);
    // Multilink switched off is written out as "no ppp multilink" on both interfaces, not left
    // out, so a setting already on the router is cleared.
    ASSERT_EQ(m_dial->SetMultiLink(0), S_OK);
    const std::string path = Cwd() + "/keep.qorv";
    CCommandTargetFile file;
    file.SetFilename(path.c_str());
    ASSERT_EQ(file.Connect(0), S_OK);
    ASSERT_EQ(Keep(&file), S_OK);
    // The file is closed before it is read back, so that all the text written is in it.
    file.Disconnect();
    const std::string text = qorv_test::ReadWhole(path);
    // Drops what comes before the configuration part, where the router run has its time-dependent
    // clock line. If the marker is absent, substr throws and the test fails. Unlike on the router,
    // no "no time-range TIME" is expected in a file.
    const std::string rest = text.substr(text.find("\r\nconfigure terminal"));
    EXPECT_EQ(rest,
              "\r\nconfigure terminal\r\n"
              "interface bri 0/1\r\nno ppp multilink\r\nexit\r\ninterface dialer 1\r\nno ppp multilink\r\nexit\r\n"
              "time-range TIME\r\nperiodic daily 08:00 to 18:30\r\nend\r\n"
              "copy running-config startup-config\r\n");
}

} // namespace
