// The picture of a connection's WAN port, from the router's package (the interface as context).
#pragma once

#include "Platform/WinTypes.h"

class CInterface;
class CWnd;

// Shows the package's picture id for the interface in the page's picture control, or hides the
// control when the package has none for it.
void ShowPortPicture(CWnd* page, int controlId, CInterface* itf, UINT pictureId);
