// Native shared objects loaded by path, for the optional libraries and plug-ins.
#pragma once
#include <string>

// Null when the library cannot be loaded. Libraries are never unloaded.
void* OpenDynamicLibrary(const std::string& path);
// Null when the library does not export the name.
void* DynamicLibrarySymbol(void* library, const std::string& name);
