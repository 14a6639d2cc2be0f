/*
 * Draws the reusable pieces that pictures are composed of, such as router cases, back panels,
 * computers, globes, cables and signs, onto a Canvas. Sizes are integer fractions of the box or
 * radius passed in, often with a minimum so that small pictures keep their details. Nothing is
 * remembered between calls: later shapes simply cover earlier ones, so the order of drawing inside
 * a function is part of its result. Larger pieces build on smaller ones: Case lies under the
 * routers, computers, servers and hubs, and Link combines Cable and Packet. BackPanel also hands
 * back its socket boxes, the kind of box PointAt takes.
 */
#include "Parts.h"

#include <algorithm>
#include <cstdlib>

namespace paint {
namespace {

// Text that reads on the colour: white on dark colours, dark on light ones.
Rgb TextOn(Rgb body)
{
    // The weights 3, 6 and 1 add up to 10, so 1300 means a weighted brightness of 130 out of 255.
    // For example {230, 180, 40} gives 690 + 1080 + 40 = 1810 and gets dark text.
    return body.r * 3 + body.g * 6 + body.b < 1300 ? kWhite : kOutline;
}

}  // namespace

// Draws a bordered body with a light row under its top edge and a dark row above its bottom edge.
// A box under 3 pixels either way draws nothing, since the borders would leave no inside.
void Case(Canvas& c, Box b, Rgb body)
{
    if (b.w < 3 || b.h < 3)
        return;
    // Two overlapping rectangles, each a pixel short in one direction, leave the four corner
    // pixels untouched, which rounds the case. The border lines below skip the same corners.
    c.Rect(b.x + 1, b.y, b.w - 2, b.h, body);
    c.Rect(b.x, b.y + 1, b.w, b.h - 2, body);
    c.Rect(b.x + 1, b.y, b.w - 2, 1, kOutline);
    c.Rect(b.x + 1, b.Bottom() - 1, b.w - 2, 1, kOutline);
    c.Rect(b.x, b.y + 1, 1, b.h - 2, kOutline);
    c.Rect(b.Right() - 1, b.y + 1, 1, b.h - 2, kOutline);
    c.Rect(b.x + 1, b.y + 1, b.w - 2, 1, Lighter(body));
    // At a height of 3 this is the same row as the highlight, and the shade wins because it comes
    // last.
    c.Rect(b.x + 1, b.Bottom() - 2, b.w - 2, 1, Darker(body));
}

void RouterFront(Canvas& c, Box b, Rgb body, int lamps)
{
    // Feet are taken out of the box's height, not added below it, so lower boxes go without.
    // Router3D repeats this threshold and must change with it.
    const int foot = b.h >= 14 ? 2 : 0;
    Case(c, {b.x, b.y, b.w, b.h - foot}, body);
    if (foot) {
        c.Rect(b.x + 3, b.Bottom() - foot, std::max(2, b.w / 8), foot, kOutline);
        c.Rect(b.Right() - 3 - std::max(2, b.w / 8), b.Bottom() - foot, std::max(2, b.w / 8), foot, kOutline);
    }
    const int inner = b.h - foot;
    // The name plate: a lighter band on the left half.
    if (b.w >= 24 && inner >= 9) {
        const int ph = std::max(2, inner / 4);
        c.Rect(b.x + 4, b.y + (inner - ph) / 2, b.w / 3, ph, Lighter(Lighter(body)));
    }
    // The lamps: green, on the right.
    const int s = inner >= 16 ? 3 : 2;
    for (int i = 0; i < lamps; ++i) {
        // Counts back from the right edge so that the last lamp leaves five columns free. With a
        // right edge of 60, three lamps and s = 2, the lamps start at 45, 49 and 53.
        const int x = b.Right() - 5 - (lamps - i) * (s + 2) + 2;
        c.Rect(x, b.y + (inner - s) / 2, s, s, kLed);
    }
}

// Returns one box per port, in the order of the ports, without the highlight around a lit one.
// With no ports the bare case is still drawn and the list is empty; that early return also keeps
// the division by n valid.
std::vector<Box> BackPanel(Canvas& c, Box b, Rgb body, const std::vector<Port>& ports)
{
    Case(c, b, body);
    std::vector<Box> sockets;
    if (ports.empty())
        return sockets;
    const bool labels = b.h >= 26;
    const int n = static_cast<int>(ports.size());
    // Three pixels stay free at each side, and any remainder of the division is left at the right.
    // A panel 120 wide with 4 ports has slots of 28 and sockets of 18, the first one starting 8
    // pixels in.
    const int slot = (b.w - 6) / n;
    const int sw = std::clamp(slot * 2 / 3, 4, 26), sh = std::clamp(b.h / 4, 3, 10);
    const int sy = labels ? b.y + (b.h - sh - 9) / 2 + 1 : b.Cy() - sh / 2;
    // An interface card's slot: a recessed plate behind its ports.
    int first = -1, last = -1;
    // One plate runs from the first card port to the last, so a port between them that is not on a
    // card would lie on it too.
    for (int i = 0; i < n; ++i)
        if (ports[i].card) {
            first = first < 0 ? i : first;
            last = i;
        }
    if (first >= 0) {
        const Box plate{b.x + 3 + first * slot + 1, b.y + 3, (last - first + 1) * slot - 2, b.h - 6};
        c.Rect(plate.x, plate.y, plate.w, plate.h, Darker(body));
        c.Frame(plate.x, plate.y, plate.w, plate.h, kOutline);
        c.Rect(plate.x + 2, plate.y + 2, 2, 2, kGrey);
        c.Rect(plate.Right() - 4, plate.y + 2, 2, 2, kGrey);
    }
    for (int i = 0; i < n; ++i) {
        const Port& p = ports[i];
        const Box s{b.x + 3 + i * slot + (slot - sw) / 2, sy, sw, sh};
        sockets.push_back(s);
        if (p.lit) {
            // Reaches two pixels beyond the socket on each side, so it has to be painted before
            // the socket itself.
            c.Rect(s.x - 2, s.y - 2, s.w + 4, s.h + 4, kLit);
            c.Frame(s.x - 2, s.y - 2, s.w + 4, s.h + 4, kOutline);
        }
        c.Rect(s.x, s.y, s.w, s.h, kOutline);
        c.Rect(s.x + 1, s.y + 1, s.w - 2, s.h - 2, p.lit ? kWhite : kDark);
        if (s.w >= 8 && s.h >= 5)
            c.Rect(s.x + s.w / 2 - s.w / 6, s.y + s.h - 2, std::max(2, s.w / 3), 1, kOutline);
        if (labels && !p.label.empty()) {
            const int tw = Canvas::TextWidth(p.label);
            const int tx = s.Cx() - tw / 2;
            // The ink is chosen for what really lies behind the label: the lit band painted below,
            // the darker card plate or the plain body.
            const Rgb ink = p.lit ? kOutline : TextOn(p.card ? Darker(body) : body);
            if (p.lit)
                c.Rect(tx - 2, s.Bottom() + 4, tw + 4, 9, kLit);
            c.Text(tx, s.Bottom() + 5, p.label, ink);
        }
    }
    return sockets;
}

void Computer(Canvas& c, Box b, bool lit)
{
    // Stand and base are cut from the bottom of the box and the screen gets the rest. A box 32
    // high gives 4 + 4 and a screen of 24.
    const int base = std::max(2, b.h / 8), stand = std::max(2, b.h / 8);
    const Box screen{b.x, b.y, b.w, b.h - base - stand};
    Case(c, screen, lit ? kLit : kPale);
    const int m = std::max(2, b.w / 10);
    c.Rect(screen.x + m, screen.y + m, screen.w - 2 * m, screen.h - 2 * m, kScreen);
    c.Rect(screen.x + m, screen.y + m, screen.w - 2 * m, 1, Lighter(kScreen));
    c.Rect(b.Cx() - b.w / 8, screen.Bottom(), std::max(2, b.w / 4), stand, kGrey);
    c.Rect(b.Cx() - b.w / 3, screen.Bottom() + stand, std::max(4, b.w * 2 / 3), base, kOutline);
    c.Rect(b.Cx() - b.w / 3 + 1, screen.Bottom() + stand, std::max(2, b.w * 2 / 3 - 2), std::max(1, base - 1), kPale);
}

void Globe(Canvas& c, int cx, int cy, int r, bool dim)
{
    const Rgb sea = dim ? Mix(kSea, kFace, 150) : kSea, land = dim ? Mix(kLand, kFace, 150) : kLand;
    c.Disc(cx, cy, r, kOutline);
    c.Disc(cx, cy, r - 1, sea);
    // The offsets keep the land inside the sea without clipping. At r = 12 this disc's centre is 5
    // from the globe's centre and its radius is 6, which just reaches the sea's radius of 11.
    c.Disc(cx - r / 3, cy - r / 4, r / 2, land);
    c.Disc(cx + r / 3, cy + r / 3, r / 3, land);
    c.Disc(cx - r / 2, cy - r / 2, std::max(1, r / 6), Lighter(sea));
    // A meridian and the equator, lighter.
    for (int j = -r + 2; j <= r - 2; ++j)
        if (j % 2 == 0)
            c.Set(cx, cy + j, Lighter(sea));
    for (int i = -r + 2; i <= r - 2; ++i)
        if (i % 2 == 0)
            c.Set(cx + i, cy, Lighter(sea));
}

void Building(Canvas& c, Box b, Rgb body, bool dim)
{
    const Rgb wall = dim ? Mix(body, kFace, 150) : body;
    const Rgb glass = dim ? Mix(kWindow, kFace, 150) : kWindow;
    c.Rect(b.x, b.y, b.w, b.h, kOutline);
    // One row down but only one row shorter, so the wall covers the bottom outline and the
    // building stands open on the ground.
    c.Rect(b.x + 1, b.y + 1, b.w - 2, b.h - 1, wall);
    c.Rect(b.x + 1, b.y + 1, b.w - 2, 1, Lighter(wall));
    const int ww = std::max(2, b.w / 7), wh = std::max(2, b.h / 8);
    // Rows stop short of the ground by more than a window's height plus 2. At 42 by 48 this gives
    // four rows of four windows, the last ending above the door, which is drawn afterwards and
    // covers whatever it meets.
    for (int y = b.y + 3; y + wh < b.Bottom() - wh - 2; y += wh + 2)
        for (int x = b.x + 3; x + ww <= b.Right() - 3; x += ww + 2)
            c.Rect(x, y, ww, wh, glass);
    const int dw = std::max(3, b.w / 5), dh = std::max(3, b.h / 4);
    c.Rect(b.Cx() - dw / 2, b.Bottom() - dh, dw, dh, kOutline);
}

void Cloud(Canvas& c, Box b, Rgb fill)
{
    const int r = b.h / 3;
    const struct {
        int x, y, r;
    } puffs[] = {{b.x + r + 1, b.Bottom() - r - 1, r},
                 {b.Right() - r - 2, b.Bottom() - r - 1, r},
                 {b.x + b.w * 2 / 5, b.y + b.h * 2 / 5, b.h * 2 / 5},
                 {b.x + b.w * 3 / 5 + 1, b.y + b.h / 2, r + 1}};
    // All outlines come before all fills. Outlining and filling one puff at a time would leave
    // dark arcs where a later puff crosses an earlier one.
    for (const auto& p : puffs)
        c.Disc(p.x, p.y, p.r + 1, kOutline);
    c.Rect(b.x + r + 1, b.Bottom() - r - 1, b.w - 2 * r - 3, r + 1, kOutline);
    for (const auto& p : puffs)
        c.Disc(p.x, p.y, p.r, fill);
    c.Rect(b.x + r + 1, b.Bottom() - 2 * r, b.w - 2 * r - 3, 2 * r, fill);
}

void Cable(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour, bool standby)
{
    c.Line(x0, y0, x1, y1, colour, 2, standby ? 3 : 0);
}

// Puts the packet t/n of the way along the line. Multiplying before dividing keeps the fraction:
// from 10 to 50 with t = 1 and n = 4 it lands on 20. An n of zero or less draws nothing.
void Packet(Canvas& c, int x0, int y0, int x1, int y1, int t, int n)
{
    if (n <= 0)
        return;
    const int x = x0 + (x1 - x0) * t / n, y = y0 + (y1 - y0) * t / n;
    c.Disc(x, y, 3, kOutline);
    c.Disc(x, y, 2, kLit);
    c.Set(x - 1, y - 1, kWhite);
}

void Tick(Canvas& c, int x, int y, int size, Rgb colour)
{
    const int t = std::max(1, size / 5);
    // Both strokes share their lower point, so the tick has no gap. At size 9 it runs from (1, 4)
    // through (4, 7) to (7, 1), relative to x and y.
    c.Line(x + 1, y + size / 2, x + size / 3 + 1, y + size - 2, colour, t);
    c.Line(x + size / 3 + 1, y + size - 2, x + size - 2, y + 1, colour, t);
}

void Cross(Canvas& c, int x, int y, int size, Rgb colour)
{
    const int t = std::max(1, size / 5);
    c.Line(x + 1, y + 1, x + size - 2, y + size - 2, colour, t);
    c.Line(x + size - 2, y + 1, x + 1, y + size - 2, colour, t);
}

void Badge(Canvas& c, int cx, int cy, Progress p)
{
    switch (p) {
    case Progress::Idle:
        c.Disc(cx, cy, 4, kOutline);
        c.Disc(cx, cy, 3, kGrey);
        break;
    case Progress::Running:
        c.Disc(cx, cy, 5, kOutline);
        c.Disc(cx, cy, 4, kLit);
        c.Disc(cx, cy, 2, kWhite);
        break;
    case Progress::Done:
        c.Disc(cx, cy, 5, kOutline);
        c.Disc(cx, cy, 4, kGreen);
        // A 9 pixel tick starting 4 left and above is centred on the disc.
        Tick(c, cx - 4, cy - 4, 9, kWhite);
        break;
    }
}

void Barrier(Canvas& c, int cx, int cy, int r)
{
    c.Disc(cx, cy, r, kOutline);
    c.Disc(cx, cy, r - 1, kRed);
    // The width 2r - 5 is odd, so the bar is centred on cx; at r = 9 it spans cx - 6 to cx + 6 and
    // leaves red at both ends.
    c.Rect(cx - r + 3, cy - std::max(1, r / 4), 2 * r - 5, std::max(2, r / 2), kWhite);
}

void Arrow(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour, int thickness)
{
    const int dx = x1 - x0, dy = y1 - y0;
    // Adds the two distances instead of taking a square root. This is exact for level and upright
    // arrows, while slanted ones get a somewhat shorter head. The minimum of 1 avoids dividing by
    // zero when both ends coincide.
    const int len = std::max(1, std::abs(dx) + std::abs(dy));
    const int head = 3 + thickness * 2;
    const int bx = x1 - dx * head / len, by = y1 - dy * head / len;
    // The shaft stops at the base of the head, so a thick line does not blunt the tip. A level
    // arrow of thickness 2 has a head 7 long, reaching 4 to either side.
    c.Line(x0, y0, bx, by, colour, thickness);
    // The head: a triangle across the shaft.
    const int px = -dy * head / len, py = dx * head / len;
    c.Polygon({{x1, y1}, {bx + px * 2 / 3, by + py * 2 / 3}, {bx - px * 2 / 3, by - py * 2 / 3}}, colour);
}

void Sheet(Canvas& c, Box b, Rgb band)
{
    const int fold = std::max(3, b.w / 4);
    c.Polygon({{b.x, b.y}, {b.Right() - fold - 1, b.y}, {b.Right() - 1, b.y + fold}, {b.Right() - 1, b.Bottom() - 1},
               {b.x, b.Bottom() - 1}},
              kWhite);
    c.Line(b.x, b.y, b.Right() - fold - 1, b.y, kOutline);
    c.Line(b.Right() - fold - 1, b.y, b.Right() - 1, b.y + fold, kOutline);
    c.Line(b.Right() - 1, b.y + fold, b.Right() - 1, b.Bottom() - 1, kOutline);
    c.Line(b.x, b.Bottom() - 1, b.Right() - 1, b.Bottom() - 1, kOutline);
    c.Line(b.x, b.y, b.x, b.Bottom() - 1, kOutline);
    c.Line(b.Right() - fold - 1, b.y, b.Right() - fold - 1, b.y + fold, kOutline);
    c.Line(b.Right() - fold - 1, b.y + fold, b.Right() - 1, b.y + fold, kOutline);
    c.Rect(b.x + 3, b.y + 3, b.w - fold - 6, std::max(2, b.h / 10), band);
    // As y grows by 3, y / 3 grows by 1, so the line lengths repeat in threes: 25, 21 and 17 in
    // some order on a sheet 32 wide. The order depends on the sheet's position on the canvas.
    for (int y = b.y + 4 + std::max(2, b.h / 10) + 2; y < b.Bottom() - 3; y += 3)
        c.Rect(b.x + 3, y, b.w - 7 - ((y / 3) % 3) * (b.w / 8), 1, kGrey);
}

void Server(Canvas& c, Box b, Rgb body)
{
    Case(c, b, body);
    const int bay = std::max(2, b.h / 8);
    for (int i = 0; i < 3; ++i) {
        const int y = b.y + 3 + i * (bay + 2);
        c.Rect(b.x + 3, y, b.w - 6, bay, Darker(body));
        c.Rect(b.Right() - 5, y + bay / 2, 2, 1, kLed);
    }
    c.Rect(b.x + 3, b.Bottom() - 4, 2, 2, kLed);
}

void Envelope(Canvas& c, Box b)
{
    c.Rect(b.x, b.y, b.w, b.h, kOutline);
    c.Rect(b.x + 1, b.y + 1, b.w - 2, b.h - 2, kWhite);
    c.Line(b.x + 1, b.y + 1, b.Cx(), b.y + b.h * 3 / 5, kOutline);
    c.Line(b.Right() - 2, b.y + 1, b.Cx(), b.y + b.h * 3 / 5, kOutline);
}

void Padlock(Canvas& c, Box b)
{
    const int body = b.h * 3 / 5;
    // The minimum of 4 keeps r - 4 from going negative, where its square would grow again and
    // spoil the ring test.
    const int r = std::max(4, b.w * 2 / 5), cy = b.Bottom() - body + 1;
    // The shackle: the upper half of a thick ring, its legs down into the body.
    for (int dy = -r; dy <= 0; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            // Squared distances are compared, so no root is needed. At r = 8 the pixels 5 to 8
            // away along a row belong to the ring: 5 and 8 are outline, 6 and 7 grey.
            const int d = dx * dx + dy * dy;
            if (d > r * r || d <= (r - 4) * (r - 4))
                continue;
            const bool edge = d > (r - 1) * (r - 1) || d <= (r - 3) * (r - 3);
            c.Set(b.Cx() + dx, cy - 3 + dy, edge ? kOutline : kGrey);
        }
    for (int side : {-1, 1}) {
        // The legs take the same four columns as the ring's ends, Cx ± 5 to 8 at r = 8. Their
        // lower rows are hidden by the body, drawn next.
        const int lx = side < 0 ? b.Cx() - r : b.Cx() + r - 3;
        c.Rect(lx, cy - 3, 4, 4, kOutline);
        c.Rect(lx + 1, cy - 3, 2, 4, kGrey);
    }
    c.Rect(b.x, b.Bottom() - body, b.w, body, kOutline);
    c.Rect(b.x + 1, b.Bottom() - body + 1, b.w - 2, body - 2, Rgb{230, 180, 40});
    c.Rect(b.x + 1, b.Bottom() - body + 1, b.w - 2, 1, Rgb{250, 220, 110});
    c.Rect(b.Cx() - 1, b.Bottom() - body / 2 - 2, 2, 4, kOutline);
}

void Handset(Canvas& c, Box b, Rgb colour)
{
    // The telephone's base with its keys, the handset lying across the top.
    const Box base{b.x + 1, b.y + b.h * 2 / 5, b.w - 2, b.h - b.h * 2 / 5};
    Case(c, base, colour);
    // The number of key rows follows from the height left in the base, from one to three, so low
    // telephones lose rows rather than shrink their keys further.
    const int key = std::max(1, std::min(base.w / 10, base.h / 5)), rows = std::clamp((base.h - 4) / (key + 1), 1, 3);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < 3; ++i)
            c.Rect(base.Cx() - 2 * key - key / 2 + i * 2 * key, base.y + 3 + j * (key + 1), key, key, kPale);
    const int t = std::max(3, b.h / 6), y = b.y + t / 2 + 1, r = std::max(2, b.w / 7);
    c.Disc(b.x + r, y + r / 2, r, kOutline);
    c.Disc(b.Right() - r - 1, y + r / 2, r, kOutline);
    c.Line(b.x + r, y, b.Right() - r - 1, y, kOutline, t);
    // Painted over the finished dark shape, two pixels thinner, so that bar and ends share one
    // outline.
    c.Line(b.x + r, y, b.Right() - r - 1, y, Lighter(colour), std::max(1, t - 2));
    c.Disc(b.x + r, y + r / 2, r - 1, Lighter(colour));
    c.Disc(b.Right() - r - 1, y + r / 2, r - 1, Lighter(colour));
}

void Router3D(Canvas& c, Box b, Rgb body, int lamps)
{
    const int d = std::clamp(b.h / 3, 2, 10);
    const Box front{b.x, b.y + d, b.w - d, b.h - d};
    // The front's height without its feet, by RouterFront's own rule, so the side face ends level
    // with the case. A box 60 by 30 has a depth of 10, a front of 50 by 20 and an fh of 18.
    const int fh = front.h - (front.h >= 14 ? 2 : 0);
    c.Polygon({{front.x + 1, front.y}, {front.x + d + 1, b.y}, {b.Right() - 1, b.y}, {front.Right() - 1, front.y}},
              Lighter(body));
    c.Line(front.x + 1, front.y, front.x + d + 1, b.y, kOutline);
    c.Line(front.x + d + 1, b.y, b.Right() - 1, b.y, kOutline);
    c.Polygon({{front.Right() - 1, front.y}, {b.Right() - 1, b.y}, {b.Right() - 1, b.y + fh - 1},
               {front.Right() - 1, front.y + fh - 1}},
              Darker(body));
    c.Line(b.Right() - 1, b.y, b.Right() - 1, b.y + fh - 1, kOutline);
    c.Line(b.Right() - 1, b.y + fh - 1, front.Right() - 1, front.y + fh - 1, kOutline);
    // Drawn last so that the front's outline covers the edges it shares with the top and side
    // faces.
    RouterFront(c, front, body, lamps);
}

void PointAt(Canvas& c, const Box& socket, int top)
{
    // Stopping four pixels above the socket keeps the pointer clear of the highlight BackPanel
    // puts around a lit port. With fewer than four rows between top and tip, nothing is drawn.
    const int cx = socket.Cx(), tip = socket.y - 4;
    if (tip - top < 4)
        return;
    const int half = std::min(5, (tip - top) / 2 + 1);
    c.Polygon({{cx - half - 1, top}, {cx + half + 1, top}, {cx, tip + 1}}, kOutline);
    c.Polygon({{cx - half + 1, top + 1}, {cx + half - 1, top + 1}, {cx, tip - 1}}, kLit);
}

// Draws one or two computers above a hub, with a cable leaving its underside. dropX is a canvas
// position, not an offset into the box.
void Lan(Canvas& c, Box b, int dropX, bool lit)
{
    const int pcs = b.w >= 50 ? 2 : 1;
    const int pw = std::min(24, (b.w - 4) / pcs - 2), ph = std::min(22, b.h / 3);
    const int hubY = b.y + ph + 8;
    const Rgb cable = lit ? kLit : kCable;
    // The space left over is shared equally between and beside the computers: 60 wide with two of
    // 24 gives gaps of 4.
    const int gap = (b.w - pcs * pw) / (pcs + 1);
    for (int i = 0; i < pcs; ++i) {
        const int x = b.x + gap + i * (pw + gap);
        // Cables go first, since the computers and then the hub cover their ends.
        Cable(c, x + pw / 2, b.y + ph, x + pw / 2, hubY, cable);
        Computer(c, {x, b.y + 1, pw, ph}, lit);
    }
    Cable(c, dropX, hubY + 6, dropX, b.Bottom() - 1, cable);
    const Box hub{b.x + gap - 2, hubY, b.w - 2 * gap + 4, 7};
    Case(c, hub, lit ? kLit : kPale);
    for (int x = hub.x + 3; x < hub.Right() - 3; x += 4)
        c.Rect(x, hub.y + 3, 2, 2, kLed);
}

void Destination(Canvas& c, Box b, bool corporate, bool lit, Rgb body)
{
    if (corporate) {
        const int bw = std::min(b.w - 6, b.h * 4 / 5), bh = b.h - 4;
        const Box house{b.Cx() - bw / 2, b.y + 3, bw, bh - 1};
        // The house was placed 3 below the box's top and made 5 shorter, so this highlight fills
        // the box's height exactly.
        if (lit)
            c.Rect(house.x - 3, house.y - 3, house.w + 6, house.h + 5, kLit);
        Building(c, house, body);
    } else {
        const int r = std::min(b.w, b.h) / 2 - 2;
        if (lit)
            c.Disc(b.Cx(), b.Cy(), r + 2, kLit);
        Globe(c, b.Cx(), b.Cy(), r);
    }
}

void Link(Canvas& c, int x0, int y0, int x1, int y1, Progress p, int pos, int of, bool standby)
{
    Cable(c, x0, y0, x1, y1, ProgressColour(p), standby);
    // Doubling puts the packet in the middle of its step: with of = 4 it stands at 1/8, 3/8, 5/8
    // and 7/8, never on an end of the cable for pos 0 to 3.
    if (p == Progress::Running)
        Packet(c, x0, y0, x1, y1, pos * 2 + 1, of * 2);
}

void Waves(Canvas& c, int cx, int cy, int r, int count)
{
    for (int k = 1; k <= count; ++k) {
        const int rr = r + 1 + k * 3;
        // Only rows within half the radius are drawn, which leaves separate arcs left and right.
        // There the circle is steep enough that one pixel per row and side shows no gaps.
        for (int dy = -rr / 2; dy <= rr / 2; ++dy) {
            int dx = 0;
            // Finds the widest dx still inside the circle: for rr = 10 it is 10 in the middle row
            // and 8 at dy = 5.
            while ((dx + 1) * (dx + 1) + dy * dy <= rr * rr)
                ++dx;
            c.Set(cx - dx, cy + dy, kLit);
            c.Set(cx + dx, cy + dy, kLit);
        }
    }
}

void Browser(Canvas& c, Box b)
{
    c.Rect(b.x, b.y, b.w, b.h, kOutline);
    c.Rect(b.x + 1, b.y + 1, b.w - 2, b.h - 2, kWhite);
    c.Rect(b.x + 1, b.y + 1, b.w - 2, std::max(2, b.h / 5), kBlue);
    const int r = std::min(b.w, b.h) / 4;
    // Centres the globe in the area under the title bar, not in the whole window: at a height of
    // 40 it sits 25 down.
    Globe(c, b.Cx(), b.y + b.h / 5 + (b.h - b.h / 5) / 2 + 1, r);
}

void Folder(Canvas& c, Box b)
{
    const Rgb yellow{240, 200, 70};
    c.Rect(b.x, b.y + 2, b.w / 2, 3, kOutline);
    c.Rect(b.x, b.y + 4, b.w, b.h - 4, kOutline);
    c.Rect(b.x + 1, b.y + 5, b.w - 2, b.h - 6, yellow);
    // Comes last to cover the body's top outline under the tab, so that tab and body join into one
    // shape.
    c.Rect(b.x + 1, b.y + 3, b.w / 2 - 2, 2, yellow);
}

}  // namespace paint
