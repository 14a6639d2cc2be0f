// The lines a setup writes that a later setup of the same router may leave out or change: what a
// running configuration holds of them, what a setup's commands wrote of them, and the lines that
// take back what is held and was not written again.
//
// Each line is compared in the form the router lists it (RouterForm.h: an access list's ports by
// name, "host" and "any" as the router writes them, a classful network as its major network), as
// a form: its section and its words in lower case. Each sets a setting, one value at a time: a
// dialer's idle time ("interface dialer1|dialer idle-timeout") whatever its value, a list or a
// DHCP pool, a routing process, a dial-peer, a time range with all its lines. Each line a
// withdrawal may take back by itself has a key, the thing it sets: a local user by name, an
// access list by number, a static route by destination, a static translation by inside address,
// the name servers, a DHCP pool, a dial-peer, a time range, a routing process, an inspection
// rule's protocol, the address pool and rule of the translation, a connection's access list,
// translation mark, inspection and RIP versions by direction, its DHCP helper and each number it
// dials. A key a setup's commands name (also in a "no" form) is that setup's own; the others it
// leaves behind.
//
// The record of the lines this program wrote is kept with the router's data: each form the router
// listed after the run of what the run sent (a line it does not list, a default, is none; a record
// of an earlier version holds the forms as sent). A later run compares three ways, setting by
// setting: what the record holds (what the program wrote last), what the run writes, and what the
// router holds. Where the run writes a setting as the record holds it (its user left it as it
// was) and the router holds it otherwise (an entry or line of it added, changed or taken out),
// the owner changed it: it stays as the router holds it, whole for a list or a body, and is named
// on the last page; where the run writes it anew, the run's value goes out. A setting the router
// holds none of is written anew: a router that lost its configuration (reset by hand, replaced)
// cannot be told from one whose owner took out every line of a setting. A setting the run does not write is taken back only
// when the router holds it as recorded and no line that stays names it (an access class, a
// community, an access group, a translation rule, an NTP or SNMP restriction, a route or crypto
// map, a filter, an owner's dialer group); whatever of the record a run leaves is named. A
// routing process, DHCP pool or dial-peer the owner made or changed is never removed, also where
// a setup's answers would remove one it wrote. What this program itself changed since the record
// (a link test, a run that stopped part-way) is judged as its own.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cmdengine {

// One line of a running configuration that a setup may have written.
struct HeldLine {
    std::string section;   // "interface NAME" as the router lists it, empty for a global line
    std::string key;       // empty for a line no setup takes back by itself
    std::string withdraw;  // the line that takes it back, in its section (empty: goes with its section)
    int order = 0;         // withdrawals go in rising order (a rule before its pool)
    std::string form;      // the line as a record names it (its words as the router lists them)
    std::string setting;   // what it sets, one value at a time ("interface dialer1|dialer
                           // idle-timeout"; a list's entries and a body's lines are their list's or
                           // body's); empty for a line no record holds
    std::string owner;     // the key of the section a line of a pool, a routing process, a dial-peer
                           // or a time range goes with
    std::vector<std::string> names;  // what it names: "access-list 5", "ip nat pool NAME", ...
    std::string line;      // the line as listed, without its indent
};

// Every command line of a running configuration (a global line starts at its first column, a
// section's lines are indented under it) that a record may hold (a setting's), the setup lines,
// the lines of their sections and any line that names an access list, a pool, a time range, an
// inspection rule or a dialer list. A banner's text and other text is passed over.
std::vector<HeldLine> ListedLines(std::string_view config);

// The forms of the lines with a setting in commands as sent (a global line, an interface's or a
// dialer map class's, a body's; none of a line's section or another such, nor the router's name or
// enable secret, nor a command of the privileged prompt), in the router's form: what a run wrote.
// A line's secret is left out ("username NAME" for a user), a line too long for the record is not
// in it.
std::set<std::string> WrittenForms(const std::vector<std::string>& sent);

// The record of forms as free settings whose values are at most `longest` characters: each setting
// a key's end (after the record's key) and its value. A form that fits is one setting ("N"); a
// longer one is kept in parts ("N part K of M"), each but the last `longest` characters long; an
// empty form and one longer than a record keeps (511 characters) are left out.
std::vector<std::pair<std::string, std::string>> RecordSettings(const std::set<std::string>& forms, size_t longest);

// The forms of such settings (the key's end, the value). All or nothing: a key of another shape,
// an empty value, a part missing, twice or of another length gives no record at all.
std::optional<std::set<std::string>> RecordFromSettings(
    const std::vector<std::pair<std::string, std::string>>& settings, size_t longest);

// The keys of the setup lines in commands as sent (each piece one or more lines); a line after
// "interface NAME" belongs to that interface until another interface is named.
std::set<std::string> SentSetupKeys(const std::vector<std::string>& sent);

// The text that withdraws each held key that is not in written and whose setting the router holds
// as the record holds it (a record of an earlier version, or a setting a run that stopped part-way
// changed: every held form of it recorded), pieces parted by "|": each section's lines in its
// section first, then the global lines, each once. A setting written (a pool written again) is
// the run's own, whatever of it the run left out. The local user `keepUser` (the session's
// login) is kept, and so is whatever a line that stays names. Empty when nothing is to be
// withdrawn.
std::string WithdrawalText(const std::vector<HeldLine>& held, const std::set<std::string>& written,
                           const std::set<std::string>& record, std::string_view keepUser);

// A setting this program wrote that the owner changed since (the router holds it otherwise than
// the record, and some of it) and that a run writes as the record holds it (its user left
// it as it was): the owner's, left as the router holds it and named.
struct OwnersSetting {
    std::string setting;
    bool whole = false;              // a list, a pool, a routing process, a dial-peer, a time range:
                                     // no line of it goes out
    std::string key;                 // whole: its key ("access-list 102", "ip dhcp pool NAME")
    std::string section;             // the router's first line of the section its lines are in
    std::vector<std::string> lines;  // not whole: the router's lines of it
    std::vector<std::string> takeBack;  // not whole: lines the router holds now beside them (a
                                        // test of this session wrote them since)
    std::vector<std::string> names;  // as the last page names it
};

// The settings of the owner's (OwnersSetting) among those a run's commands as drafted before it
// write (their forms, WrittenForms): each that the record holds, that the run writes as recorded
// and that the router held otherwise (held: as the session found it, before it wrote anything; now:
// as it holds it now, when the session wrote since). A published server's translation
// (StaticTranslationsText) and a user go as the run writes them; a setting a run that stopped
// part-way since changed is the program's.
std::vector<OwnersSetting> OwnersSettings(const std::vector<HeldLine>& held, const std::set<std::string>& record,
                                          const std::set<std::string>& drafted,
                                          const std::vector<HeldLine>* now = nullptr);

// The routing processes, DHCP pools and dial-peers the router holds as the owner's, which a run
// never removes: without a record every one it holds; with one, each the router holds otherwise
// than the record (as WithdrawalText keeps it).
std::set<std::string> OwnersSections(const std::vector<HeldLine>& held, const std::set<std::string>& record);

// A run's commands without the lines of the lists and pools it leaves as they are (keys, and the
// whole settings of owners): a list's entries and its "no" form, a pool's or another body's first
// line (or its "no" form) and the lines under it, which may come in later commands; with the
// owner's lines of their other settings in place of the run's (after the "no" forms of what the
// router holds beside them), without their "no" forms, and a "no" form that takes back more of
// their section followed by the owner's lines it took; and without the "no" form of the sections
// it does not remove (OwnersSections; every one when everySection: the router's listing is
// unknown and nothing is known to be this program's). A line of the router's goes only as a safe
// command line.
class LeftAsTheyAre {
public:
    explicit LeftAsTheyAre(std::set<std::string> keys = {}, std::set<std::string> sections = {},
                           bool everySection = false, const std::vector<OwnersSetting>& owners = {});
    // command without those lines (empty when none of it is left); the key of each section of
    // OwnersSections whose removal it held back goes into heldBack
    std::string Pass(std::string_view command, std::vector<std::string>* heldBack = nullptr);

private:
    std::set<std::string> m_keys;    // lower case
    std::set<std::string> m_wholes;  // their settings
    std::set<std::string> m_sections;
    std::map<std::string, OwnersSetting> m_settings;
    bool m_everySection = false;
    std::set<std::string> m_written;     // the owner's settings whose lines went out
    bool m_inHeld = false;               // in a body left as it is
    std::string m_section, m_body;       // where the commands are, as a form names it
};

// What a run takes back and leaves of what the record holds, after its commands (sent) and by
// what the router then holds.
struct Withdrawal {
    std::string text;                   // WithdrawalText
    std::vector<std::string> left;      // each setting the record holds that the run neither wrote
                                        // again nor takes back (a user it logged in as, what a
                                        // line that stays names, what the owner changed, a line
                                        // of no kind a setup takes back): a whole by its key, a
                                        // line as the router lists it, a secret masked
    std::set<std::string> carried;      // their settings, whose recorded forms the next record keeps
};
Withdrawal WithdrawAfter(const std::vector<HeldLine>& held, const std::vector<std::string>& sent,
                         const std::set<std::string>& record, std::string_view keepUser);

// The record a run keeps once saved: the forms of what it sent (WrittenForms) that the router
// held after it (as the router lists them: a line it does not list, a default, is none), and the
// recorded forms of the settings carried (the owner's, and those it left); marked as what the
// router listed, so that a recorded form of a setting the router holds otherwise was taken out.
std::set<std::string> KeptRecord(const std::set<std::string>& sent, const std::vector<HeldLine>& held,
                                 const std::set<std::string>& record, const std::set<std::string>& carried);

// A record with what a run that stopped part-way since it was kept sent (its commands): the
// settings that run changed or took back are judged by their forms alone (its own forms with the
// record's), as what it left is neither the record's nor the owner's. An empty record stays empty.
std::set<std::string> WithStoppedRun(std::set<std::string> record, const std::vector<std::string>& sent);

// A line with what follows a secret's word masked ("username NAME password *****"); a user's
// name and the rest stay.
std::string MaskSecrets(std::string_view line);

// What a run without a record leaves on the router that a record would have taken back (as
// WithdrawalText takes it back with every held line taken as recorded): each line as the router
// lists it without a secret, a section's line after its section and ": ".
std::vector<std::string> LeftWithoutRecord(const std::vector<HeldLine>& held, const std::set<std::string>& written,
                                           std::string_view keepUser);

// The static translations a run writes (each an "ip nat inside source static" line as sent), among
// those the router holds: one it holds as it stands is written again; a recorded one that maps the
// same inside or outside end otherwise is taken back right before the run writes its own; one
// that a line the record does not hold (the owner's) maps otherwise is not written, and that line
// goes into kept. Pieces parted by "|", each ending in a line end; empty when none is written.
std::string StaticTranslationsText(const std::vector<HeldLine>& held, const std::set<std::string>& record,
                                   const std::vector<std::string>& lines, std::vector<std::string>* kept);

}  // namespace cmdengine
