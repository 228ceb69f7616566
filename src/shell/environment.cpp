/*
 * Keeps the player's settings in the file "envdata" and provides the script commands for the
 * window caption and version texts. The file holds bare values with no names, so SaveEnvironment,
 * ApplyEnvironment and LoadSaveDirFromEnvironment depend on one shared field order.
 * ApplyEnvironment stores some values directly and posts menu commands for others, then turns a
 * message loop so that these are handled.
 */
#include "shell/environment.h"

#include <cstring>
#include <vector>

#include "engine/byte_io.h"
#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/modal_loop.h"
#include "engine/readers.h"
#include "platform/files.h"
#include "shell/window.h"
#include "sound/sound.h"
#include "text/text_window.h"

ShellSettings shell;

namespace {

const char kEnvFile[] = "envdata";

// Reads envdata's fields in order; past the end of the file every field is 0 or empty.
struct EnvReader {
    std::vector<uint8_t> bytes;
    size_t at = 0;

    // Builds the number from its lowest byte up: 2C 01 00 00 gives 300. The position advances even
    // past the end, where the missing bytes count as 0.
    int32_t Int() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i, ++at)
            if (at < bytes.size()) v |= uint32_t(bytes[at]) << (8 * i);
        return int32_t(v);
    }
    std::string String() {
        std::string s;
        while (at < bytes.size() && bytes[at] != 0) s += char(bytes[at++]);
        // Steps over the terminating zero, so the next field starts right behind it.
        ++at;
        return s;
    }
};

// caption string
void CmdCaption() {
    std::string text;
    ReadStringExpr(&text);
    SetWindowTitle(text);
}

// versionstr version, credit
void CmdVersionstr() {
    ReadStringExpr(&shell.versionText);
    ExpectComma();
    ReadStringExpr(&shell.creditText);
    // The limit counts bytes, not characters.
    if (shell.versionText.size() > 255) shell.versionText.resize(255);
    if (shell.creditText.size() > 255) shell.creditText.resize(255);
}

}  // namespace

void ResetEnvironmentDefaults() {
    shell.versionText = "Corvane Version 2.80";
    shell.creditText = "Corvane: a script engine for visual novels";
}

void LoadSaveDirFromEnvironment() {
    EnvReader r;
    if (!ReadWholeFile(kEnvFile, &r.bytes)) return;
    // Nothing can be skipped by offset because strings vary in length, so each earlier field is
    // read and dropped. A field added before the save directory must be added here too.
    for (int i = 0; i < 4; ++i) r.Int();
    r.String();
    r.Int();
    r.String();
    for (int i = 0; i < 5; ++i) r.Int();
    engine.saveDir = r.String();
}

void ApplyEnvironment() {
    EnvReader r;
    if (!ReadWholeFile(kEnvFile, &r.bytes)) return;
    // Initialisers in one declaration run from left to right, which keeps these reads in file
    // order.
    int32_t fullScreen = r.Int(), waveOn = r.Int(), textSpeedIndex = r.Int(), clickPage = r.Int();
    std::string fontName = r.String();
    int32_t cdAudioOn = r.Int();
    env.cdDrive = r.String();
    env.voiceAttenuation = r.Int();
    env.seAttenuation = r.Int();
    env.bgmAttenuation = r.Int();
    ApplyStoredVolumes(env.voiceAttenuation, env.seAttenuation, env.bgmAttenuation);
    sound.currentMusicAttenuation = env.bgmAttenuation;
    env.kidokuMode = r.Int() != 0;
    env.bgmDownMode = r.Int();
    sound.bgmDownMode = env.bgmDownMode;
    engine.saveDir = r.String();
    int32_t autoTime = r.Int();
    // 0 means the file ended before this field, and the current time is kept. A real 0 is stored
    // as 99999 and turned back here.
    if (autoTime != 0) env.autoModeTime = autoTime == 99999 ? 0 : autoTime;
    textWindow.textFontName = fontName;
    textWindow.pageFontName = fontName;

    auto post = [](int id) { PostToWindow({MsgType::Command, id, 0, 0}); };
    if (fullScreen) post(MenuId::Full);
    if (!waveOn) post(MenuId::WaveOff);
    if (!cdAudioOn) post(MenuId::CdOff);
    if (!env.kidokuMode) post(MenuId::KidokuOff);
    if (clickPage) post(MenuId::ClickPage);
    // Relies on three consecutive menu ids: index 2 posts TextSlow + 2.
    if (textSpeedIndex >= 0 && textSpeedIndex <= 2) post(MenuId::TextSlow + textSpeedIndex);
    if (fontName == textWindow.defaultFontName) {
        post(MenuId::DefaultFont);
    } else {
        // A font's menu id is its index in the list. A name found nowhere posts nothing, though it
        // has already been stored as the text and page font.
        for (int i = 0; i < app.fontCount && size_t(i) < app.fontList.size(); ++i)
            if (app.fontList[size_t(i)] == fontName) {
                post(i);
                break;
            }
    }
    ModalLoop settle;   // the commands just posted take effect before the game starts
    // Stops after 100 turns at the latest, or as soon as Turn returns false.
    for (int i = 0; i < 100 && settle.Turn(2); ++i) {}
}

void SaveEnvironment() {
    ByteWriter w;
    w.I32(app.fullScreen);
    w.I32(env.waveOn);
    w.I32(env.textSpeedIndex);
    w.I32(env.clickPageMode);
    w.String(textWindow.textFontName);
    w.I32(env.cdAudioOn);
    w.String(env.cdDrive);
    w.I32(env.voiceAttenuation);
    w.I32(env.seAttenuation);
    w.I32(env.bgmAttenuation);
    w.I32(env.kidokuMode);
    w.I32(env.bgmDownMode);
    w.String(engine.saveDir);
    // Writes 0 as 99999, since ApplyEnvironment takes a plain 0 for a missing field.
    w.I32(env.autoModeTime == 0 ? 99999 : env.autoModeTime);
    WriteFileAtomic(kEnvFile, w.bytes.data(), w.bytes.size());
}

const CommandEntry kEnvironmentCommandList[] = {
    {"caption", CmdCaption},
    {"versionstr", CmdVersionstr},
};
const CommandTable environmentCommands{kEnvironmentCommandList};
