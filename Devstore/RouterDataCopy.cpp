// Root copy (a complete value copy whose items belong to the target root) and comparison.
#include "Devstore/routerdata.h"

#include "Devstore/BRIInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/Channel.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/E1Interface.h"
#include "Devstore/GUISetting.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/Layer3Node.h"
#include "Devstore/Line.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/RouterMBoard.h"
#include "Devstore/RouterMessage.h"
#include "Devstore/RouterNeighborhood.h"
#include "Devstore/Service.h"
#include "Devstore/ServiceSelection.h"
#include "Devstore/SkippedDialogs.h"
#include "Devstore/Switch.h"
#include "Devstore/T1E1Line.h"
#include "Devstore/T1Interface.h"

#include <algorithm>

namespace {

// Each item of mine has an equal item in theirs.
template <class T>
bool ListsMatch(const std::vector<T*>& mine, const std::vector<T*>& theirs)
{
    // The sizes are compared first, then each item of mine is looked for anywhere in theirs, so
    // the order of the lists plays no part. Two empty lists match.
    if (mine.size() != theirs.size())
        return false;
    for (T* a : mine) {
        bool found = false;
        for (T* b : theirs)
            if (a->operator==(*b)) {
                // One equal item is enough; equality is decided by the item's own operator==, not
                // by address.
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

// When a record cannot be carried (no key to protect a secret with): the typed assignment,
// which leaves the item and its children on the source's root, then the whole item moved
// onto this root.
template <class T>
void AssignInstead(T& target, T& source, CRouterData* root)
{
    target = source;
    target.MoveToRoot(root);
}

// Raises highest to the member's ID when that is larger and never lowers it: with highest at 7, an
// ID of 5 leaves 7 and an ID of 9 gives 9. A null member, or one whose ID cannot be read, is
// passed over, so callers may hand in pointers unchecked.
void Note(CUniqueListMember* member, long& highest)
{
    long id = -1;
    if (member != nullptr && SUCCEEDED(member->GetUniqueID(&id)) && id > highest)
        highest = id;
}

}  // namespace

// The delegated constructor runs first because operator= works on an existing root: it overwrites
// the records this root already holds and skips those that are null.
CRouterData::CRouterData(CRouterData& source) : CRouterData(0ul)
{
    // No default passwords in a copy; the source's values follow through the setters.
    m_strPassword.clear();
    m_strEnablePassword.clear();
    CString commands;
    if (SUCCEEDED(source.GetAdditionalCommandsToRouter(commands)))
        m_strAdditionalCommands = commands;
    // The minimum version is taken here because operator= has no step for it; a plain assignment
    // between two existing roots leaves the target's minimum as it was.
    source.get_MinimumQorvVersion(&m_ulMinMajor, &m_ulMinMinor, &m_ulMinRelease);
    *this = source;
}

// Replaces this root's content with copies of the source's. Texts and flags go first, then the
// lists are emptied and rebuilt, and the session's link to an interface comes last because it
// needs the rebuilt interfaces. A part that cannot be read or created is skipped and the rest goes
// on; the caller gets no sign of it, so compare with operator== where completeness matters.
CRouterData& CRouterData::operator=(CRouterData& source)
{
    if (&source == this)
        return *this;
    // SetRouterDataPtr and the item factory take the address of a root pointer, and the address of
    // this cannot be taken, hence the variable.
    CRouterData* self = this;

    struct TextPair {
        HRESULT (CRouterData::*get)(char*, unsigned long);
        HRESULT (CRouterData::*set)(const char*);
    };
    // Each getter is paired with the setter of the same text, so a new text needs just one more
    // row here, and its getter in the table of operator== if it should count there.
    const TextPair texts[] = {
        {&CRouterData::GetRouterName, &CRouterData::SetRouterName},
        {&CRouterData::GetRouterModel, &CRouterData::SetRouterModel},
        {&CRouterData::GetPassword, &CRouterData::SetPassword},
        {&CRouterData::GetEnablePassword, &CRouterData::SetEnablePassword},
        {&CRouterData::GetQorvVersion, &CRouterData::SetQorvVersion},
        {&CRouterData::GetUserNameA, &CRouterData::SetUserName},
    };
    for (const TextPair& t : texts) {
        // Zeroed anew for each text, so nothing of the previous one can show through. If the
        // getter fails, the setter is not called and this root keeps its own value.
        char buffer[256] = {};
        if (SUCCEEDED((source.*t.get)(buffer, sizeof buffer)))
            (this->*t.set)(buffer);
    }

    // The record is overwritten in place, so this root keeps its own object. The root pointer is
    // set after the assignment; in the other order the assignment could put the source's root
    // back.
    COstraSystemService* ostra = nullptr;
    if (SUCCEEDED(source.GetOstraSystemService(&ostra)) && ostra && m_pOstraSystemService) {
        *m_pOstraSystemService = *ostra;
        m_pOstraSystemService->SetRouterDataPtr(&self);
    }
    // Same order as above: assign first, then point the record at this root.
    CServiceSelection* selection = nullptr;
    if (SUCCEEDED(source.GetServiceSelection(&selection)) && selection && m_pServiceSelection) {
        *m_pServiceSelection = *selection;
        m_pServiceSelection->SetRouterDataPtr(&self);
    }

    CString commands;
    std::vector<devstore::UnreadableSecret> unreadable;
    int fromFile = 0, firewallGenned = 0;
    // The values pass through locals so that the source's lock is given back before this root's is
    // taken. Holding both at once could deadlock two threads that assign a pair of roots in
    // opposite directions.
    source.Locked([&] {
        commands = source.m_strAdditionalCommands;
        unreadable = source.m_unreadableSecrets;
        fromFile = source.m_bFromCfgFile;
        firewallGenned = source.m_bFirewallGenned;
        return S_OK;
    });
    Locked([&] {
        m_strAdditionalCommands = commands;
        m_unreadableSecrets = unreadable;
        m_bFromCfgFile = fromFile;
        m_bFirewallGenned = firewallGenned;
        return S_OK;
    });
    // The user's answers the file and the archive keep: a copy that dropped them would lose them.
    int flag = 0;
    // A flag that cannot be read leaves this root's own answer in place.
    if (SUCCEEDED(source.GetSkipAllTests(&flag)))
        SetSkipAllTests(flag);
    if (SUCCEEDED(source.GetStartMonitorOnExit(&flag)))
        SetStartMonitorOnExit(flag);

    std::vector<SERVICE_TYPE> supported;
    std::vector<CInterface*> interfaces;
    std::vector<CService*> services;
    std::vector<CLine*> lines;
    std::vector<CRouterMessage*> messages;
    std::vector<CGUISetting*> settings;
    // Only the pointers are copied here, while the items stay with the source. They are read
    // below, after this block has ended, so the source must not release items until the assignment
    // is done.
    source.Locked([&] {
        supported = source.m_supportedServices;
        interfaces = source.m_interfaces;
        services = source.m_services;
        lines = source.m_lines;
        messages = source.m_routerMessages;
        settings = source.m_guiSettings;
        return S_OK;
    });
    ClearListOfSupportedServices();
    for (SERVICE_TYPE type : supported)
        if (type != 0)
            AddSupportedService(type);

    // Interfaces before services and lines: their records find interfaces and nodes by identity.
    while (SUCCEEDED(ReleaseInterface(0))) {
    }
    // AddInterface creates an empty interface of the same type in this root's list, and the record
    // copy then fills it. An item whose type cannot be read or created is left out, so the new
    // list can be shorter than the source's.
    for (CInterface* item : interfaces) {
        INTERFACE_TYPE type = INTERFACE_NONE;
        CInterface* mine = nullptr;
        if (FAILED(item->GetType(&type)) || FAILED(AddInterface(type, &mine)) || mine == nullptr)
            continue;
        // False means that the record could not be carried, and the typed assignment takes over on
        // the same new item.
        if (!devstore::CopyRecord(*item, *mine))
            AssignInstead(*mine, *item, self);
    }
    // Index 0 is released until the call fails, which is how the loop learns that the list is
    // empty.
    while (SUCCEEDED(ReleaseService(0))) {
    }
    // Built like the interfaces: create by type, then fill. The interfaces of this root already
    // stand at this point, so a service record can find them.
    for (CService* item : services) {
        SERVICE_TYPE type = SERVICE_UNKNOWN;
        CService* mine = nullptr;
        if (FAILED(item->GetType(&type)) || FAILED(AddService(type, &mine)) || mine == nullptr)
            continue;
        if (!devstore::CopyRecord(*item, *mine))
            AssignInstead(*mine, *item, self);
    }
    while (SUCCEEDED(ReleaseLine(0))) {
    }
    // Lines come after the interfaces for the same reason as services.
    for (CLine* item : lines) {
        LINE_TYPE type = LINE_UNKNOWN;
        CLine* mine = nullptr;
        if (FAILED(item->GetType(&type)) || FAILED(AddLine(type, &mine)) || mine == nullptr)
            continue;
        if (!devstore::CopyRecord(*item, *mine))
            AssignInstead(*mine, *item, self);
    }
    while (SUCCEEDED(ReleaseRouterMessage(0))) {
    }
    // Messages have a single class, so there is no type to read before the empty item is added.
    for (CRouterMessage* item : messages) {
        CRouterMessage* mine = nullptr;
        if (FAILED(AddRouterMessage(&mine)) || mine == nullptr)
            continue;
        if (!devstore::CopyRecord(*item, *mine))
            AssignInstead(*mine, *item, self);
    }
    while (SUCCEEDED(ReleaseGUISetting(0))) {
    }
    // GUI settings also need no type; the order of the source's list is kept, as in the other
    // lists.
    for (CGUISetting* item : settings) {
        CGUISetting* mine = nullptr;
        if (FAILED(AddGUISetting(&mine)) || mine == nullptr)
            continue;
        if (!devstore::CopyRecord(*item, *mine))
            AssignInstead(*mine, *item, self);
    }

    // The results of the four getters are not looked at: the pointers start as null, and the null
    // tests below decide whether a record is copied.
    CCurrentConnection* connection = nullptr;
    CRouterMBoard* board = nullptr;
    CRouterNeighborhood* neighbours = nullptr;
    CKVTSettings* flags = nullptr;
    source.GetCurrentConnection(&connection);
    source.GetRouterMBoard(&board);
    source.GetRouterNeighborhood(&neighbours);
    source.GetKVTSettings(&flags);
    // Each record is copied into the object this root already has, then pointed at this root. If
    // either side lacks the record, nothing is done for it.
    Locked([&] {
        if (connection && m_pCurrentConnection) {
            *m_pCurrentConnection = *connection;
            m_pCurrentConnection->SetRouterDataPtr(&self);
        }
        if (board && m_pRouterMBoard) {
            *m_pRouterMBoard = *board;
            m_pRouterMBoard->SetRouterDataPtr(&self);
        }
        if (neighbours && m_pRouterNeighborhood) {
            *m_pRouterNeighborhood = *neighbours;
            m_pRouterNeighborhood->SetRouterDataPtr(&self);
        }
        if (flags && m_pKVTSettings) {
            // The whole record: the flags that the typed assignment leaves out too.
            if (!devstore::CopyRecord(*flags, *m_pKVTSettings))
                *m_pKVTSettings = *flags;
            // Set explicitly after either way of copying, so that the value does not depend on
            // which one ran. It starts at 0, which is what gets stored if the read writes nothing.
            int force = 0;
            flags->GetForceRouterLanIPAsGateway(&force);
            m_pKVTSettings->SetForceRouterLanIPAsGateway(force);
            m_pKVTSettings->SetRouterDataPtr(&self);
        }
        return S_OK;
    });
    // The interface the session reaches the router through, by its identity, which the copied
    // interfaces keep.
    CInterface* through = nullptr;
    // The source's connection names an interface of the source, which must not be used here. If
    // that one has ID 12, this root's own interface with ID 12 is looked up and set instead. This
    // works only after the interface list has been rebuilt and the connection record assigned.
    CInterface* mine = nullptr;
    long id = -1;
    if (connection && m_pCurrentConnection && SUCCEEDED(connection->GetConnectedInterface(&through)) && through &&
        SUCCEEDED(through->GetUniqueID(&id)) && SUCCEEDED(GetInterfaceByID(id, &mine)) && mine)
        m_pCurrentConnection->SetConnectedInterface(mine);
    return *this;
}

// Returns 1 when the texts, flags, lists and single records all match, else 0 at the first
// difference. The additional commands, the unreadable secrets, the minimum version and
// m_bFromCfgFile are not looked at, so roots that differ only in these count as equal.
int CRouterData::operator==(CRouterData& other)
{
    if (&other == this)
        return 1;
    HRESULT (CRouterData::*getters[])(char*, unsigned long) = {
        &CRouterData::GetRouterName, &CRouterData::GetRouterModel, &CRouterData::GetPassword,
        &CRouterData::GetEnablePassword, &CRouterData::GetQorvVersion, &CRouterData::GetUserNameA,
    };
    for (auto get : getters) {
        // Results are ignored here: a getter that fails without writing leaves its zeroed buffer,
        // which compares as an empty text.
        char a[256] = {}, b[256] = {};
        (this->*get)(a, sizeof a);
        (other.*get)(b, sizeof b);
        // One side is made a std::string so that the characters are compared; comparing the two
        // arrays directly would compare their addresses.
        if (std::string(a) != b)
            return 0;
    }
    HRESULT (CRouterData::*flagGetters[])(int*) = {
        &CRouterData::GetSkipAllTests, &CRouterData::GetStartMonitorOnExit,
    };
    for (auto get : flagGetters) {
        // As with the texts, a flag that is not written counts as 0.
        int a = 0, b = 0;
        (this->*get)(&a);
        (other.*get)(&b);
        if (a != b)
            return 0;
    }
    // This flag is read from the members directly, one root at a time, so the two locks are not
    // held together.
    int genned = 0, otherGenned = 0;
    Locked([&] {
        genned = m_bFirewallGenned;
        return S_OK;
    });
    other.Locked([&] {
        otherGenned = other.m_bFirewallGenned;
        return S_OK;
    });
    if (genned != otherGenned)
        return 0;

    struct Lists {
        std::vector<SERVICE_TYPE> supported;
        std::vector<CInterface*> interfaces;
        std::vector<CService*> services;
        std::vector<CLine*> lines;
        std::vector<CRouterMessage*> messages;
        std::vector<CGUISetting*> settings;
    } mine, theirs;
    // Copies the list pointers of one root under that root's lock; the comparisons run afterwards
    // on these copies, with neither lock taken by this method. The items must stay alive until
    // then.
    auto take = [](CRouterData& root, Lists& l) {
        root.Locked([&] {
            l.supported = root.m_supportedServices;
            l.interfaces = root.m_interfaces;
            l.services = root.m_services;
            l.lines = root.m_lines;
            l.messages = root.m_routerMessages;
            l.settings = root.m_guiSettings;
            return S_OK;
        });
    };
    take(*this, mine);
    take(other, theirs);
    if (!ListsMatch(mine.lines, theirs.lines) || !ListsMatch(mine.interfaces, theirs.interfaces) ||
        !ListsMatch(mine.services, theirs.services) || !ListsMatch(mine.messages, theirs.messages) ||
        !ListsMatch(mine.settings, theirs.settings))
        return 0;
    // With the sizes equal, each supported type of this root must occur in the other. The order is
    // free: A, B matches B, A.
    if (mine.supported.size() != theirs.supported.size())
        return 0;
    for (SERVICE_TYPE t : mine.supported)
        if (std::find(theirs.supported.begin(), theirs.supported.end(), t) == theirs.supported.end())
            return 0;

    CCurrentConnection* connection = nullptr;
    CRouterMBoard* board = nullptr;
    CRouterNeighborhood* neighbours = nullptr;
    CKVTSettings* flags = nullptr;
    COstraSystemService* ostra = nullptr;
    CServiceSelection* selection = nullptr;
    // All six start as null, and a record that the other root does not deliver makes the roots
    // unequal below, so the results need no test here.
    other.GetCurrentConnection(&connection);
    other.GetRouterMBoard(&board);
    other.GetRouterNeighborhood(&neighbours);
    other.GetKVTSettings(&flags);
    other.GetOstraSystemService(&ostra);
    other.GetServiceSelection(&selection);
    HRESULT hr = Locked([&] {
        // The pointers of the other root are tested before the first comparison; && stops at the
        // first false operand, so none of them is dereferenced when null.
        bool same = connection && board && neighbours && flags && ostra && selection &&
                    m_pCurrentConnection->operator==(*connection) && m_pRouterMBoard->operator==(*board) &&
                    m_pRouterNeighborhood->operator==(*neighbours) && m_pKVTSettings->operator==(*flags) &&
                    m_pOstraSystemService->operator==(*ostra) && m_pServiceSelection->operator==(*selection);
        return same ? S_OK : S_FALSE;
    });
    // S_FALSE is a success code too, so the test must be for S_OK itself; SUCCEEDED would report
    // different roots as equal.
    return hr == S_OK ? 1 : 0;
}

// Finds the highest ID in use and lifts the counter above it, so that items created later do not
// repeat an ID that came in with loaded or copied items. Interfaces are walked down to their
// nodes, lines and channels; the other members are noted themselves only.
void CRouterData::RaiseCounterAboveIDs()
{
    long highest = -1;
    std::vector<CInterface*> interfaces;
    std::vector<CUniqueListMember*> others;
    // The pointers are gathered under the lock and the IDs are read after it. Interfaces are kept
    // in a list of their own class because their children are needed below.
    Locked([&] {
        interfaces = m_interfaces;
        others.insert(others.end(), m_services.begin(), m_services.end());
        others.insert(others.end(), m_lines.begin(), m_lines.end());
        others.insert(others.end(), m_routerMessages.begin(), m_routerMessages.end());
        others.insert(others.end(), m_guiSettings.begin(), m_guiSettings.end());
        // The element type is spelled out because the pointers are of different classes and the
        // compiler could not deduce a common one.
        for (CUniqueListMember* m : std::initializer_list<CUniqueListMember*>{
                 m_pCurrentConnection, m_pKVTSettings, m_pRouterMBoard, m_pRouterNeighborhood,
                 m_pOstraSystemService, m_pServiceSelection, m_pSkippedDialogs})
            if (m != nullptr)
                others.push_back(m);
        return S_OK;
    });
    for (CUniqueListMember* m : others)
        Note(m, highest);
    for (CInterface* itf : interfaces) {
        Note(itf, highest);
        // The count starts at 0, so a failed read that writes nothing skips the nodes instead of
        // looping over a random number.
        int nodes = 0;
        itf->GetNumberOfLayer2Nodes(&nodes);
        for (int n = 0; n < nodes; ++n) {
            CLayer2Node* node = nullptr;
            if (FAILED(itf->GetLayer2Node(n, &node)) || node == nullptr)
                continue;
            Note(node, highest);
            int l3 = 0;
            node->GetNumberOfLayer3Nodes(&l3);
            for (int k = 0; k < l3; ++k) {
                CLayer3Node* leaf = nullptr;
                if (SUCCEEDED(node->GetLayer3Node(k, &leaf)))
                    Note(leaf, highest);
            }
        }
        // dynamic_cast gives null for other kinds of interface, so this block runs only for those
        // with a BRI line, whose two channels and switch carry IDs too.
        if (auto* bri = dynamic_cast<CBRIInterface*>(itf)) {
            CBRILine* line = nullptr;
            if (SUCCEEDED(bri->GetBRILine(&line)) && line != nullptr) {
                Note(line, highest);
                CChannel* channel = nullptr;
                CSwitch* sw = nullptr;
                if (SUCCEEDED(line->GetChannel1(&channel)))
                    Note(channel, highest);
                // Reset so that the first channel cannot be taken for the second.
                channel = nullptr;
                if (SUCCEEDED(line->GetChannel2(&channel)))
                    Note(channel, highest);
                if (SUCCEEDED(line->GetSwitch(&sw)))
                    Note(sw, highest);
            }
        }
        // E1 and T1 interfaces hand out their line through the same class, so one channel loop
        // serves both. For other interfaces the pointer stays null and the loop is skipped.
        CT1E1Line* trunk = nullptr;
        if (auto* e1 = dynamic_cast<CE1Interface*>(itf))
            e1->GetE1Line(&trunk);
        else if (auto* t1 = dynamic_cast<CT1Interface*>(itf))
            t1->GetT1Line(&trunk);
        if (trunk != nullptr) {
            Note(trunk, highest);
            int channels = 0;
            trunk->GetNumberOfChannels(&channels);
            for (int c = 0; c < channels; ++c) {
                CChannel* channel = nullptr;
                if (SUCCEEDED(trunk->GetChannel(c, &channel)))
                    Note(channel, highest);
            }
        }
    }
    // With IDs 4, 9 and 7 the counter is asked to go to 10. If no ID was found, highest is still
    // -1 and the request is for 0.
    RaiseUniqueIDCounter(highest + 1);
}
