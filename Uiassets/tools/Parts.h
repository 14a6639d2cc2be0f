// The pieces trellan_paint builds its pictures from: devices (router front and back, PC, modem,
// server), places (globe, cloud, building), cables and marks, all in one flat look: plain
// colours, a dark one-pixel outline, a lighter top edge and a darker bottom edge on devices.
#pragma once

#include "Canvas.h"

#include <string>
#include <vector>

namespace paint {

constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kFace{192, 192, 192}, kOutline{48, 48, 48},
    kDark{64, 64, 64}, kGrey{160, 160, 160}, kPale{224, 224, 224}, kLit{255, 140, 0}, kGreen{0, 160, 0},
    kLed{60, 220, 60}, kRed{208, 32, 32}, kBlue{40, 90, 200}, kSea{70, 130, 220}, kLand{60, 160, 80},
    kScreen{56, 104, 176}, kConsole{110, 190, 235}, kCable{110, 110, 110}, kWindow{250, 230, 140};

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    int Right() const { return x + w; }
    int Bottom() const { return y + h; }
    int Cx() const { return x + w / 2; }
    int Cy() const { return y + h / 2; }
};

// What a link or a step shows: not begun, under way, done.
enum class Progress { Idle, Running, Done };

inline Rgb ProgressColour(Progress p) { return p == Progress::Done ? kGreen : p == Progress::Running ? kLit : kGrey; }

// A device's case: the body colour, rounded corners, outline, lit top and shaded bottom edge.
void Case(Canvas& c, Box b, Rgb body);
// A router from the front: its case, a name plate and a row of lamps (lit lamps green).
void RouterFront(Canvas& c, Box b, Rgb body, int lamps = 3);
// One port of a back panel as a socket.
struct Port {
    std::string label;  // shown under the socket when there is room, "" for none
    bool lit = false;   // the port the picture is about
    bool card = false;  // on an interface card (drawn in a slot of its own)
};
// A router's back panel with its ports, the lit ones marked with an arrow. Answers the sockets'
// boxes (same order as ports) so that cables can be drawn from them.
std::vector<Box> BackPanel(Canvas& c, Box b, Rgb body, const std::vector<Port>& ports);
// A personal computer: screen, stand and base.
void Computer(Canvas& c, Box b, bool lit = false);
// The globe of the Internet (a service provider).
void Globe(Canvas& c, int cx, int cy, int r, bool dim = false);
// An office building (a corporate network).
void Building(Canvas& c, Box b, Rgb body, bool dim = false);
// A cloud (a carrier's network).
void Cloud(Canvas& c, Box b, Rgb fill);
// A cable: thick line, progress colour; standby cables are dashed.
void Cable(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour, bool standby = false);
// A packet on its way: a small disc at t/n of the way from (x0, y0) to (x1, y1).
void Packet(Canvas& c, int x0, int y0, int x1, int y1, int t, int n);
// A small round badge: grey dot (idle), orange ring (running), green tick (done).
void Badge(Canvas& c, int cx, int cy, Progress p);
// A tick of the given size (its box's top-left corner).
void Tick(Canvas& c, int x, int y, int size, Rgb colour);
// A cross of the given size.
void Cross(Canvas& c, int x, int y, int size, Rgb colour);
// The "no way" sign: a red disc with a white bar.
void Barrier(Canvas& c, int cx, int cy, int r);
// An arrow from (x0, y0) to (x1, y1) with its head at the end.
void Arrow(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour, int thickness = 2);
// A sheet of paper with a folded corner and lines of text.
void Sheet(Canvas& c, Box b, Rgb band);
// A server tower.
void Server(Canvas& c, Box b, Rgb body);
// An envelope (mail).
void Envelope(Canvas& c, Box b);
// A padlock.
void Padlock(Canvas& c, Box b);
// A telephone handset.
void Handset(Canvas& c, Box b, Rgb colour);
// A router seen from the front and a little from above (top and right side shown).
void Router3D(Canvas& c, Box b, Rgb body, int lamps = 3);
// A downward arrow from top to just over a socket.
void PointAt(Canvas& c, const Box& socket, int top);
// The LAN: computers on a hub, its cable leaving at (dropX, bottom); lit: the page's own.
void Lan(Canvas& c, Box b, int dropX, bool lit);
// A destination: the Internet (a globe) or a corporate network (a building); lit: ringed.
void Destination(Canvas& c, Box b, bool corporate, bool lit, Rgb body);
// A link in the colour of its progress, with the packet at pos of `of` while it runs.
void Link(Canvas& c, int x0, int y0, int x1, int y1, Progress p, int pos, int of, bool standby = false);
// Signal arcs on both sides of a destination while it is being reached: count of them.
void Waves(Canvas& c, int cx, int cy, int r, int count);
// A browser window showing the globe (the web).
void Browser(Canvas& c, Box b);
// A folder (files).
void Folder(Canvas& c, Box b);

}  // namespace paint
