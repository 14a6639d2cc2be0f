// Router configuration files: any text is read; what reads must save, read again and save the
// same text (sealed passwords compared by what they hold).
#include "Devstore/fuzz/ModelFuzzSupport.h"
#include "Devstore/routerdata.h"
#include "Localsys/IniFile.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    modelfuzz::InScratch here;
    const DWORD group = modelfuzz::Group();
    const std::string read = fuzzsupport::ReusedFile("read.cfg");
    fuzzsupport::WriteBytes(read, std::string_view(reinterpret_cast<const char*>(data), size));
    CIniFile file(read.c_str());
    CRouterData first(group);
    if (first.ReadConfigFile(&file) == S_OK)
        modelfuzz::CheckSavedFileReadsBack(first, group);
    fuzzsupport::Remove(read);
    return 0;
}
