// corvane [options] [GAME_DIR]: plays the game in a folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/engine_state.h"
#include "engine/main_loop.h"
#include "platform/audio_out.h"
#include "platform/autoplay.h"
#include "platform/end_request.h"
#include "platform/files.h"
#include "platform/headless_host.h"
#include "platform/host.h"
#include "platform/host_options.h"
#include "platform/local_time.h"
#include "shell/initialise.h"
#include "shell/window.h"
#ifdef CORVANE_HAVE_QT
#include "platform/qt_host.h"
#endif

namespace {

// Goes to stdout for --help and to stderr, after the reason, for a command line that is refused.
const char kUsage[] =
    "usage: corvane [options] [GAME_DIR]\n"
    "Plays the game in GAME_DIR (default: the program's folder when it holds a script,\n"
    "else the current directory).\n"
    "  --headless         no window and no audio device; a virtual clock\n"
    "  --autoplay FILE    take the player's input from FILE\n"
    "  --shots DIR        folder for the pictures written by `shot`\n"
    "  --audio-out FILE   write the mixed sound as a 44100 Hz 16-bit stereo WAV file\n"
    "  --max-time MS      with --headless, end after MS ms of engine time (default 600000)\n"
    "  --clock YYYY-MM-DDTHH:MM:SS\n"
    "                     with --headless, the local time when the run starts (default:\n"
    "                     the real one); it goes on with the engine time\n"
    "  --lock NAME        name of the single-instance lock\n"
    "  --menu-dump FILE   at the end, write the menu bar with its check marks to FILE\n"
    "  --full-path        every step reads and dispatches its command, without the\n"
    "                     decoded fast path (as CORVANE_FULL_PATH=1 does)\n"
    "  --help, --version\n"
    "The headless and autoplay contract is in docs/automation.md.\n";

// The status 2 is for main to return, so a wrong command line can be told from a host that cannot
// be opened (1).
int BadCommandLine(const std::string& why) {
    std::fprintf(stderr, "corvane: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// One of the four names is enough. It only helps to choose the default folder; a GAME_DIR that the
// player gives is not tested with it.
bool HoldsScript(const std::string& dir) {
    for (const char* name : {"0.txt", "00.txt", "crvbook.zat", "crvbook.dat"})
        if (FileExists(dir + "/" + name)) return true;
    return false;
}

// Leaves *out alone when it fails. An overflowing number comes back from strtoull as the largest
// value, so the range test refuses it too, and "10s" fails because *end is 's'. The minus sign
// needs its own test: strtoull accepts one and wraps the value round, which could bring it back
// into range.
bool ParseMs(const char* text, uint32_t* out) {
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (!*text || *end || v > 0xFFFFFFFFull || text[0] == '-') return false;
    *out = uint32_t(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    HostOptions options;
    std::string gameDir;
    bool lockGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument as the option's value and moves the loop's own i past it, so the
        // value is not read again as an option or a folder.
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("corvane %s\n", CORVANE_VERSION);
            return 0;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--autoplay") {
            if (!value(&options.autoplayFile)) return BadCommandLine("--autoplay needs a file");
        } else if (arg == "--shots") {
            if (!value(&options.shotsDir)) return BadCommandLine("--shots needs a folder");
        } else if (arg == "--audio-out") {
            if (!value(&options.audioOutFile)) return BadCommandLine("--audio-out needs a file");
        } else if (arg == "--max-time") {
            if (!value(&v) || !ParseMs(v.c_str(), &options.maxTimeMs))
                return BadCommandLine("--max-time needs a number of milliseconds");
        } else if (arg == "--clock") {
            LocalTime start;
            const std::string form = "--clock needs a real date and time as YYYY-MM-DDTHH:MM:SS";
            if (!value(&v)) return BadCommandLine(form);
            if (!ParseLocalTime(v, &start)) return BadCommandLine(form + ", not " + v);
            options.clockStart = start;
        } else if (arg == "--lock") {
            // An empty name is refused because RunEngine takes it to mean that no lock is wanted.
            if (!value(&options.lockName) || options.lockName.empty())
                return BadCommandLine("--lock needs a name");
            lockGiven = true;
        } else if (arg == "--menu-dump") {
            if (!value(&app.menuDumpPath)) return BadCommandLine("--menu-dump needs a file");
            // Made absolute at once, since the working directory changes to the game folder
            // further down.
            app.menuDumpPath = AbsolutePath(app.menuDumpPath);
        } else if (arg == "--full-path") {
            mainLoop.fullPathOnly = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short for this test and is taken as a folder name.
            return BadCommandLine("unknown option " + arg);
        } else if (gameDir.empty()) {
            gameDir = arg;
        } else {
            return BadCommandLine("more than one game folder: " + arg);
        }
    }
    // A headless run without --lock keeps the empty name and so takes no lock; several can run
    // side by side.
    if (!lockGiven && !options.headless) options.lockName = "MutexDesu2";

    // Relative paths in options are relative to where we were started.
    if (!options.autoplayFile.empty()) options.autoplayFile = AbsolutePath(options.autoplayFile);
    // Without --shots the pictures go to the folder the program was started from, not to the game
    // folder.
    options.shotsDir = AbsolutePath(options.shotsDir.empty() ? "." : options.shotsDir);
    if (!options.audioOutFile.empty()) options.audioOutFile = AbsolutePath(options.audioOutFile);

    // A folder given by the player wins, then the program's own folder if it holds a script, then
    // the current one.
    if (gameDir.empty()) gameDir = HoldsScript(ExecutableDirectory()) ? ExecutableDirectory() : ".";
    if (!DirectoryExists(gameDir)) return BadCommandLine("no game folder " + gameDir);
    // Read before a window exists, so a bad input file ends the run as a command line error.
    if (!options.autoplayFile.empty()) {
        std::string error;
        if (!LoadAutoplayFile(options.autoplayFile, &error)) return BadCommandLine(error);
    }
    if (!MakeDirectories(options.shotsDir)) return BadCommandLine("cannot make the folder " + options.shotsDir);
    SetShotsDir(options.shotsDir);
    // From here relative names mean the game folder: RunEngine looks for config.txt and debug.314
    // that way. The option paths had to be absolute before this.
    if (!ChangeDirectory(gameDir)) return BadCommandLine("cannot enter the game folder " + gameDir);
    RemoveStaleTemporaries();
    // Gets the address of the setting, not its present text, because the start of a run may still
    // change it.
    WatchSaveFolder(&engine.saveDir);

    // The host must be in place before RunEngine, which asks it for the colour depth almost at
    // once.
    if (options.headless) {
        host = OpenHeadlessHost(options);
    } else {
#ifdef CORVANE_HAVE_QT
        std::string why;
        host = OpenQtHost(options, &argc, argv, &why);
        // The command line was right, so the usage text is left out and the status is 1.
        if (!host) {
            std::fprintf(stderr, "corvane: no window can be opened (%s); try --headless\n", why.c_str());
            return 1;
        }
#else
        std::fprintf(stderr, "corvane: built without the window host; use --headless\n");
        return 1;
#endif
    }
    OpenAudioOut(options.audioOutFile);
    CatchEndSignals();
    int status = RunEngine(options);
    // Reached on a normal end as well, since RunEngine catches EngineExit and returns its status.
    // The host must still exist here, as its clock gives the end time.
    CloseAudioOut(host->NowMs());
    return status;
}
