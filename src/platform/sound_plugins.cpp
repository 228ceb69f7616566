#include "platform/sound_plugins.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <map>

namespace {
using ExpandFn = int (*)(const char*, const char*);
// Libraries stay loaded for the life of the process, as the other optional libraries do.
std::map<std::string, void*> loaded;
}  // namespace

bool RunSoundPressPlugin(const std::string& library, const std::string& input, const std::string& output) {
    void*& handle = loaded[library];
    if (!handle) handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    auto expand = reinterpret_cast<ExpandFn>(dlsym(handle, "expand"));
    if (!expand) return false;
    expand(input.c_str(), output.c_str());
    struct stat st {};
    return stat(output.c_str(), &st) == 0;
}
