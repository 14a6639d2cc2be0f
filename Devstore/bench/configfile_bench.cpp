// Saving and reading the configuration file of a large model, and the archive round trip.
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/PPPNode.h"
#include "Devstore/Service.h"
#include "Devstore/routerdata.h"
#include "Localsys/IniFile.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Protect.h"
#include "Platform/Registry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// A temporary current folder, registry and key file for the benchmark's life.
struct Scratch {
    Scratch()
    {
        // mkdtemp writes the folder's real name over the X characters, so it needs a writable
        // string and not a constant.
        std::string tmpl = (std::filesystem::temp_directory_path() / "devstore-bench-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        // Going on in the caller's folder would leave benchmark files there, so the run stops
        // instead.
        if (chdir(dir.c_str()) != 0)
            std::abort();
        platform::UseRegistryStore((dir + "/registry.db").c_str());
        platform::UseKeyFile((dir + "/user.key").c_str());
    }
    ~Scratch()
    {
        // The key file lies in the folder removed below, so its use ends first.
        platform::UseKeyFile(nullptr);
        // With an error code remove_all reports a failure instead of throwing, which must not
        // happen in a destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
};

CIPNode* AddIP(CLayer2Node* node, const char* address, const char* mask)
{
    CLayer3Node* leaf = nullptr;
    // The node hands back the general layer-3 type; the cast below reaches the IP setters.
    node->AddLayer3Node(LAYER_3_IP, &leaf);
    auto* ip = dynamic_cast<CIPNode*>(leaf);
    ip->SetIPNetwork(address, mask);
    ip->SetStaticEnabled(1);
    return ip;
}

// Two LANs, two serial WANs each backed up by an ISDN interface, every service.
std::unique_ptr<CRouterData> BuildLargeModel()
{
    auto root = std::make_unique<CRouterData>(CMessageTarget::NewGroup());
    // InstantiateService takes the address of a root pointer, which the unique_ptr's get() cannot
    // supply directly.
    CRouterData* self = root.get();
    for (int n = 0; n < 2; ++n) {
        CInterface* eth = nullptr;
        root->AddInterface(INTERFACE_ETHERNET, &eth);
        eth->SetInterfaceNumber(n);
        CLayer2Node* node = nullptr;
        eth->AddLayer2Node(LAYER_2_ETHERNET, &node);
        AddIP(node, n ? "192.168.2.1" : "192.168.1.1", "255.255.255.0");
    }
    for (int n = 0; n < 2; ++n) {
        CInterface* bri = nullptr;
        root->AddInterface(INTERFACE_BRI, &bri);
        bri->SetInterfaceNumber(n);
        CLayer2Node* backup = nullptr;
        bri->AddLayer2Node(LAYER_2_PPP, &backup);
        backup->SetDestinationType(n ? DEST_BACKUP_RCN : DEST_BACKUP_ISP);
        CInterface* serial = nullptr;
        root->AddInterface(INTERFACE_SERIAL, &serial);
        serial->SetInterfaceNumber(n);
        CLayer2Node* node = nullptr;
        serial->AddLayer2Node(LAYER_2_PPP, &node);
        node->SetDestinationType(n ? DEST_RCN : DEST_ISP);
        node->SetBackupInterface(bri);
        auto* ppp = dynamic_cast<CPPPNode*>(node);
        ppp->SetUserName("user");
        ppp->SetCHAPSecret("Secret-1");
        ppp->SetPAPPassword("Secret-1");
        AddIP(node, n ? "10.2.0.2" : "10.1.0.2", "255.255.255.252");
    }
    root->AddLines();
    // Tries each value after SERVICE_UNKNOWN up to and including SERVICE_TIMERANGEACCLIST. The
    // probe only shows whether a type can be created; it is deleted at once, and the model gets
    // its own service through AddService.
    for (int t = SERVICE_UNKNOWN + 1; t <= SERVICE_TIMERANGEACCLIST; ++t) {
        CService* probe = nullptr;
        if (FAILED(CService::InstantiateService(&self, static_cast<SERVICE_TYPE>(t), &probe)) || !probe)
            continue;
        delete probe;
        root->AddSupportedService(static_cast<SERVICE_TYPE>(t));
        CService* service = nullptr;
        root->AddService(static_cast<SERVICE_TYPE>(t), &service);
    }
    root->SetRouterName("Bench");
    root->SetPassword("Login-Pw-1");
    root->SetEnablePassword("Enable-Pw-2");
    return root;
}

void BM_SaveConfigFile(benchmark::State& state)
{
    // Declared first and so destroyed last: the file object and the model are gone before the
    // folder is removed.
    Scratch scratch;
    auto root = BuildLargeModel();
    CIniFile file((scratch.dir + "/bench.cfg").c_str());
    // Building the model is not timed. All passes save to the same file, so from the second on
    // they write over an earlier save.
    for (auto _ : state)
        if (root->SaveConfigFile(&file) != S_OK)
            state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveConfigFile)->Unit(benchmark::kMillisecond);

void BM_ReadConfigFile(benchmark::State& state)
{
    Scratch scratch;
    auto root = BuildLargeModel();
    CIniFile file((scratch.dir + "/bench.cfg").c_str());
    // Saved once before the timed loop, so the passes measure reading alone.
    root->SaveConfigFile(&file);
    // One target serves all passes: the first fills an empty model, later ones read into a model
    // that already holds the data.
    CRouterData target(CMessageTarget::NewGroup());
    for (auto _ : state)
        if (target.ReadConfigFile(&file) != S_OK)
            state.SkipWithError("read failed");
}
BENCHMARK(BM_ReadConfigFile)->Unit(benchmark::kMillisecond);

void BM_ArchiveRoundTrip(benchmark::State& state)
{
    Scratch scratch;
    auto root = BuildLargeModel();
    CRouterData target(CMessageTarget::NewGroup());
    for (auto _ : state) {
        // Fresh archives in each pass keep the bytes of one round from adding to the next. The
        // time covers both directions, writing the model to memory and restoring it into the
        // target.
        CArchiver out;
        out.CreateForMemoryOut(1);
        // The cast picks the archive operator for CArchiveObject, the same base through which the
        // target is restored.
        out << static_cast<CArchiveObject&>(*root);
        CArchiver in;
        in.OpenForMemoryIn(out.GetBytes());
        in >> static_cast<CArchiveObject&>(target);
    }
}
BENCHMARK(BM_ArchiveRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
