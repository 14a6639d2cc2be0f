// The wizard-state archive reader on arbitrary bytes: states are plain nodes here; a name
// beginning with "i" reads an int of its own, one beginning with "w" a bounded wide text.
#include "Parcelo/Archiver.h"
#include "Stagemain/WizardArchive.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct Node {
    std::u16string name;
    DWORD completed;
    std::vector<Node*> children;
};

class NodeSink : public IWizardTreeSink {
public:
    HRESULT AddRestored(void* parent, const std::u16string& name, DWORD completed, CArchiver& ar, void** node) override
    {
        m_nodes.push_back(std::make_unique<Node>(Node{name, completed, {}}));
        Node* made = m_nodes.back().get();
        if (parent)
            static_cast<Node*>(parent)->children.push_back(made);
        if (name[0] == u'i') {
            int value = 0;
            ar >> value;
        } else if (name[0] == u'w') {
            std::u16string text;
            ReadBoundedText(ar, text, kArchiveNameMax);
        }
        *node = made;
        return S_OK;
    }

private:
    std::vector<std::unique_ptr<Node>> m_nodes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CArchiver ar;
    if (FAILED(ar.OpenForMemoryIn(data, size)))
        return 0;
    DWORD version = 0;
    if (FAILED(ar.GetArchiveVersion(&version)) || version < kWizardArchiveVersion)
        return 0;
    NodeSink sink;
    LONG id = 0;
    ReadWizardTree(ar, sink, &id);
    return 0;
}
