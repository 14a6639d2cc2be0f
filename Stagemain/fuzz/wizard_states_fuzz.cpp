// The wizard-state archive restored on arbitrary bytes into the real host's tree, with the wizard's
// plug-ins registered: every named state is made and reads its own record. A refused archive must
// leave the tree as it was; what an accepted one made must save, be restored again in its place and
// save the same bytes, and is removed again before the next input.
#include "Platform/Com.h"
#include "Platform/Protect.h"
#include "Platform/Registry.h"
#include "Platform/System.h"
#include "Platform/fuzz/FuzzSupport.h"
#include "Stagemain/WizardArchive.h"
#include "Stagemain/tests/StateTree.h"
#include "Trellan/Application.h"
#include "Trellan/HeadlessLoop.h"
#include "Window/HeadlessSession.h"
#include "Wizcore/State.h"
#include "Wizcore/StateTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The packages and the wizard's plug-ins, as `trellan --register` registers them.
const char* const kModules[] = {"Wrenpack",  "Heronpack",  "Stagemain",   "Stagenet",  "Stagelink", "Stagereach",
                                "Stagewide", "Stageguard", "Stageverify", "Stagekind", "Stageheron", "Stageextras"};

using fuzzsupport::Fail;

struct Host {
    platform::TestSystem sys;
    platform::ScopedSystem scope{&sys};
    std::string root;
    std::string caller;
    window::HeadlessSession* session = nullptr;
    CHeadlessLoop* loop = nullptr;
    CTrellanApplication* app = nullptr;
    ITLState* main = nullptr;
    DWORD group = 0;
    std::string tree;
    std::string file;

    Host()
    {
        sys.SetSystemType(ST_WIN2000);
        root = fuzzsupport::Scratch();  // removed at exit
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd))
            Fail("no current folder");
        caller = cwd;
        std::filesystem::create_directories(root + "/cwd");
        std::filesystem::create_directories(root + "/run");
        std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
        if (chdir((root + "/cwd").c_str()) != 0)
            Fail("cannot enter the temporary folder");
        if (!platform::UseRegistryStore((root + "/registry.db").c_str()))
            Fail("no registry store");
        platform::UseKeyFile((root + "/user.key").c_str());
        setenv("TRELLAN_RUNTIME_DIR", (root + "/run").c_str(), 1);

        for (const char* name : kModules) {
            void* lib = dlopen((std::string(TRELLAN_BIN_DIR) + "/" + name + ".so").c_str(), RTLD_NOW);
            if (!lib) {
                std::fprintf(stderr, "%s\n", dlerror());
                Fail("a plug-in did not load");
            }
            auto reg = reinterpret_cast<PFN_DllRegisterServer>(dlsym(lib, "DllRegisterServer"));
            if (!reg || FAILED(reg()))
                Fail(name);
        }

        session = new window::HeadlessSession;
        loop = new CHeadlessLoop;
        app = new CTrellanApplication(*loop);
        app->AddRef();
        if (FAILED(app->Start("SetupMainState")))
            Fail("the wizard did not start");
        session->Pump();
        if (FAILED(app->Machine().GetRootState(&main)) || !main)
            Fail("no main state");
        if (auto* state = dynamic_cast<CState*>(main))
            group = state->GetMessageGroup();
        tree = Tree();
        file = root + "/cwd/fuzz.stm";
        Leave();
    }

    // The host works in its own folder; libFuzzer's paths are the caller's.
    void Enter()
    {
        if (chdir((root + "/cwd").c_str()) != 0)
            Fail("cannot enter the temporary folder");
    }
    void Leave()
    {
        if (chdir(caller.c_str()) != 0)
            Fail("cannot return to the current folder");
    }

    static Host& Get()
    {
        static Host* host = new Host;
        return *host;
    }

    std::string Tree()
    {
        std::string out;
        stagemain_test::TreeText(main, out);
        return out;
    }
    int Children()
    {
        int count = 0;
        main->get_ChildCount(&count);
        return count;
    }
};

// A state and its subtree as the archive holds them: name, child count, completed flag, record.
void WriteStates(CArchiver& ar, ITLState* state, DWORD group)
{
    BSTR name = nullptr;
    int count = 0;
    DWORD completed = 0;
    if (FAILED(state->get_StateName(&name)) || FAILED(state->get_ChildCount(&count)) ||
        FAILED(state->get_Completed(&completed)))
        Fail("a restored state does not answer");
    ar << static_cast<const char16_t*>(name) << count << static_cast<int>(completed);
    SysFreeString(name);
    state->ProcessMessage(group, MT_SETUP_STREAM_OUT, reinterpret_cast<LPARAM>(&ar), 0);
    for (int i = 0; i < count; ++i) {
        ITLState* child = nullptr;
        if (FAILED(state->GetChildState(i, &child)))
            Fail("a restored state's child is missing");
        WriteStates(ar, child, group);
    }
}

// What a restore made below the main state (its children from first on), the current state and
// the page's fields, saved as the program saves them.
std::vector<BYTE> Saved(Host& host, int first, ITLState* target, const std::vector<widgetry::PageField>& fields)
{
    LONG id = 0;
    if (FAILED(host.app->Machine().GetStateId(target, &id)))
        Fail("a restored current state has no id");
    CArchiver ar;
    ar.CreateForMemoryOut(kWizardArchiveVersion);
    try {
        ar << static_cast<long>(id) << host.Children() - first;
        for (int i = first; i < host.Children(); ++i) {
            ITLState* made = nullptr;
            if (FAILED(host.main->GetChildState(i, &made)))
                Fail("a restored state is missing");
            WriteStates(ar, made, host.group);
        }
        widgetry::WritePageFields(ar, fields);
    } catch (const CArchiveException& e) {
        Fail("a restored tree cannot be saved", e.what());
    }
    return ar.GetBytes();
}

// Where two saves part: the offset and the bytes from a little before it in each.
std::string Difference(const std::vector<BYTE>& one, const std::vector<BYTE>& two)
{
    size_t at = 0;
    while (at < one.size() && at < two.size() && one[at] == two[at])
        ++at;
    const auto hex = [at](const std::vector<BYTE>& bytes) {
        std::string out;
        char byte[4];
        for (size_t i = at < 16 ? 0 : at - 16; i < bytes.size() && i < at + 32; ++i) {
            std::snprintf(byte, sizeof byte, "%02x ", bytes[i]);
            out += byte;
        }
        return out;
    };
    return "at byte " + std::to_string(at) + " of " + std::to_string(one.size()) + " and " +
           std::to_string(two.size()) + "\n" + hex(one) + "\n" + hex(two);
}

// Removes what a restore made below the main state.
void RemoveRestored(Host& host, int first)
{
    for (int i = host.Children() - 1; i >= first; --i) {
        ITLState* made = nullptr;
        if (FAILED(host.main->GetChildState(i, &made)) || FAILED(host.app->Machine().RemoveState(made)))
            Fail("a restored state could not be removed");
    }
    host.session->Pump();
}

}  // namespace

// The host and the plug-ins are made once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Host::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Host& host = Host::Get();
    host.Enter();
    fuzzsupport::WriteBytes(host.file, {reinterpret_cast<const char*>(data), size});
    const int before = host.Children();
    const std::string choices = stagemain_test::SharedChoicesText();
    ITLState* target = nullptr;
    std::vector<widgetry::PageField> fields;
    const HRESULT hr =
        RestoreWizardTree(&host.app->Machine(), host.main, host.group, host.file.c_str(), &target, &fields);
    host.session->Pump();
    if (hr != S_OK) {
        if (target)
            Fail("a refused archive answered a state");
        if (host.Tree() != host.tree)
            Fail("a refused archive changed the tree");
        if (stagemain_test::SharedChoicesText() != choices)
            Fail("a refused archive changed the shared choices");
        host.Leave();
        return 0;
    }
    if (!target)
        Fail("a restored archive answered no state");
    // What was restored saves, is restored again in its place and saves the same bytes.
    const std::vector<BYTE> saved = Saved(host, before, target, fields);
    RemoveRestored(host, before);
    fuzzsupport::WriteBytes(host.file, {reinterpret_cast<const char*>(saved.data()), saved.size()});
    target = nullptr;
    std::vector<widgetry::PageField> fieldsAgain;
    if (RestoreWizardTree(&host.app->Machine(), host.main, host.group, host.file.c_str(), &target, &fieldsAgain) !=
            S_OK ||
        !target)
        Fail("a saved archive cannot be restored");
    host.session->Pump();
    const std::vector<BYTE> again = Saved(host, before, target, fieldsAgain);
    if (again != saved)
        Fail("an archive restored again saves other bytes", Difference(saved, again));
    RemoveRestored(host, before);
    if (host.Tree() != host.tree)
        Fail("removing the restored states left the tree changed");
    host.Leave();
    return 0;
}
