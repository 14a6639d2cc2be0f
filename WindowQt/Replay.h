// Replays a window's display list (Window/DisplayList.h) onto the picture that holds its client
// area: a WM_PAINT list (first operation Clip) draws inside its clip, drawing outside WM_PAINT
// anywhere in the client area. Handles in the list (bitmaps, icons, image lists) are read while
// replaying, so replay happens when the core hands the list over.
#pragma once

#include <QImage>

#include "Window/DisplayList.h"

namespace window::qt {

void Replay(QImage& surface, const DisplayList& list);

}  // namespace window::qt
