// The drawings a picture manifest names (PictureManifest.h): each paints a whole picture from its
// options. Drawings and their options:
//   logo                   the product's band
//   box, check             a check box, empty or ticked (task list)
//   mark                   the error indicator: a red disc with a white bar and dot
//   tick                   a green tick (a bullet)
//   router [globe]         a router from the front (with a cable to the Internet)
//   add                    a router with a plus (a new router)
//   file                   a sheet of paper
//   panel                  a router's back panel: ports=N or labels=A,B,...; mark=I[,J] the
//                          port(s) the picture is about; card=I[,J] ports on an interface card;
//                          globe: a cable from the marked port to the Internet; cables=2: two
//                          connections leave the marked port
//   lan [lit] drop=X       the LAN: computers on a hub, its cable leaving at the bottom at x
//   dest kind=isp|corp [lit] [icon]
//                          a destination (Internet or corporate network); lit: the page's own;
//                          icon: without the cable stub on top
//   uplink links=1|2 lit=0|1|2
//                          the router of the address pages' network picture and its links down
//   bus                    the router of the PPP page's network picture over a short bus
//   network                the whole network picture (LAN, router, Internet)
//   apply mode=M step=I    the apply page's progress: PC, router and the mode's destinations
//                          (0 Internet, 1 corporate, 2 both, 3 two corporate), step I of the
//                          mode's sequence
//   console                the console cable from the router's CONSOLE port to a PC
//   modem                  a cable modem being restarted
//   search frame=N         the router search's animation frame (0 to 20)
//   linktest row=R frame=F the connection test's animation (row: 0 PPP/HDLC, 1 Frame Relay,
//                          2 ISDN, 3 other; frame 0 to 12)
//   wizard, setupfile      the setup methods: questions one by one, a prepared file
//   model                  a router with an interface card going in
//   server kind=both|web|mail|ftp
//   publish kind=yes|no    a server published on the Internet or kept inside
//   dmz side=0|1           the servers on Ethernet 0 or 1
//   traffic side=0|1 kind=allow|block
//                          traffic from one LAN to the other, let through or stopped
//   twolan                 the router between two LANs
//   done                   a router with a big tick
//   lock                   a router with a padlock
//   phone                  a telephone
//   framerelay             a carrier's cloud with a virtual circuit
//   backup kind=main|standby
//                          the main line, or the ISDN line standing by
//   internet, fileserver   TCP/IP (the Internet) and IPX (a file server)
//   sites kind=1|2|3|new|existing
//                          a small company's network: this router the first, second or third
//                          site, a new network, or an existing corporate network
//   porticon kind=lan|wan  the monitor's interface indicator
//   graph                  a usage chart
//   warning                a warning sign
//   strip                  a thin band of the product's colours
// Every drawing takes tint=RRGGBB (the body colour) and bg=RRGGBB (the background, the page's
// grey by default).
#pragma once

#include "Canvas.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace paint {

struct Options {
    std::map<std::string, std::string> values;  // key=value options
    std::set<std::string> flags;                // bare options
    int Int(const std::string& key, int fallback) const;
    std::vector<int> Ints(const std::string& key) const;
    std::vector<std::string> List(const std::string& key) const;
    std::string Text(const std::string& key, const std::string& fallback = "") const;
    bool Has(const std::string& flag) const { return flags.count(flag) > 0; }
};

// Reads "key=value" and bare options. False with the reason for an option no drawing takes.
bool ParseOptions(const std::vector<std::string>& words, Options& out, std::string& why);

// Paints the drawing over the canvas (already filled with the background). False with the
// reason for an unknown drawing or an option value it cannot draw.
bool Paint(Canvas& c, const std::string& drawing, const Options& o, std::string& why);

}  // namespace paint
