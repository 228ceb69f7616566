/*
 * Finds a function by library and function name, loading the library the first time its name is
 * asked for. Results, failures included, stay in one table, so a library added after a failed try
 * is not noticed.
 */
#include "archive/library_cache.h"

#include <vector>

#include "archive/resource.h"
#include "platform/dynamic_library.h"
#include "platform/files.h"

namespace {

struct CachedLibrary {
    std::string fileName;
    void* handle;   // null: it could not be loaded, and is not tried again
};
std::vector<CachedLibrary> libraryCache;

void* LoadNative(std::string_view fileName) {
    if (!IsSafeGameName(fileName)) return nullptr;
    // Tries the plain name first, then the one with `lib`; a candidate that exists but fails to
    // load does not end the search.
    for (bool lib : {false, true}) {
        std::string candidate = NativeLibraryCandidate(fileName, lib);
        if (!FileExists(candidate)) continue;
        if (void* handle = OpenDynamicLibrary(AbsolutePath(ResolvePath(candidate)))) return handle;
    }
    return nullptr;
}

}  // namespace

std::string NativeLibraryCandidate(std::string_view fileName, bool withLibPrefix) {
    std::string name(fileName);
    for (char& c : name)
        if (c == '\\') c = '/';
    size_t slash = name.rfind('/');
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = name.rfind('.');
    // A dot in a folder name is no extension: "a.b/c" becomes "a.b/c.so".
    if (dot == std::string::npos || dot < base) dot = name.size();
    std::string stem = name.substr(base, dot - base);
    return name.substr(0, base) + (withLibPrefix ? "lib" : "") + stem + ".so";
}

void* BindLibraryFunction(std::string_view fileName, std::string_view functionName) {
    const CachedLibrary* found = nullptr;
    for (const CachedLibrary& c : libraryCache)
        if (c.fileName == fileName) {
            found = &c;
            break;
        }
    if (!found) {
        // A full table refuses new names only; those already in it still work.
        if (int(libraryCache.size()) >= kMaxCachedLibraries) return nullptr;
        libraryCache.push_back(CachedLibrary{std::string(fileName), LoadNative(fileName)});
        found = &libraryCache.back();
    }
    return DynamicLibrarySymbol(found->handle, std::string(functionName));
}
