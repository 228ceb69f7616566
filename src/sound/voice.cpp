#include "sound/voice.h"

#include <string>

#include "engine/error.h"

void PlayVoiceShortcut(VoiceShortcut, std::string_view, std::string_view token) {
    // The sound channels are not built yet: say so rather than skip the voice.
    ReportError("命令エラー", Sjis("命令\"") + std::string(token) + Sjis("\"はまだ実装されていません。"));
}
