/*
 * Saves the wizard's state tree to a file and rebuilds it from there. WriteState and
 * Reader::Children are mirrored recursions that must put and take values in the same order. The
 * reader knows nothing of real states: it hands each record to a sink, and StateSink turns it into
 * a child in the tree. RestoreWizardTree makes this reversible, with SharedChoices holding the
 * earlier shared values and StateSink the states made, so that a failed restore can be rolled
 * back.
 */
#include "Stagemain/WizardArchive.h"

#include "Localsys/Country.h"
#include "Localsys/HostPC.h"
#include "Platform/Bstr.h"
#include "Platform/Resource.h"
#include "Stagemain/StagemainShared.h"
#include "Wizcore/StateTypes.h"
#include "Wizcore/StateWalk.h"

#include <vector>

namespace {

struct Reader {
    CArchiver& ar;
    IWizardTreeSink& sink;
    // Counts over the whole recursion, not per parent: the 4096th state is accepted and the 4097th
    // ends the reading.
    int states = 0;

    HRESULT Children(void* parent, int count, int depth)
    {
        // The limits also hold for a leaf's empty child list: a state read at depth 32 asks for
        // its children at depth 33 and fails, so 31 levels of states are the most that pass.
        if (count < 0 || count > kArchiveChildrenMax || depth > kArchiveDepthMax)
            return E_FAIL;
        for (int i = 0; i < count; ++i) {
            if (++states > kArchiveStatesMax)
                return E_FAIL;
            std::u16string name;
            ReadBoundedText(ar, name, kArchiveNameMax);
            int children = 0, completed = 0;
            ar >> children >> completed;
            // A state's name ends at a zero: one inside would make another state.
            if (name.empty() || name.find(u'\0') != std::u16string::npos)
                return E_FAIL;
            void* node = nullptr;
            // The sink consumes the state's own values from ar here, so on return the stream must
            // stand at the first child's record.
            HRESULT hr = sink.AddRestored(parent, name, static_cast<DWORD>(completed), ar, &node);
            if (FAILED(hr))
                return hr;
            hr = Children(node, children, depth + 1);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }
};

}  // namespace

void ReadBoundedText(CArchiver& ar, std::u16string& text, size_t max)
{
    ar >> text;
    if (text.size() > max)
        throw CArchiveException(CArchiveException::badLength, "text too long");
}

HRESULT ReadWizardTree(CArchiver& ar, IWizardTreeSink& sink, LONG* currentId,
                       std::vector<widgetry::PageField>* fields)
{
    try {
        long id = 0;
        int count = 0;
        ar >> id >> count;
        Reader reader{ar, sink};
        HRESULT hr = reader.Children(nullptr, count, 1);
        if (FAILED(hr))
            return hr;
        std::vector<widgetry::PageField> shown;
        if (!ar.AtEnd())
            widgetry::ReadPageFields(ar, shown);
        if (!ar.AtEnd())
            return E_FAIL;
        // The outputs are filled only after the stream proved to be fully used, so a failed read
        // leaves the caller's values alone.
        if (fields)
            *fields = std::move(shown);
        *currentId = static_cast<LONG>(id);
        return S_OK;
    } catch (const CArchiveException&) {
        return E_FAIL;
    }
}

namespace {

HRESULT WriteState(CArchiver& ar, ITLState* state, bool isRoot, DWORD group)
{
    int count = 0;
    HRESULT hr = state->get_ChildCount(&count);
    if (FAILED(hr))
        return hr;
    // The main state is not recreated on reading, so just its child count is stored, without name,
    // flag or own values.
    if (isRoot) {
        ar << count;
    } else {
        BSTR name = nullptr;
        DWORD completed = 0;
        hr = state->get_StateName(&name);
        if (SUCCEEDED(hr))
            hr = state->get_Completed(&completed);
        if (FAILED(hr)) {
            SysFreeString(name);
            return hr;
        }
        // Same order as Reader::Children expects: name, child count, flag, then whatever the state
        // itself streams, then the children.
        ar << static_cast<const char16_t*>(name) << count << static_cast<int>(completed);
        SysFreeString(name);
        state->ProcessMessage(group, MT_SETUP_STREAM_OUT, reinterpret_cast<LPARAM>(&ar), 0);
    }
    for (int i = 0; i < count; ++i) {
        ITLState* child = nullptr;
        hr = state->GetChildState(i, &child);
        if (FAILED(hr))
            return hr;
        hr = WriteState(ar, child, false, group);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Creates the restored states in the tree; remembers them to take them out again.
class StateSink : public IWizardTreeSink {
public:
    StateSink(ITLState* root, DWORD group) : m_root(root), m_group(group) {}
    HRESULT AddRestored(void* parent, const std::u16string& name, DWORD completed, CArchiver& ar,
                        void** node) override
    {
        ITLState* under = parent ? static_cast<ITLState*>(parent) : m_root;
        ITLState* made = nullptr;
        HRESULT hr = under->AddChildState(name.c_str(), &made, INIT_RESTORED);
        if (FAILED(hr))
            return hr;
        if (!made)
            return E_FAIL;
        // Noted before the steps that can still fail, so Undo finds a half-restored state too.
        // States deeper down are not noted; they go with their first-level ancestor.
        if (!parent)
            m_made.push_back(made);
        hr = made->put_Completed(completed);
        if (FAILED(hr))
            return hr;
        // A state that cannot take its record back fails the whole archive.
        hr = made->ProcessMessage(m_group, MT_SETUP_STREAM_IN, reinterpret_cast<LPARAM>(&ar), 0);
        if (FAILED(hr))
            return hr;
        *node = made;
        return S_OK;
    }
    // Removes every state made below the root.
    void Undo(ITLStateMachine* machine)
    {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            machine->RemoveState(*it);
        m_made.clear();
    }

private:
    ITLState* m_root;
    DWORD m_group;
    std::vector<ITLState*> m_made;
};

// The choices the states share for the whole run, as they were before a read; a refused archive
// puts them back.
class SharedChoices {
public:
    // Copies the values at construction; a further shared value that states change while being
    // restored needs an entry here and a line in Restore().
    SharedChoices()
        : m_file(CHostPC::strCFG_FileName), m_hostCountry(CHostPC::strCountryName),
          m_country(CCountry::m_strCountryName), m_unlisted(CHostPC::bWrenUnListed),
          m_bothUnlisted(CHostPC::bWren_HeronUnListed), m_lease(CHostPC::bRenewDHCPLease),
          m_router(SelectedRouterInfo), m_splashRoot(SplashSetupRootName), m_selectionRoot(SelectionSetupRootName),
          m_resources(AfxGetResourceHandle())
    {
    }
    void Restore() const
    {
        CHostPC::strCFG_FileName = m_file;
        CHostPC::strCountryName = m_hostCountry;
        CCountry::m_strCountryName = m_country;
        CHostPC::bWrenUnListed = m_unlisted;
        CHostPC::bWren_HeronUnListed = m_bothUnlisted;
        CHostPC::bRenewDHCPLease = m_lease;
        SelectedRouterInfo = m_router;
        SplashSetupRootName = m_splashRoot;
        SelectionSetupRootName = m_selectionRoot;
        AfxSetResourceHandle(m_resources);
    }

private:
    CString m_file, m_hostCountry, m_country;
    int m_unlisted, m_bothUnlisted, m_lease;
    RTR_INFO m_router;
    CString m_splashRoot, m_selectionRoot;
    HINSTANCE m_resources;
};

}  // namespace

HRESULT WriteWizardTree(ITLStateMachine* machine, ITLState* root, DWORD group, const char* file,
                        const std::vector<widgetry::PageField>& fields)
{
    if (!machine || !root)
        return E_UNEXPECTED;
    CArchiver ar;
    HRESULT hr = ar.CreateForStreamOut(file, kWizardArchiveVersion);
    if (FAILED(hr))
        return hr;
    try {
        ITLState* current = nullptr;
        LONG id = 0;
        hr = machine->GetCurrentState(&current);
        if (SUCCEEDED(hr))
            hr = machine->GetStateId(current, &id);
        if (SUCCEEDED(hr)) {
            ar << static_cast<long>(id);
            hr = WriteState(ar, root, true, group);
        }
        if (SUCCEEDED(hr))
            widgetry::WritePageFields(ar, fields);
    } catch (const CArchiveException& e) {
        // Should the exception carry a success code, E_FAIL replaces it, so that the archive is
        // abandoned below instead of closed.
        hr = FAILED(e.GetResult()) ? e.GetResult() : E_FAIL;
    }
    if (FAILED(hr)) {
        ar.Abandon();
        return hr;
    }
    return ar.Close();
}

HRESULT RestoreWizardTree(ITLStateMachine* machine, ITLState* root, DWORD group, const char* file,
                          ITLState** target, std::vector<widgetry::PageField>* fields)
{
    *target = nullptr;
    if (!machine || !root)
        return E_UNEXPECTED;
    CArchiver ar;
    HRESULT hr = ar.OpenForStreamIn(file);
    if (FAILED(hr))
        return hr;
    DWORD version = 0;
    hr = ar.GetArchiveVersion(&version);
    if (FAILED(hr))
        return hr;
    // S_FALSE passes SUCCEEDED(), so callers must compare with S_OK: version 4098 ends here with
    // *target null, while 4099 goes on.
    if (version < kWizardArchiveVersion)
        return S_FALSE;
    // Must precede the reading, as a state taking back its record may already change the shared
    // values.
    const SharedChoices before;
    StateSink sink(root, group);
    LONG id = 0;
    hr = ReadWizardTree(ar, sink, &id, fields);
    // The lookup must follow the reading, since the state it names exists only once the tree is
    // rebuilt; the root itself is refused as a target below.
    if (SUCCEEDED(hr))
        hr = machine->GetStateFromId(id, target);
    if (SUCCEEDED(hr) && (!*target || *target == root))
        hr = E_FAIL;
    if (SUCCEEDED(hr))
        hr = BroadcastStateMessage(root, MT_SETUP_RESTORED, 0, group);
    if (FAILED(hr)) {
        *target = nullptr;
        // The states go before the shared values are put back, so anything their removal changes
        // in those values is overwritten too.
        sink.Undo(machine);
        before.Restore();
        return hr;
    }
    return S_OK;
}
