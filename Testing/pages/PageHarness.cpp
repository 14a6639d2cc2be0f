/*
 * Sets up and takes down a complete wizard around one page, so that a test can drive it headless
 * or on an offscreen display. SetUp makes the system, the loop and the application and loads the
 * root plug-in. The test then loads its plug-ins and a package, and Start hands the page name and
 * the model to the root plug-in before starting the tree. Input and queries work on the frame that
 * results, with Settle running pending work in between. TearDown undoes it all in an order that
 * keeps plug-in code loaded while objects may still use it.
 */
#include "Testing/pages/PageHarness.h"

#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/RtrInfo.h"
#include "Localsys/HostPC.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Bstr.h"
#include "Platform/Com.h"
#include "Platform/Resource.h"
#include "Testing/pages/HarnessRoot.h"
#include "Widgetry/RtfBufManList.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardTopic.h"
#include "Window/Window.h"
#include "WindowQt/QtBackend.h"
#include "Wizcore/StateText.h"

#include <QDir>
#include <QImage>
#include <QWidget>

#include <cstring>
#include <dlfcn.h>
#include <filesystem>

namespace page_test {

namespace {

const char* const kHelpText = TRELLAN_HELP_TEXT;

}  // namespace

void PageTest::SetUp()
{
    IsolatedTest::SetUp();
    // A fatal failure in the base class only returns from there, so it has to be checked here
    // before going on.
    if (HasFatalFailure())
        return;
    m_system.SetSystemType(ST_WIN2000);
    m_useSystem = std::make_unique<platform::ScopedSystem>(&m_system);
    if (m_display == Display::Headless) {
        m_session = std::make_unique<window::HeadlessSession>();
        m_loop = std::make_unique<CHeadlessLoop>();
    } else {
        ASSERT_NE(window::qt::Current(), nullptr) << "declare TRELLAN_PAGE_DISPLAY in the test program";
        m_loop = std::make_unique<CDisplayLoop>();
    }
    m_root = Load("TrellanPageRoot.so");
    ASSERT_NE(m_root, nullptr);
    // Load has just appended the root to the list; taking it off keeps TearDown from closing it
    // together with the others.
    m_plugins.pop_back();  // unregistered and closed last, by itself
    m_app = new CTrellanApplication(*m_loop);
    m_app->AddRef();
}

void PageTest::TearDown()
{
    // SetUp may have stopped early, so the application and the root are each tested before use.
    if (m_app) {
        m_app->EndTree();
        // Work that ending the tree has queued runs now, while the application and the plug-ins
        // are still there.
        Settle();
        m_app->Release();
        m_app = nullptr;
    }
    m_model.reset();
    CRtfBufManList::RemoveRtf(kHelpText);
    AfxSetResourceHandle(nullptr);
    CHostPC::ReleaseInstance();
    auto close = [](void* lib) {
        if (auto unregister = reinterpret_cast<PFN_DllUnregisterServer>(dlsym(lib, "DllUnregisterServer")))
            unregister();
        dlclose(lib);
    };
    // In reverse order of loading, so a plug-in goes before those loaded ahead of it.
    for (auto it = m_plugins.rbegin(); it != m_plugins.rend(); ++it)
        close(*it);
    m_plugins.clear();
    if (m_root) {
        // The null page makes the root plug-in forget its script and extra data; this needs the
        // library still open.
        reinterpret_cast<PFN_PageHarnessScript>(dlsym(m_root, "PageHarnessScript"))(nullptr, 0);
        close(m_root);
    }
    m_root = nullptr;
    m_packageLib = nullptr;
    m_loop.reset();
    m_session.reset();
    m_useSystem.reset();
    IsolatedTest::TearDown();
}

void* PageTest::Load(const std::string& file)
{
    const std::string path = std::string(TRELLAN_BIN_DIR) + "/" + file;
    // RTLD_NOW resolves all functions at load time, so a missing symbol fails here with a message
    // and not in the middle of a test.
    void* lib = dlopen(path.c_str(), RTLD_NOW);
    EXPECT_NE(lib, nullptr) << dlerror();
    if (!lib)
        return nullptr;
    auto registerServer = reinterpret_cast<PFN_DllRegisterServer>(dlsym(lib, "DllRegisterServer"));
    EXPECT_TRUE(registerServer && SUCCEEDED(registerServer())) << "cannot register " << file;
    // Kept even when registration failed, so that TearDown still closes it.
    m_plugins.push_back(lib);
    return lib;
}

void PageTest::UsePlugin(const std::string& deliverable)
{
    Load(deliverable + ".so");
}

void PageTest::UsePackage(Family family)
{
    ASSERT_EQ(m_packageLib, nullptr) << "one package a test";
    const bool heron = family == Family::Heron;
    m_packageLib = Load(heron ? "Heronpack.so" : "Wrenpack.so");
    ASSERT_NE(m_packageLib, nullptr);
    CHostPC::ReleaseInstance();  // the host object reads the packages anew
    CHostPC* host = nullptr;
    ASSERT_EQ(CHostPC::Instance(&host), S_OK);
    ASSERT_EQ(host->FindPackageEx(heron ? "Heron Router" : "Wren Router", &m_package), S_OK);
    // With an error code the copy reports a failure instead of throwing, and the assertion below
    // can name the cause.
    std::error_code ec;
    std::filesystem::copy_file(std::string(TRELLAN_BIN_DIR) + "/" + kHelpText, Cwd(kHelpText),
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << "the help text: " << ec.message();
}

CModel& PageTest::Model()
{
    // Built at the first call and then kept, so a test can change the model or the router data
    // before Start and the page sees the same object. The package must be chosen first, as the
    // router is created with it.
    if (!m_model) {
        EXPECT_NE(m_package, nullptr) << "UsePackage first";
        m_model = std::make_unique<CModel>(CMessageTarget::NewGroup(), 11, 2, 9, nullptr);
        RTR_INFO info;
        std::strcpy(info.szRouterName, "Router");
        std::strcpy(info.szIPAddress, "10.0.0.1");
        info.dwConnectionType = CONNECTION_C_TELNET;
        info.nTelnetPortNumber = 23;
        info.pPackage = m_package;
        EXPECT_EQ(m_model->NewRouter(&info, FALSE), S_OK);
    }
    return *m_model;
}

CRouterData& PageTest::RouterData()
{
    CRouterData* data = nullptr;
    EXPECT_EQ(Model().GetRouterData(&data), S_OK);
    return *data;
}

void PageTest::SetStateData(DWORD key, DWORD_PTR value)
{
    reinterpret_cast<PFN_PageHarnessData>(dlsym(m_root, "PageHarnessData"))(key, value);
}

HRESULT PageTest::Start(const std::string& pageState)
{
    CModel& model = Model();
    // The script must be in place before the application starts, because the root reads it while
    // initialising.
    reinterpret_cast<PFN_PageHarnessScript>(dlsym(m_root, "PageHarnessScript"))(
        pageState.c_str(), reinterpret_cast<DWORD_PTR>(&model));
    const HRESULT hr = m_app->Start(kHarnessRootName);
    Settle();
    // The frame exists only after the start, so simulated input is attached to it here.
    m_user.SetRoot(Frame());
    return hr;
}

bool PageTest::Settle()
{
    bool ran = false;
    // Window messages and loop work can each cause more of the other, so both run until a round
    // finds nothing. The limit of 100 rounds keeps work that renews itself from hanging the test.
    for (int round = 0; round < 100; ++round) {
        int done = 0;
        if (m_session)
            done += m_session->Pump();
        if (auto* headless = dynamic_cast<CHeadlessLoop*>(m_loop.get()))
            done += headless->RunPending();
        if (done == 0)
            break;
        ran = true;
    }
    if (m_display == Display::Offscreen)
        qt_test::RunDisplayUntil();
    // Tells only whether the headless rounds did something; what the offscreen display ran is not
    // counted.
    return ran;
}

bool PageTest::SettleUntil(const std::function<bool()>& done, std::chrono::seconds guard)
{
    return hub_test::SettleUntil([this] { return Settle(); }, done, guard);
}

void PageTest::RunFor(uint64_t ms)
{
    ASSERT_TRUE(m_session) << "the clock runs headless";
    m_session->RunFor(ms);
    Settle();
}

CWizardFrame* PageTest::Frame()
{
    void* window = nullptr;
    return m_app && SUCCEEDED(m_app->get_MainWindow(&window)) ? static_cast<CWizardFrame*>(window) : nullptr;
}

CWizardTopic* PageTest::Page()
{
    CWizardFrame* frame = Frame();
    return frame ? frame->GetTopic() : nullptr;
}

ITLState* PageTest::State(const std::string& name)
{
    ITLState* state = nullptr;
    const std::u16string wide = platform::Utf8ToUtf16(name);
    m_app->Machine().FindState(wide.c_str(), &state);
    return state;
}

std::string PageTest::Current()
{
    ITLState* state = nullptr;
    m_app->Machine().GetCurrentState(&state);
    const std::string name = state ? StateNameText(state) : "";
    return name.empty() ? "(none)" : name;
}

void PageTest::Replace(int id, const std::string& text)
{
    ASSERT_TRUE(m_user.Focus(id)) << "no usable control " << id;
    // Home followed by Shift+End selects the line, so typing replaces it. Empty text types nothing
    // and needs Delete to remove the selection.
    m_user.PressKey(VK_HOME);
    m_user.PressKey(VK_END, MK_SHIFT);
    if (text.empty())
        m_user.PressKey(VK_DELETE);
    else
        m_user.TypeText(text);
    Settle();
}

std::string PageTest::HelpText()
{
    CWizardTopic* page = Page();
    if (!page || !::IsWindow(page->HelpPane().m_hWnd))
        return "";
    return page->HelpPane().Document().PlainText();
}

std::string PageTest::Screenshot(const std::string& deliverable, const std::string& name)
{
    Settle();
    CWizardFrame* frame = Frame();
    QWidget* widget = frame && window::qt::Current() ? window::qt::Current()->WidgetOf(frame->m_hWnd) : nullptr;
    if (!widget)
        return "";
    const QString folder = QString::fromStdString(std::string(TRELLAN_BIN_DIR) + "/../screenshots/" + deliverable);
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
    // An empty result means there was no widget to grab or the file could not be written;
    // otherwise it is the path of the picture.
    return widget->grab().toImage().save(file) ? file.toStdString() : "";
}

std::vector<window::qt::LayoutProblem> PageTest::CheckLayout(const std::string& where)
{
    Settle();
    CWizardTopic* page = Page();
    if (!page || m_display != Display::Offscreen) {
        // The recorded failure keeps the empty list from passing as a page without layout
        // problems.
        ADD_FAILURE() << "the layout check needs a shown page on the display";
        return {};
    }
    return window::qt::CheckLayout(*page, where);
}

}  // namespace page_test
