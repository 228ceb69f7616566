// The file log and the label log: the pictures and labels the player has seen,
// kept when the script enables them.
#pragma once
#include <string_view>

struct ReadLogs {
    bool fileLogOn = false;
    bool labelLogOn = false;
};
extern ReadLogs readLogs;

// Names are compared without regard to ASCII case, with `/` taken as `\`.
void AddToFileLog(std::string_view name);
bool InFileLog(std::string_view name);
void AddToLabelLog(std::string_view label);
bool InLabelLog(std::string_view label);
void ClearReadLogs();
