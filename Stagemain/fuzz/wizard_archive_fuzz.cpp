// The wizard-state archive reader on arbitrary bytes: states are plain nodes here; a name
// beginning with "i" reads an int of its own, one beginning with "w" a bounded wide text. What
// reads must write back, read again as the same tree and fields, and write the same bytes.
#include "Parcelo/Archiver.h"
#include "Platform/fuzz/FuzzSupport.h"
#include "Stagemain/WizardArchive.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Node {
    std::u16string name;
    DWORD completed;
    int number = 0;
    std::u16string text;
    std::vector<Node*> children;
};

class NodeSink : public IWizardTreeSink {
public:
    HRESULT AddRestored(void* parent, const std::u16string& name, DWORD completed, CArchiver& ar, void** node) override
    {
        m_nodes.push_back(std::make_unique<Node>(Node{name, completed, 0, {}, {}}));
        Node* made = m_nodes.back().get();
        (parent ? static_cast<Node*>(parent)->children : top).push_back(made);
        if (name[0] == u'i')
            ar >> made->number;
        else if (name[0] == u'w')
            ReadBoundedText(ar, made->text, kArchiveNameMax);
        *node = made;
        return S_OK;
    }

    std::vector<Node*> top;

private:
    std::vector<std::unique_ptr<Node>> m_nodes;
};

void WriteNode(CArchiver& ar, const Node& node)
{
    ar << node.name << static_cast<int>(node.children.size()) << static_cast<int>(node.completed);
    if (node.name[0] == u'i')
        ar << node.number;
    else if (node.name[0] == u'w')
        ar << node.text;
    for (const Node* child : node.children)
        WriteNode(ar, *child);
}

std::vector<BYTE> Write(LONG id, const NodeSink& sink, const std::vector<widgetry::PageField>& fields)
{
    CArchiver ar;
    ar.CreateForMemoryOut(kWizardArchiveVersion);
    ar << static_cast<long>(id) << static_cast<int>(sink.top.size());
    for (const Node* node : sink.top)
        WriteNode(ar, *node);
    widgetry::WritePageFields(ar, fields);
    return ar.GetBytes();
}

bool Read(const std::vector<BYTE>& bytes, NodeSink& sink, LONG* id, std::vector<widgetry::PageField>* fields)
{
    CArchiver ar;
    if (FAILED(ar.OpenForMemoryIn(bytes.data(), bytes.size())))
        return false;
    DWORD version = 0;
    if (FAILED(ar.GetArchiveVersion(&version)) || version < kWizardArchiveVersion)
        return false;
    return ReadWizardTree(ar, sink, id, fields) == S_OK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NodeSink sink;
    LONG id = 0;
    std::vector<widgetry::PageField> fields;
    if (!Read(std::vector<BYTE>(data, data + size), sink, &id, &fields))
        return 0;
    // What was read saves, and reads back as the same archive.
    const std::vector<BYTE> saved = Write(id, sink, fields);
    NodeSink again;
    LONG idAgain = 0;
    std::vector<widgetry::PageField> fieldsAgain;
    if (!Read(saved, again, &idAgain, &fieldsAgain))
        fuzzsupport::Fail("a saved archive cannot be read again");
    if (Write(idAgain, again, fieldsAgain) != saved)
        fuzzsupport::Fail("an archive read again saves other bytes");
    return 0;
}
