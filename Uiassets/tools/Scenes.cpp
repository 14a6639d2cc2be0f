/*
 * Paints the pictures themselves, one function for each scene: it takes its size, body colour and
 * options from the Sketch, works out boxes in whole pixels and hands them to the drawing pieces of
 * Parts.h. Later drawing covers earlier drawing, so most scenes lay cables first and then put
 * devices over the cable ends. Scenes that take options check them before painting, so a bad value
 * ends in x.Fail with the canvas untouched. Most layouts are fractions of width and height with
 * upper or lower limits, while the two PPP page pictures use fixed coordinates. The animated
 * scenes keep nothing between calls: a step or frame number alone decides what is shown.
 */
#include "Scenes.h"

#include "Parts.h"

#include <algorithm>
#include <cstdlib>

namespace paint {
namespace {

// The PPP page's router piece (96 x 41 at (4, 76) of the picture): the router over a short bus
// that meets the destinations at x 19, 40 and 69.
void BusPiece(Canvas& c, int ox, int oy, Rgb body)
{
    // The upright starts one row inside the router's box (rows 4 to 18), so the router, painted
    // last, hides the cable's upper end. The crossbar at row 36 and the three legs down to row 40
    // must keep their columns, because the destinations are placed under them.
    Cable(c, ox + 40, oy + 18, ox + 40, oy + 40, kCable);
    Cable(c, ox + 19, oy + 36, ox + 69, oy + 36, kCable);
    Cable(c, ox + 19, oy + 36, ox + 19, oy + 40, kCable);
    Cable(c, ox + 69, oy + 36, ox + 69, oy + 40, kCable);
    RouterFront(c, {ox + 11, oy + 4, 72, 15}, body);
}

// One step of the Apply animation. At most one of the four stages is Running at any step, which is
// why a single pos serves them all.
struct ApplyState {
    Progress send = Progress::Idle, first = Progress::Idle, second = Progress::Idle, route = Progress::Idle;
    int pos = 0, of = 5;  // where the running step's packet is
    bool standby = false; // the second line is a standby line to the same destination
};

// Modes 0 and 1 have 19 steps, modes 2 and 3 23: idle; sending (5); sent; the first link's test;
// (the second link's); the routing test (5); done.
bool ApplyStateOf(int mode, int step, ApplyState& s)
{
    // Translates a step number into stage states. The early returns leave later stages as they
    // were, so s must come in freshly constructed, with everything Idle. A step out of range gives
    // false and changes nothing.
    const bool two = mode == 2 || mode == 3;
    const int last = two ? 23 : 19;
    if (step < 1 || step > last)
        return false;
    s.of = 5;
    if (step == 1)
        return true;
    s.send = step <= 6 ? Progress::Running : Progress::Done;
    // Steps 2 to 6 give positions 0 to 4. Step 7 gives 5, but by then send is Done and no packet
    // is shown for it.
    s.pos = step - 2;
    if (step <= 7)
        return true;
    if (!two) {
        // One destination: steps 8 to 12 move the packet over the first link at positions 0 to 4.
        if (step <= 12) {
            s.first = Progress::Running;
            s.pos = step - 8;
        } else if (step == 13) {
            // The standby line gets this one step, with its packet held at position 2. The flag is
            // set nowhere else, so the line and its badge disappear again at step 14.
            s.first = Progress::Done;
            s.second = Progress::Running;
            s.standby = true;
            s.pos = 2;
        } else if (step <= 18) {
            s.first = Progress::Done;
            s.route = Progress::Running;
            s.pos = step - 14;
        } else {
            s.first = s.route = Progress::Done;
        }
        return true;
    }
    if (step <= 11) {
        // The first of two links has four steps instead of five, so the positions are stretched:
        // steps 8, 9, 10 and 11 give 0, 1, 2 and 3 after whole-number division.
        s.first = Progress::Running;
        s.pos = (step - 8) * 5 / 4;
    } else if (step <= 16) {
        s.first = Progress::Done;
        s.second = Progress::Running;
        s.pos = step - 12;
    } else if (step == 17) {
        // A pause with both links done and the routing test not yet begun, the counterpart of step
        // 7 after sending.
        s.first = s.second = Progress::Done;
    } else if (step <= 22) {
        s.first = s.second = Progress::Done;
        s.route = Progress::Running;
        s.pos = step - 18;
    } else {
        s.first = s.second = s.route = Progress::Done;
    }
    return true;
}

}  // namespace

// The same bus piece that NetworkPicture sets at (4, 76), painted alone from the origin, so a
// change to BusPiece shows in both pictures.
bool Bus(Sketch& x)
{
    BusPiece(x.c, 0, 0, x.body);
    return true;
}

bool NetworkPicture(Sketch& x)
{
    // The composition of the PPP page: the LAN, the router over its bus, the Internet.
    Lan(x.c, {7, 0, 56, 80}, 36 + 7, false);
    // Placed so that the parts join: the bus's middle leg is at x 4 + 40 = 44 and ends at y 76 +
    // 40 = 116, the orange cable goes on from 117 to 123, and the destination's box starts there
    // with its centre at 21 + 23 = 44. Moving one means moving all.
    BusPiece(x.c, 4, 76, x.body);
    Cable(x.c, 44, 117, 44, 123, kLit);
    Destination(x.c, {21, 123, 46, 34}, false, true, x.body);
    return true;
}

// Paints one step of applying the settings. ApplyStateOf decides what each stage shows; the rest
// is layout, shared by all steps of a mode so that nothing jumps between frames.
bool Apply(Sketch& x)
{
    Canvas& c = x.c;
    const int mode = x.o.Int("mode", -1), step = x.o.Int("step", 0);
    if (mode < 0 || mode > 3)
        return x.Fail("mode must be 0 to 3");
    ApplyState s;
    if (!ApplyStateOf(mode, step, s))
        return x.Fail("step out of the mode's range");
    // A worked layout: with W 120 and H 200 the PC is 48 x 33 at (36, 3) and the router 90 x 18 at
    // (15, 71). In mode 2 the destinations then have radius 22, with centres at (31, 172) and (89,
    // 172).
    const int W = x.w, H = x.h, cx = W / 2;
    // The PC, the router, the destinations, from top to bottom.
    const int pcw = std::min(W * 2 / 5, 48), pch = std::min(H / 6, 36);
    const Box pc{cx - pcw / 2, 3, pcw, pch};
    const int rw = std::min(W * 3 / 4, 96), rh = std::max(10, H / 11);
    const Box router{cx - rw / 2, H * 2 / 5 - rh / 2, rw, rh};
    const bool two = mode >= 2;
    // With two destinations the radius stays at least 4 under a quarter of the width. Their
    // centres are about half the width apart, so the circles cannot touch each other or the
    // picture's sides.
    const int r = two ? std::min(W / 4 - 4, H / 9) : std::min(W / 4, H / 8);
    const int dy = H - r - 6;
    const int ax = two ? W / 4 + 1 : cx, bx = two ? W * 3 / 4 - 1 : cx;
    // Mode 0 shows the Internet, 1 a corporate network, 2 the Internet and a corporate network, 3
    // two corporate networks.
    const bool corpA = mode == 1 || mode == 3, corpB = mode >= 2;
    // Cables first, the devices over their ends.
    Link(c, cx, pc.Bottom(), cx, router.y, s.send, s.pos, s.of);
    if (two) {
        // The two links leave the router a fifth of its width left and right of the middle, and
        // the packets and badges below repeat that offset. Change it in all of those places
        // together.
        Link(c, cx - rw / 5, router.Bottom(), ax, dy - r, s.first, s.pos, s.of);
        Link(c, cx + rw / 5, router.Bottom(), bx, dy - r, s.second, s.pos, s.of);
    } else {
        Link(c, cx, router.Bottom(), ax, dy - r, s.first, s.pos, s.of);
        // The standby line ends at the upper right of the same destination. Two thirds of r both
        // across and up lies just inside the circle (r 24 gives 16 and 16, about 22.6 from the
        // centre), so the destination covers the end.
        if (s.standby)
            Link(c, cx + rw / 4, router.Bottom(), ax + r * 2 / 3, dy - r * 2 / 3, s.second, s.pos, s.of, true);
    }
    Computer(c, pc);
    RouterFront(c, router, x.body);
    const Rgb house = Rgb{150, 120, 90};
    // The packet sits in the middle of each fifth of the way: positions 0 to 4 become 1/10, 3/10,
    // 5/10, 7/10 and 9/10. The links themselves are Done by now, so this packet has to be drawn
    // separately.
    if (s.route == Progress::Running) {
        // The test's packet on its way past the router to each destination.
        Packet(c, two ? cx - rw / 5 : cx, router.Bottom(), ax, dy - r, s.pos * 2 + 1, s.of * 2);
        if (two)
            Packet(c, cx + rw / 5, router.Bottom(), bx, dy - r, s.pos * 2 + 1, s.of * 2);
    }
    // Draws the waves before the destination so that it lies over them. Over the five steps of the
    // routing test the number of arcs runs 1, 2, 3, 1, 2.
    auto place = [&](int px, bool corp) {
        if (s.route == Progress::Running)
            Waves(c, px, dy, r, s.pos % 3 + 1);
        Destination(c, {px - r - 1, dy - r - 1, 2 * r + 3, 2 * r + 3}, corp, s.route == Progress::Running, house);
    };
    place(ax, corpA);
    if (two)
        place(bx, corpB);
    // The badges of the four steps, beside what they test.
    Badge(c, cx + 14, (pc.Bottom() + router.y) / 2, s.send);
    const int my = (router.Bottom() + dy - r) / 2;
    if (two) {
        Badge(c, (cx - rw / 5 + ax) / 2 - 12, my, s.first);
        Badge(c, (cx + rw / 5 + bx) / 2 + 12, my, s.second);
    } else {
        Badge(c, cx - 14, my, s.first);
        if (s.standby)
            Badge(c, cx + r + 10, my, s.second);
    }
    // Two destinations share one badge between them. A single one has it at its right, held at
    // least 7 pixels from the picture's edge.
    Badge(c, two ? cx : std::min(W - 7, cx + r + 9), two ? dy + r / 2 : dy + r - 2, s.route);
    return true;
}

bool Console(Sketch& x)
{
    Canvas& c = x.c;
    const int W = x.w, H = x.h;
    const Box panel{2, 10, W * 3 / 4, std::max(12, H / 5)};
    // The sockets come back in the order of the ports, so sockets[0] is the lit console port that
    // the arrow, the cable and the label all refer to.
    const std::vector<Box> sockets =
        BackPanel(c, panel, x.body, {{"", true, false}, {"", false, false}, {"", false, false}});
    PointAt(c, sockets[0], 0);
    const Box pc{W - W * 9 / 20 - 1, H - H * 2 / 5 - 1, W * 9 / 20, H * 2 / 5};
    const int sx = sockets[0].Cx(), py = pc.y + pc.h / 3;
    // The cable drops from the socket to a third of the PC's height and then turns right, stopping
    // 4 pixels short, where the plug drawn last covers the gap.
    c.Line(sx, sockets[0].Cy(), sx, py, kConsole, 3);
    c.Line(sx, py, pc.x - 4, py, kConsole, 3);
    c.Rect(sx - 2, sockets[0].y, 5, sockets[0].h, kConsole);
    // The port's name beside the cable, under the panel.
    const std::string label = W >= 80 ? "CONSOLE" : "CON";
    // The label starts right of the cable but is pulled left when it would run over the picture's
    // right edge. Pictures under 80 pixels wide use the short form.
    c.Text(std::min(sx + 5, W - Canvas::TextWidth(label) - 1), panel.Bottom() + 3, label, kOutline);
    Computer(c, pc);
    // The plug of the PC's serial port: a small dark trapezoid.
    c.Polygon({{pc.x - 5, py - 4}, {pc.x, py - 3}, {pc.x, py + 3}, {pc.x - 5, py + 4}}, kOutline);
    return true;
}

bool Modem(Sketch& x)
{
    Canvas& c = x.c;
    const int W = x.w, H = x.h;
    const Box modem{W / 6, 4, W / 3, H - 14};
    Case(c, modem, x.body);
    for (int i = 0; i < 4; ++i)
        c.Rect(modem.x + 4, modem.y + 6 + i * 6, 3, 3, i == 0 ? kDark : kLed);
    // The power cord, its plug pulled out of the socket on the right.
    const int y = modem.Bottom() - 6;
    Cable(c, modem.Right(), y, W * 2 / 3 - 6, y, kCable);
    c.Rect(W * 2 / 3 - 6, y - 4, 8, 9, kOutline);
    c.Rect(W * 2 / 3 + 2, y - 2, 3, 1, kOutline);
    c.Rect(W * 2 / 3 + 2, y + 2, 3, 1, kOutline);
    // The wall socket: a plate with two slots.
    const Box socket{W - 16, y - 8, 14, 16};
    Case(c, socket, kPale);
    c.Disc(socket.Cx(), y, 4, kGrey);
    c.Rect(socket.Cx() - 2, y - 2, 1, 4, kOutline);
    c.Rect(socket.Cx() + 2, y - 2, 1, 4, kOutline);
    // A round arrow: plug it in again after a wait.
    const int ax = W * 3 / 4, ay = H / 4, r = std::min(W, H) / 8 + 2;
    // Two rings of neighbouring radii make a line two pixels thick. The upper left quarter is then
    // painted over with kFace, which disappears only on a background of that colour, and the
    // arrowhead goes on afterwards because its top edge reaches into the erased square.
    c.Ring(ax, ay, r, kBlue);
    c.Ring(ax, ay, r - 1, kBlue);
    c.Rect(ax - r, ay - r, r, r, kFace);
    c.Polygon({{ax - r - 3, ay - 1}, {ax - r + 4, ay - 1}, {ax - r + 1, ay + 4}}, kBlue);
    return true;
}

bool Search(Sketch& x)
{
    // Frames 0 to 5 look for the router, shown as a grey frame with a question mark; from frame 6
    // it is found and its three checks follow.
    Canvas& c = x.c;
    const int f = x.o.Int("frame", -1);
    if (f < 0 || f > 20)
        return x.Fail("frame must be 0 to 20");
    const int W = x.w, H = x.h;
    const int pcw = std::min(W / 3 - 2, H * 5 / 6), pch = std::min(pcw * 5 / 6, H - 8);
    const Box pc{1, (H - 6 - pch) / 2 + 1, pcw, pch};
    const Box router{W - W * 3 / 8 - 1, pc.Cy() - 5, W * 3 / 8, std::max(9, H / 4)};
    const bool found = f >= 6;
    if (found) {
        const Progress link = f == 20 ? Progress::Done : Progress::Running;
        // The packet loops over positions 0 to 4 from frame 6 to 19; at frame 20 the link is Done.
        Link(c, pc.Right(), router.Cy(), router.x, router.Cy(), link, (f - 6) % 5, 5);
        RouterFront(c, router, x.body, 2);
    } else {
        c.Frame(router.x, router.y, router.w, router.h, kGrey);
        c.Text(router.Cx() - 2, router.y + 1, "?", kGrey);
        // Frame 0 has no arcs; frames 1 to 5 show 1, 2, 3, 1 and 2 of them, with radii 7, 11 and
        // 15.
        for (int k = 1; k <= (f == 0 ? 0 : (f - 1) % 3 + 1); ++k) {
            const int r = 3 + k * 4;
            for (int dy = -r; dy <= r; ++dy) {
                int dx = 0;
                // Finds the largest dx still inside the circle on this row. For r 7 and dy 4 that
                // is 5, since 25 + 16 fits in 49 and 36 + 16 does not. Rows near the top and
                // bottom are left out, so what remains is an arc open to the left.
                while ((dx + 1) * (dx + 1) + dy * dy <= r * r)
                    ++dx;
                if (std::abs(dy) < r * 3 / 4)
                    c.Set(pc.Right() + dx - 2, pc.Cy() + dy - 2, kLit);
            }
        }
    }
    Computer(c, pc);
    // The three checks: the router's type, its software's version, its features.
    const Progress type = f >= 12 ? Progress::Done : found ? Progress::Running : Progress::Idle;
    const Progress version = f >= 14 ? Progress::Done : f >= 12 ? Progress::Running : Progress::Idle;
    const Progress features = f >= 20 ? Progress::Done : f >= 14 ? Progress::Running : Progress::Idle;
    int dx = router.x + 2;
    for (Progress p : {type, version, features}) {
        c.Rect(dx, H - 4, 4, 4, kOutline);
        c.Rect(dx + 1, H - 3, 2, 2, ProgressColour(p));
        dx += 7;
    }
    return true;
}

bool LinkTest(Sketch& x)
{
    Canvas& c = x.c;
    const int row = x.o.Int("row", -1), f = x.o.Int("frame", -1);
    // The row must be checked before it is used as an index into the four names.
    if (row < 0 || row > 3 || f < 0 || f > 12)
        return x.Fail("row must be 0 to 3 and frame 0 to 12");
    const int W = x.w, H = x.h, y = H / 2 + 4;
    const Box router{4, y - 9, std::min(64, W / 5), 15};
    const int r = std::min(H / 2 - 4, 24), gx = W - r - 6;
    const int x0 = router.Right(), x1 = gx - r;
    static const char* const kNames[] = {"PPP / HDLC", "FRAME RELAY", "ISDN", "WAN LINK"};
    c.Text((W - Canvas::TextWidth(kNames[row])) / 2, 3, kNames[row], kOutline);
    Cable(c, x0, y, x1, y, kCable, row == 2);
    if (row == 1)
        Cloud(c, {W / 2 - 30, y - 14, 60, 26}, kWhite);
    RouterFront(c, router, x.body);
    Globe(c, gx, y, r);
    // Out for frames 0 to 6, back for 7 to 12.
    const int t = f <= 6 ? f : 12 - f;
    // The packet keeps 6 pixels off both ends. With x0 44 and x1 146, t runs it from 50 to 140,
    // and frames 3 and 9 both put it at 95, orange on the way out and green on the way back.
    const int px = x0 + 6 + (x1 - x0 - 12) * t / 6;
    c.Disc(px, y, 4, kOutline);
    c.Disc(px, y, 3, f <= 6 ? kLit : kGreen);
    // The arrow follows behind the packet and points the way it moves, so its start and end swap
    // sides on the return.
    Arrow(c, f <= 6 ? px - 14 : px + 14, y - 9, f <= 6 ? px - 5 : px + 5, y - 9, kOutline, 1);
    return true;
}

bool Wizard(Sketch& x)
{
    Canvas& c = x.c;
    const Box page{1, 1, x.w - 2, x.h - 2};
    c.Rect(page.x, page.y, page.w, page.h, kOutline);
    c.Rect(page.x + 1, page.y + 1, page.w - 2, page.h - 2, kWhite);
    c.Rect(page.x + 1, page.y + 1, page.w - 2, 3, x.body);
    // The top 6 pixels are kept for the coloured title strip and the rest is split into three
    // rows. A height of 42 gives a page of 40 and rows of 11, each with an 8-pixel box; the third
    // box stays without a tick.
    const int rows = 3, gap = (page.h - 6) / rows;
    for (int i = 0; i < rows; ++i) {
        const int y = page.y + 6 + i * gap;
        const int s = std::min(gap - 2, 8);
        c.Frame(page.x + 3, y, s, s, kDark);
        if (i < 2)
            Tick(c, page.x + 3, y, s, kGreen);
        c.Rect(page.x + s + 6, y + s / 2, page.w - s - 10 - i * 3, 1, kGrey);
    }
    return true;
}

bool SetupFile(Sketch& x)
{
    Sheet(x.c, {3, 1, x.w - 8, x.h - 2}, x.body);
    RouterFront(x.c, {x.w / 3, x.h - 10, x.w / 2, 7}, x.body, 2);
    return true;
}

bool Model(Sketch& x)
{
    Canvas& c = x.c;
    const Box router{2, x.h / 6, x.w - 4, x.h / 2};
    Router3D(c, router, x.body);
    // The interface card, half in its slot, its contacts gold.
    const int cw = x.w / 3, ch = std::max(6, x.h / 5);
    // The card starts 2 pixels above the router's lower edge and is painted after it, which makes
    // it look partly pushed in. The blue arrow beside it points up, in the direction of insertion.
    const int sx = x.w / 2 - cw / 2, sy = router.Bottom() - 2;
    c.Rect(sx - 2, sy - 3, cw + 4, 3, kOutline);
    c.Rect(sx, sy, cw, ch, kOutline);
    c.Rect(sx + 1, sy + 1, cw - 2, ch - 2, Rgb{40, 130, 70});
    for (int i = sx + 3; i < sx + cw - 3; i += 3)
        c.Rect(i, sy + ch - 3, 2, 2, Rgb{230, 190, 60});
    Arrow(c, x.w / 2 + cw / 2 + 8, x.h - 2, x.w / 2 + cw / 2 + 8, sy + 2, kBlue, 2);
    return true;
}

bool ServerKind(Sketch& x)
{
    Canvas& c = x.c;
    const std::string kind = x.o.Text("kind");
    const int W = x.w, H = x.h;
    if (kind == "web") {
        Browser(c, {1, 2, W - 2, H - 4});
    } else if (kind == "mail") {
        Envelope(c, {1, H / 4, W - 2, H / 2 + 1});
    } else if (kind == "both") {
        // The envelope is painted second and overlaps the window's lower right part.
        Browser(c, {1, 1, W * 3 / 4, H * 3 / 4});
        Envelope(c, {W / 3, H / 2, W * 2 / 3 - 1, H / 2 - 1});
    } else if (kind == "ftp") {
        Folder(c, {1, H / 4, W - 2, H * 2 / 3});
        // The blue arrow points up and the green one down, for the two directions of file
        // transfer.
        Arrow(c, W / 3, H - 3, W / 3, H / 3 + 2, kBlue, 1);
        Arrow(c, W * 2 / 3, H / 3 + 2, W * 2 / 3, H - 3, kGreen, 1);
    } else {
        return x.Fail("kind must be both, web, mail or ftp");
    }
    return true;
}

bool Publish(Sketch& x)
{
    Canvas& c = x.c;
    const std::string kind = x.o.Text("kind");
    if (kind != "yes" && kind != "no")
        return x.Fail("kind must be yes or no");
    const int W = x.w, H = x.h;
    if (kind == "yes") {
        // A server reached from the Internet.
        const Box server{2, H / 4, W / 3, H * 2 / 3};
        const int r = W / 5;
        Globe(c, W - r - 2, r + 2, r);
        Arrow(c, server.Right() + 2, server.Cy(), W - r * 2, r + 4, kGreen, 2);
        Server(c, server, x.body);
    } else {
        // The router keeping its LAN to itself: a computer behind it, nothing published.
        const Box router{1, 2, W - 2, H / 3};
        // Both ends of the cable lie under the devices drawn next: for H 60 it ends at 40, while
        // the computer's top is at 35.
        Cable(c, W / 2, router.Bottom() - 2, W / 2, H - H / 3, kCable);
        Router3D(c, router, Rgb{60, 120, 180});
        Computer(c, {W / 4, H - H * 2 / 5 - 1, W / 2, H * 2 / 5});
    }
    return true;
}

bool Dmz(Sketch& x)
{
    Canvas& c = x.c;
    const int side = x.o.Int("side", -1);
    if (side != 0 && side != 1)
        return x.Fail("side must be 0 or 1");
    const int W = x.w, H = x.h;
    const Box panel{W / 4, 9, W / 2, H / 3};
    // The chosen side's port is the lit one, and the same side gets the orange label, orange
    // cable, server and globe. The other side gets a plain computer.
    const std::vector<Box> s = BackPanel(c, panel, x.body, {{"", side == 0, false}, {"", side == 1, false}});
    for (int i = 0; i < 2; ++i)
        c.Text(s[i].Cx() - 5, 0, i == 0 ? "E0" : "E1", i == side ? kLit : kOutline);
    const int ground = H - 2;
    for (int i = 0; i < 2; ++i) {
        const bool dmz = i == side;
        const int tx = i == 0 ? W / 8 + 6 : W - W / 8 - 6;
        const int y = panel.Bottom() + 6;
        // Three pieces make one cable: down from the socket to 6 pixels below the panel, sideways
        // to the device's column, then down to the device, which covers the end.
        Cable(c, s[i].Cx(), s[i].Cy(), s[i].Cx(), y, dmz ? kLit : kCable);
        Cable(c, s[i].Cx(), y, tx, y, dmz ? kLit : kCable);
        Cable(c, tx, y, tx, ground - H / 3, dmz ? kLit : kCable);
        if (dmz) {
            Server(c, {tx - 9, ground - H / 3 - 4, 18, H / 3 + 4}, Rgb{120, 120, 140});
            // The globe goes on the side of the server that faces the middle of the picture, where
            // there is room.
            Globe(c, tx + (i == 0 ? 18 : -18), ground - H / 3 + 2, 7);
        } else {
            Computer(c, {tx - 12, ground - H / 3 + 1, 24, H / 3 - 1});
        }
    }
    return true;
}

bool Traffic(Sketch& x)
{
    Canvas& c = x.c;
    const int side = x.o.Int("side", -1);
    const std::string kind = x.o.Text("kind");
    if ((side != 0 && side != 1) || (kind != "allow" && kind != "block"))
        return x.Fail("side must be 0 or 1 and kind allow or block");
    const int W = x.w, H = x.h, y = H / 2;
    // The LAN on the outer side; its cable runs to the router on the inner side (the middle
    // picture), and the traffic from the other LAN comes along it.
    const int lw = W / 2, lx = side == 0 ? 2 : W - lw - 2;
    const int inner = side == 0 ? W - 1 : 0, hubEdge = side == 0 ? lx + lw : lx;
    const bool allow = kind == "allow";
    // This height, H / 2 + 2, is the one TwoLan uses, so pictures of equal height join into one
    // cable when set side by side. Change both together.
    Cable(c, hubEdge, y + 2, inner, y + 2, kCable);
    // The computers' centres are half the hub's width apart, and each is at least 2 pixels
    // narrower than that, so they do not overlap. With W 96 they are 22 wide, at x 3 and 27 for
    // side 0.
    const int pw = std::min(22, lw / 2 - 2), ph = std::min(18, y - 8);
    for (int i = 0; i < 2; ++i) {
        const int px = lx + lw / 4 - pw / 2 + i * lw / 2;
        Cable(c, px + pw / 2, 4 + ph, px + pw / 2, y - 2, kCable);
        Computer(c, {px, 3, pw, ph});
    }
    Case(c, {lx, y - 2, lw, 8}, kPale);
    for (int hx = lx + 3; hx < lx + lw - 3; hx += 4)
        c.Rect(hx, y + 1, 2, 2, kLed);
    c.Text(lx + lw / 2 - 5, y + 9, side == 0 ? "E0" : "E1", kOutline);
    // The traffic towards this LAN: let through (green) or stopped (grey, with the sign).
    const int ay = y + 14, from = inner, to = side == 0 ? hubEdge + 3 : hubEdge - 3;
    Arrow(c, from, ay, to, ay, allow ? kGreen : kGrey, 3);
    if (!allow)
        Barrier(c, (from + to) / 2, ay, std::max(6, std::min(W, H) / 7));
    return true;
}

bool TwoLan(Sketch& x)
{
    Canvas& c = x.c;
    const int W = x.w, H = x.h, y = H / 2 + 2;  // the LAN pictures' cables run at this height
    Cable(c, 0, y, W - 1, y, kCable);
    c.Text(1, y + 4, "E0", kOutline);
    c.Text(W - 12, y + 4, "E1", kOutline);
    Router3D(c, {W / 6, y - H / 5 - 4, W * 2 / 3, H * 2 / 5}, x.body);
    return true;
}

bool Done(Sketch& x)
{
    Canvas& c = x.c;
    const int W = x.w, H = x.h;
    Router3D(c, {2, H / 6, W - 4, std::min(H / 3, W / 2)}, x.body);
    const int r = std::min(W, H) / 4;
    const int cy = H - r - 3;
    // A disc one pixel larger underneath leaves a dark rim around the green one.
    c.Disc(W / 2, cy, r + 1, kOutline);
    c.Disc(W / 2, cy, r, kGreen);
    // The tick's box is centred on the disc: for r 20 it starts 12 pixels up and left of the
    // centre and is 24 wide.
    Tick(c, W / 2 - r * 3 / 5, cy - r * 3 / 5, r * 6 / 5, kWhite);
    return true;
}

bool Lock(Sketch& x)
{
    Canvas& c = x.c;
    const int W = x.w, H = x.h;
    // The router starts at a sixth of the height and is at most a third high, so it ends no lower
    // than the middle, where the padlock begins.
    Router3D(c, {2, H / 6, W - 4, std::min(H / 3, W / 2)}, x.body);
    const int pw = W / 3;
    Padlock(c, {W / 2 - pw / 2, H / 2, pw, H / 2 - 4});
    return true;
}

bool Phone(Sketch& x)
{
    Handset(x.c, {2, 2, x.w - 4, x.h - 4}, x.body);
    return true;
}

bool FrameRelay(Sketch& x)
{
    Canvas& c = x.c;
    const int W = x.w, H = x.h, y = H / 2 + 3;
    const int rw = std::min(52, W / 5), rh = std::min(16, H / 3);
    Cloud(c, {W / 2 - W / 5, y - H / 3, W * 2 / 5, H / 2 + 4}, kWhite);
    // The dashed line is drawn over the cloud, so the connection stays visible through it, and the
    // routers follow at its ends.
    c.Line(rw + 2, y, W - rw - 3, y, kLit, 2, 3);
    RouterFront(c, {1, y - rh / 2, rw, rh}, x.body, 2);
    RouterFront(c, {W - rw - 1, y - rh / 2, rw, rh}, x.body, 2);
    c.Text(W / 2 - Canvas::TextWidth("DLCI") / 2, y - H / 3 - 1 > 0 ? 1 : 0, "DLCI", kOutline);
    return true;
}

bool Backup(Sketch& x)
{
    Canvas& c = x.c;
    const std::string kind = x.o.Text("kind");
    if (kind != "main" && kind != "standby")
        return x.Fail("kind must be main or standby");
    const int W = x.w, H = x.h, y = H / 2 + 2;
    const Box router{1, y - 6, W / 3, 12};
    const Box cloud{W - W * 2 / 5 - 1, y - H / 4 - 2, W * 2 / 5, H / 2};
    const bool standby = kind == "standby";
    // The main line is solid green, the standby line dashed orange. It runs 2 pixels into the
    // cloud's box, which is painted afterwards.
    c.Line(router.Right(), y, cloud.x + 2, y, standby ? kLit : kGreen, 2, standby ? 3 : 0);
    RouterFront(c, router, x.body, 2);
    Cloud(c, cloud, kWhite);
    const std::string label = standby ? "ISDN" : "WAN";
    c.Text(std::max(1, (router.Right() + cloud.x) / 2 - Canvas::TextWidth(label) / 2), router.y - 10, label,
           standby ? kLit : kGreen);
    return true;
}

bool Internet(Sketch& x)
{
    Canvas& c = x.c;
    const int W = x.w, H = x.h;
    const int r = std::min(W, H) / 3;
    Cable(c, W / 4, H - H / 4, W - r - 3, r + 2, kCable);
    Globe(c, W - r - 3, r + 2, r);
    Computer(c, {2, H / 2 - 2, W / 2 - 4, H / 2});
    return true;
}

bool FileServer(Sketch& x)
{
    Canvas& c = x.c;
    const int W = x.w, H = x.h;
    Cable(c, W / 4, H - 6, W * 3 / 4, H - 6, kCable);
    Server(c, {W / 2 + 2, 2, W / 3, H - 6}, Rgb{120, 120, 140});
    Computer(c, {2, H / 2 - 2, W / 2 - 6, H / 2});
    // The folder is painted last, on the front of the server.
    Folder(c, {W / 2 + 4, H / 3, W / 4, H / 4});
    return true;
}

bool Sites(Sketch& x)
{
    Canvas& c = x.c;
    const std::string kind = x.o.Text("kind");
    const int W = x.w, H = x.h;
    if (kind == "existing") {
        const Box house{W / 2 + 4, 4, W / 2 - 8, H - 10};
        Cable(c, W / 4, H / 2 + 8, house.x, H / 2 + 8, kCable);
        Building(c, house, Rgb{150, 120, 90});
        Router3D(c, {2, H / 2, W / 2 - 6, H / 4}, x.body);
        return true;
    }
    // From here on kind is a single digit 1 to 3 or "new", and the index taken from its first
    // character below relies on that.
    if (kind != "1" && kind != "2" && kind != "3" && kind != "new")
        return x.Fail("kind must be 1, 2, 3, new or existing");
    // Three sites: the central one on top, two branches under it.
    const int rw = W / 3, rh = std::max(10, H / 7);
    const Box sites[3] = {{W / 2 - rw / 2, 6, rw, rh}, {4, H - rh - 8, rw, rh}, {W - rw - 4, H - rh - 8, rw, rh}};
    for (int i = 1; i < 3; ++i)
        Cable(c, sites[0].Cx(), sites[0].Bottom(), sites[i].Cx(), sites[i].y, kCable);
    for (int i = 0; i < 3; ++i) {
        const bool me = kind == std::to_string(i + 1);
        // A filled rectangle 3 pixels larger on each side; the router painted on it leaves an
        // orange border.
        if (me)
            c.Rect(sites[i].x - 3, sites[i].y - 3, sites[i].w + 6, sites[i].h + 6, kLit);
        // For "new" all three routers keep the full body colour; otherwise the sites not chosen
        // are blended with the background grey.
        RouterFront(c, sites[i], kind == "new" || me ? x.body : Mix(x.body, kFace, 140));
    }
    if (kind == "new") {
        const int s = std::max(9, W / 8), t = std::max(3, s / 3), px = W / 2 - s / 2, py = H / 2 - s / 2 + 4;
        // Both dark bars come before both green ones. Painting bar by bar would leave outline
        // pixels across the middle of the plus sign.
        c.Rect(px + s / 2 - t / 2 - 1, py - 1, t + 2, s + 2, kOutline);
        c.Rect(px - 1, py + s / 2 - t / 2 - 1, s + 2, t + 2, kOutline);
        c.Rect(px + s / 2 - t / 2, py, t, s, kGreen);
        c.Rect(px, py + s / 2 - t / 2, s, t, kGreen);
    } else {
        const std::string n = kind;
        const Box& me = sites[kind[0] - '1'];
        // The number goes below the router if it fits, else above. With H 100 the central router
        // ends at 20 and has its number at 22; a branch ends at 92, so its number moves up to 68.
        c.Text(me.Cx() - 2, me.Bottom() + 2 < H - 7 ? me.Bottom() + 2 : me.y - 10, n, kOutline);
    }
    return true;
}

}  // namespace paint
