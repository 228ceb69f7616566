// Message boxes that scripts open.
#include "shell/dialogs.h"

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "platform/text_conv.h"
#include "shell/environment.h"
#include "shell/window.h"
#include "sound/direct_sound.h"
#include "sound/mci_players.h"
#include "sound/sound.h"
#include "text/text_window.h"
#include "text/waits.h"

TextSpeedDialogState textSpeedDialog;

BoxAnswer ShowModalBox(const std::string& titleCp932, const std::string& textCp932, BoxButtons buttons,
                       BoxIcon icon) {
    host->StopTimer();
    PlayerWait wait;
    BoxAnswer answer = host->MessageBox(Cp932ToUtf8(titleCp932), Cp932ToUtf8(textCp932), buttons, icon);
    // The flag is read after the box has closed, so a timer that is marked as not running by then
    // stays off.
    if (app.timerRunning) host->StartTimer(30);
    return answer;
}

namespace {

// The period ShowModalBox passes to StartTimer is the same value written out, so change the two
// together.
constexpr int kTimerMs = 30;

// Under a modal dialog the window's timer keeps ticking.
void DialogTick() {
    // Calls the window procedure directly instead of posting, so the tick is handled before the
    // dialog goes on.
    if (app.timerRunning) WindowProc({MsgType::Timer, 1, 0, 0});
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

SliderSpec Slider(const char* label, int32_t minimum, int32_t maximum, int32_t position, bool vertical) {
    SliderSpec s;
    s.label = label;
    s.minimum = minimum;
    s.maximum = maximum;
    // A stored value outside the range opens at the nearest end: 130 on a 0 to 100 slider becomes
    // 100.
    s.position = Clamp(position, minimum, maximum);
    s.vertical = vertical;
    return s;
}

// Slider positions are attenuations: the top end is full volume.
void ApplyVolumeSliders(const std::vector<int>& p) {
    // The indices follow the order in which RunVolumeDialog lists its sliders: voice, effects,
    // music. Reordering them there means changing them here.
    sound.voiceAttenuation = p[0];
    sound.seAttenuation = p[1];
    sound.currentMusicAttenuation = p[2];
    // Channels 50 and 51 follow the music slider, channel 0 the voice slider, and 1 to 49 the
    // effects slider.
    SetChannelVolume(50, p[2]);
    SetChannelVolume(51, p[2]);
    ApplyVolumeNow(0, p[0]);
    for (int ch = 1; ch <= 49; ++ch) ApplyVolumeNow(ch, p[1]);
    // With voiceOnMusic set and no movie playing, the music volume and its stored value are left
    // alone while the sliders move. RunVolumeDialog sets both once the dialog has closed.
    if (!(sound.voiceOnMusic && !sound.moviePlaying)) {
        sound.bgmAttenuation = p[2];
        SetMusicVolume(p[2]);
    }
    // SaveEnvironment writes the env copies, so they have to follow each change made here.
    env.voiceAttenuation = sound.voiceAttenuation;
    env.seAttenuation = sound.seAttenuation;
    env.bgmAttenuation = sound.bgmAttenuation;
}

void StoreTextSpeed(const std::vector<int>& p) {
    textWindow.textSpeed = p[0];
    textSpeedDialog.value = p[0];
}

// Keeps the order of the sliders, hidden ones included, so the result fits the same handlers as
// the positions passed to `moved`.
std::vector<int> Positions(const SliderDialogSpec& spec) {
    std::vector<int> p;
    for (const SliderSpec& s : spec.sliders) p.push_back(s.position);
    return p;
}

// The target of yesnobox and okcancelbox: `%` and a variable number.
int32_t ReadAnswerVariable(const char* command) {
    SkipBlanks();
    if (engine.scriptText[engine.scriptPos] != '%')
        ReportError("構文エラー", Utf8ToCp932(std::string(command) + "の引数は数字変数です。"));
    ++engine.scriptPos;
    int32_t n = ReadNumber();
    NumVar(n);
    return n;
}

void ReadMessageAndTitle(std::string* message, std::string* title) {
    ReadStringExpr(message);
    ExpectComma();
    ReadStringExpr(title);
}

// mesbox message, title
void CmdMesbox() {
    std::string message, title;
    ReadMessageAndTitle(&message, &title);
    ShowModalBox(title, message, BoxButtons::Ok);
}

// Keeps the variable's number while the box is open and looks the variable up again to store the
// answer. The expected button gives 1, any other answer 0.
void Question(const char* command, BoxButtons buttons, BoxAnswer yes) {
    int32_t n = ReadAnswerVariable(command);
    ExpectComma();
    std::string message, title;
    ReadMessageAndTitle(&message, &title);
    NumVar(n) = ShowModalBox(title, message, buttons) == yes ? 1 : 0;
}

// yesnobox %var, message, title
void CmdYesnobox() { Question("yesnobox", BoxButtons::YesNo, BoxAnswer::Yes); }

// okcancelbox %var, message, title
void CmdOkcancelbox() { Question("okcancelbox", BoxButtons::OkCancel, BoxAnswer::Ok); }

}  // namespace

void RunVolumeDialog() {
    SliderDialogSpec spec;
    spec.title = "ボリュームの設定";
    spec.sliders = {Slider("ボイス", 0, 100, sound.voiceAttenuation, true),
                    Slider("効果音", 0, 100, sound.seAttenuation, true),
                    Slider("ＢＧＭ", 0, 100, sound.currentMusicAttenuation, true)};
    if (sound.musicSliderHidden) {
        // The hidden slider stays in the list, because the code below and ApplyVolumeSliders still
        // read index 2.
        spec.sliders[2].shown = false;
        spec.sliders[2].enabled = false;
    }
    spec.moved = ApplyVolumeSliders;
    spec.tick = DialogTick;
    spec.timerMs = kTimerMs;
    PlayerWait wait;
    host->SliderDialog(&spec);
    std::vector<int> p = Positions(spec);
    ApplyVolumeSliders(p);
    // Done without the condition in ApplyVolumeSliders. If the music slider ends at 40 while
    // voiceOnMusic is set and no movie plays, the 40 reaches bgmAttenuation only here.
    SetMusicVolume(p[2]);
    sound.bgmAttenuation = p[2];
    env.bgmAttenuation = p[2];
}

void RunTextSpeedDialog() {
    SliderDialogSpec spec;
    spec.title = "文字表示設定";
    spec.sliders = {Slider("表示速度", textSpeedDialog.minimum, textSpeedDialog.maximum,
                           textWindow.textSpeed, false)};
    spec.lowEndLabel = "速い";
    spec.highEndLabel = "遅い";
    spec.moved = StoreTextSpeed;
    spec.tick = DialogTick;
    spec.timerMs = kTimerMs;
    PlayerWait wait;
    host->SliderDialog(&spec);
    // Stored even if the slider never moved, so a speed outside the dialog's range is pulled into
    // it: 120 with a maximum of 100 becomes 100.
    StoreTextSpeed(Positions(spec));
}

void RunAutoSpeedDialog() {
    SliderDialogSpec spec;
    spec.sliders = {Slider("", waitState.autoSpeedMin, waitState.autoSpeedMax, env.autoModeTime, false)};
    spec.tick = DialogTick;
    spec.timerMs = kTimerMs;
    PlayerWait wait;
    host->SliderDialog(&spec);
    // There is no `moved` handler here, so the new time counts only after the dialog closes. A
    // position of 0 is a real value, which SaveEnvironment writes in a special form.
    env.autoModeTime = spec.sliders[0].position;
}

void RunCdDriveDialog() {
    // Drive letters with a CD-ROM root do not exist on this desktop: only the default.
    std::vector<std::string> drives;   // CP932 roots
    // The default entry takes index 0, so drive i stands at i + 1 in the list. The search below
    // adds that one, and the lookup after the dialog takes it off again.
    std::vector<std::string> items = {"デフォルト"};
    for (const std::string& d : drives) items.push_back(Cp932ToUtf8(d));
    int selected = 0;
    for (size_t i = 0; i < drives.size(); ++i)
        if (drives[i] == env.cdDrive) {
            selected = int(i) + 1;
            break;
        }
    PlayerWait wait;
    // A false result leaves both the drive and the playing track as they were.
    if (!host->ListDialog("ＣＤドライブ選択", items, &selected, DialogTick, kTimerMs, "")) return;
    // Entry 2 means drives[1]; 0 or an index past the list falls back to the default.
    env.cdDrive = selected <= 0 || size_t(selected) > drives.size() ? "" : drives[size_t(selected) - 1];
    if (players.cdTrack != -1) {
        // The track asked for plays again, on the new drive.
        int32_t track = players.cdTrack;
        bool loop = players.cdLoop;
        players.cdTrack = -1;
        CdStop();
        CdClose();
        CdPlay(track, loop);
    }
}

const CommandEntry kDialogCommandList[] = {
    {"mesbox", CmdMesbox},
    {"yesnobox", CmdYesnobox},
    {"okcancelbox", CmdOkcancelbox},
};
const CommandTable dialogCommands{kDialogCommandList};
