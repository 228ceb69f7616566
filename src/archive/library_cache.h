// The optional libraries, bound by the file name a script or the engine gives (for
// example "cvogg.dll"). On this platform a library is the native shared object beside
// that name: the name with `.so` for its extension, or with `lib` before that.
#pragma once
#include <string>
#include <string_view>

constexpr int kMaxCachedLibraries = 256;

// The function's address, or null when the library or the function is absent. Each name
// (compared exactly) is loaded once; when the table is full nothing more is loaded.
void* BindLibraryFunction(std::string_view fileName, std::string_view functionName);

// The shared objects tried for a library name, in order ("plug\a.spi": "plug/a.so",
// "plug/liba.so"), relative to the game folder.
std::string NativeLibraryCandidate(std::string_view fileName, bool withLibPrefix);
