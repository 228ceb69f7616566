// The voice shortcuts of the dispatcher: v<name>, dv<name>, mv<name>.
#pragma once
#include <string_view>

enum class VoiceShortcut { Wave, DirectSound, Mp3 };
// Plays voice\<rest>.wav (or .mp3); `token` is the whole command as written.
void PlayVoiceShortcut(VoiceShortcut kind, std::string_view rest, std::string_view token);
