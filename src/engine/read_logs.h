// The file log and the label log: the pictures and labels the player has seen,
// kept when the script enables them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct ReadLogs {
    bool fileLogOn = false;
    bool labelLogOn = false;
    std::string fileLogName = "Crvflog.dat";    // CP932; savedir puts them in its folder
    std::string labelLogName = "Crvllog.dat";
};
extern ReadLogs readLogs;

// A log holds at most this many names; later ones are not added.
constexpr size_t kMaxLogNames = 10000;

// Names are kept in upper case with `/` taken as `\`, and compared so.
void AddToFileLog(std::string_view name);
bool InFileLog(std::string_view name);
void AddToLabelLog(std::string_view label);
bool InLabelLog(std::string_view label);
void ClearReadLogs();

// The log files: a decimal count and a line feed, then each name in double quotes with
// every byte XOR the scrambled script's key. Loading adds to what the logs hold; only
// the enabled logs are read and written. Saving is atomic; false when a write failed.
void LoadReadLogs();
bool SaveReadLogs();
// One log file's bytes into the file log (or the label log); whatever they are, no
// more than the limit of names is taken.
void ReadLogBytes(std::string_view bytes, bool labelLog);
std::string LogFileBytes(bool labelLog);
