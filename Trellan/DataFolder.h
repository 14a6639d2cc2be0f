// Where the user's data lives: the folder TRELLAN_DATA_DIR names, else "trellan" in the XDG data
// home ($XDG_DATA_HOME when it is an absolute path, else ~/.local/share). The files the program
// ships stay beside the program. An earlier version kept the data in the program's folder: those
// files (router configurations "*.cfg", "TRELLAN.STM", "trellan.ini", whatever their case, as the
// program finds them) are moved to the data folder once. Nothing there is overwritten: a name the
// data folder already has (whatever its case, a dangling link too) gives the file a new name,
// "Name (earlier).ext". From a program folder that cannot be changed the files are copied, and the
// copies are remembered in the data folder ("trellan.copied"), so each is copied and told once.
// A link of such a name is neither followed nor moved (moved, it would lead the program's reads
// and saves out of the data folder, or nowhere): it stays, and the user is told once where it
// points (it is remembered in the same record).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace data_folder {

// The data folder by the rules above; "" when neither a data folder nor a home is known.
std::string Choose(const char* dataDir, const char* xdgDataHome, const char* home);

// True for the name of a file an earlier version kept in the program's folder.
bool IsEarlierData(const std::string& name);

// The data folder's record of the files copied from the program's folder.
inline constexpr const char* kCopiedRecord = "trellan.copied";
// The record's line of one copied file (its name, size and time), without the line's end.
std::string CopiedLine(const std::string& name, unsigned long long size, long long mtimeNs);
// True when the record's text holds the line as a whole line.
bool HasLine(const std::string& record, const std::string& line);

struct Placed {
    std::string from;  // the name in the program's folder
    std::string to;    // the name in the data folder
    bool operator==(const Placed&) const = default;
};
struct Link {
    std::string name;    // in the program's folder
    std::string target;  // where it points
    bool operator==(const Link&) const = default;
};
struct Moved {
    std::vector<Placed> moved;      // now only in the data folder
    std::vector<Placed> copied;     // copied; the program's folder keeps its own
    std::vector<std::string> kept;  // left in the program's folder: they could not be copied
    std::vector<Link> links;        // left in the program's folder: links, not followed
};
// Moves the earlier data files of from into to (which exists); fromWritable false (the program's
// folder cannot be changed) copies them.
Moved MoveEarlierData(const std::string& from, const std::string& to, bool fromWritable = true);

// What the user is told of a move; "" when nothing was found. Names and folders are shown as
// Shown gives them.
std::string Note(const Moved& result, const std::string& from, const std::string& to);

// A name or path as it is shown on the console: control characters (C0, DEL, and C1 in UTF-8) and
// bytes that are no UTF-8 escaped as \xHH or \u00HH, a backslash doubled; the rest as it is.
std::string Shown(std::string_view text);

}  // namespace data_folder
