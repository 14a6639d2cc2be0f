// Creating a page of 40 controls from its template and pumping its messages (target: under 2 ms
// headless).
#include "Window/Window.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The order matters: control i gets entry i % 10 and id 1000 + i, so 1001 is an edit and 1002 a
// checkbox, as the exchange in Page expects.
const char* const kKinds[] = {"label", "edit", "checkbox", "radio", "combobox", "listbox", "button", "edit",
                              "listview", "treeview"};

std::string WriteTemplate()
{
    std::string controls;
    for (int i = 0; i < 40; ++i) {
        const std::string kind = kKinds[i % 10];
        // Four columns 70 apart, rows 22 apart: control 39 lands at x = 5 + 3 * 70 = 215, y = 5 +
        // 9 * 22 = 203, and ends at 280, 221, inside the 286 by 239 page.
        controls += std::string(i ? ",\n" : "") + "{\"id\": " + std::to_string(1000 + i) + ", \"kind\": \"" + kind +
                    "\", \"text\": \"Control " + std::to_string(i) + "\", \"rect\": [" + std::to_string(5 + (i % 4) * 70) +
                    ", " + std::to_string(5 + (i / 4) * 22) + ", 65, 18]" +
                    (kind == "combobox" ? ", \"style\": [\"dropdownlist\"], \"data\": [\"a\", \"b\", \"c\"]" : "") + "}";
    }
    const std::string text = "{\"dialogs\": [{\"id\": 500, \"style\": [\"child\", \"control\", \"visible\"], "
                             "\"size\": [286, 239], \"font\": [\"MS Sans Serif\", 8], \"controls\": [\n" +
                             controls + "]}]}";
    const std::string path = (std::filesystem::temp_directory_path() / "window_bench.rc.json").string();
    // The unnamed stream is closed at the end of this statement, so the text is written out before
    // the caller loads the path.
    std::ofstream(path) << text;
    return path;
}

class Page : public CDialog {
public:
    Page() : CDialog(500) {}
    CString text;
    int check = 0;
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, 1001, text);
        DDX_Check(dx, 1002, check);
    }
};

void BM_CreatePageFromTemplateAndPump(benchmark::State& state)
{
    window::UseHeadlessBackend();
    // Writing and registering the template happen before the loop, outside the measured time.
    if (!window::SetModuleResourceFile(nullptr, WriteTemplate())) {
        state.SkipWithError(window::LastResourceError().c_str());
        return;
    }
    CWnd host;
    host.CreateEx(0, nullptr, "host", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr);
    for (auto _ : state) {
        Page page;
        if (!page.Create(500, &host)) {
            state.SkipWithError("page not created");
            return;
        }
        // Pumping is part of the measured time, here for creation and again below for destruction,
        // before the next page is made.
        window::RunUntilIdle();
        // 1039 is the last control, 1000 + 39; using the result keeps the lookup from being
        // optimized away.
        benchmark::DoNotOptimize(page.GetDlgItem(1039));
        page.DestroyWindow();
        window::RunUntilIdle();
    }
}
BENCHMARK(BM_CreatePageFromTemplateAndPump)->Unit(benchmark::kMicrosecond);

}  // namespace
