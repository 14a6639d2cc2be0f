/*
 * Looks up a picture through the interface's resource manager, loads it and puts it in the page's
 * control; when no bitmap results, the control is hidden.
 */
#include "Wizcore/PortPicture.h"

#include "Devstore/Interface.h"
#include "Localsys/ProductManager.h"
#include "Platform/Resource.h"
#include "Window/Controls.h"
#include "Window/Gdi.h"
#include "Window/Resources.h"

void ShowPortPicture(CWnd* page, int controlId, CInterface* itf, UINT pictureId)
{
    auto* picture = page && ::IsWindow(page->m_hWnd) ? static_cast<CStatic*>(page->GetDlgItem(controlId)) : nullptr;
    if (!picture)
        return;
    HINSTANCE module = nullptr;
    UINT resource = 0;
    HRESULT hr = S_FALSE;
    if (IResourceManager* manager = itf ? itf->GetResourceManager() : nullptr) {
        hr = manager->GetResource(pictureId, &module, &resource, itf);
        manager->Release();
    }
    HBITMAP bitmap = hr == S_OK ? ::LoadBitmap(module, MAKEINTRESOURCE(resource)) : nullptr;
    if (!bitmap) {
        picture->ShowWindow(SW_HIDE);
        return;
    }
    // SetBitmap hands back the bitmap shown before, and the control does not free it. Without the
    // delete, repeated calls would leak bitmap handles.
    if (HBITMAP old = picture->SetBitmap(bitmap))
        ::DeleteObject(old);
    picture->ShowWindow(SW_SHOW);
    picture->Invalidate();
}
