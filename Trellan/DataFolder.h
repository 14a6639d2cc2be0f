// Where the user's data lives: the folder TRELLAN_DATA_DIR names, else "trellan" in the XDG data
// home ($XDG_DATA_HOME when it is an absolute path, else ~/.local/share). The files the program
// ships stay beside the program. An earlier version kept the data in the program's folder: those
// files (router configurations "*.cfg", "TRELLAN.STM", "trellan.ini") are moved to the data
// folder once; a file the data folder already has stays where it is.
#pragma once

#include <string>
#include <vector>

namespace data_folder {

// The data folder by the rules above; "" when neither a data folder nor a home is known.
std::string Choose(const char* dataDir, const char* xdgDataHome, const char* home);

// True for the name of a file an earlier version kept in the program's folder.
bool IsEarlierData(const std::string& name);

struct Moved {
    std::vector<std::string> moved;  // names now in the data folder
    std::vector<std::string> kept;   // names left in the program's folder (taken there, or not movable)
};
// Moves the earlier data files of from into to (which exists).
Moved MoveEarlierData(const std::string& from, const std::string& to);

// What the user is told of a move; "" when nothing was found.
std::string Note(const Moved& result, const std::string& from, const std::string& to);

}  // namespace data_folder
