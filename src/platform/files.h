// Files of the game folder. Script names use `\` or `/`, are CP932 and came from a
// platform whose file names ignore case; every file access resolves them here.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The path to open for a name relative to the game folder (the working directory):
// `\` becomes `/`, CP932 becomes UTF-8, and when the exact path does not exist each
// component is matched without regard to ASCII case. A name that matches nothing comes
// back converted, so that a file can be created under it.
std::string ResolvePath(std::string_view cp932Name);

bool FileExists(std::string_view cp932Name);
bool DirectoryExists(const std::string& path);
// Size in bytes, or -1 when the file does not exist.
int64_t FileSize(std::string_view cp932Name);
bool ReadWholeFile(std::string_view cp932Name, std::vector<uint8_t>* out);
// Temporary file in the same folder, flushed, then renamed over the old one: a failed or
// cut-off write leaves the old file as it was.
bool WriteFileAtomic(std::string_view cp932Name, const void* data, size_t size);
bool AppendToFile(std::string_view cp932Name, const void* data, size_t size);
bool RemoveFile(std::string_view cp932Name);

bool ChangeDirectory(const std::string& path);
std::string CurrentDirectory();
std::string ExecutableDirectory();
std::string AbsolutePath(const std::string& path);
bool MakeDirectories(const std::string& path);
// The folders of a file name (as scripts give it) made when missing.
bool MakeFolderOf(std::string_view cp932Name);

// A private folder for this process (mode 0700) in the user's temporary directory,
// with a trailing `/`; empty on failure. It stays locked until RemoveTree removes it.
std::string MakePrivateTempDir();
void RemoveTree(const std::string& path);
// What killed runs left behind: the temporary files of atomic writes (NAME.tmpXXXXXX)
// in the game folder, and the private temporary folders whose process is gone. Those of
// the save folder go before the first write into it.
void RemoveStaleTemporaries();

// The save folder (CP932, as `savedir` names it; empty: none), read at every write.
// Writes and removals of names relative to the game folder stay inside the game folder
// or the save folder: a link that leads out is not followed for them (reads may).
void WatchSaveFolder(const std::string* cp932Name);

// The per-user single-instance lock, in the user's runtime folder or else in a folder
// of mode 0700 that only this user owns; false when another process holds it.
bool AcquireInstanceLock(const std::string& name);
void ReleaseInstanceLock();

// Paths as the system sees them (a ResolvePath result, or a path inside tempDir), for
// the archive reader and the resource lookup, which seek inside large files.
int64_t PathFileSize(const std::string& path);
// Up to `size` bytes from `offset`, fewer at the end of the file; false when unreadable.
bool ReadPathRange(const std::string& path, uint64_t offset, size_t size, std::vector<uint8_t>* out);
// Writes the bytes to a new or truncated file, or after its end when `append`.
bool WritePath(const std::string& path, const void* data, size_t size, bool append);
// Writes the bytes to PATH.partialXXXXXX, a new file made in the same folder (a link
// planted there is never followed), then renames it over PATH: whole or not at all.
bool WritePathReplacing(const std::string& path, const void* data, size_t size);
bool RemovePath(const std::string& path);
// True when a file could be created under the name: a probe in its folder, removed again.
bool CanCreateFile(std::string_view cp932Name);
