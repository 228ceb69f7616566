// The sound commands: what each reads from the script and which channel or player it drives.
#include <cstdlib>
#include <string>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/environment_settings.h"
#include "engine/error.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "platform/text_conv.h"
#include "sound/direct_sound.h"
#include "sound/mci_players.h"
#include "sound/mixer.h"
#include "sound/sound.h"

namespace {

// Takes the attenuation, not the script's number: a volume of 120 arrives as -20 and one of -5 as
// 105, and both are reported.
void CheckVolume(int32_t attenuation) {
    if (attenuation < 0 || attenuation > 100) ReportError("エラー", Utf8ToCp932("ボリュームは０～１００です。"));
}

std::string ReadName() {
    std::string name;
    ReadStringExpr(&name);
    return name;
}

// A music command plays music, not a voice of the "mv" shortcut.
void MusicCommand(bool loop, bool saved) {
    std::string name = ReadName();
    // Lowered before the stop or the play, because MusicPlay aims at the voice volume and
    // MusicStop skips its fade while the flag is up.
    sound.voiceOnMusic = false;
    if (name.empty()) {
        MusicStop();
        return;
    }
    MusicPlay(name, loop);
    // An empty name has returned above and leaves musicSaved as it was.
    sound.musicSaved = saved;
}

// bgm name / mp3loop name
void CmdBgm() { MusicCommand(true, true); }
// bgmonce name / mp3 name
void CmdBgmonce() { MusicCommand(false, false); }
// bgmsave name / mp3save name
void CmdBgmsave() { MusicCommand(false, true); }
// bgmstop / mp3stop
void CmdBgmstop() { MusicStop(); }

// loopbgm intro, loop
void CmdLoopbgm() {
    // Both names are read before either is judged, so the script position passes the whole command
    // even when the intro is empty.
    std::string intro = ReadName();
    ExpectComma();
    std::string loop = ReadName();
    if (intro.empty()) {
        LoopMusicStop();
        return;
    }
    LoopMusicPlay(intro, loop);
    sound.musicSaved = true;
}
// loopbgmstop
void CmdLoopbgmstop() { LoopMusicStop(); }

// bgmfadeout ms / mp3fadeout ms
void CmdBgmfadeout() { sound.bgmFadeOutTime = ReadExpression(); }
// bgmfadein ms / mp3fadein ms
void CmdBgmfadein() { sound.bgmFadeInTime = ReadExpression(); }

void PlayCommand(bool loop) {
    std::string name = ReadName();
    // "*3" plays CD track 3; atoi makes 0 of a star with no number after it. Any other name, an
    // empty one included, goes to the MIDI player.
    if (!name.empty() && name[0] == '*')
        CdPlay(std::atoi(name.c_str() + 1), loop);
    else
        MidiPlay(name, loop);
}
// play name | "*track"
void CmdPlay() { PlayCommand(true); }
// playonce name | "*track"
void CmdPlayonce() { PlayCommand(false); }
// playstop
void CmdPlaystop() {
    CdStopWithFade();
    MidiStop();
}

// wave name
void CmdWave() {
    std::string name = ReadName();
    // The flag marks a wave that a left click should stop. A wave started by this command plays on
    // through clicks, so the flag is lowered first.
    sound.stopWaveOnClick = false;
    if (name.empty())
        WaveStop();
    else
        WavePlay(name, false);
}
// waveloop name
void CmdWaveloop() {
    std::string name = ReadName();
    sound.stopWaveOnClick = false;
    WavePlay(name, true);
}
// wavestop
void CmdWavestop() { WaveStop(); }

// Reads in script order, one statement at a time, since C++ does not fix the order in which the
// arguments of a single call are evaluated.
int ReadChannelThenName(std::string* name) {
    int ch = ReadExpression();
    ExpectComma();
    *name = ReadName();
    return ch;
}
// dwave ch, name
void CmdDwave() {
    std::string name;
    int ch = ReadChannelThenName(&name);
    if (name.empty()) DwaveStop(ch);
    else DwavePlay(ch, name, false);
}
// dwaveloop ch, name
void CmdDwaveloop() {
    std::string name;
    int ch = ReadChannelThenName(&name);
    // The wave channel is not used here, but a wave still playing there is no longer stopped by a
    // click.
    sound.stopWaveOnClick = false;
    if (name.empty()) DwaveStop(ch);
    else DwavePlay(ch, name, true);
}
// dwaveload ch, name
void CmdDwaveload() {
    std::string name;
    int ch = ReadChannelThenName(&name);
    if (name.empty()) DwaveStop(ch);
    else DwaveLoad(ch, name);
}
// dwaveplay ch
void CmdDwaveplay() { DwaveStart(ReadExpression(), false); }
// dwaveplayloop ch
void CmdDwaveplayloop() { DwaveStart(ReadExpression(), true); }
// dwavestop ch
void CmdDwavestop() { DwaveStop(ReadExpression()); }

// stop
void CmdStop() {
    // Numbered channels and the two-part music of loopbgm play on; dwavestop and loopbgmstop are
    // the commands for those.
    CdStopWithFade();
    MidiStop();
    WaveStop();
    MusicStop();
}

// voicevol n / defvoicevol n
void CmdVoicevol() {
    // A script volume of 80 is stored as attenuation 20. The copy in `env` keeps the setting in
    // step with the engine's value.
    sound.voiceAttenuation = 100 - ReadExpression();
    env.voiceAttenuation = sound.voiceAttenuation;
    CheckVolume(sound.voiceAttenuation);
    ApplyVolumeNow(0, sound.voiceAttenuation);
}
// sevol n / defsevol n
void CmdSevol() {
    sound.seAttenuation = 100 - ReadExpression();
    env.seAttenuation = sound.seAttenuation;
    CheckVolume(sound.seAttenuation);
    // The sound effect volume covers channels 1 to 49: 0 is the voice, and 50 and 51 belong to
    // loopbgm.
    for (int ch = 1; ch <= 49; ++ch) ApplyVolumeNow(ch, sound.seAttenuation);
}
// bgmvol n / mp3vol n / defbgmvol n / defmp3vol n
void CmdBgmvol() {
    int32_t a = 100 - ReadExpression();
    // Stored here as well as in SetMusicVolume, which leaves the value alone while a voice is on
    // the music channel. getbgmvol therefore answers with the new volume even then.
    sound.currentMusicAttenuation = a;
    CheckVolume(a);
    SetMusicVolume(a);
    sound.bgmAttenuation = a;
    env.bgmAttenuation = a;
}
// chvol ch, n
void CmdChvol() {
    int ch = ReadExpression();
    ExpectComma();
    int32_t n = ReadExpression();
    // -1 stops the channel. Any other number changes just the sound on it: seAttenuation and
    // voiceAttenuation stay, so the next sevol or voicevol replaces the setting.
    if (n == -1) DwaveStop(ch);
    else if (ValidChannel(ch)) ApplyVolumeNow(ch, 100 - n);
}

// Accepts a "%" after blanks and then a number, so "%12" is numeric variable 12. It returns a
// reference to the variable, which the get commands assign to; `message` is the text reported when
// the "%" is not there.
int32_t& ReadNumVarOperand(const char* message) {
    SkipBlanks();
    if (engine.scriptText[engine.scriptPos] != '%') ReportError("構文エラー", Utf8ToCp932(message));
    ++engine.scriptPos;
    return NumVar(ReadNumber());
}
// getvoicevol %var
void CmdGetvoicevol() { ReadNumVarOperand("getvoicevolの第一引数は数字変数です。") = 100 - sound.voiceAttenuation; }
// getsevol %var
void CmdGetsevol() { ReadNumVarOperand("getsevolの第一引数は数字変数です。") = 100 - sound.seAttenuation; }
// getbgmvol %var / getmp3vol %var
void CmdGetbgmvol() {
    ReadNumVarOperand("getbgmvolの第一引数は数字変数です。") = 100 - sound.currentMusicAttenuation;
}

// bgmdownmode n
void CmdBgmdownmode() {
    // bgmDownMode is kept twice, as the volumes are: in `sound` for the running engine and in
    // `env` with the settings.
    sound.bgmDownMode = ReadExpression();
    env.bgmDownMode = sound.bgmDownMode;
}
// delbgmvol
void CmdDelbgmvol() { sound.musicSliderHidden = true; }
// mode_wave_demo
void CmdModeWaveDemo() { sound.waveDemoMode = true; }
// nodv
void CmdNodv() { sound.dwaveErrorsOff = true; }
// dsound
void CmdDsound() { CreateDevice(); }
// soundpressplgin "library|extension"
void CmdSoundpressplgin() {
    std::string text = ReadName();
    // At most 50 entries are kept; the one that would be the 51st is reported instead of added.
    if (sound.soundPressPlugins.size() >= 50) ReportError("エラー", Utf8ToCp932("Sound press plug-in設定が多すぎます。"));
    // ConvertWithPlugin compares with a lower-case extension, so "Conv.dll|ABC" is kept as
    // "conv.dll|abc". The library's name is lowered along with it.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    sound.soundPressPlugins.push_back(text);
}
// voltest
void CmdVoltest() {}

}  // namespace

// Maps each script command to its handler. Several names share one, so the "mp3" and "def"
// spellings act exactly like the others: mp3loop is bgm, mp3 is bgmonce and defsevol is sevol.
// voltest is accepted and does nothing.
const CommandEntry kSoundCommandList[] = {
    {"bgm", CmdBgm},
    {"mp3loop", CmdBgm},
    {"bgmonce", CmdBgmonce},
    {"mp3", CmdBgmonce},
    {"bgmsave", CmdBgmsave},
    {"mp3save", CmdBgmsave},
    {"bgmstop", CmdBgmstop},
    {"mp3stop", CmdBgmstop},
    {"loopbgm", CmdLoopbgm},
    {"loopbgmstop", CmdLoopbgmstop},
    {"bgmfadeout", CmdBgmfadeout},
    {"mp3fadeout", CmdBgmfadeout},
    {"bgmfadein", CmdBgmfadein},
    {"mp3fadein", CmdBgmfadein},
    {"play", CmdPlay},
    {"playonce", CmdPlayonce},
    {"playstop", CmdPlaystop},
    {"wave", CmdWave},
    {"waveloop", CmdWaveloop},
    {"wavestop", CmdWavestop},
    {"dwave", CmdDwave},
    {"dwaveloop", CmdDwaveloop},
    {"dwaveload", CmdDwaveload},
    {"dwaveplay", CmdDwaveplay},
    {"dwaveplayloop", CmdDwaveplayloop},
    {"dwavestop", CmdDwavestop},
    {"stop", CmdStop},
    {"voicevol", CmdVoicevol},
    {"defvoicevol", CmdVoicevol},
    {"sevol", CmdSevol},
    {"defsevol", CmdSevol},
    {"bgmvol", CmdBgmvol},
    {"mp3vol", CmdBgmvol},
    {"defbgmvol", CmdBgmvol},
    {"defmp3vol", CmdBgmvol},
    {"chvol", CmdChvol},
    {"getvoicevol", CmdGetvoicevol},
    {"getsevol", CmdGetsevol},
    {"getbgmvol", CmdGetbgmvol},
    {"getmp3vol", CmdGetbgmvol},
    {"bgmdownmode", CmdBgmdownmode},
    {"delbgmvol", CmdDelbgmvol},
    {"mode_wave_demo", CmdModeWaveDemo},
    {"nodv", CmdNodv},
    {"dsound", CmdDsound},
    {"soundpressplgin", CmdSoundpressplgin},
    {"voltest", CmdVoltest},
};
const CommandTable soundCommands{kSoundCommandList};
