// CP932 <-> UTF-8, for all text that leaves the engine (standard error, titles,
// menus, message boxes, file names).
#pragma once
#include <string>
#include <string_view>

// A byte that starts a two-byte CP932 character.
inline bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Bytes that do not convert become '?'.
std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);
