/*
 * Binds the sound state that a save keeps to numbered fields, so one table describes both writing
 * and reading. The fields point into the shared players and sound objects, so a read replaces the
 * live values, and the restart after a load plays from them. The music name has its own pair of
 * functions, because what is written depends on the music channel's state.
 */
#include "sound/sound_save.h"

#include "engine/byte_io.h"
#include "sound/mci_players.h"
#include "sound/sound.h"

namespace {

// Music a load should start again: bgmsave's piece, not a voice the music channel plays.
void WriteMusicName(ByteWriter& out) {
    // An empty name makes the restart skip the music; musicLoop is stored regardless.
    out.String(sound.musicSaved && !sound.voiceOnMusic ? std::string_view(sound.musicName) : std::string_view());
}
void ReadMusicName(ByteReader& in) { ReadSavedString(in, &sound.musicName); }

using G = SaveGroup;
const SaveField kFields[] = {
    SaveString(G::Players, 0, "midiName", &players.midiName),
    SaveString(G::Players, 1, "waveName", &players.waveName),
    SaveInt(G::Players, 2, "cdTrack", &players.cdTrack),
    SaveBool(G::Players, 3, "midiLoop", &players.midiLoop),
    SaveBool(G::Players, 4, "waveLoop", &players.waveLoop),
    SaveBool(G::Players, 5, "cdLoop", &players.cdLoop),
    SaveBool(G::Players, 6, "musicLoop", &sound.musicLoop),

    SaveBool(G::SavedMusic, 0, "musicSaved", &sound.musicSaved),
    SaveCustom(G::SavedMusic, 1, "musicName", WriteMusicName, ReadMusicName),

    SaveString(G::TwoPartMusic, 0, "introName", &sound.introName),
    SaveString(G::TwoPartMusic, 1, "loopName", &sound.loopName),
};

}  // namespace

std::span<const SaveField> SoundSaveFields() { return kFields; }
