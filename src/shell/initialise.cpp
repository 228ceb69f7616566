#include "shell/initialise.h"

#include <cstdio>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/game_reset.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "engine/modal_loop.h"
#include "engine/module.h"
#include "engine/read_logs.h"
#include "engine/save_data.h"
#include "engine/variables.h"
#include "graphics/composition.h"
#include "graphics/image_load.h"
#include "platform/files.h"
#include "platform/font_raster.h"
#include "platform/text_conv.h"
#include "shell/environment.h"
#include "shell/menu_bar.h"
#include "shell/modules.h"
#include "shell/window.h"
#include "sound/mci_players.h"
#include "sound/ogg_player.h"
#include "sound/sound.h"
#include "text/display.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace {

// Refusals at start-up: a box, then status 1.
int RefuseStart(const char* text, BoxIcon icon) {
    host->MessageBox("起動エラー", text, BoxButtons::Ok, icon);
    return 1;
}

// config.txt: one key, `cdfadeoff`, in the first nine bytes of a line.
void ReadConfig() {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile("config.txt", &bytes)) return;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = start;
        while (end < bytes.size() && bytes[end] != '\n') ++end;
        if (end - start >= 9 && std::string(bytes.begin() + long(start), bytes.begin() + long(start) + 9) == "cdfadeoff")
            players.cdFadeOff = true;
        start = end + 1;
    }
}

// The fixed-pitch Japanese families go into the font popup, at most 180 of them.
void ListFonts() {
    app.fontCount = 0;
    app.fontList.clear();
    // The rasteriser lists only fixed-pitch faces without the vertical "@" forms.
    for (const std::string& face : FixedPitchJapaneseFamilies()) {
        if (app.fontCount >= 180) break;
        app.fontList.push_back(face.substr(0, 999));
        ++app.fontCount;
    }
    SetFontItems(app.fontList);
}

void ApplyScreenSize() {
    if (engine.screenWidth != 640 || engine.screenHeight != 480)
        host->SetClientSize(engine.screenWidth, engine.screenHeight);
}

// One run of the script: the define block, then the game until a restart is asked.
void RunOnce() {
    RunRestartDefaults();
    SeedRandom(host->NowMs());
    LoadScript();
    ApplyScreenSize();
    InitTextWindow();   // at the screen size the header line chose
    ResetVariables();         // locals cleared; no alias, array or clamp yet
    LoadGlobalVariables();    // globals from gloval.sav
    ScanLabels();
    app.fontListSuppressed = false;
    SetMenuCheck(app.checkedFontItem, false);
    app.checkedFontItem = MenuId::DefaultFont;
    SetMenuCheck(MenuId::DefaultFont, true);
    RunMainLoop(true);
    if (!app.fontListSuppressed) ListFonts();
    LoadReadLogs();           // the enabled logs
    if (!app.menuRemoved) host->SetMenuBar(&app.menu);
    if (!engine.restartRequested) ApplyEnvironment();
    ModalLoop start;   // pauses only: the game's own loops take the messages
    if (!engine.restartRequested) {
        if (!app.windowShown) {
            ShowMainWindow();
            start.Rest(500);
        }
        host->StartTimer(30);
        app.timerRunning = true;
    }
    while (!engine.restartRequested) {
        GameStartReset();
        start.Rest(5);
        RunMainLoop(false);
    }
}

}  // namespace

int RunEngine(const HostOptions& options) {
    if (!options.lockName.empty() && !AcquireInstanceLock(options.lockName))
        return RefuseStart("同時に二つ実行しないでください", BoxIcon::Stop);
    int depth = host->ColorDepth();
    if (depth == 1 || depth == 4 || depth == 8) {
        ReleaseInstanceLock();
        return RefuseStart("このプログラムの実行にはハイカラー以上の環境が必要です。", BoxIcon::None);
    }
    engine.tempDir = MakePrivateTempDir();
    try {
        JoinAllModules();
        app.menu = BuildResourceMenu();
        host->CreateWindow(engine.screenWidth, engine.screenHeight);
        host->SetMenuBar(&app.menu);
        BindOggPlayer();
        ReadConfig();
        shell.debugMode = FileExists("debug.314");
        for (;;) RunOnce();
    } catch (const EngineExit& exit) {
        if (!engine.tempDir.empty()) RemoveTree(engine.tempDir);
        ReleaseInstanceLock();
        return exit.status;
    }
}
