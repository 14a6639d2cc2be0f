#include "Trellan/Console.h"

#include "Parcelo/MessageTarget.h"
#include "Wizcore/StateText.h"
#include "Wizcore/StateTypes.h"

namespace {

std::string NameOf(ITLState* state)
{
    std::string name = StateNameText(state);
    return name.empty() ? "?" : name;
}

void Send(DWORD msg, LPARAM param) { CMessageTarget::SendMessageEx(__FILE__, __LINE__, msg, param, 0); }

}  // namespace

bool CConsoleCommands::Handle(const std::string& raw)
{
    std::string line = raw;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    line = start == std::string::npos ? std::string() : line.substr(start);
    if (line.empty())
        return true;
    CStateMachine& machine = m_app.Machine();
    if (line == "next") {
        Send(MT_WIZARD_NEXT, 0);
    } else if (line == "back") {
        Send(MT_WIZARD_BACK, 0);
    } else if (line == "exit") {
        Send(MT_WIZARD_EXIT, 0);
    } else if (line.rfind("jump ", 0) == 0) {
        std::u16string name = platform::Utf8ToUtf16(line.substr(5));
        ITLState* target = nullptr;
        if (FAILED(machine.FindState(name.c_str(), &target))) {
            std::fprintf(m_out, "no state named %s\n", line.substr(5).c_str());
            return false;
        }
        Send(MT_WIZARD_JUMP, reinterpret_cast<LPARAM>(target));
    } else if (line == "where") {
        ITLState* current = nullptr;
        machine.GetCurrentState(&current);
        std::fprintf(m_out, "%s\n", current ? NameOf(current).c_str() : "(none)");
    } else if (line == "tree") {
        ITLState* root = nullptr;
        if (SUCCEEDED(machine.GetRootState(&root)))
            PrintTree(root, 0);
    } else {
        std::fprintf(m_out, "commands: next, back, jump NAME, exit, where, tree\n");
        return false;
    }
    std::fflush(m_out);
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
