// The wizard-state archive restored on arbitrary bytes into the real host's tree, with the wizard's
// plug-ins registered: every named state is made and reads its own record. A refused archive must
// leave the tree as it was; what an accepted one made is removed again before the next input.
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
    const HRESULT hr = RestoreWizardTree(&host.app->Machine(), host.main, host.group, host.file.c_str(), &target);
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
    // What the archive made sits below the main state after what was there.
    for (int i = host.Children() - 1; i >= before; --i) {
        ITLState* made = nullptr;
        if (FAILED(host.main->GetChildState(i, &made)) || FAILED(host.app->Machine().RemoveState(made)))
            Fail("a restored state could not be removed");
    }
    host.session->Pump();
    if (host.Tree() != host.tree)
        Fail("removing the restored states left the tree changed");
    host.Leave();
    return 0;
}
