#include "platform/dynamic_library.h"

#include <dlfcn.h>

void* OpenDynamicLibrary(const std::string& path) {
    // A path without a slash would be searched for in the system's folders.
    if (path.find('/') == std::string::npos) return nullptr;
    return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* DynamicLibrarySymbol(void* library, const std::string& name) {
    return library ? ::dlsym(library, name.c_str()) : nullptr;
}
