// The hosts' local clock: the desktop's, and the headless host's virtual one.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/host.h"

LocalTime RealLocalTime();

// Exactly YYYY-MM-DDTHH:MM:SS naming a real date; false for anything else.
bool ParseLocalTime(std::string_view text, LocalTime* out);

// `t` moved on by `seconds`. The calendar has no daylight-saving shifts, so that a
// virtual clock started at a given time reads the same on every machine.
LocalTime AddSeconds(const LocalTime& t, int64_t seconds);

// A file's modification time on the local clock; false when the file does not exist.
bool FileLocalTime(std::string_view cp932Name, LocalTime* out);
// Stamps a file with a time of the local clock, so that a save made on the headless
// host's virtual clock reads back that time.
bool SetFileLocalTime(std::string_view cp932Name, const LocalTime& t);
