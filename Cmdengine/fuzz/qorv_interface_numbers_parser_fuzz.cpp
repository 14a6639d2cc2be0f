// Router output into the interface-numbering parser, over a model with interfaces of every kind
// it numbers (the first byte picks the router model that decides the built-in interface).
#include "Cmdengine/QorvParser.h"
#include "Cmdengine/QorvParserFactory.h"
#include "Devstore/Interface.h"
#include "FuzzModel.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorv_fuzz::PrepareProcess();
    if (size == 0)
        return 0;
    static const char* const kModels[] = {"1600", "HN-A", "HN-B", "HN-C"};
    CRouterData root(0);
    root.SetRouterModel(kModels[data[0] % 4]);
    for (INTERFACE_TYPE t : {INTERFACE_ETHERNET, INTERFACE_SERIAL, INTERFACE_BRI, INTERFACE_CSUDSU, INTERFACE_BRI,
                             INTERFACE_CABLE, INTERFACE_ETHERNET, INTERFACE_T1}) {
        CInterface* itf = nullptr;
        root.AddInterface(t, &itf);
    }
    const std::string text = qorv_fuzz::AsText(data + 1, size - 1);
    CQorvParser* parser = nullptr;
    if (FAILED(CQorvParserFactory::Create(QORV_PARSER_INTERFACE_NUMBERS, "", &parser)))
        return 0;
    std::unique_ptr<CQorvParser> owned(parser);
    parser->Parse(text.c_str(), &root);
    // the line finder on its own, with a key and an occurrence taken from the input
    CQorvParser::GetLine(text.c_str(), "BRI", static_cast<int>(data[0]) - 2);
    return 0;
}
