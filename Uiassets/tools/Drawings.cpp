/*
 * Turns a drawing's name and its option words into a picture on a canvas. ParseOptions sorts the
 * words into values and flags; Paint then looks the name up in the Drawings table, gathers canvas,
 * options, size and body colour in a Sketch and passes it to the function found. The functions
 * here place their shapes mostly by the canvas width and height, and paint from back to front
 * because later shapes cover earlier ones. A false result travels back through Paint to its
 * caller, with why for the reason.
 */
#include "Drawings.h"

#include "Parts.h"
#include "Scenes.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace paint {
namespace {

// One list for all the drawings: ParseOptions refuses a key missing here, but an option the chosen
// drawing does not read passes without a word. "lit" stands in both sets, since uplink reads it as
// a number and others as a bare flag.
const std::set<std::string> kKeys = {"ports", "mark", "labels", "card", "cables", "tint", "bg", "drop", "kind",
                                     "lit", "links", "mode", "step", "frame", "row", "side"};
const std::set<std::string> kFlags = {"globe", "lit", "icon"};

// The ports of the drawing's panel from its options.
std::vector<Port> PanelPorts(const Options& o)
{
    std::vector<Port> ports;
    const std::vector<std::string> labels = o.List("labels");
    // Labels win over ports=N and set the count themselves. labels=A,-,B gives three ports, the
    // middle one without a label.
    const int n = labels.empty() ? o.Int("ports", 0) : static_cast<int>(labels.size());
    for (int i = 0; i < n; ++i)
        ports.push_back(Port{i < static_cast<int>(labels.size()) && labels[i] != "-" ? labels[i] : "", false, false});
    // Port numbers start at 0, and those outside the panel are ignored.
    for (int m : o.Ints("mark"))
        if (m >= 0 && m < n)
            ports[m].lit = true;
    for (int m : o.Ints("card"))
        if (m >= 0 && m < n)
            ports[m].card = true;
    return ports;
}

bool Logo(Sketch& x)
{
    Canvas& c = x.c;
    c.Rect(0, 0, x.w, x.h, x.body);
    // The band runs behind the disc at the left end, so it has to be painted before it.
    c.Rect(4, x.h / 2 - 2, x.w - 8, 4, kWhite);
    c.Disc(x.h / 2, x.h / 2, x.h / 3, kWhite);
    c.Disc(x.h / 2, x.h / 2, x.h / 5, x.body);
    return true;
}

bool CheckBox(Sketch& x, bool ticked)
{
    Canvas& c = x.c;
    const int w = x.w, h = x.h;
    c.Rect(2, 2, w - 4, h - 4, kWhite);
    c.Frame(2, 2, w - 4, h - 4, kDark);
    // Both strokes of the tick grow in one loop from 2 x 2 dots, the short one at half speed. In a
    // 16 x 16 box the short one goes from (4, 7) down to (6, 9) and the long one from (4, 10) up
    // to (9, 5).
    if (ticked)
        for (int i = 0; i < w / 2 - 2; ++i) {
            c.Rect(4 + i / 2, h / 2 + i / 2 - 1, 2, 2, kGreen);
            c.Rect(w / 4 + i, h - 6 - i, 2, 2, kGreen);
        }
    return true;
}

bool ErrorMark(Sketch& x)
{
    Canvas& c = x.c;
    const int w = x.w, h = x.h;
    c.Disc(w / 2, h / 2, std::min(w, h) / 2 - 1, Rgb{0xD0, 0x20, 0x20});
    // At height 16 the bar covers rows 3 to 9 and the dot rows 11 and 12, which leaves a one-row
    // gap.
    c.Rect(w / 2 - 1, h / 5, 2, h / 2 - 1, kWhite);
    c.Rect(w / 2 - 1, h * 3 / 4 - 1, 2, 2, kWhite);
    return true;
}

bool TickMark(Sketch& x)
{
    // The largest square that fits, centred, so the tick keeps its shape in a wide or tall
    // picture.
    const int s = std::min(x.w, x.h);
    Tick(x.c, (x.w - s) / 2, (x.h - s) / 2, s, kGreen);
    return true;
}

bool RouterPicture(Sketch& x)
{
    Canvas& c = x.c;
    const bool globe = x.o.Has("globe");
    const int rw = globe ? x.w * 3 / 5 : x.w - 4;
    // The 3D view is used only from 30 pixels of height and 40 of router width; smaller pictures
    // get the plain front.
    if (x.h >= 30 && rw >= 40) {
        const int rh = std::min(x.h - 4, rw / 2);
        Router3D(c, {2, (x.h - rh) / 2, rw, rh}, x.body);
    } else {
        const int rh = std::max(6, std::min(x.h - 2, rw / 3));
        RouterFront(c, {1, (x.h - rh) / 2, rw, rh}, x.body);
    }
    if (globe) {
        // The radius comes from the space right of the router, and the cable stops where the globe
        // begins. In a 120 x 48 picture rw is 72, r is 20, the cable runs from x 72 to 78 and the
        // globe's centre is at x 98.
        const int r = std::min(x.w - rw - 6, x.h) / 2 - 1;
        Cable(c, rw, x.h / 2, x.w - 2 * r - 2, x.h / 2, kCable);
        Globe(c, x.w - r - 2, x.h / 2, r);
    }
    return true;
}

bool AddRouter(Sketch& x)
{
    Canvas& c = x.c;
    const int rh = std::max(6, x.h / 3);
    RouterFront(c, {1, x.h - rh - 4, x.w - 2, rh}, x.body, 2);
    const int s = std::max(7, x.w / 3), t = std::max(2, s / 4);
    const int px = x.w - s - 1, py = 1;
    // Both outline bars come before both blue ones, each a pixel larger on every side; painted bar
    // by bar, the second outline would cut through the first blue bar.
    c.Rect(px + s / 2 - t / 2 - 1, py - 1, t + 2, s + 2, kOutline);
    c.Rect(px - 1, py + s / 2 - t / 2 - 1, s + 2, t + 2, kOutline);
    c.Rect(px + s / 2 - t / 2, py, t, s, kBlue);
    c.Rect(px, py + s / 2 - t / 2, s, t, kBlue);
    return true;
}

bool File(Sketch& x)
{
    // x.body is grey when no tint was given, so the option itself is looked up to make blue the
    // default here.
    Sheet(x.c, {x.w / 4, 2, x.w / 2, x.h - 4}, x.o.values.count("tint") ? x.body : kBlue);
    return true;
}

bool Panel(Sketch& x)
{
    Canvas& c = x.c;
    const bool globe = x.o.Has("globe");
    const int cables = x.o.Int("cables", 1);
    const int pw = globe ? x.w * 3 / 4 : x.w;
    const int top = std::max(6, x.h / 5);
    // Rows kept free under the panel for the cables. With one cable and no globe this is 0, and
    // the drawing ends after the pointers.
    const int under = globe ? std::max(6, x.h / 6) : cables > 1 ? std::max(10, x.h / 4) : 0;
    const Box panel{2, top, pw - 4, x.h - top - under - 1};
    const std::vector<Port> ports = PanelPorts(x.o);
    // Boxes are looked up by port index below, so BackPanel has to return one per port, in the
    // same order.
    const std::vector<Box> sockets = BackPanel(c, panel, x.body, ports);
    for (size_t i = 0; i < ports.size(); ++i)
        if (ports[i].lit)
            PointAt(c, sockets[i], 1);
    if (under == 0)
        return true;
    int gx = 0, gy = 0, r = 0;
    if (globe) {
        r = std::min(x.w - pw, x.h) / 2 - 2;
        gx = pw + (x.w - pw) / 2;
        gy = x.h / 2;
        // Painted before the port loop so that the globe appears even when no port is marked.
        Globe(c, gx, gy, r);
    }
    const int bottom = x.h - under / 2 - 1;
    for (size_t i = 0; i < ports.size(); ++i) {
        if (!ports[i].lit)
            continue;
        for (int k = 0; k < cables; ++k) {
            // Two cables sit 3 pixels left and right of the socket's middle; a single one leaves
            // from the middle.
            const int off = cables > 1 ? (k == 0 ? -3 : 3) : 0;
            // The second cable runs 3 rows above the first, so their level stretches stay apart.
            const int sx = sockets[i].Cx() + off, y = bottom - k * 3;
            const int leave = panel.Bottom();
            if (globe) {
                Cable(c, sx, leave, sx, y, kLit);
                Cable(c, sx, y, gx + off, y, kLit);
                Cable(c, gx + off, y, gx + off, gy + r - 1, kLit);
            } else {
                // The connections leave the port side by side, then part.
                Cable(c, sx, leave, sx, leave + 3, kLit);
                // Each cable moves a further four times its offset outwards: two that leave 6
                // pixels apart end 30 apart at the picture's lower edge.
                Cable(c, sx, leave + 3, sx + off * 4, x.h - 1, kLit);
            }
            // The plug goes on after the cable and fills a 4 pixel wide strip of the socket.
            c.Rect(sx - 2, sockets[i].y + 1, 4, sockets[i].h - 1, kLit);
        }
        // A second coat hides the cable ends that reach into the globe.
        if (globe)
            Globe(c, gx, gy, r);
        // Each marked port gets its pointer above, but only the first one gets cables.
        break;
    }
    return true;
}

bool LanPicture(Sketch& x)
{
    Lan(x.c, {0, 0, x.w, x.h}, x.o.Int("drop", x.w / 2), x.o.Has("lit"));
    return true;
}

bool Dest(Sketch& x)
{
    const std::string kind = x.o.Text("kind", "isp");
    if (kind != "isp" && kind != "corp")
        return x.Fail("kind must be isp or corp");
    const bool icon = x.o.Has("icon");
    const int stub = icon ? 0 : 6;
    // The cable runs 2 rows past the stub and is painted first, so the destination can cover its
    // end.
    if (!icon)
        Cable(x.c, x.w / 2, 0, x.w / 2, stub + 2, x.o.Has("lit") ? kLit : kCable);
    Destination(x.c, {0, stub, x.w, x.h - stub}, kind == "corp", x.o.Has("lit"),
                x.o.values.count("tint") ? x.body : Rgb{150, 120, 90});
    return true;
}

// The address pages' router piece (at (15, 80) of the picture): the router across the top, its
// links down to the destinations below it at x 29 (one) or 8 and 58 (two).
bool Uplink(Sketch& x)
{
    Canvas& c = x.c;
    const int links = x.o.Int("links", 1), lit = x.o.Int("lit", 0);
    if (links != 1 && links != 2)
        return x.Fail("links must be 1 or 2");
    // Keeps at least 8 rows for the links when the picture is low.
    const int rh = std::min(15, x.h - 8);
    const std::vector<int> drops = links == 1 ? std::vector<int>{29} : std::vector<int>{8, 58};
    // lit counts from 1 here: 0 lights no link, 2 the one at x 58. The drop positions are fixed to
    // meet the destinations below and do not scale with the width.
    for (size_t i = 0; i < drops.size(); ++i)
        Cable(c, drops[i], rh, drops[i], x.h - 1, lit == static_cast<int>(i) + 1 ? kLit : kCable);
    RouterFront(c, {0, 0, x.w, rh}, x.body);
    return true;
}

bool PortIcon(Sketch& x)
{
    Canvas& c = x.c;
    // There is no default, so a missing kind ends in the failure below, before anything is
    // painted.
    const std::string kind = x.o.Text("kind");
    const int W = x.w, H = x.h;
    if (kind == "lan") {
        // An Ethernet socket.
        c.Rect(1, 2, W - 2, H - 4, kOutline);
        c.Rect(2, 3, W - 4, H - 6, x.body);
        c.Rect(4, 5, W - 8, H - 10, kOutline);
        c.Rect(W / 2 - 2, H - 7, 4, 2, x.body);
        for (int i = 5; i < W - 5; i += 2)
            c.Rect(i, 6, 1, 2, Rgb{230, 190, 60});
    } else if (kind == "wan") {
        // A serial connector.
        c.Polygon({{1, 3}, {W - 2, 3}, {W - 4, H - 4}, {3, H - 4}}, kOutline);
        c.Polygon({{2, 4}, {W - 3, 4}, {W - 5, H - 5}, {4, H - 5}}, x.body);
        // The lower row of pins starts 2 pixels further in and ends earlier: at W = 20 there are
        // four pins above and three below.
        for (int i = 4; i < W - 4; i += 3)
            c.Rect(i, H / 2 - 2, 2, 2, kOutline);
        for (int i = 6; i < W - 6; i += 3)
            c.Rect(i, H / 2 + 1, 2, 2, kOutline);
    } else {
        return x.Fail("kind must be lan or wan");
    }
    return true;
}

bool Graph(Sketch& x)
{
    // A usage chart: bars of the load and the line of its history over a grid.
    Canvas& c = x.c;
    const int W = x.w, H = x.h;
    c.Rect(1, 1, W - 2, H - 2, kOutline);
    c.Rect(2, 2, W - 4, H - 4, Rgb{16, 40, 16});
    for (int gx = 2 + W / 6; gx < W - 2; gx += W / 6)
        c.Rect(gx, 2, 1, H - 4, Rgb{30, 90, 30});
    // Bars and gaps share one width: at W = 68, bw is 10 and the bars start at x 4, 24 and 44.
    const int bars = 3, bw = std::max(2, (W - 8) / (2 * bars));
    const int levels[] = {40, 75, 55};
    for (int i = 0; i < bars; ++i) {
        // The levels are fixed percentages of the inner height, so the chart shows no real data.
        // At H = 46 the bars are 16, 30 and 22 rows high.
        const int bh = (H - 6) * levels[i] / 100;
        c.Rect(4 + i * 2 * bw, H - 3 - bh, bw, bh, kLed);
    }
    // Three segments that share their end points, painted last so that the line crosses in front
    // of the bars.
    c.Line(3, H * 2 / 3, W / 3, H / 3, x.body, std::max(1, W / 16));
    c.Line(W / 3, H / 3, W * 2 / 3, H / 2, x.body, std::max(1, W / 16));
    c.Line(W * 2 / 3, H / 2, W - 4, H / 5, x.body, std::max(1, W / 16));
    return true;
}

bool Warning(Sketch& x)
{
    Canvas& c = x.c;
    const int W = x.w, H = x.h;
    c.Polygon({{W / 2, 1}, {W - 2, H - 3}, {1, H - 3}}, kOutline);
    // The smaller triangle leaves a dark rim of the first one showing around it.
    c.Polygon({{W / 2, 4}, {W - 5, H - 5}, {4, H - 5}}, Rgb{250, 200, 40});
    c.Rect(W / 2 - 1, H / 3, 3, H / 3, kOutline);
    c.Rect(W / 2 - 1, H * 3 / 4 - 2, 3, 3, kOutline);
    return true;
}

bool Strip(Sketch& x)
{
    Canvas& c = x.c;
    c.Rect(0, x.h / 2 - 1, x.w, 3, x.body);
    // A dot every 12 pixels, the first of each three in the lit colour: those at i = 0, 36, 72 and
    // so on. The canvas clips a dot that crosses the right edge.
    for (int i = 0; i < x.w; i += 12)
        c.Disc(i + 5, x.h / 2, std::max(1, x.h / 3), i / 12 % 3 == 0 ? kLit : Lighter(x.body));
    return true;
}

using DrawFn = std::function<bool(Sketch&)>;

const std::map<std::string, DrawFn>& Drawings()
{
    // Built on the first call and shared from then on. Paint calls this twice and compares
    // iterators, so both calls must return the same map. The lambdas fix CheckBox's second
    // argument to fit DrawFn.
    static const std::map<std::string, DrawFn> table = {
        {"logo", Logo},
        {"box", [](Sketch& x) { return CheckBox(x, false); }},
        {"check", [](Sketch& x) { return CheckBox(x, true); }},
        {"mark", ErrorMark},
        {"tick", TickMark},
        {"router", RouterPicture},
        {"add", AddRouter},
        {"file", File},
        {"panel", Panel},
        {"lan", LanPicture},
        {"dest", Dest},
        {"uplink", Uplink},
        {"bus", Bus},
        {"network", NetworkPicture},
        {"apply", Apply},
        {"console", Console},
        {"modem", Modem},
        {"search", Search},
        {"linktest", LinkTest},
        {"wizard", Wizard},
        {"setupfile", SetupFile},
        {"model", Model},
        {"server", ServerKind},
        {"publish", Publish},
        {"dmz", Dmz},
        {"traffic", Traffic},
        {"twolan", TwoLan},
        {"done", Done},
        {"lock", Lock},
        {"phone", Phone},
        {"framerelay", FrameRelay},
        {"backup", Backup},
        {"internet", Internet},
        {"fileserver", FileServer},
        {"sites", Sites},
        {"porticon", PortIcon},
        {"graph", Graph},
        {"warning", Warning},
        {"strip", Strip},
    };
    return table;
}

}  // namespace

int Options::Int(const std::string& key, int fallback) const
{
    auto it = values.find(key);
    if (it == values.end() || it->second.empty())
        return fallback;
    char* end = nullptr;
    const long v = std::strtol(it->second.c_str(), &end, 10);
    // The whole value must be a number: "12" gives 12, while "12x" stops at the x and gives the
    // fallback.
    return *end == '\0' ? static_cast<int>(v) : fallback;
}

std::vector<std::string> Options::List(const std::string& key) const
{
    std::vector<std::string> out;
    auto it = values.find(key);
    if (it == values.end())
        return out;
    std::stringstream list(it->second);
    // Empty items between commas are kept, so "A,,B" has three and positions still match port
    // numbers; a comma at the very end adds none.
    for (std::string item; std::getline(list, item, ',');)
        out.push_back(item);
    return out;
}

std::vector<int> Options::Ints(const std::string& key) const
{
    std::vector<int> out;
    for (const std::string& s : List(key))
        out.push_back(std::atoi(s.c_str()));
    return out;
}

std::string Options::Text(const std::string& key, const std::string& fallback) const
{
    auto it = values.find(key);
    // Unlike Int, a key given with an empty value returns the empty text, not the fallback.
    return it == values.end() ? fallback : it->second;
}

bool ParseOptions(const std::vector<std::string>& words, Options& out, std::string& why)
{
    for (const std::string& word : words) {
        // Only the first '=' splits the word; further ones belong to the value.
        const size_t eq = word.find('=');
        if (eq == std::string::npos) {
            if (!kFlags.count(word)) {
                why = "unknown option " + word;
                return false;
            }
            out.flags.insert(word);
            continue;
        }
        const std::string key = word.substr(0, eq);
        if (!kKeys.count(key)) {
            why = "unknown option " + word;
            return false;
        }
        // A repeated key keeps its last value. Words read before a refused one stay in out.
        out.values[key] = word.substr(eq + 1);
    }
    return true;
}

bool Paint(Canvas& c, const std::string& drawing, const Options& o, std::string& why)
{
    auto it = Drawings().find(drawing);
    if (it == Drawings().end()) {
        why = "unknown drawing " + drawing;
        return false;
    }
    // A tint that is missing or not six hex digits becomes grey without an error.
    Sketch sketch{c, o, c.Width(), c.Height(), FromHex(o.Text("tint"), kGrey), why};
    return it->second(sketch);
}

}  // namespace paint
