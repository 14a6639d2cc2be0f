/*
 * Passes StreamStateRecord a writer and a reader that handle the same integers in the same order:
 * the kind, then the indexes.
 */
#include "Stagenet/AddressingRecord.h"

#include "Wizcore/StateRecord.h"

#include <vector>

namespace stagenet {

HRESULT StreamAddressing(DWORD msg, LPARAM param, DWORD& kind, std::initializer_list<int*> indexes)
{
    return wizcore::StreamStateRecord(
        msg, param,
        [&](CArchiver& ar) {
            ar << static_cast<int>(kind);
            for (int* index : indexes)
                ar << *index;
            return S_OK;
        },
        [&](CArchiver& ar) {
            int readKind = 0;
            // Everything is read into locals, and the caller's values are assigned after the kind
            // has been checked, so a refused record changes nothing.
            std::vector<int> read(indexes.size(), -1);
            ar >> readKind;
            for (int& index : read)
                ar >> index;
            if (readKind != 0 && readKind != 1)
                return E_FAIL;
            kind = static_cast<DWORD>(readKind);
            // An index below -1 reads as "not set"; any other is looked up in the router data.
            size_t i = 0;
            for (int* index : indexes) {
                // For example, -5 becomes -1, while -1 and 2 stay as they are.
                const int value = read[i++];
                *index = value < -1 ? -1 : value;
            }
            return S_OK;
        });
}

}  // namespace stagenet
