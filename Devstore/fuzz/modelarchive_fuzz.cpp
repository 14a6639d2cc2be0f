// A whole router model restored from an archive of any bytes: only CArchiveException may come
// out. A refused archive leaves the model it was restored into as it was; a model that restored
// archives again and restores equal, and its configuration file reads back as saved.
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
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

// A model to restore into: a named router with a LAN.
void Fill(CRouterData& root)
{
    CInterface* lan = nullptr;
    CLayer2Node* node = nullptr;
    CLayer3Node* ip = nullptr;
    if (FAILED(root.SetRouterName("Kept-1")) || FAILED(root.AddInterface(INTERFACE_ETHERNET, &lan)) ||
        FAILED(lan->SetInterfaceNumber(0)) || FAILED(lan->AddLayer2Node(LAYER_2_ETHERNET, &node)) ||
        FAILED(node->AddLayer3Node(LAYER_3_IP, &ip)) || FAILED(root.AddSupportedService(SERVICE_DNS)))
        Fail("no model to restore into");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    modelfuzz::InScratch here;
    const DWORD group = modelfuzz::Group();
    CRouterData root(group);
    Fill(root);
    CRouterData before(root);
    const std::vector<BYTE> bytes(data, data + size);
    CArchiver in;
    if (FAILED(in.OpenForMemoryIn(bytes)))
        return 0;
    bool restored = true;
    try {
        in >> static_cast<CArchiveObject&>(root);
    } catch (const CArchiveException&) {
        restored = false;
    }
    if (!restored) {
        if ((root == before) != 1)
            Fail("a refused archive changed the model");
        return 0;
    }
    if (!in.AtEnd())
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
    // A file without interfaces reads only the settings (by design), so only models with some.
    int interfaces = 0;
    root.GetNumberOfInterfaces(&interfaces);
    if (interfaces > 0)
        modelfuzz::CheckSavedFileReadsBack(root, group);
    return 0;
}
