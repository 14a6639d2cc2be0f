// A state plug-in of scripted toy states for the tests.
#include "Wizcore/tests/toy/ToyStates.h"

#include "Platform/Bstr.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardTopic.h"
#include "Window/Controls.h"
#include "Wizcore/FolderState.h"
#include "Wizcore/PopupState.h"
#include "Wizcore/StatePlugin.h"
#include "Wizcore/TopicState.h"

#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Owning copy of a TOY_SCRIPT, whose char pointers need not outlive the call that passes them. The
// defaults describe a state without a script: it answers S_OK to enter and exit, has no children,
// belongs to group 0 and handles no message.
struct Script {
    HRESULT enterAnswer = 0;
    std::string enterNext;
    HRESULT exitAnswer = 0;
    std::string exitNext;
    std::vector<std::string> children;
    DWORD group = 0;
    int skipped = 0;
    DWORD claims = 0;
    DWORD handles = 0;
    // Optional, so that "not scripted" differs from "rebuild to an empty list", which removes the
    // children and adds none.
    std::optional<std::vector<std::string>> rebuild;
    std::string onExit;
    int failInit = 0;
    std::string skipName;
    DWORD fails = 0;
    std::string jumpOnEnter;
    int frame = 0;
    std::vector<std::string> exitAdds;
    int form = 0;
};

// Splits at '|' and drops empty items: "a||b" gives "a" and "b". A null list gives no items.
std::vector<std::string> Split(const char* list)
{
    std::vector<std::string> out;
    if (!list)
        return out;
    std::string text = list;
    size_t start = 0;
    // The test is <= because a trailing bar leaves start equal to the size. For "a|" the second
    // round takes substr(2), which is legal and empty, and the loop then ends as no bar is left.
    while (start <= text.size()) {
        size_t bar = text.find('|', start);
        std::string item = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!item.empty())
            out.push_back(item);
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return out;
}

// The map is built on first use, so it does not depend on the order in which global objects are
// initialised.
std::map<std::string, Script>& Scripts()
{
    static std::map<std::string, Script> scripts;
    return scripts;
}

TOY_OBSERVER g_observer = nullptr;
void* g_context = nullptr;
char g_page;  // stands for a page: the toy pages are never drawn

// Returns a copy, so a callback keeps working with the script it started with even if the stored
// one is changed meanwhile, as OnExitState does itself. An unknown name gives the default script.
Script ScriptOf(const CString& name)
{
    auto it = Scripts().find(name.Str());
    return it == Scripts().end() ? Script{} : it->second;
}

// Does nothing while no observer is set. The name points into the CString, so an observer that
// wants to keep it must copy it.
void Notify(const char* event, const CString& name, DWORD value)
{
    if (g_observer)
        g_observer(event, name.GetString(), value, g_context);
}

// The form page of TOY_SCRIPT::form.
class CToyForm : public CWizardTopic {
public:
    // Only stores the state's name for the click events. The controls are made later in Build,
    // since they need this page's window as their parent and it does not exist yet.
    CToyForm(CWnd* parent, const CString& state) : CWizardTopic(parent), m_state(state) { m_nHelpPaneID = 9990; }

    void Build()
    {
        SetTitle("Router login");
        const DWORD child = WS_CHILD | WS_VISIBLE;
        // The label is created right before its edit field because a static control's mnemonic
        // moves the focus to the next control in creation order.
        m_nameLabel.Create("&Router name:", child | SS_LEFT, CRect(10, 10, 100, 24), this);
        m_name.Create(child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, CRect(110, 10, 260, 24), this, kToyFormName);
        m_name.SetWindowText("kolvex1");
        m_passwordLabel.Create("Password:", child | SS_LEFT, CRect(10, 30, 100, 44), this);
        m_password.Create(child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD, CRect(110, 30, 260, 44), this,
                          kToyFormPassword);
        m_password.SetWindowText("secret");
        m_dhcp.Create("Use &DHCP", child | WS_TABSTOP | BS_AUTOCHECKBOX, CRect(10, 50, 200, 64), this, kToyFormDhcp);
        m_routersLabel.Create("Routers:", child | SS_LEFT, CRect(10, 70, 100, 84), this);
        m_routers.Create(child | WS_TABSTOP | WS_BORDER | LBS_NOTIFY, CRect(110, 70, 260, 120), this, kToyFormRouters);
        m_routers.AddString("Router A");
        m_routers.AddString("Router B");
        m_routers.SetCurSel(0);
        m_test.Create("Test", child | WS_TABSTOP | BS_PUSHBUTTON, CRect(10, 130, 80, 150), this, kToyFormTest);
        m_disabled.Create("Disabled", child | WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED, CRect(90, 130, 160, 150), this,
                          kToyFormDisabled);
        CRect pane(10, 160, 290, 195);
        HelpPane().Init(&pane, this);
        HelpPane().SetWindowText("Type the router's name.");
    }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        const int id = LOWORD(wParam);
        // The disabled button's id is reported too, so a click that reaches it although it is
        // disabled shows up as an event. Other commands, such as the check box, go on to the base
        // class.
        if (HIWORD(wParam) == BN_CLICKED && (id == kToyFormTest || id == kToyFormDisabled)) {
            Notify("click", m_state, static_cast<DWORD>(id));
            if (id == kToyFormTest) {
                SetErrorID(1);
                DisplayHelpText(1, 1, 0);
                // Set after DisplayHelpText, so this fixed text is what the pane holds in the end.
                HelpPane().SetWindowText("The router name is missing.");
            }
            return TRUE;
        }
        return CWizardTopic::OnCommand(wParam, lParam);
    }

private:
    CString m_state;
    CStatic m_nameLabel, m_passwordLabel, m_routersLabel;
    CEdit m_name, m_password;
    CButton m_dhcp, m_test, m_disabled;
    CListBox m_routers;
};

// Adds the scripted behaviour to any of the framework's state bases. Base is a template parameter,
// so inherited members need this->, and calls that only pages or popups have must stay inside if
// constexpr to compile for the other bases.
template <class Base>
class CToyState : public Base {
public:
    ~CToyState() override
    {
        // Reported first, while the base part and its name still exist. It also runs for a state
        // whose initialisation failed.
        Notify("destroy", this->GetRegisteredName(), 0);
        delete m_page;
        delete m_dialog;
    }

protected:
    HRESULT OnInit(DWORD initFlags) override
    {
        // Reported before anything can fail and before children are added, so init events list a
        // parent ahead of its children and include failed attempts.
        Notify("init", this->GetRegisteredName(), initFlags);
        Script s = ScriptOf(this->GetRegisteredName());
        if (s.failInit)
            return E_FAIL;
        this->SetMessageGroup(s.group);
        if (!s.skipName.empty())
            this->SetSkipName(s.skipName.c_str());
        CWizardFrame* frame = nullptr;
        if (s.frame && FAILED(this->CreateWizardFrame(frame)))
            return E_FAIL;
        // Asked even when this state made no frame of its own, so the real page or dialog is built
        // whenever a frame can be found.
        const bool framed = SUCCEEDED(this->GetWizardFrame(frame)) && frame;
        if constexpr (std::is_base_of_v<CTopicState, Base>) {
            if (framed && s.form) {
                auto* form = new CToyForm(frame, this->GetRegisteredName());
                m_page = form;
                // The window must exist before Build creates controls in it, and the topic is
                // handed over only once it is complete.
                m_page->Create(CWizardTopic::kTemplateId, frame);
                form->Build();
                this->SetTopic(m_page);
            } else if (framed) {
                m_page = new CWizardTopic(frame);
                m_page->Create(CWizardTopic::kTemplateId, frame);
                this->SetTopic(m_page);
            } else {
                // A non-null address that marks a topic as present. m_page stays null here, so the
                // destructor does not try to delete the placeholder.
                this->SetTopic(reinterpret_cast<CWizardTopic*>(&g_page));
            }
        }
        if constexpr (std::is_base_of_v<CPopupState, Base>) {
            if (framed) {
                m_dialog = new CDialog;
                m_dialog->Create(2502, frame);
                this->SetPopupDialog(m_dialog);
            }
        }
        // Children are added only for a new state and only after the page is ready. The first
        // child that fails makes this state's own initialisation fail with the same code.
        if (initFlags == INIT_NEW)
            return AddChildren(s.children);
        return S_OK;
    }

    HRESULT OnEnterState(DWORD flags, ITLState** next) override
    {
        Notify("enter", this->GetRegisteredName(), flags);
        *next = nullptr;
        Script s = ScriptOf(this->GetRegisteredName());
        if (!s.enterNext.empty())
            Find(s.enterNext, next);
        CWizardFrame* frame = nullptr;
        if (s.frame && SUCCEEDED(this->GetWizardFrame(frame)))
            frame->ShowWindow(SW_SHOW);
        // The jump is started from inside the enter callback. When GotoStateEx returns, this
        // method still goes on to its own answer.
        if (!s.jumpOnEnter.empty()) {
            ITLState* target = nullptr;
            Find(s.jumpOnEnter, &target);
            this->StateMachine()->GotoStateEx(target, TRANSITION_JUMP);
        }
        // A page is shown only when it is scripted to accept; any other answer is returned as it
        // is, with the topic left alone.
        if constexpr (std::is_base_of_v<CTopicState, Base>) {
            if (s.enterAnswer == S_OK)
                return this->ShowTopic(true);
        }
        if constexpr (std::is_base_of_v<CPopupState, Base>) {
            if (s.enterAnswer == S_OK)
                return CPopupState::OnEnterState(flags, next);
        }
        return s.enterAnswer;
    }

    HRESULT OnExitState(DWORD flags, ITLState** next) override
    {
        Notify("exit", this->GetRegisteredName(), flags);
        *next = nullptr;
        Script s = ScriptOf(this->GetRegisteredName());
        this->RecordSkipVisit(flags);
        if (!s.exitNext.empty())
            Find(s.exitNext, next);
        // Only a forward exit adds siblings, and only once. The stored list is cleared first so
        // that the next exit finds it empty, while the local copy still holds the names to add.
        if (!s.exitAdds.empty() && (flags & TRANSITION_FORWARD)) {
            Scripts()[this->GetRegisteredName().Str()].exitAdds.clear();
            AddSiblings(s.exitAdds);
        }
        // The topic is hidden whatever the scripted exit answer is, unlike a popup, whose base
        // exit runs only for S_OK.
        if constexpr (std::is_base_of_v<CTopicState, Base>)
            this->ShowTopic(false);
        if constexpr (std::is_base_of_v<CPopupState, Base>) {
            if (s.exitAnswer == S_OK)
                return CPopupState::OnExitState(flags, next);
        }
        return s.exitAnswer;
    }

    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override
    {
        Notify("message", this->GetRegisteredName(), msg);
        Script s = ScriptOf(this->GetRegisteredName());
        // The checks run in a fixed order and the first match decides. Zero switches a rule off,
        // so a message numbered 0 does not match an unset field.
        if (s.claims && msg == s.claims) {
            if (param)
                *reinterpret_cast<ITLState**>(param) = this->GetStateInterface();
            return S_OK;
        }
        if (msg == MT_STATE_REBUILD && s.rebuild) {
            Rebuild(*s.rebuild);
            // Answers "not handled" on purpose, so that the message also travels on to other
            // states after the rebuild.
            return S_FALSE;
        }
        if (msg == MT_WIZARD_EXIT && !s.onExit.empty())
            return End(s.onExit);
        if (s.handles && msg == s.handles)
            return S_OK;
        if (s.fails && msg == s.fails)
            return E_ABORT;
        return S_FALSE;
    }

    HRESULT OnGetDisplayName(CString& text) override
    {
        text = this->GetRegisteredName();
        return S_OK;
    }

    HRESULT IsSkippable(int* skippable) override
    {
        // The script can only raise the base's answer to 1. With skipped at 0 the base's own
        // answer stands, which keeps the router data mark testable.
        HRESULT hr = Base::IsSkippable(skippable);
        if (SUCCEEDED(hr) && ScriptOf(this->GetRegisteredName()).skipped)
            *skippable = 1;
        return hr;
    }

    HRESULT OnSetStateUnskippable() override
    {
        Notify("unskippable", this->GetRegisteredName(), 0);
        // Clears the mark in the stored script, not in a copy, so the next IsSkippable sees it.
        // find() is used so that a state without a script does not gain one.
        auto it = Scripts().find(this->GetRegisteredName().Str());
        if (it != Scripts().end())
            it->second.skipped = 0;
        return Base::OnSetStateUnskippable();
    }

private:
    CWizardTopic* m_page = nullptr;
    CDialog* m_dialog = nullptr;

    HRESULT AddChildren(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            // A leading '*' chooses the override call and is cut off: "*Toy\Page1" adds Toy\Page1
            // with override. Adding stops at the first failure, and children added before it are
            // not taken back here.
            bool withOverride = name[0] == '*';
            std::u16string wide = platform::Utf8ToUtf16(withOverride ? name.substr(1) : name);
            HRESULT hr = withOverride ? this->AddChildStateWithOverride(wide.c_str(), nullptr, INIT_NEW)
                                      : this->AddChildState(wide.c_str(), nullptr, INIT_NEW);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    void AddSiblings(const std::vector<std::string>& names)
    {
        ITLState* parent = nullptr;
        // The root has no parent and so gets no siblings; this is skipped silently. Failures of
        // the single additions below are ignored as well.
        if (FAILED(this->get_Parent(&parent)) || !parent)
            return;
        for (const std::string& name : names) {
            std::u16string wide = platform::Utf8ToUtf16(name);
            parent->AddChildState(wide.c_str(), nullptr, INIT_NEW);
        }
    }

    void Rebuild(const std::vector<std::string>& names)
    {
        ITLStateMachine* machine = this->StateMachine();
        int count = 0;
        this->get_ChildCount(&count);
        // Runs from the last child to the first, so a removal does not shift the indexes still to
        // come. With Page1 and Page2, index 1 goes first and then index 0.
        for (int i = count - 1; i >= 0; --i) {
            ITLState* child = nullptr;
            if (SUCCEEDED(this->GetChildState(i, &child)))
                machine->RemoveState(child);
        }
        AddChildren(names);
    }

    void Find(const std::string& name, ITLState** out)
    {
        std::u16string wide = platform::Utf8ToUtf16(name);
        // Without a machine the output is left as it was, so callers set it to null beforehand.
        if (this->StateMachine())
            this->StateMachine()->FindState(wide.c_str(), out);
    }

    HRESULT End(const std::string& how)
    {
        ITLApplication* app = nullptr;
        HRESULT hr = this->GetApplication(&app);
        if (FAILED(hr))
            return hr;
        // rfind with position 0 tests only for the prefix. For "start:X" the six characters of
        // "start:" are cut off and X is started after the exit; any other text just exits.
        if (how.rfind("start:", 0) == 0)
            hr = app->ExitAndStart(platform::AllocBstrFromUtf8(how.substr(6)));
        else
            hr = app->Exit();
        // GetApplication hands out a reference, which is given back on both ways out.
        app->Release();
        return hr;
    }
};

using CToyRoot = CToyState<CTrellanState>;
using CToyFolder = CToyState<CFolderState>;
using CToyPage = CToyState<CTopicState>;
using CToyPopup = CToyState<CPopupState>;

CStateModule g_module;
CStateClassFactoryT<CToyRoot> g_rootFactory(&g_module);
CStateClassFactoryT<CToyFolder> g_folderFactory(&g_module);
CStateClassFactoryT<CToyPage> g_pageFactory(&g_module);
CStateClassFactoryT<CToyPopup> g_popupFactory(&g_module);

// The number goes into the first field and the last byte, so each class id is distinct: Toy(6)
// starts with 7A0F1C06 and ends with 06.
constexpr CLSID Toy(uint8_t n) { return {0x7A0F1C00u + n, 0x3B2D, 0x4E51, {0x9C, 0x44, 0x1D, 0x6B, 0x20, 0x8E, 0x55, n}}; }
constexpr CLSID kClasses[] = {Toy(1), Toy(2), Toy(3), Toy(4), Toy(5), Toy(6), Toy(7),
                              Toy(8), Toy(9), Toy(10), Toy(11), Toy(12), Toy(13), Toy(14)};

// Row i joins a factory, class i and name i, and ToyClassId uses the same index, so a new state
// needs its entry at the same place in all three tables. Rows 0 and 1 are roots, 2 to 4 folders,
// 11 a popup and the rest pages. The null row ends the table.
const _STATE_CLASS_INFO g_classes[] = {
    {&g_rootFactory, &kClasses[0], kToyStateNames[0]},    {&g_rootFactory, &kClasses[1], kToyStateNames[1]},
    {&g_folderFactory, &kClasses[2], kToyStateNames[2]},  {&g_folderFactory, &kClasses[3], kToyStateNames[3]},
    {&g_folderFactory, &kClasses[4], kToyStateNames[4]},  {&g_pageFactory, &kClasses[5], kToyStateNames[5]},
    {&g_pageFactory, &kClasses[6], kToyStateNames[6]},    {&g_pageFactory, &kClasses[7], kToyStateNames[7]},
    {&g_pageFactory, &kClasses[8], kToyStateNames[8]},    {&g_pageFactory, &kClasses[9], kToyStateNames[9]},
    {&g_pageFactory, &kClasses[10], kToyStateNames[10]},  {&g_popupFactory, &kClasses[11], kToyStateNames[11]},
    {&g_pageFactory, &kClasses[12], kToyStateNames[12]},  {&g_pageFactory, &kClasses[13], kToyStateNames[13]},
    {nullptr, nullptr, nullptr},
};

}  // namespace

TRELLAN_STATE_PLUGIN(g_module, g_classes)

TRELLAN_EXPORT void ToyScript(const char* name, const TOY_SCRIPT* script)
{
    // A null name forgets every script, which the fixture does between tests. A null script with a
    // name resets just that state to the defaults.
    if (!name) {
        Scripts().clear();
        return;
    }
    Script s;
    if (script) {
        s.enterAnswer = script->enterAnswer;
        // A std::string must not be assigned from a null pointer, so unset texts become empty
        // ones, which the states treat as "not scripted".
        s.enterNext = script->enterNext ? script->enterNext : "";
        s.exitAnswer = script->exitAnswer;
        s.exitNext = script->exitNext ? script->exitNext : "";
        s.children = Split(script->children);
        s.group = script->group;
        s.skipped = script->skipped;
        s.claims = script->claims;
        s.handles = script->handles;
        if (script->rebuild)
            s.rebuild = Split(script->rebuild);
        s.onExit = script->onExit ? script->onExit : "";
        s.failInit = script->failInit;
        s.skipName = script->skipName ? script->skipName : "";
        s.fails = script->fails;
        s.jumpOnEnter = script->jumpOnEnter ? script->jumpOnEnter : "";
        s.frame = script->frame;
        s.exitAdds = Split(script->exitAdds);
        s.form = script->form;
    }
    // Replaces the whole entry. Living states see it at their next callback, but group, skip name
    // and children are read only at initialisation.
    Scripts()[name] = s;
}

TRELLAN_EXPORT void ToyObserve(TOY_OBSERVER observer, void* context)
{
    // The context is handed back unchanged with each event. The caller must pass a null observer
    // before the object behind it goes away.
    g_observer = observer;
    g_context = context;
}

TRELLAN_EXPORT CLSID ToyClassId(int index) { return kClasses[index]; }
