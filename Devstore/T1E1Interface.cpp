/*
 * Gives an interface one T1/E1 line that it owns, and passes copying, comparing, archiving,
 * configuration and moving to a new root on to that line as well as to the base class. In the
 * archive and file methods the line comes before the base part, and the restore order has to match
 * the save order. In MoveToRoot the base goes first.
 */
#include "Devstore/T1E1Interface.h"

#include <typeinfo>

CT1E1Interface::CT1E1Interface(CRouterData** root, int channels) : CInterface(root), m_pLine(new CT1E1Line(root))
{
    m_pLine->SetNumberOfChannels(channels);
}

CT1E1Interface::CT1E1Interface(CT1E1Interface& source, int channels) : CInterface(source)
{
    // The copy gets a line of its own on the source's root; sharing the source's pointer would
    // make both destructors delete one line.
    CRouterData* root = nullptr;
    source.GetRouterDataPtr(&root);
    m_pLine = new CT1E1Line(&root);
    m_pLine->SetNumberOfChannels(channels);
    CT1E1Interface::operator=(static_cast<CInterface&>(source));
}

CT1E1Interface::~CT1E1Interface()
{
    delete m_pLine;
    m_pLine = nullptr;
}

HRESULT CT1E1Interface::GetLine(CT1E1Line** line)
{
    if (line == nullptr)
        return E_INVALIDARG;
    return Locked([&] {
        *line = m_pLine;
        return S_OK;
    });
}

// The other interface's line when it is of this very kind (an E1 never takes a T1's line).
CT1E1Line* CT1E1Interface::SameKindLine(CInterface& other)
{
    // Exact run-time types are compared, which also makes the static_cast below valid.
    if (typeid(other) != typeid(*this))
        return nullptr;
    CT1E1Line* theirs = nullptr;
    if (FAILED(static_cast<CT1E1Interface&>(other).GetLine(&theirs)))
        return nullptr;
    return theirs;
}

CInterface& CT1E1Interface::operator=(CInterface& source)
{
    if (&source == this)
        return *this;
    // From an interface of another kind only the base part is copied, and this line keeps its
    // settings and channels.
    if (CT1E1Line* theirs = SameKindLine(source); theirs != nullptr && m_pLine != nullptr)
        *m_pLine = *theirs;
    return CInterface::operator=(source);
}

int CT1E1Interface::operator==(CInterface& other)
{
    if (!CInterface::operator==(other))
        return 0;
    if (typeid(other) != typeid(*this))
        return 0;
    CT1E1Line* theirs = SameKindLine(other);
    if (theirs == nullptr)
        return 1;
    if (m_pLine == nullptr)
        return 0;
    return *m_pLine == *theirs;
}

long CT1E1Interface::OnSaveToArchive(CArchiver& ar)
{
    // An exception while the line is written becomes E_FAIL, and the base part is then not
    // written.
    try {
        ar << static_cast<CArchiveObject&>(*m_pLine);
    } catch (...) {
        return E_FAIL;
    }
    return CInterface::OnSaveToArchive(ar);
}

long CT1E1Interface::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        ar >> static_cast<CArchiveObject&>(*m_pLine);
    } catch (...) {
        return E_FAIL;
    }
    return CInterface::OnRestoreFromArchive(ar);
}

long CT1E1Interface::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] { return FAILED(m_pLine->SaveConfigFile(file, section)) ? E_FAIL : S_OK; });
    if (FAILED(hr))
        return E_FAIL;
    return CInterface::SaveConfigFile(file, section);
}

long CT1E1Interface::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    // The line lives as long as the interface; it is read outside the interface's lock, since
    // reading may send change messages.
    if (FAILED(m_pLine->ReadConfigFile(file, section, type)))
        return E_FAIL;
    return CInterface::ReadConfigFile(file, section, type);
}

HRESULT CT1E1Interface::MoveToRoot(CRouterData* root)
{
    HRESULT hr = CInterface::MoveToRoot(root);
    if (FAILED(hr))
        return hr;
    // Reached only after the base has moved; an error there returns with the line still on its old
    // root.
    CT1E1Line* line = nullptr;
    if (FAILED(hr = GetLine(&line)))
        return hr;
    return line != nullptr ? line->MoveToRoot(root) : S_OK;
}
