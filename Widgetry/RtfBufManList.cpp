/*
 * Keeps the manager of each loaded help file in one process-wide list and finds a section by
 * asking the managers in the order added, so an id present in two files comes from the earlier
 * one. A file is loaded before its manager joins the list, so a failed load never shows up in a
 * lookup. Removal takes the manager out of the list before deleting it.
 */
#include "Widgetry/RtfBufManList.h"

#include "Widgetry/RtfBufferManager.h"

#include <cstring>
#include <new>

std::list<CRtfBufferManager*>& CRtfBufManList::Managers()
{
    // Lives as long as the process; managers left in it are never deleted.
    static auto* managers = new std::list<CRtfBufferManager*>;
    return *managers;
}

HRESULT CRtfBufManList::AddRtf(const char* fileName)
{
    if (!fileName)
        return E_INVALIDARG;
    auto* manager = new (std::nothrow) CRtfBufferManager;
    if (!manager)
        return E_OUTOFMEMORY;
    if (!manager->Load(fileName)) {
        delete manager;
        return E_FAIL;
    }
    Managers().push_back(manager);
    return S_OK;
}

HRESULT CRtfBufManList::RemoveRtf(const char* fileName)
{
    if (!fileName)
        return E_INVALIDARG;
    auto& list = Managers();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (std::strcmp((*it)->GetFileName().GetString(), fileName) == 0) {
            CRtfBufferManager* manager = *it;
            list.erase(it);
            delete manager;
            break;
        }
    }
    return S_OK;
}

HRESULT CRtfBufManList::SetRtfBuffer(CRichEditCtrl* control, UINT id)
{
    if (!control)
        return E_INVALIDARG;
    for (CRtfBufferManager* manager : Managers()) {
        char* text = nullptr;
        if (SUCCEEDED(manager->GetText(id, &text)))
            return manager->SetString(control, text);
    }
    return E_FAIL;
}

std::string CRtfBufManList::Document(UINT id)
{
    for (CRtfBufferManager* manager : Managers()) {
        char* text = nullptr;
        // An empty section text does not end this search, unlike the one in SetRtfBuffer, which
        // stops at the first file that has the id.
        if (SUCCEEDED(manager->GetText(id, &text)) && text && *text)
            return manager->Compose(text);
    }
    return "";
}
