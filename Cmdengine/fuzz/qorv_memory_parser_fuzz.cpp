// Router output into the memory parser: no input may crash it or read out of bounds.
#include "Cmdengine/QorvParser.h"
#include "Cmdengine/QorvParserFactory.h"
#include "FuzzModel.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorv_fuzz::PrepareProcess();
    const std::string text = qorv_fuzz::AsText(data, size);
    CRouterData root(0);
    CQorvParser* parser = nullptr;
    if (FAILED(CQorvParserFactory::Create(QORV_PARSER_MEMORY, "", &parser)))
        return 0;
    std::unique_ptr<CQorvParser> owned(parser);
    parser->Parse(text.c_str(), &root);
    return 0;
}
