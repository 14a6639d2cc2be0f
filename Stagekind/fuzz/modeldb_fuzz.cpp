// The model database reader on any text: bounded, never crashes, a refused text keeps the table.
// Each model read is then built into router data, with each of its cards and with none: the build
// succeeds with the model's Ethernet interfaces, at least one interface and IP routing, and its
// configuration file reads back as saved; or it refuses and leaves the data as it was.
#include "Devstore/Interface.h"
#include "Devstore/fuzz/ModelFuzzSupport.h"
#include "Devstore/routerdata.h"
#include "Stagekind/ModelBuild.h"
#include "Stagekind/ModelDB.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Models built per input, so that one input stays quick.
constexpr size_t kBuiltModels = 4;

int Count(CRouterData& data, INTERFACE_TYPE type)
{
    int n = 0, found = 0;
    data.GetNumberOfInterfaces(&n);
    for (int i = 0; i < n; ++i) {
        CInterface* itf = nullptr;
        INTERFACE_TYPE t = INTERFACE_UNKNOWN;
        if (FAILED(data.GetInterface(i, &itf)) || !itf || FAILED(itf->GetType(&t)))
            __builtin_trap();
        found += t == type ? 1 : 0;
    }
    return found;
}

void Build(const _MODEL_DB_INFO& model, const std::string& card, const ModelOptions& options, DWORD group)
{
    CRouterData data(group);
    CInterface* old = nullptr;
    if (FAILED(data.AddInterface(INTERFACE_CABLE, &old)) || FAILED(data.AddSupportedService(SERVICE_PAT)))
        __builtin_trap();
    const HRESULT hr = BuildRouterFromModel(data, model, card, options);
    int interfaces = 0, routing = 0, pat = 0;
    data.GetNumberOfInterfaces(&interfaces);
    data.GetServiceSupported(SERVICE_IPROUTING, &routing);
    data.GetServiceSupported(SERVICE_PAT, &pat);
    if (hr == E_FAIL) {
        if (interfaces != 1 || Count(data, INTERFACE_CABLE) != 1 || !pat)
            __builtin_trap();
    } else if (hr != S_OK || Count(data, INTERFACE_CABLE) != 0 || Count(data, INTERFACE_ETHERNET) < model.nEthernets ||
               interfaces == 0 || !routing || (pat != 0) != (options.pat != 0)) {
        __builtin_trap();
    } else {
        modelfuzz::CheckSavedFileReadsBack(data, group);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    modelfuzz::InScratch here;
    const DWORD group = modelfuzz::Group();
    CModelDB db;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool first = db.Parse("WN-A,1,f,firewall,NAT,no,IPX,DHCP,no,no,none,1,1,ISDN BRI,Serial\n",
                                "WN-A WN-B,WN-C");
    if (!first)
        __builtin_trap();
    const size_t before = db.Models().size();
    if (!db.Parse(text, "WN-A WN-B,WN-C\tHN-A") && db.Models().size() != before)
        __builtin_trap();
    for (const _MODEL_DB_INFO& m : db.Models()) {
        if (db.Find(m.strModel) == nullptr || m.nEthernets < 0 || m.nCardSlots < 0)
            __builtin_trap();
        for (const std::string& card : m.strCards)
            CModelDB::GetCardInterfaceType(card);
    }
    // The user's options from the input's last byte.
    ModelOptions options;
    const unsigned bits = size > 0 ? data[size - 1] : 0;
    options.firewall = bits & 1;
    options.nat = (bits >> 1) & 1;
    options.pat = (bits >> 2) & 1;
    options.ipx = (bits >> 3) & 1;
    options.dhcp = (bits >> 4) & 1;
    for (size_t i = 0; i < db.Models().size() && i < kBuiltModels; ++i) {
        const _MODEL_DB_INFO& m = db.Models()[i];
        Build(m, std::string(), options, group);
        for (const std::string& card : m.strCards)
            if (!card.empty())
                Build(m, card, options, group);
    }
    return 0;
}
