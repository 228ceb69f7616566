/*
 * Forwards open, play, stop and volume requests for the numbered channels and the music channel to
 * a native library, through seven function pointers bound by name at run time. The library is
 * handed a device table whose two callbacks attach and detach its decoder as a mixer source, so
 * its samples leave through the engine's own mixer. BindOggPlayer has to succeed first; until then
 * the functions that would call the library return without doing so.
 */
#include "sound/ogg_player.h"

#include "archive/library_cache.h"
#include "archive/resource.h"
#include "corvane/cvogg.h"
#include "platform/audio_out.h"
#include "platform/files.h"
#include "sound/direct_sound.h"

OggPlayer oggPlayer;

namespace {

constexpr const char* kLibrary = "cvogg.dll";

struct OggPlayerFunctions {
    void (*initialize)(CvOggDevice*) = nullptr;
    void (*finalize)() = nullptr;
    int (*open)(int, const char*, int, int) = nullptr;
    void (*close)(int) = nullptr;
    void (*play)(int, int) = nullptr;
    int (*isPlaying)(int) = nullptr;
    void (*volume)(int, int) = nullptr;
};
OggPlayerFunctions library;

// Channel 99 becomes slot 52, just past the numbered ones, while 0 to 51 are their own slots.
int SourceSlot(int ch) { return ch == kOggMusicChannel ? kSourceMusicSlot : ch; }
bool LibraryChannel(int ch) { return (ch >= 0 && ch < kChannelCount) || ch == kOggMusicChannel; }

// Called by the library with its own channel number; a number other than 0 to 51 or 99 is dropped
// before it can reach the mixer as a slot.
void AttachSource(int ch, CvOggRender render, void* user) {
    if (LibraryChannel(ch)) MixerAttachSource(SourceSlot(ch), render, user);
}
void DetachSource(int ch) {
    if (LibraryChannel(ch)) MixerDetachSource(SourceSlot(ch));
}

// Static storage matters here: the library gets the address at initialize, so the table has to
// outlive every use the library makes of it.
CvOggDevice device{1, kOutputRate, 2, AttachSource, DetachSource};

template <typename F>
bool Bind(F* function, const char* name) {
    *function = reinterpret_cast<F>(BindLibraryFunction(kLibrary, name));
    return *function != nullptr;
}

bool LibraryExists() {
    return FileExists(NativeLibraryCandidate(kLibrary, false)) || FileExists(NativeLibraryCandidate(kLibrary, true));
}

void DetachAllSources() {
    for (int slot = 0; slot < kSourceCount; ++slot) MixerDetachSource(slot);
}

}  // namespace

void BindOggPlayer() {
    if (oggPlayer.oggPlayerPresent || !LibraryExists()) return;
    // A library without all seven functions cannot be driven; it is left alone.
    bool bound = Bind(&library.initialize, "Initialize") && Bind(&library.finalize, "Finalize") &&
                 Bind(&library.open, "Open") && Bind(&library.close, "Close") && Bind(&library.play, "Play") &&
                 Bind(&library.isPlaying, "IsPlaying") && Bind(&library.volume, "Volume");
    if (!bound) return;
    // Starts with no channel marked, before the library can attach anything.
    oggPlayer = OggPlayer{};
    oggPlayer.oggPlayerPresent = true;
    library.initialize(&device);
}

void FinalizeOggPlayer() {
    if (!oggPlayer.oggPlayerPresent) return;
    SyncSound();
    oggPlayer = OggPlayer{};
    DetachAllSources();   // the mixing thread must not call into a finished library
    library.finalize();
}

bool OggPlayerOwns(int ch) { return ch >= 0 && ch < kChannelCount && oggPlayer.channelFlag[ch]; }

bool OggPlayerOpen(int ch, const std::string& name) {
    if (!oggPlayer.oggPlayerPresent || !LibraryChannel(ch)) return false;
    std::string path;
    uint32_t offset = 0, length = 0;
    // A loose file wins over an archive entry and goes with offset and length both 0; an entry
    // goes as the archive's path plus its place and size.
    if (LooseFile(name)) path = AbsolutePath(ResolvePath(name));
    else if (!FindStoredEntry(name, &path, &offset, &length)) path.clear();
    SyncSound();
    bool opened = !path.empty() && library.open(ch, path.c_str(), int(offset), int(length)) != 0;
    // The mark follows the result, so a failed open also clears an older mark and later calls go
    // to the mixer's channel. Channel 99 has no mark; the music code keeps sound.musicViaOggPlayer
    // for it.
    if (ch != kOggMusicChannel) oggPlayer.channelFlag[ch] = opened;
    return opened;
}

void OggPlayerPlay(int ch, bool loop) {
    if (!oggPlayer.oggPlayerPresent) return;
    SyncSound();
    library.play(ch, loop ? 1 : 0);
}

void OggPlayerClose(int ch) {
    if (!oggPlayer.oggPlayerPresent) return;
    SyncSound();
    library.close(ch);
    if (ch >= 0 && ch < kChannelCount) oggPlayer.channelFlag[ch] = false;
}

bool OggPlayerIsPlaying(int ch) {
    if (!oggPlayer.oggPlayerPresent) return false;
    SyncSound();
    return library.isPlaying(ch) != 0;
}

void OggPlayerVolume(int ch, int32_t attenuation) {
    if (!oggPlayer.oggPlayerPresent) return;
    SyncSound();
    library.volume(ch, AttenuationToCentibels(attenuation));
}
