// A plug-in library for the component-model and resource tests: two classes, an interface map
// with offsets and resolvers, the four entry points, a string table and version text.
#include "Platform/Resource.h"
#include "Platform/tests/plugin/TestPlugin.h"

#include <cstdio>

namespace {

// Shared by both class factories and both classes; the counts that the tests read come from here.
// It is defined before the factories, which take its address.
CStateModule g_module;

class CTestObject : public CCOMObject, public ITestGreeter, public ITestCounter {
public:
    // The first two entries expose base classes directly. The other two call a function: one
    // answers E_NOTIMPL, the other turns the stored offset into an interface pointer.
    BEGIN_INTERFACE_MAP(CTestObject)
    INTERFACE_ENTRY(ITestGreeter)
    INTERFACE_ENTRY(ITestCounter)
    INTERFACE_ENTRY_FUNC(&IID_ITestFailing, 0, &Refuse)
    INTERFACE_ENTRY_FUNC(&IID_ITestResolved, (platform::OffsetOfBase<ITestCounter, CTestObject>()), &AtOffset)
    END_INTERFACE_MAP()

    DECLARE_COM_UNKNOWN()

    HRESULT Greet(char* buf, int size) override
    {
        if (!buf)
            return E_POINTER;
        std::snprintf(buf, static_cast<size_t>(size), "hello from the plug-in");
        return S_OK;
    }
    LONG LiveObjects() override { return g_module.GetObjectCount(); }

private:
    static HRESULT Refuse(void*, DWORD_PTR, REFIID, void**) { return E_NOTIMPL; }
    static HRESULT AtOffset(void* object, DWORD_PTR offset, REFIID, void** ppv)
    {
        // The offset is that of the ITestCounter base, so adding it to the start of the object
        // lands on that base's part. The reference is added before the pointer is handed out,
        // because a COM caller releases what it receives.
        auto* unk = reinterpret_cast<IUnknown*>(static_cast<char*>(object) + offset);
        unk->AddRef();
        *ppv = unk;
        return S_OK;
    }
};

// A second class of the same module.
class CTestOther : public CCOMObject, public ITestCounter {
public:
    BEGIN_INTERFACE_MAP(CTestOther)
    INTERFACE_ENTRY(ITestCounter)
    END_INTERFACE_MAP()

    DECLARE_COM_UNKNOWN()

    LONG LiveObjects() override { return g_module.GetObjectCount(); }
};

CStateClassFactoryT<CTestObject> g_objectFactory(&g_module);
CStateClassFactoryT<CTestOther> g_otherFactory(&g_module);

// The row marked OBJMAP_END closes the table, so new classes go above it. The description may be
// null, as for the second class.
const _OBJMAP_ENTRY g_objectMap[] = {
    {OBJMAP_CREATABLE, &g_objectFactory, &CLSID_TestObject, nullptr, OBJMAP_INPROC_SERVER, OBJMAP_APARTMENT,
     "Trellan Test Object"},
    {OBJMAP_CREATABLE, &g_otherFactory, &CLSID_TestOther, nullptr, OBJMAP_INPROC_SERVER, OBJMAP_APARTMENT, nullptr},
    {OBJMAP_END, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

}  // namespace

TRELLAN_PLUGIN_ENTRY_POINTS(g_module, g_objectMap)

TRELLAN_EXPORT LONG TestPluginLockCount() { return g_module.GetLockCount(); }

// Ids are not in ascending order (2800 stands before 7), and the row with null text comes last.
// One literal is split before its final "e", because a hex escape would otherwise take that letter
// as another digit.
TRELLAN_STRING_TABLE = {
    {1, "Plug-in string one"},
    {2, "Plug-in string two"},
    {2800, "Ethernet"},
    {7, "Gr\xC3\xBC\xC3\x9F" "e"},
    {0, nullptr},
};

TRELLAN_VERSION_INFO = {
    {"FileVersion", "2.1.0.7"},
    {"ProductName", "Trellan test plug-in"},
    {nullptr, nullptr},
};
