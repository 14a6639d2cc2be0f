#include "Stagenet/AddressingRecord.h"

#include "Parcelo/Archiver.h"
#include "Wizcore/StateTypes.h"

#include <vector>

namespace stagenet {

HRESULT StreamAddressing(DWORD msg, LPARAM param, DWORD& kind, std::initializer_list<int*> indexes)
{
    if (msg != MT_SETUP_STREAM_IN && msg != MT_SETUP_STREAM_OUT)
        return 1;
    auto* ar = reinterpret_cast<CArchiver*>(param);
    if (!ar)
        return E_POINTER;
    try {
        if (msg == MT_SETUP_STREAM_OUT) {
            *ar << static_cast<int>(kind);
            for (int* index : indexes)
                *ar << *index;
            return S_OK;
        }
        int readKind = 0;
        std::vector<int> read(indexes.size(), -1);
        *ar >> readKind;
        for (int& index : read)
            *ar >> index;
        if (readKind != 0 && readKind != 1)
            return E_FAIL;
        kind = static_cast<DWORD>(readKind);
        // An index below -1 reads as "not set"; any other is looked up in the router data.
        size_t i = 0;
        for (int* index : indexes) {
            const int value = read[i++];
            *index = value < -1 ? -1 : value;
        }
        return S_OK;
    } catch (const CArchiveException&) {
        return E_FAIL;
    }
}

}  // namespace stagenet
