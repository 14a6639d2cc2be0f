// Call-list files of any text: a list that reads saves, reads again and saves the same text.
#include "Devstore/CallList.h"
#include "Devstore/fuzz/ModelFuzzSupport.h"
#include "Devstore/routerdata.h"
#include "Platform/Files.h"

#include <string>

namespace {

using fuzzsupport::Fail;

// Serves both the comparison and the failure reports, which show the saved text itself.
std::string Text(const std::string& path)
{
    std::string text;
    platform::ReadWholeFile(path, text);
    return text;
}

// A running call (or one whose end is not after its start) is saved with the time of saving.
bool AllEnded(CCallList& list)
{
    // An empty list counts as ended, so its texts are compared too. A call that cannot be read
    // counts as not ended, which only drops the comparison.
    int count = 0;
    list.GetNumberOfCalls(&count);
    for (int i = 0; i < count; ++i) {
        CCallDetail* call = nullptr;
        CTime start, end;
        if (FAILED(list.GetCall(i, &call)) || call == nullptr || FAILED(call->GetStart(start)) ||
            FAILED(call->GetEnd(end)) || !(end > start))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared first and so destroyed last, after the model and both lists.
    modelfuzz::InScratch here;
    CRouterData root(modelfuzz::Group());
    CRouterData* rootPtr = &root;
    const std::string read = fuzzsupport::NewFile("calls") + ".dtl";
    fuzzsupport::WriteBytes(read, std::string_view(reinterpret_cast<const char*>(data), size));
    CCallList list(&rootPtr);
    list.SetChannelNumber(1);
    // A refused text is a normal result; only a list that reads has to pass the round trip.
    if (list.ReadCallList(read.c_str()) == S_OK) {
        const std::string saved = fuzzsupport::NewFile("saved") + ".dtl";
        const std::string again = fuzzsupport::NewFile("again") + ".dtl";
        const bool ended = AllEnded(list);
        if (list.SaveCallList(saved.c_str()) != S_OK)
            Fail("a call list read cannot be saved");
        CCallList second(&rootPtr);
        // Same channel number as the first list, so the two differ only in the file they read.
        second.SetChannelNumber(1);
        if (second.ReadCallList(saved.c_str()) != S_OK)
            Fail("a saved call list cannot be read again", Text(saved));
        if (second.SaveCallList(again.c_str()) != S_OK)
            Fail("a call list read again cannot be saved");
        // With a call still running, two saves a second apart would write different times, so the
        // texts are compared only when all calls had ended.
        if (ended && Text(saved) != Text(again))
            Fail("a call list read again saves another text", Text(saved) + "---- then ----\n" + Text(again));
        fuzzsupport::Remove(saved);
        fuzzsupport::Remove(again);
    }
    fuzzsupport::Remove(read);
    return 0;
}
