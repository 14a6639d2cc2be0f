// CImageList: a row of same-size pictures (icons of lists, trees and tool bars).
// A bitmap wider than the image size adds one image per image width; a masked list treats the
// mask colour as transparent. Indexes out of range answer FALSE / -1.
#pragma once

#include "Window/Gdi.h"

#include <memory>
#include <vector>

class CDC;

inline constexpr UINT ILC_MASK = 0x1, ILC_COLOR = 0x0, ILC_COLOR4 = 0x4, ILC_COLOR8 = 0x8, ILC_COLOR16 = 0x10,
                      ILC_COLOR24 = 0x18, ILC_COLOR32 = 0x20;

namespace window {
struct Image;
struct ImageListData {
    int cx = 0, cy = 0;
    UINT flags = 0;
    COLORREF bk = CLR_NONE;
    std::vector<std::shared_ptr<Image>> images;
};
ImageListData* LookupImageList(HIMAGELIST h);
}  // namespace window

class CImageList : public CObject {
public:
    CImageList() = default;
    ~CImageList() override;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST m_hImageList = nullptr;
    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // A strip bitmap of the current resource module.
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    BOOL DeleteImageList();
    BOOL Attach(HIMAGELIST h);
    HIMAGELIST Detach();
    static CImageList* FromHandle(HIMAGELIST h);

    int GetImageCount() const;
    // Answer the first new image's index, -1 on failure.
    int Add(CBitmap* bmp, CBitmap* mask);
    int Add(CBitmap* bmp, COLORREF mask);
    int Add(HICON icon);
    BOOL Replace(int index, HICON icon);
    BOOL Remove(int index);
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const;
    BOOL Draw(CDC* dc, int index, POINT p, UINT style);
    HICON ExtractIcon(int index);
    BOOL GetImageInfo(int index, void* info) const { return index >= 0 && index < GetImageCount(); }
    CSize ImageSize() const;

private:
    bool m_owned = true;
};

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST h);
int ImageList_GetImageCount(HIMAGELIST h);
int ImageList_AddIcon(HIMAGELIST h, HICON icon);
BOOL ImageList_Draw(HIMAGELIST h, int index, HDC hdc, int x, int y, UINT style);
