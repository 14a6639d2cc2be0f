// A whole router model restored from an archive of any bytes: only CArchiveException may come
// out; a model that restored archives again and restores equal.
#include "Devstore/fuzz/ModelFuzzSupport.h"
#include "Devstore/routerdata.h"
#include "Parcelo/Archiver.h"

#include <string>
#include <vector>

namespace {

using fuzzsupport::Fail;

// True when the whole archive restored into root; why not in *why.
bool Restore(CRouterData& root, const std::vector<BYTE>& bytes, std::string* why = nullptr)
{
    CArchiver in;
    if (FAILED(in.OpenForMemoryIn(bytes)))
        return false;
    try {
        in >> static_cast<CArchiveObject&>(root);
    } catch (const CArchiveException& e) {
        if (why)
            *why = e.what();
        return false;
    }
    if (why)
        *why = "values left after the model";
    return in.AtEnd();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    modelfuzz::InScratch here;
    const DWORD group = modelfuzz::Group();
    CRouterData root(group);
    if (!Restore(root, std::vector<BYTE>(data, data + size)))
        return 0;
    CArchiver out;
    out.CreateForMemoryOut(1);
    try {
        out << static_cast<CArchiveObject&>(root);
    } catch (const CArchiveException& e) {
        Fail("a restored model cannot be archived", e.what());
    }
    CRouterData again(group);
    std::string why;
    if (!Restore(again, out.GetBytes(), &why))
        Fail("an archived model cannot be restored", why);
    if ((again == root) != 1)
        Fail("a model archived again restores different");
    return 0;
}
