// Router output into the version parser and the router's identity read from it: no input may
// crash them or read out of bounds, the identity is printable text the current connection takes,
// and lines that only hold the words of its fields do not change it.
#include "Cmdengine/QorvParser.h"
#include "Cmdengine/QorvParserFactory.h"
#include "Cmdengine/QorvVersionParser.h"
#include "FuzzModel.h"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorv_fuzz::PrepareProcess();
    const std::string text = qorv_fuzz::AsText(data, size);
    CRouterData root(0);
    CQorvParser* parser = nullptr;
    if (FAILED(CQorvParserFactory::Create(QORV_PARSER_VERSION, "", &parser)))
        return 0;
    std::unique_ptr<CQorvParser> owned(parser);
    parser->Parse(text.c_str(), &root);
    // what tells one router from another: printable lines of bounded size
    const std::string identity = CQorvVersionParser::RouterIdentity(text.c_str());
    for (const char c : identity)
        if (c != '\n' && (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f))
            __builtin_trap();
    if (identity.size() > 2048)
        __builtin_trap();
    // each field comes from the line whose shape carries it, read from the whole output: lines
    // before it that merely hold its words (a host name, a restart reason), or that push it past
    // any small buffer (a long notice), change nothing
    static const std::string kLongNotice = std::string(5000, 'x') + "\n";
    for (const std::string& before : {std::string("processor-lab uptime is 1 week, 2 days\n"),
                                      std::string("System returned to ROM by processor memory parity error at PC "
                                                  "0x0, address 0x0\n"),
                                      kLongNotice})
        if (CQorvVersionParser::RouterIdentity((before + text).c_str()) != identity)
            __builtin_trap();
    return 0;
}
