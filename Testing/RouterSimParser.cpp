// How the router simulator reads a typed line: command patterns per mode, matched the way a
// router does.
//
// A pattern is a line of tokens:
//   keyword      lower case, typed as any prefix that no other keyword at that place shares
//                ("int" for "interface"); "in|out" takes either keyword
//   WORD         any one word
//   LINE         the rest of the line, may be empty
//   TEXT         the rest of the line, at least one word
// A line that fits no pattern gets the invalid-input marker under the first word that fits
// none; one that stops before a pattern is complete is incomplete; a prefix shared by several
// keywords is ambiguous. Keywords are tried before arguments, and among equals the table order
// holds (commands added by tests first).
#include "Testing/RouterSimImpl.h"

#include <algorithm>
#include <set>

namespace routersim {

bool WordMatches(const std::string& typed, const std::string& keyword)
{
    if (typed.empty() || typed.size() > keyword.size()) return false;
    return Lower(keyword).compare(0, typed.size(), Lower(typed)) == 0;
}

namespace {

bool IsArgument(const std::string& token) { return token == "WORD" || token == "LINE" || token == "TEXT"; }
bool IsRest(const std::string& token) { return token == "LINE" || token == "TEXT"; }

std::vector<std::string> Alternatives(const std::string& token)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t bar = token.find('|', start);
        out.push_back(token.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return out;
        start = bar + 1;
    }
}

bool Takes(const Command& c, Mode m, const std::string& sub)
{
    for (const Place& p : c.places)
        if (p.mode == m && (m != Mode::ConfigOther || p.sub.empty() || p.sub == sub)) return true;
    return false;
}

struct Candidate {
    const Command* command;
    std::vector<std::string> words;   // as typed, keywords spelled out
    bool rest = false;                // a LINE or TEXT took the rest of the line
};

// Walks the typed words through the table; survivors are the commands the words fit so far.
struct Walk {
    Resolution::Kind failure = Resolution::Ok;   // Invalid or Ambiguous when no command fits
    size_t bad = 0;
    std::vector<Candidate> survivors;

    Walk(const std::vector<const Command*>& table, const std::vector<std::string>& typed)
    {
        for (const Command* c : table) survivors.push_back({c, {}});
        for (size_t i = 0; i < typed.size(); ++i) {
            const std::string w = Lower(typed[i]);
            std::string exact;
            std::set<std::string> hits;
            for (const Candidate& c : survivors) {
                if (c.rest || i >= c.command->words.size() || IsArgument(c.command->words[i])) continue;
                for (const std::string& alt : Alternatives(c.command->words[i])) {
                    if (alt == w) exact = alt;
                    else if (WordMatches(w, alt)) hits.insert(alt);
                }
            }
            const std::string chosen = !exact.empty() ? exact : hits.size() == 1 ? *hits.begin() : std::string();
            std::vector<Candidate> byKeyword, byArgument;
            for (Candidate& c : survivors) {
                if (c.rest) {
                    c.words.push_back(typed[i]);
                    byArgument.push_back(std::move(c));
                    continue;
                }
                if (i >= c.command->words.size()) continue;
                const std::string& token = c.command->words[i];
                if (IsArgument(token)) {
                    c.rest = IsRest(token);
                    c.words.push_back(typed[i]);
                    byArgument.push_back(std::move(c));
                } else if (!chosen.empty()) {
                    const auto alts = Alternatives(token);
                    if (std::find(alts.begin(), alts.end(), chosen) != alts.end()) {
                        c.words.push_back(chosen);
                        byKeyword.push_back(std::move(c));
                    }
                }
            }
            survivors = std::move(byKeyword);
            for (auto& c : byArgument) survivors.push_back(std::move(c));
            if (survivors.empty()) {
                failure = exact.empty() && hits.size() > 1 ? Resolution::Ambiguous : Resolution::Invalid;
                bad = i;
                return;
            }
        }
    }

    static bool Complete(const Candidate& c, size_t typed)
    {
        const auto& t = c.command->words;
        return c.rest || typed == t.size() || (typed + 1 == t.size() && t[typed] == "LINE");
    }

    // stopAnywhere: the line may end before the command is complete (a "no" line)
    Resolution Result(size_t typed, bool stopAnywhere) const
    {
        Resolution r;
        if (failure != Resolution::Ok) {
            r.kind = failure;
            r.bad = bad;
            return r;
        }
        for (const Candidate& c : survivors) {
            if (Complete(c, typed) || (stopAnywhere && typed > 0)) {
                r.kind = Resolution::Ok;
                r.command = *c.command;
                r.words = c.words;
                return r;
            }
        }
        r.kind = Resolution::Incomplete;
        r.bad = typed;
        return r;
    }
};

bool IsNo(const std::vector<std::string>& words) { return !words.empty() && Lower(words[0]) == "no"; }

} // namespace

void Simulator::AddCommand(const std::vector<Mode>& modes, const std::string& pattern, Handler h)
{
    std::vector<Place> places;
    for (Mode m : modes) places.push_back({m, {}});
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->added.push_back({std::move(places), Split(pattern), std::move(h)});
}

void Simulator::AddCommand(const std::string& subMode, const std::string& pattern, Handler h)
{
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->added.push_back({{{Mode::ConfigOther, subMode}}, Split(pattern), std::move(h)});
}

void Simulator::Impl::Add(std::vector<Place> places, const std::string& pattern, Handler h)
{
    builtin.push_back({std::move(places), Split(pattern), std::move(h)});
}

Resolution Simulator::Impl::Resolve(Mode m, const std::string& sub, const std::vector<std::string>& words) const
{
    std::vector<const Command*> table;
    std::lock_guard<std::mutex> g(mu);
    for (const auto* list : {&added, &builtin})
        for (const Command& c : *list)
            if (Takes(c, m, sub)) table.push_back(&c);
    Resolution r = Walk(table, words).Result(words.size(), false);
    if (r.kind == Resolution::Ok || !IsConfigMode(m) || !IsNo(words)) return r;
    // "no" and any command of the mode, complete or cut short: the setting is taken back
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    Resolution n = Walk(table, rest).Result(rest.size(), true);
    if (n.kind == Resolution::Ok) {
        n.words.insert(n.words.begin(), "no");
        n.command.handler = [](Context& c, const std::vector<std::string>& w) {
            c.Sim().ConfigLine(c.Section(), Join(w));
        };
        return n;
    }
    n.bad += 1;
    return n;
}

HelpList Simulator::Impl::Help(Mode m, const std::string& sub, const std::vector<std::string>& done,
                               const std::string& partial) const
{
    std::vector<const Command*> table;
    std::lock_guard<std::mutex> g(mu);
    for (const auto* list : {&added, &builtin})
        for (const Command& c : *list)
            if (Takes(c, m, sub)) table.push_back(&c);
    const bool no = IsConfigMode(m) && IsNo(done);
    const std::vector<std::string> words(done.begin() + (no ? 1 : 0), done.end());
    Walk walk(table, words);
    HelpList h;
    if (walk.failure != Resolution::Ok) return h;
    std::set<std::string> keywords;
    if (IsConfigMode(m) && done.empty() && (partial.empty() || WordMatches(partial, "no"))) keywords.insert("no");
    const size_t k = words.size();
    for (const Candidate& c : walk.survivors) {
        const auto& t = c.command->words;
        if (Walk::Complete(c, k) || no) h.complete = true;
        if (c.rest) {
            h.argument = true;
            continue;
        }
        if (k >= t.size()) continue;
        if (IsArgument(t[k])) {
            h.argument = true;
            continue;
        }
        for (const std::string& alt : Alternatives(t[k]))
            if (partial.empty() || WordMatches(partial, alt)) keywords.insert(alt);
    }
    h.keywords.assign(keywords.begin(), keywords.end());
    h.known = !h.keywords.empty() || h.argument || (partial.empty() && h.complete);
    return h;
}

bool Simulator::Impl::Unsupported(const std::vector<std::string>& words, size_t* at) const
{
    std::lock_guard<std::mutex> g(mu);
    // a command the router lacks is unknown in its "no" form too
    const size_t skip = IsNo(words) ? 1 : 0;
    for (const auto& u : profile.unsupported) {
        std::vector<std::string> uw = Split(u);
        if (uw.empty() || words.size() < skip + uw.size()) continue;
        bool ok = true;
        for (size_t i = 0; i < uw.size() && ok; ++i) {
            std::string t = Lower(words[skip + i]), k = Lower(uw[i]);
            // the last typed word may be abbreviated
            ok = t == k || (skip + i + 1 == words.size() && WordMatches(t, k));
        }
        if (ok) {
            if (at) *at = skip + uw.size() - 1;
            return true;
        }
    }
    return false;
}

} // namespace routersim
