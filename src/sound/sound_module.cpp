#include "sound/sound_module.h"

#include "engine/roles.h"
#include "sound/mci_players.h"
#include "sound/sound.h"
#include "sound/sound_load.h"
#include "sound/sound_save.h"
#include "sound/voice.h"

namespace {

const CommandTable kCommands[] = {soundCommands, cdCommands};

const ResetStep kResetSteps[] = {
    // Everything stops and nothing fades; the music thread is started if it is not running.
    {50, StopSoundForGameStart},
    // The recorded MP3, MIDI and wave names emptied, the CD track -1.
    {63, ForgetRecordedSound},
};

const Provision kProvides[] = {
    Provide(playVoiceShortcut, PlayVoiceShortcut),
    Provide(stopAllSound, +[] { StopAllSound(); }),
};

}  // namespace

const Module& SoundModule() {
    static const Module module{
        .name = "sound",
        .commands = kCommands,
        .restartDefaults = [] { StopAllSound(true); },
        .resetSteps = kResetSteps,
        .loadSteps = SoundLoadSteps(),
        .saveFields = SoundSaveFields(),
        .provides = kProvides,
    };
    return module;
}
