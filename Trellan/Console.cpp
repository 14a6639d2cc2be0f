#include "Trellan/Console.h"

#include "Parcelo/MessageTarget.h"
#include "Trellan/PageView.h"
#include "Wizcore/StateText.h"
#include "Wizcore/StateTypes.h"

#include <cstdlib>

namespace {

std::string NameOf(ITLState* state)
{
    std::string name = StateNameText(state);
    return name.empty() ? "?" : name;
}

void Send(DWORD msg, LPARAM param) { CMessageTarget::SendMessageEx(__FILE__, __LINE__, msg, param, 0); }

std::string Trimmed(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return "";
    const size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

// The first word of text and the rest after the blanks that follow it.
void SplitWord(const std::string& text, std::string& word, std::string& rest)
{
    const size_t blank = text.find_first_of(" \t");
    word = text.substr(0, blank);
    rest = blank == std::string::npos ? "" : Trimmed(text.substr(blank));
}

// A control id: a whole decimal number that fits an int.
bool ParseId(const std::string& text, int& id)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    id = std::atoi(text.c_str());
    return true;
}

}  // namespace

CConsoleCommands::CConsoleCommands(CTrellanApplication& app, std::FILE* out, bool showPages)
    : m_app(app), m_out(out), m_showPages(showPages)
{
    if (m_showPages)
        m_app.Machine().SetMoveHandler([this] { ShowPage(); });
}

CConsoleCommands::~CConsoleCommands()
{
    if (m_showPages)
        m_app.Machine().SetMoveHandler(nullptr);
}

const char* CConsoleCommands::Usage()
{
    return "commands: next, back, jump NAME, exit, where, tree, show, set ID TEXT, check ID, uncheck ID,\n"
           "  select ID ITEM, click ID, help\n";
}

void CConsoleCommands::ShowPage()
{
    ITLState* current = nullptr;
    m_app.Machine().GetCurrentState(&current);
    std::fputs(page_view::Describe(current ? NameOf(current) : "").c_str(), m_out);
    std::fflush(m_out);
    m_shown = true;
}

bool CConsoleCommands::Refuse(const std::string& why)
{
    std::fprintf(m_out, "%s\n", why.c_str());
    std::fflush(m_out);
    return false;
}

bool CConsoleCommands::Handle(const std::string& raw)
{
    const std::string line = Trimmed(raw);
    if (line.empty())
        return true;
    std::string verb, rest;
    SplitWord(line, verb, rest);
    CStateMachine& machine = m_app.Machine();
    m_shown = false;
    bool moves = false;  // the command may move the wizard: the page is shown after it
    if (line == "next") {
        Send(MT_WIZARD_NEXT, 0);
        moves = true;
    } else if (line == "back") {
        Send(MT_WIZARD_BACK, 0);
        moves = true;
    } else if (line == "exit") {
        Send(MT_WIZARD_EXIT, 0);
    } else if (verb == "jump" && !rest.empty()) {
        std::u16string name = platform::Utf8ToUtf16(rest);
        ITLState* target = nullptr;
        if (FAILED(machine.FindState(name.c_str(), &target)))
            return Refuse("no state named " + rest);
        Send(MT_WIZARD_JUMP, reinterpret_cast<LPARAM>(target));
        moves = true;
    } else if (line == "where") {
        ITLState* current = nullptr;
        machine.GetCurrentState(&current);
        std::fprintf(m_out, "%s\n", current ? NameOf(current).c_str() : "(none)");
    } else if (line == "tree") {
        ITLState* root = nullptr;
        if (SUCCEEDED(machine.GetRootState(&root)))
            PrintTree(root, 0);
    } else if (line == "show") {
        ShowPage();
    } else if (line == "help") {
        std::fputs(Usage(), m_out);
    } else if (verb == "set" || verb == "check" || verb == "uncheck" || verb == "select" || verb == "click") {
        if (!ControlCommand(verb, rest))
            return false;
        moves = verb == "click";
    } else {
        std::fputs(Usage(), m_out);
        std::fflush(m_out);
        return false;
    }
    if (moves && m_showPages && !m_shown)
        ShowPage();
    std::fflush(m_out);
    return true;
}

bool CConsoleCommands::ControlCommand(const std::string& verb, const std::string& rest)
{
    std::string idText, argument;
    SplitWord(rest, idText, argument);
    int id = 0;
    if (!ParseId(idText, id))
        return Refuse("usage: " + verb + (verb == "set" ? " ID TEXT" : verb == "select" ? " ID ITEM" : " ID") +
                      " (ID: the number the page shows)");
    const bool takesArgument = verb == "set" || verb == "select";
    if (!takesArgument && !argument.empty())
        return Refuse("usage: " + verb + " ID");
    if (verb == "select" && argument.empty())
        return Refuse("usage: select ID ITEM");
    std::string error;
    if (verb == "set")
        error = page_view::SetText(id, argument);
    else if (verb == "check" || verb == "uncheck")
        error = page_view::SetCheck(id, verb == "check");
    else if (verb == "select")
        error = page_view::Select(id, argument);
    else
        error = page_view::Click(id);
    if (!error.empty())
        return Refuse(error);
    if (verb != "click")
        std::fputs(page_view::DescribeControl(id).c_str(), m_out);
    return true;
}

void CConsoleCommands::PrintTree(ITLState* state, int depth)
{
    ITLState* current = nullptr;
    m_app.Machine().GetCurrentState(&current);
    std::fprintf(m_out, "%*s%s%s\n", depth * 2, "", NameOf(state).c_str(), state == current ? "  <" : "");
    int count = 0;
    state->get_ChildCount(&count);
    for (int i = 0; i < count && depth < 64; ++i) {
        ITLState* child = nullptr;
        if (SUCCEEDED(state->GetChildState(i, &child)) && child)
            PrintTree(child, depth + 1);
    }
}
