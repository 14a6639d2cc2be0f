/*
 * Pairs the general interface with one owned T1 line. Copying, comparison, archiving and
 * configuration each deal with the line and with the CInterface part. The constructors create the
 * line with 23 channels, GetT1Line hands out the pointer while ownership stays here, and the
 * destructor deletes it.
 */
#include "Devstore/T1Interface.h"

#include "Devstore/Layer2Node.h"
#include "Devstore/PPPNode.h"

CT1Interface::CT1Interface(CRouterData** root) : CInterface(root), m_pLine(new CT1E1Line(root))
{
    m_pLine->SetNumberOfChannels(kChannels);
}

// The line must exist before the assignment at the end, which copies into it and would skip a null
// one.
CT1Interface::CT1Interface(CT1Interface& source) : CInterface(source)
{
    CRouterData* root = nullptr;
    source.GetRouterDataPtr(&root);
    m_pLine = new CT1E1Line(&root);
    m_pLine->SetNumberOfChannels(kChannels);
    CT1Interface::operator=(source);
}

CT1Interface::~CT1Interface()
{
    delete m_pLine;
    m_pLine = nullptr;
}

HRESULT CT1Interface::GetT1Line(CT1E1Line** line)
{
    if (line == nullptr)
        return E_INVALIDARG;
    return Locked([&] {
        *line = m_pLine;
        return S_OK;
    });
}

// A source of another interface kind has no T1 line to offer, so this line stays as it is and just
// the CInterface part is copied.
CInterface& CT1Interface::operator=(CInterface& source)
{
    if (&source == this)
        return *this;
    if (auto* other = dynamic_cast<CT1Interface*>(&source)) {
        CT1E1Line* theirs = nullptr;
        if (SUCCEEDED(other->GetT1Line(&theirs)) && theirs != nullptr && m_pLine != nullptr)
            *m_pLine = *theirs;
    }
    return CInterface::operator=(source);
}

CT1Interface& CT1Interface::operator=(CT1Interface& source)
{
    if (&source == this)
        return *this;
    CInterface::operator=(static_cast<CInterface&>(source));
    CT1E1Line* theirs = nullptr;
    if (SUCCEEDED(source.GetT1Line(&theirs)) && theirs != nullptr && m_pLine != nullptr)
        *m_pLine = *theirs;
    return *this;
}

int CT1Interface::operator==(CInterface& other)
{
    if (!CInterface::operator==(other))
        return 0;
    auto* o = dynamic_cast<CT1Interface*>(&other);
    if (o == nullptr)
        return 0;
    CT1E1Line* theirs = nullptr;
    if (FAILED(o->GetT1Line(&theirs)) || theirs == nullptr)
        return 1;
    if (m_pLine == nullptr)
        return 0;
    return *m_pLine == *theirs;
}

// The line goes ahead of the CInterface part. OnRestoreFromArchive reads in the same order, so the
// two must be changed together.
long CT1Interface::OnSaveToArchive(CArchiver& ar)
{
    try {
        ar << static_cast<CArchiveObject&>(*m_pLine);
    } catch (...) {
        return E_FAIL;
    }
    return CInterface::OnSaveToArchive(ar);
}

long CT1Interface::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        ar >> static_cast<CArchiveObject&>(*m_pLine);
    } catch (...) {
        return E_FAIL;
    }
    return CInterface::OnRestoreFromArchive(ar);
}

long CT1Interface::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] { return FAILED(m_pLine->SaveConfigFile(file, section)) ? E_FAIL : S_OK; });
    if (FAILED(hr))
        return E_FAIL;
    return CInterface::SaveConfigFile(file, section);
}

long CT1Interface::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    // The line is read under the interface's lock. If that fails, the CInterface part is not read
    // at all.
    HRESULT hr = Locked([&] { return FAILED(m_pLine->ReadConfigFile(file, section, type)) ? E_FAIL : S_OK; });
    if (FAILED(hr))
        return E_FAIL;
    return CInterface::ReadConfigFile(file, section, type);
}
