#include "engine/dispatcher.h"

#include <cstdint>
#include <cstring>

#include "engine/command_table.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/game_reset.h"
#include "engine/labels.h"
#include "engine/module_registry.h"
#include "sound/voice.h"

std::vector<std::string> defsubNames;

namespace {

struct CommandSlot {
    const char* name = nullptr;
    uint8_t length = 0;
    bool defineOnly = false;
    CommandHandler handler = nullptr;
};

// Open addressing over a power of two: one hash and usually one compare per command.
constexpr uint32_t kSlotCount = 2048;
CommandSlot slots[kSlotCount];

inline uint32_t Hash(const char* s, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ uint8_t(s[i])) * 16777619u;
    return h;
}

CommandSlot* Find(std::string_view name) {
    if (name.empty() || name.size() > 255) return nullptr;
    for (uint32_t i = Hash(name.data(), name.size()) & (kSlotCount - 1);; i = (i + 1) & (kSlotCount - 1)) {
        CommandSlot& s = slots[i];
        if (!s.name) return nullptr;
        if (s.length == name.size() && std::memcmp(s.name, name.data(), name.size()) == 0) return &s;
    }
}

void Insert(const CommandName& c) {
    size_t n = std::strlen(c.name);
    for (uint32_t i = Hash(c.name, n) & (kSlotCount - 1);; i = (i + 1) & (kSlotCount - 1)) {
        if (!slots[i].name) {
            slots[i] = CommandSlot{c.name, uint8_t(n), c.defineOnly, nullptr};
            return;
        }
    }
}

[[noreturn]] void NotBuilt(std::string_view name) {
    ReportError("命令エラー", Sjis("命令\"") + std::string(name) + Sjis("\"はまだ実装されていません。"));
}

[[noreturn]] void UnknownCommand(std::string_view name) {
    ReportError("構文エラー", Sjis("不正な命令\"") + std::string(name) + Sjis("\"です。"));
}

bool TryVoiceShortcut(std::string_view name) {
    if (name[0] == 'v' || name[0] == 'V') {
        PlayVoiceShortcut(VoiceShortcut::Wave, name.substr(1), name);
        return true;
    }
    if (name.size() >= 2 && (name[0] == 'd' || name[0] == 'D') && name[1] == 'v') {
        PlayVoiceShortcut(VoiceShortcut::DirectSound, name.substr(2), name);
        return true;
    }
    if (name.size() >= 2 && (name[0] == 'm' || name[0] == 'M') && name[1] == 'v') {
        PlayVoiceShortcut(VoiceShortcut::Mp3, name.substr(2), name);
        return true;
    }
    return false;
}

}  // namespace

void SetCommandHandler(std::string_view name, CommandHandler handler) {
    CommandSlot* s = Find(name);
    if (s) s->handler = handler;
}

bool IsBuiltinCommand(std::string_view name) { return Find(name) != nullptr; }

void BuildCommandTable() {
    for (int i = 0; i < kCommandNameCount; ++i) Insert(kCommandNames[i]);
    RegisterAllCommands();
}

void Dispatch(const std::string& token, bool definePhase) {
    if (engine.resetAtNextCommand) {
        GameStartReset();
        return;
    }
    if (debugState.windowOpen) TraceCommand(token);
    std::string_view name = token;
    bool forceBuiltin = !name.empty() && name[0] == '_';
    if (forceBuiltin) {
        name.remove_prefix(1);
    } else {
        for (const std::string& user : defsubNames) {
            if (user == name) {
                CallUserCommand(user);
                return;
            }
        }
    }
    if (CommandSlot* s = Find(name); s && (definePhase || !s->defineOnly)) {
        if (!s->handler) NotBuilt(name);
        s->handler();
        return;
    }
    if (!name.empty() && TryVoiceShortcut(name)) return;
    UnknownCommand(name);
}
