// Resource lookup: a name from a script to its bytes, from a loose file in the game
// folder, the archives, or the plug-in archives, in that order.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The whole resource in memory; false when it is nowhere.
bool ReadResourceToMemory(std::string_view cp932Name, std::vector<uint8_t>* out);
// A path to open the resource as a file: the loose file itself, or a copy fetched into
// tempDir (the caller deletes a fetched copy when it is done). Empty when it is nowhere.
std::string FetchResource(std::string_view cp932Name, bool* fetchedCopy);
bool ResourceExists(std::string_view cp932Name);
