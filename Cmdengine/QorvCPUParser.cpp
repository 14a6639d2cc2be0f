/*
 * Cuts the first line holding "CPU util" out of the command output and stores up to three
 * percentages from it in the main board, each as soon as it is read, so a failing setter leaves
 * the earlier ones stored.
 */
#include "Cmdengine/QorvCPUParser.h"

#include "Cmdengine/QorvText.h"
#include "Devstore/RouterMBoard.h"
#include "Devstore/routerdata.h"

#include <string_view>

namespace {

// From one character after the key up to the next "%".
bool PercentAfter(std::string_view line, std::string_view key, int* value)
{
    const size_t at = line.find(key);
    if (at == std::string_view::npos)
        return false;
    // The extra one skips the blank after the colon: in "five seconds: 8%/4%" the text up to the
    // first "%" is "8", and the second figure is not read. The check below is needed because
    // substr throws when it starts past the end.
    const size_t from = at + key.size() + 1;
    if (from > line.size())
        return false;
    const std::string_view rest = line.substr(from);
    const size_t end = rest.find('%');
    if (end == std::string_view::npos)
        return false;
    *value = cmdengine::ReadDecimal(rest.substr(0, end));
    return true;
}

} // namespace

HRESULT CQorvCPUParser::Parse(const char* output, CRouterData* routerData)
{
    if (!output || !routerData)
        return E_POINTER;
    CRouterMBoard* board = nullptr;
    HRESULT hr = routerData->GetRouterMBoard(&board);
    if (hr != S_OK)
        return hr;
    if (!board)
        return E_FAIL;
    std::string_view line(output);
    const size_t at = line.find("CPU util");
    if (at == std::string_view::npos)
        return E_UNEXPECTED;
    line = line.substr(at);
    const size_t lf = line.find('\n');
    if (lf != std::string_view::npos)
        line = line.substr(0, lf);

    int value = 0;
    if (PercentAfter(line, "five seconds:", &value) && (hr = board->SetCPU5Sec(value)) != S_OK)
        return hr;
    if (PercentAfter(line, "one minute:", &value) && (hr = board->SetCPU1Min(value)) != S_OK)
        return hr;
    if (PercentAfter(line, "five minutes:", &value) && (hr = board->SetCPU5Min(value)) != S_OK)
        return hr;
    return S_OK;
}
