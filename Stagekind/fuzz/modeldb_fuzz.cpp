// The model database reader on any text: bounded, never crashes, a refused text keeps the table.
#include "Stagekind/ModelDB.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CModelDB db;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool first = db.Parse("WN-A,1,f,firewall,NAT,no,IPX,DHCP,no,no,none,1,1,ISDN BRI,Serial\n",
                                "WN-A WN-B,WN-C");
    if (!first)
        __builtin_trap();
    const size_t before = db.Models().size();
    if (!db.Parse(text, "WN-A WN-B,WN-C\tHN-A") && db.Models().size() != before)
        __builtin_trap();
    for (const _MODEL_DB_INFO& m : db.Models()) {
        if (db.Find(m.strModel) == nullptr || m.nEthernets < 0 || m.nCardSlots < 0)
            __builtin_trap();
        for (const std::string& card : m.strCards)
            CModelDB::GetCardInterfaceType(card);
    }
    return 0;
}
