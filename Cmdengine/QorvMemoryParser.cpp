/*
 * Takes the memory figures out of a router's reply and stores them in the model's main board.
 * Parse narrows the reply to one line, NumberAfter picks each number from it, and a setter that
 * fails ends the run with the earlier numbers already stored.
 */
#include "Cmdengine/QorvMemoryParser.h"

#include "Cmdengine/QorvText.h"
#include "Devstore/RouterMBoard.h"
#include "Devstore/routerdata.h"

#include <string_view>

namespace {

// The number after label and one more character, up to the first stop; a number with none of
// the stops after it reads as 0, as the router's own reader did.
bool NumberAfter(std::string_view line, std::string_view label, std::string_view stops, int* value)
{
    const size_t at = line.find(label);
    if (at == std::string_view::npos)
        return false;
    // In "Total: 8192, Used" this skips 6 + 1 characters, so reading starts at the 8 and the comma
    // ends it.
    const size_t from = at + label.size() + 1;
    // A label that ends the line puts from past the end, where substr would throw; it counts as
    // found, with 0.
    if (from > line.size()) {
        *value = 0;
        return true;
    }
    const std::string_view rest = line.substr(from);
    const size_t end = rest.find_first_of(stops);
    *value = end == std::string_view::npos ? 0 : cmdengine::ReadDecimal(rest.substr(0, end));
    return true;
}

} // namespace

HRESULT CQorvMemoryParser::Parse(const char* output, CRouterData* routerData)
{
    if (!output || !routerData)
        return E_POINTER;
    CRouterMBoard* board = nullptr;
    HRESULT hr = routerData->GetRouterMBoard(&board);
    if (FAILED(hr))
        return hr;
    if (!board)
        return E_FAIL;
    std::string_view line(output);
    const size_t total = line.find("Total");
    if (total != std::string_view::npos)
        line = line.substr(total);
    const size_t lf = line.find('\n');
    if (lf != std::string_view::npos)
        line = line.substr(0, lf);

    int value = 0;
    if (NumberAfter(line, "Total:", std::string_view(" ,\n"), &value) && FAILED(hr = board->SetMemoryTotal(value)))
        return hr;
    if (NumberAfter(line, "Used:", std::string_view(" ,\n"), &value) && FAILED(hr = board->SetMemoryUsed(value)))
        return hr;
    // The line was cut at its newline, so a carriage return left at the end is what stops this
    // last number.
    if (NumberAfter(line, "Free:", std::string_view(" ,\n\r"), &value) && FAILED(hr = board->SetMemoryFree(value)))
        return hr;
    return S_OK;
}
