#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <ctime>
#include <utility>
#include <vector>

#include "platform/text_conv.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

// The entry of `dir` that equals `component` without regard to case; empty when none.
std::string MatchInDirectory(const std::string& dir, std::string_view component) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (SameIgnoringAsciiCase(e->d_name, component)) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

int instanceLockFd = -1;

// The private temporary folders of this process, each with the descriptor that holds its
// lock while the folder lives.
std::vector<std::pair<std::string, int>> heldTempDirs;

const std::string* watchedSaveFolder = nullptr;

// The mode bit that marks a private temporary folder whose lock is held for as long as
// it lives (the sticky bit, which means nothing else in a folder of mode 0700).
constexpr mode_t kLockedFolderMark = S_ISVTX;
constexpr time_t kUnmarkedFolderAge = 3600;

std::string TempBase() {
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

bool HasSuffixOfSix(std::string_view name, std::string_view before) {
    if (name.size() < before.size() + 6) return false;
    size_t at = name.size() - 6;
    if (name.substr(at - before.size(), before.size()) != before) return false;
    for (size_t i = at; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// A file or folder of ours with a live owner holds an exclusive lock on it (flock): one
// that can be locked has none. Taking the lock and then finding the entry still linked
// tells the creator that no start-up took its fresh entry for a stale one in between.
bool LockedWhileLinked(int fd) {
    struct stat st;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// With no live owner: nobody holds the lock, and the descriptor is the entry at `path`.
bool OwnerGone(int fd, const std::string& path) {
    struct stat held, there;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &there) == 0 &&
           held.st_dev == there.st_dev && held.st_ino == there.st_ino && held.st_uid == ::getuid();
}

// The path with its links resolved as far as it exists, the rest of it added as it is
// written, without `.` and with `..` taking off the part before it.
std::string ResolvedAsFarAsItExists(const std::string& path) {
    std::vector<std::string> parts;
    std::string root = path.empty() || path[0] != '/' ? "." : "/";
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    size_t existing = parts.size();
    std::string real;
    for (;; --existing) {
        std::string prefix = root;
        for (size_t i = 0; i < existing; ++i) prefix += "/" + parts[i];
        char buffer[PATH_MAX];
        if (::realpath(prefix.c_str(), buffer)) {
            real = buffer;
            break;
        }
        if (existing == 0) return {};
    }
    for (size_t i = existing; i < parts.size(); ++i) {
        if (parts[i] == "..") {
            size_t slash = real.rfind('/');
            real = slash == 0 || slash == std::string::npos ? "/" : real.substr(0, slash);
        } else {
            real += (real == "/" ? "" : "/") + parts[i];
        }
    }
    return real;
}

bool Within(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) return false;
    if (folder == "/") return true;
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

std::string FolderPart(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

void RemoveStaleTemporaryFilesIn(const std::string& folder);

// A name the script or the engine gives, relative to the game folder, may be written to
// or removed only inside the game folder or the save folder; a link inside them that
// leads out is not followed for that (reads may follow links: authors share asset
// folders that way). `target` is the path whose real place must stay inside: the folder
// of a file that is replaced or removed, the file itself when it is written in place.
// Paths the engine makes itself (the temporary folder, the command line's) are absolute.
bool MayWrite(std::string_view name, const std::string& target) {
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
    std::string real = ResolvedAsFarAsItExists(target);
    if (watchedSaveFolder && !watchedSaveFolder->empty()) {
        std::string saveFolder = ResolvedAsFarAsItExists(ResolvePath(*watchedSaveFolder));
        if (Within(real, saveFolder)) {
            // Before the first write into a save folder, what killed runs left there goes.
            static std::string cleaned;
            if (cleaned != saveFolder) {
                cleaned = saveFolder;
                RemoveStaleTemporaryFilesIn(saveFolder);
            }
            return true;
        }
    }
    return Within(real, ResolvedAsFarAsItExists("."));
}

void RemoveStaleTemporaryFilesIn(const std::string& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        if (!HasSuffixOfSix(e->d_name, ".tmp")) continue;
        std::string path = folder + "/" + e->d_name;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && OwnerGone(fd, path)) ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

// The rename reaches the disk with the folder's entries: without this a power cut could
// bring back the old file after the new one was reported written.
void SyncFolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string ResolvePath(std::string_view name) {
    std::string path = Cp932ToUtf8(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.empty() || Exists(path)) return path;
    // Walk the components, matching each without regard to case.
    std::string resolved;
    size_t start = 0;
    if (path[0] == '/') {
        resolved = "/";
        start = 1;
    }
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string_view component(path.data() + start, end - start);
        if (!component.empty()) {
            std::string candidate = resolved + std::string(component);
            if (!Exists(candidate) && component != "." && component != "..") {
                std::string match = MatchInDirectory(resolved, component);
                if (match.empty()) return path;  // nothing there: keep the name as given
                candidate = resolved + match;
            }
            resolved = candidate;
            if (end < path.size()) resolved += '/';
        }
        start = end + 1;
    }
    return resolved;
}

bool FileExists(std::string_view name) {
    struct stat st;
    return ::stat(ResolvePath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t FileSize(std::string_view name) {
    struct stat st;
    if (::stat(ResolvePath(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
}

bool ReadWholeFile(std::string_view name, std::vector<uint8_t>* out) {
    int fd = ::open(ResolvePath(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    out->resize(size_t(st.st_size));
    size_t done = 0;
    while (done < out->size()) {
        ssize_t n = ::read(fd, out->data() + done, out->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
    out->resize(done);  // a file that shrank while we read it
    return true;
}

namespace {

// Writes the bytes to a new file `path` + `suffix` + six random characters, created
// exclusively (a link planted there is never followed) and locked while it is written,
// then renames it over `path`.
bool ReplaceWhole(const std::string& path, const char* suffix, const void* data, size_t size) {
    // The lock tells a start-up that the file is no leftover.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = path + suffix + "XXXXXX";
        fd = ::mkstemp(temp.data());
        if (fd < 0) return false;
        if (!LockedWhileLinked(fd)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t left = size;
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) { ok = false; break; }
        p += n;
        left -= size_t(n);
    }
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0) {
        SyncFolderOf(path);
        return true;
    }
    ::unlink(temp.c_str());
    return false;
}

}  // namespace

bool WriteFileAtomic(std::string_view name, const void* data, size_t size) {
    std::string path = ResolvePath(name);
    return MayWrite(name, FolderPart(path)) && ReplaceWhole(path, ".tmp", data, size);
}

bool WritePathReplacing(const std::string& path, const void* data, size_t size) {
    return ReplaceWhole(path, ".partial", data, size);
}

bool AppendToFile(std::string_view name, const void* data, size_t size) {
    std::string path = ResolvePath(name);
    if (!MayWrite(name, path)) return false;
    FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

bool RemoveFile(std::string_view name) {
    std::string path = ResolvePath(name);
    return MayWrite(name, FolderPart(path)) && ::unlink(path.c_str()) == 0;
}

bool ChangeDirectory(const std::string& path) { return ::chdir(path.c_str()) == 0; }

std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

std::string ExecutableDirectory() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    std::string path(buffer, size_t(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    return CurrentDirectory() + "/" + path;
}

bool MakeDirectories(const std::string& path) {
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!partial.empty() && !DirectoryExists(partial) && ::mkdir(partial.c_str(), 0755) != 0 &&
                errno != EEXIST)
                return false;
        }
        if (i < path.size()) partial += path[i];
    }
    return true;
}

bool MakeFolderOf(std::string_view name) {
    // The last separator that is not the second byte of a double-byte character.
    size_t slash = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (IsLeadByte(c)) ++i;
        else if (c == '\\' || c == '/') slash = i;
    }
    if (slash == 0) return true;
    std::string folder = ResolvePath(name.substr(0, slash));
    return MayWrite(name, folder) && MakeDirectories(folder);
}

std::string MakePrivateTempDir() {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string pattern = TempBase() + "/corvane-XXXXXX";
        if (!::mkdtemp(pattern.data())) return {};
        int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && LockedWhileLinked(fd)) {
            ::fchmod(fd, 0700 | kLockedFolderMark);
            heldTempDirs.emplace_back(pattern, fd);
            return pattern + "/";
        }
        if (fd >= 0) ::close(fd);
    }
    return {};
}

void RemoveStaleTemporaries() {
    RemoveStaleTemporaryFilesIn(".");
    std::string base = TempBase();
    DIR* d = ::opendir(base.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (name.size() != 14 || !HasSuffixOfSix(name, "corvane-")) continue;
        std::string path = base + "/" + e->d_name;
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // Without the mark the folder may belong to a live process that takes no lock
        // (an older build): only an old one is taken for a leftover. The folder stays
        // locked while it is removed, so that no one takes it as new.
        struct stat st;
        bool marked = ::fstat(fd, &st) == 0 && (st.st_mode & kLockedFolderMark);
        bool old = st.st_mtime + kUnmarkedFolderAge < std::time(nullptr);
        if ((marked || old) && OwnerGone(fd, path)) RemoveTree(path);
        ::close(fd);
    }
    ::closedir(d);
}

void WatchSaveFolder(const std::string* cp932Name) { watchedSaveFolder = cp932Name; }

void RemoveTree(const std::string& path) {
    std::string dir = path;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (dir.empty() || dir == "/") return;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
            std::string child = dir + "/" + e->d_name;
            struct stat st;
            if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) RemoveTree(child);
            else ::unlink(child.c_str());
        }
        ::closedir(d);
    }
    ::rmdir(dir.c_str());
    for (size_t i = 0; i < heldTempDirs.size(); ++i)
        if (heldTempDirs[i].first == dir) {
            ::close(heldTempDirs[i].second);
            heldTempDirs.erase(heldTempDirs.begin() + long(i));
            break;
        }
}

// A folder only this user can enter, made when missing; false when what stands there is
// anything else (a link, another user's folder, one others may write in).
bool PrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// Where the lock files live: the user's runtime folder, else a folder of ours in the
// temporary directory, else one in the home folder (when another user has taken that
// name first); empty when there is none.
std::string LockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && DirectoryExists(runtime)) return runtime;
    std::string inTemp = TempBase() + "/corvane-locks-" + std::to_string(::getuid());
    if (PrivateFolder(inTemp)) return inTemp;
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    std::string cache = std::string(home) + "/.cache";
    ::mkdir(cache.c_str(), 0700);
    std::string inHome = cache + "/corvane-locks";
    return PrivateFolder(inHome) ? inHome : std::string();
}

bool AcquireInstanceLock(const std::string& name) {
    std::string safe;
    for (char c : name) safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    std::string folder = LockFolder();
    if (folder.empty()) return true;   // no place for a lock: do not refuse to run
    std::string path = folder + "/corvane-" + safe + ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    instanceLockFd = fd;
    return true;
}

void ReleaseInstanceLock() {
    if (instanceLockFd >= 0) {
        ::close(instanceLockFd);
        instanceLockFd = -1;
    }
}

int64_t PathFileSize(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
}

bool ReadPathRange(const std::string& path, uint64_t offset, size_t size, std::vector<uint8_t>* out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out->resize(size);
    size_t got = 0;
    bool ok = true;
    while (got < size) {
        ssize_t n = ::pread(fd, out->data() + got, size - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    out->resize(got);
    return ok;
}

bool WritePath(const std::string& path, const void* data, size_t size, bool append) {
    FILE* f = std::fopen(path.c_str(), append ? "ab" : "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

bool RemovePath(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool CanCreateFile(std::string_view name) {
    std::string path = ResolvePath(name);
    if (!MayWrite(name, FolderPart(path))) return false;
    size_t slash = path.rfind('/');
    std::string probe = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".probeXXXXXX";
    int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}
