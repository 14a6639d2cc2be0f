// The addressing states' wizard-state record on arbitrary bytes: a kind is LAN or WAN and an index
// is -1 or more, whatever the archive holds; a refused record leaves the values as they were.
#include "Parcelo/Archiver.h"
#include "Stagenet/AddressingRecord.h"
#include "Wizcore/StateTypes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CArchiver ar;
    if (FAILED(ar.OpenForMemoryIn(data, size)))
        return 0;
    DWORD kind = 1;
    int interfaceIndex = 7, layer2Index = 7;
    const HRESULT hr = stagenet::StreamAddressing(MT_SETUP_STREAM_IN, reinterpret_cast<LPARAM>(&ar), kind,
                                                  {&interfaceIndex, &layer2Index});
    if (FAILED(hr) && (kind != 1 || interfaceIndex != 7 || layer2Index != 7))
        __builtin_trap();
    if (kind > 1 || interfaceIndex < -1 || layer2Index < -1)
        __builtin_trap();
    return 0;
}
