// Router output into the ISDN status and dialer readers and a channel's call records: no input
// may crash them or read out of bounds.
#include "Cmdengine/QorvBRIInterface.h"
#include "Cmdengine/QorvISDNText.h"
#include "Devstore/BRIInterface.h"
#include "FuzzModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorv_fuzz::PrepareProcess();
    const std::string text = qorv_fuzz::AsText(data, size);
    cmdengine::ReadIsdnStatus(text);
    CRouterData root(0);
    CInterface* itf = nullptr;
    if (FAILED(root.AddInterface(INTERFACE_BRI, &itf)) || !itf)
        return 0;
    CBRILine* line = nullptr;
    CChannel* channel = nullptr;
    static_cast<CBRIInterface*>(itf)->GetBRILine(&line);
    line->GetChannel1(&channel);
    CQorvBRIInterface generator(0, nullptr);
    generator.SetInterface(itf);
    // twice: the second reading may end the call the first one started
    generator.UpdateChannelStatus(text.c_str(), channel);
    generator.UpdateChannelStatus(text.c_str(), channel);
    return 0;
}
