// The voice shortcuts of the dispatcher: v<name>, dv<name>, mv<name>.
#pragma once
#include <string_view>

// A command name no table knows: when it is a voice shortcut, voice\<rest>.wav (or
// .mp3) plays and the answer is true.
bool PlayVoiceShortcut(std::string_view name);
