// A running configuration into the reader of a switch-type detection's result and into the
// model: no input may crash it, read out of bounds or store a SPID that is not one.
#include "Cmdengine/QorvBRIInterface.h"
#include "Cmdengine/QorvISDNText.h"
#include "Devstore/BRIInterface.h"
#include "FuzzModel.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorv_fuzz::PrepareProcess();
    const std::string text = qorv_fuzz::AsText(data, size);
    std::string_view section;
    cmdengine::FindBRISection(text, 0, &section);
    cmdengine::AutoDetectRunning(section);
    CRouterData root(0);
    CInterface* itf = nullptr;
    if (FAILED(root.AddInterface(INTERFACE_BRI, &itf)) || !itf)
        return 0;
    itf->SetInterfaceNumber(0);
    CQorvBRIInterface generator(0, nullptr);
    generator.SetInterface(itf);
    generator.ReadAutoDetectResult(text.c_str());
    CBRILine* line = nullptr;
    CChannel* channel = nullptr;
    static_cast<CBRIInterface*>(itf)->GetBRILine(&line);
    line->GetChannel1(&channel);
    char spid[64] = "";
    channel->GetSPID(spid, sizeof spid);
    if (*spid && CChannel::ValidateSpid(spid) != S_OK)
        std::abort();
    return 0;
}
