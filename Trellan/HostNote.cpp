#include "Trellan/HostNote.h"

#include "Widgetry/RtfBufManList.h"
#include "Widgetry/RtfBufferManager.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardTopic.h"
#include "Window/Window.h"
#include "Wizcore/StateText.h"
#include "Wizcore/TopicState.h"

#include <algorithm>
#include <cstdio>

namespace host_note {
namespace {

// The host's texts, a help text of their own in the process-wide list.
CRtfBufferManager& HostTexts()
{
    static CRtfBufferManager* texts = [] {
        auto* made = new CRtfBufferManager;
        CRtfBufManList::Managers().push_back(made);  // lives as long as the process, as the list does
        return made;
    }();
    return *texts;
}

// Text as RTF: the control words' characters escaped, other characters as Unicode.
std::string RtfEscaped(const std::string& text)
{
    std::string out;
    const std::u16string wide = platform::Utf8ToUtf16(text);
    for (char16_t c : wide) {
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\par ";
        } else if (c >= 0x20 && c < 0x80) {
            out += static_cast<char>(c);
        } else if (c >= 0x80) {
            out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
        }
    }
    return out;
}

CWizardTopic* ShownPage()
{
    CWinApp* app = AfxGetApp();
    auto* frame = app ? dynamic_cast<CWizardFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !::IsWindow(frame->m_hWnd))
        return nullptr;
    CWizardTopic* page = frame->GetTopic();
    return page && ::IsWindow(page->m_hWnd) && page->IsWindowVisible() ? page : nullptr;
}

// The error help a page shows now; 0 when none.
int ShownErrorOf(CWizardTopic& page)
{
    int error = 0;
    page.GetErrorID(&error);
    return error != 0 && page.ShownRtfID() == error ? error : 0;
}

// The error help held by the page of a state that failed to open; 0 when none.
int HeldErrorOf(ITLState* state)
{
    auto* topicState = dynamic_cast<CTopicState*>(state);
    CWizardTopic* page = topicState ? topicState->GetTopic() : nullptr;
    int error = 0;
    if (page)
        page->GetErrorID(&error);
    return error > 0 ? error : 0;
}

}  // namespace

std::string FailureText(const MOVE_FAILURE& failure)
{
    // The title of the state's page (the shown page for the shown state), else its caption, else
    // the state's display name, else its registered name.
    auto* topicState = dynamic_cast<CTopicState*>(failure.state);
    CWizardTopic* page = topicState ? topicState->GetTopic() : nullptr;
    if (!page && failure.kind == MOVE_FAILURE::Kind::Exit)
        page = ShownPage();
    CString title;
    if (page) {
        page->GetTitle(title);
        if (title.IsEmpty() && ::IsWindow(page->m_hWnd))
            page->GetWindowText(title);
    }
    std::string name = title.Str();
    if (name.empty())
        name = DisplayNameText(failure.state);
    if (name.empty())
        name = StateNameText(failure.state);
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(failure.hr));
    if (!failure.state)
        return std::string("The wizard could not go on (error ") + code + ").";
    if (failure.kind == MOVE_FAILURE::Kind::Enter)
        return "The wizard could not go to \"" + name + "\": opening it failed (error " + code + ").";
    return "The wizard could not leave \"" + name + "\": checking it failed (error " + code + ").";
}

bool ShowError(CWizardTopic& page, const std::string& text)
{
    if (page.m_nHelpPaneID == 0)
        return false;
    // The text shown before stays under the other id, for a page that shows it again.
    static std::string texts[2];
    static int turn = 0;
    turn = 1 - turn;
    texts[turn] = RtfEscaped(text);
    const unsigned id = kHostTextIds[turn];
    std::string document = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs16\n";
    for (int i = 0; i < 2; ++i)
        if (!texts[i].empty())
            document += "RTFID_" + std::to_string(kHostTextIds[i]) + " Host\\par\n" + texts[i] + "\\par\n";
    CRtfBufferManager& manager = HostTexts();
    if (!manager.LoadBytes(document, "(host)"))
        return false;
    auto& list = CRtfBufManList::Managers();
    if (std::find(list.begin(), list.end(), &manager) == list.end())
        list.push_back(&manager);
    page.SetErrorID(static_cast<int>(id));
    page.DisplayHelpText(id, 1, 1);
    return true;
}

void TellFailure(const MOVE_FAILURE& failure)
{
    CWizardTopic* page = ShownPage();
    if (page && failure.kind == MOVE_FAILURE::Kind::Exit && ShownErrorOf(*page) != 0)
        return;  // the page said why itself
    if (page && failure.kind == MOVE_FAILURE::Kind::Enter) {
        if (const int held = HeldErrorOf(failure.state)) {
            page->SetErrorID(held);
            page->DisplayHelpText(static_cast<UINT>(held), 1, 1);
            if (ShownErrorOf(*page) == held)
                return;
        }
    }
    const std::string text = FailureText(failure);
    if (page && ShowError(*page, text))
        return;
    CWinApp* app = AfxGetApp();
    CWnd* main = app ? app->m_pMainWnd : nullptr;
    ::MessageBox(main && ::IsWindow(main->m_hWnd) ? main->m_hWnd : nullptr, text.c_str(), "Kolvex Trellan",
                 MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace host_note
