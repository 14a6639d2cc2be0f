// The drawings of Drawings.h that show a scene (a network, the steps of a run, the firewall's and
// the setup's pictures), and what every drawing paints on. Drawings.cpp names them.
#pragma once

#include "Drawings.h"

#include <string>

namespace paint {

// A picture being drawn: its canvas and size, its options, its body colour (tint=). Fail keeps
// the reason a drawing cannot be made.
struct Sketch {
    Canvas& c;
    const Options& o;
    int w, h;
    Rgb body;
    std::string& why;
    bool Fail(const std::string& reason)
    {
        why = reason;
        return false;
    }
};

bool Bus(Sketch& x);
bool NetworkPicture(Sketch& x);
bool Apply(Sketch& x);
bool Console(Sketch& x);
bool Modem(Sketch& x);
bool Search(Sketch& x);
bool LinkTest(Sketch& x);
bool Wizard(Sketch& x);
bool SetupFile(Sketch& x);
bool Model(Sketch& x);
bool ServerKind(Sketch& x);
bool Publish(Sketch& x);
bool Dmz(Sketch& x);
bool Traffic(Sketch& x);
bool TwoLan(Sketch& x);
bool Done(Sketch& x);
bool Lock(Sketch& x);
bool Phone(Sketch& x);
bool FrameRelay(Sketch& x);
bool Backup(Sketch& x);
bool Internet(Sketch& x);
bool FileServer(Sketch& x);
bool Sites(Sketch& x);

}  // namespace paint
