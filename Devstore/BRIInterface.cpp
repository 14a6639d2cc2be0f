/*
 * Gives an interface one basic-rate line and extends copying, comparing, saving, reading and
 * moving to it. The line is created in the constructors, deleted in the destructor and not
 * replaced in between, so a pointer from GetBRILine stays valid as long as the interface lives,
 * and the caller must not delete it. Assignment copies the contents into the existing line object.
 * In files and archives the line comes before the CInterface part, on the writing and the reading
 * side alike.
 */
#include "Devstore/BRIInterface.h"

#include "Devstore/Layer2Node.h"
#include "Devstore/PPPNode.h"

CBRIInterface::CBRIInterface(CRouterData** root) : CInterface(root), m_pLine(new CBRILine(root))
{
}

CBRIInterface::CBRIInterface(CBRIInterface& source) : CInterface(source)
{
    CRouterData* root = nullptr;
    source.GetRouterDataPtr(&root);
    // The copy gets its own line on the source's root; sharing the pointer would make both
    // destructors delete the same object.
    m_pLine = new CBRILine(&root);
    CBRIInterface::operator=(source);
}

CBRIInterface::~CBRIInterface()
{
    delete m_pLine;
    m_pLine = nullptr;
}

HRESULT CBRIInterface::GetBRILine(CBRILine** line)
{
    if (line == nullptr)
        return E_INVALIDARG;
    return Locked([&] {
        *line = m_pLine;
        return S_OK;
    });
}

HRESULT CBRIInterface::GeneratePPPMulti()
{
    int count = 0;
    HRESULT hr = GetNumberOfLayer2Nodes(&count);
    if (FAILED(hr))
        return hr;
    if (count != 1)
        return S_OK;
    CLayer2Node* node = nullptr;
    hr = GetLayer2Node(&node, LAYER_2_PPP, static_cast<const char*>(nullptr));
    if (FAILED(hr))
        return hr;
    // The lookup returns a base pointer, and SetMultiLink needs the PPP type. If the cast yields
    // null, nothing is switched and the result is still S_OK.
    if (auto* ppp = dynamic_cast<CPPPNode*>(node))
        ppp->SetMultiLink(1);
    return S_OK;
}

CInterface& CBRIInterface::operator=(CInterface& source)
{
    if (&source == this)
        return *this;
    if (auto* other = dynamic_cast<CBRIInterface*>(&source)) {
        CBRILine* theirs = nullptr;
        if (SUCCEEDED(other->GetBRILine(&theirs)) && theirs != nullptr && m_pLine != nullptr)
            *m_pLine = *theirs;
    }
    return CInterface::operator=(source);
}

CBRIInterface& CBRIInterface::operator=(CBRIInterface& source)
{
    if (&source == this)
        return *this;
    CInterface::operator=(static_cast<CInterface&>(source));
    CBRILine* theirs = nullptr;
    if (SUCCEEDED(source.GetBRILine(&theirs)) && theirs != nullptr && m_pLine != nullptr)
        *m_pLine = *theirs;
    return *this;
}

int CBRIInterface::operator==(CInterface& other)
{
    if (!CInterface::operator==(other))
        return 0;
    auto* o = dynamic_cast<CBRIInterface*>(&other);
    if (o == nullptr)
        return 0;
    CBRILine* theirs = nullptr;
    if (FAILED(o->GetBRILine(&theirs)) || theirs == nullptr)
        return 1;
    if (m_pLine == nullptr)
        return 0;
    return *m_pLine == *theirs;
}

long CBRIInterface::OnSaveToArchive(CArchiver& ar)
{
    try {
        ar << static_cast<CArchiveObject&>(*m_pLine);
    } catch (...) {
        // Whatever is thrown while the line is written ends here as E_FAIL, and the base part is
        // then not written.
        return E_FAIL;
    }
    return CInterface::OnSaveToArchive(ar);
}

long CBRIInterface::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        ar >> static_cast<CArchiveObject&>(*m_pLine);
    } catch (...) {
        return E_FAIL;
    }
    return CInterface::OnRestoreFromArchive(ar);
}

long CBRIInterface::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    // Every failure code of the line is reduced to E_FAIL, and the save ends before the base keys
    // are written.
    HRESULT hr = Locked([&] { return FAILED(m_pLine->SaveConfigFile(file, section)) ? E_FAIL : S_OK; });
    if (FAILED(hr))
        return E_FAIL;
    return CInterface::SaveConfigFile(file, section);
}

long CBRIInterface::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    // The line lives as long as the interface; it is read outside the interface's lock, since
    // reading may send change messages.
    if (FAILED(m_pLine->ReadConfigFile(file, section, type)))
        return E_FAIL;
    return CInterface::ReadConfigFile(file, section, type);
}

HRESULT CBRIInterface::MoveToRoot(CRouterData* root)
{
    // The base part moves first; if that fails, the line keeps its old root.
    HRESULT hr = CInterface::MoveToRoot(root);
    if (FAILED(hr))
        return hr;
    CBRILine* line = nullptr;
    if (FAILED(hr = GetBRILine(&line)))
        return hr;
    // GetBRILine held the lock only to fetch the pointer, so the line moves outside the
    // interface's lock.
    return line != nullptr ? line->MoveToRoot(root) : S_OK;
}
