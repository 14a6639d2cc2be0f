/*
 * Reads and replaces the record as those settings of the router's data whose keys begin with
 * kWrittenLine; settings under other keys are left alone. Writing and reading use the same length
 * limit, because it decides where a long form is cut and whether its parts fit together again.
 */
#include "Cmdengine/WrittenRecord.h"

#include "Cmdengine/SetupLines.h"
#include "Devstore/GUISetting.h"
#include "Devstore/routerdata.h"

#include <cstring>
#include <utility>
#include <vector>

namespace cmdengine {

namespace {

constexpr const char* kWrittenLine = CRouterData::kWrittenLineKey;

bool IsWrittenLine(CGUISetting* setting)
{
    return setting && setting->KeyText().rfind(kWrittenLine, 0) == 0;
}

}  // namespace

std::set<std::string> WrittenRecord(CRouterData* root)
{
    std::vector<std::pair<std::string, std::string>> settings;
    int count = 0;
    if (!root || FAILED(root->GetNumberOfGUISettings(&count)))
        return {};
    const size_t prefix = std::strlen(kWrittenLine);
    for (int i = 0; i < count; ++i) {
        CGUISetting* setting = nullptr;
        char value[CGUISetting::kLongestText + 2] = "";
        if (FAILED(root->GetGUISetting(i, &setting)) || !IsWrittenLine(setting))
            continue;
        // One failed value gives up the whole record: if it held a complete form,
        // RecordFromSettings could not notice that it is missing.
        if (FAILED(setting->GetValue(value, sizeof value - 1)))
            return {};
        settings.emplace_back(setting->KeyText().substr(prefix), value);
    }
    return RecordFromSettings(settings, CGUISetting::kLongestText).value_or(std::set<std::string>{});
}

HRESULT KeepWrittenRecord(CRouterData* root, const std::set<std::string>& forms)
{
    if (!root)
        return E_POINTER;
    // The old settings go before the new are added, as a part left over could appear twice and
    // make the record read as none. After a release the index stays, so that the setting moving
    // into that place is looked at too.
    for (int i = 0, count = 0; SUCCEEDED(root->GetNumberOfGUISettings(&count)) && i < count;) {
        CGUISetting* setting = nullptr;
        if (SUCCEEDED(root->GetGUISetting(i, &setting)) && IsWrittenLine(setting)) {
            if (FAILED(root->ReleaseGUISetting(i)))
                return E_FAIL;
        } else {
            ++i;
        }
    }
    for (const auto& [key, value] : RecordSettings(forms, CGUISetting::kLongestText)) {
        CGUISetting* setting = nullptr;
        HRESULT hr = root->AddGUISetting((kWrittenLine + key).c_str(), &setting);
        if (SUCCEEDED(hr) && setting)
            hr = setting->SetValue(value.c_str());
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

}  // namespace cmdengine
