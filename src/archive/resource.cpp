#include "archive/resource.h"

#include "platform/files.h"

// Loose files only, until the archives are read.
bool ReadResourceToMemory(std::string_view name, std::vector<uint8_t>* out) {
    return ReadWholeFile(name, out);
}

std::string FetchResource(std::string_view name, bool* fetchedCopy) {
    *fetchedCopy = false;
    return FileExists(name) ? ResolvePath(name) : std::string();
}

bool ResourceExists(std::string_view name) { return FileExists(name); }
