// What the engine asks of the rooms built on it. Each role is filled by one room through
// its Module record (engine/module.h); the engine calls it without knowing the room.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/module.h"
#include "platform/host.h"
#include "platform/host_options.h"

struct ByteWriter;
struct ByteReader;

// The text room: one assembled display statement (CP932, NUL-terminated) is shown.
inline Role<void(const char*)> showDisplayStatement{"show a display statement"};
// The text room: the text line is within `margin` lines of the page's end (linepage2).
inline Role<bool(int32_t margin)> pageNearlyFull{"the page is nearly full"};
// The text room: the name tag of the lines that follow, for the backlog.
inline Role<void(std::string_view)> setCurrentTag{"set the current name tag"};

// The text room: the backlog's two lists for a save file, the pages then the tags,
// each an int32 count and that many strings.
inline Role<void(ByteWriter&)> writeBacklogLists{"write the backlog lists"};
// The text room: the backlog becomes the two lists a save file holds; false when they
// cannot be read whole.
inline Role<bool(ByteReader&)> readBacklogLists{"read the backlog lists"};

// The graphics room: beside a save file (its picture file's name given), the screen copy
// when the background is one (*bgcpy), else no picture file.
inline Role<void(const std::string&)> saveBackgroundCopy{"save the background copy"};

// The sound room: a name no table knows may be a voice shortcut (v…, dv…, mv…); true
// when it was one and has played.
inline Role<bool(std::string_view name)> playVoiceShortcut{"play a voice shortcut"};
// The sound room: everything that sounds stops (definereset, an error report).
inline Role<void()> stopAllSound{"stop all sound"};

// The shell: what the window does with one message.
inline Role<void(const Message&)> windowProc{"the window procedure"};
// The shell: the define block is over; the window as the game will show it.
inline Role<void()> finishWindowForGame{"the window for the game"};
// The shell: plug-ins are told that the run ends.
inline Role<void()> pluginsFinishing{"plug-ins told the run ends"};
// The shell: the persistent files saved, the window destroyed, the run ended with
// `status`. Unfilled (a room tested alone), the run ends all the same.
inline Role<void(int status)> endRun{"end the run"};
[[noreturn]] inline void EndRun(int status) {
    endRun(status);
    throw EngineExit{status};
}
