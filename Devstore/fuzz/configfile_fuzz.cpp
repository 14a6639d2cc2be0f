// Router configuration files: any text is read; what reads must save, read again and save the
// same text (sealed passwords compared by what they hold), and its archive must restore a
// model that saves the same text.
#include "Devstore/fuzz/ModelFuzzSupport.h"
#include "Devstore/routerdata.h"
#include "Localsys/IniFile.h"
#include "Parcelo/Archiver.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    modelfuzz::InScratch here;
    const DWORD group = modelfuzz::Group();
    const std::string read = fuzzsupport::ReusedFile("read.cfg");
    fuzzsupport::WriteBytes(read, std::string_view(reinterpret_cast<const char*>(data), size));
    CIniFile file(read.c_str());
    CRouterData first(group);
    if (first.ReadConfigFile(&file) == S_OK) {
        modelfuzz::CheckSavedFileReadsBack(first, group);
        // The wizard keeps its place in the model's archive: what the file gave must restore.
        CArchiver out;
        out.CreateForMemoryOut(1);
        CRouterData again(group);
        try {
            out << static_cast<CArchiveObject&>(first);
            CArchiver in;
            if (FAILED(in.OpenForMemoryIn(out.GetBytes())))
                fuzzsupport::Fail("an archive cannot be opened");
            in >> static_cast<CArchiveObject&>(again);
        } catch (const CArchiveException& e) {
            fuzzsupport::Fail("a model read from a file cannot be archived and restored", e.what());
        }
        // ... as the same model: it saves the same file.
        const std::string saved = fuzzsupport::ReusedFile("first.cfg");
        const std::string restored = fuzzsupport::ReusedFile("restored.cfg");
        CIniFile savedFile(saved.c_str());
        CIniFile restoredFile(restored.c_str());
        if (first.SaveConfigFile(&savedFile) != S_OK || again.SaveConfigFile(&restoredFile) != S_OK)
            fuzzsupport::Fail("a model or its restored archive cannot be saved");
        const std::string text = modelfuzz::Unsealed(saved);
        if (text != modelfuzz::Unsealed(restored))
            fuzzsupport::Fail("a restored archive saves another file",
                              text + "\n---- then ----\n" + modelfuzz::Unsealed(restored));
        fuzzsupport::Remove(saved);
        fuzzsupport::Remove(restored);
    }
    fuzzsupport::Remove(read);
    return 0;
}
