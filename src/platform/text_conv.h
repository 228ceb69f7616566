// CP932 <-> UTF-8, for all text that leaves the engine (standard error, titles,
// menus, message boxes, file names).
#pragma once
#include <string>
#include <string_view>

// Bytes that do not convert become '?'.
std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);
