/*
 * Turns a command name into a call by hashing it once and probing two open-addressing tables with
 * that hash, the script's own commands before the built-ins. BuildCommandTable fills the built-in
 * slots first and SetCommandHandler then attaches handlers to them. The user table holds indexes
 * into defsubNames and is brought up to date lazily, when a lookup sees that the list's size
 * differs from userCount. Dispatch and BuiltinHandler must resolve names in the same order,
 * because callers remember the handler from one and run the other.
 */
#include "engine/dispatcher.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/command_table.h"
#include "engine/error.h"
#include "engine/game_reset.h"
#include "engine/labels.h"
#include "engine/roles.h"

std::vector<std::string> defsubNames;

namespace {

// A null name marks a free slot and ends a probe. A null handler marks a known name that has
// nothing to run yet.
struct CommandSlot {
    const char* name = nullptr;
    uint8_t length = 0;
    bool defineOnly = false;
    CommandHandler handler = nullptr;
};

// Open addressing over a power of two: one hash and usually one compare per command.
constexpr uint32_t kSlotCount = 2048;
CommandSlot slots[kSlotCount];

// FNV-1a. The cast to uint8_t gives bytes above 127 the same hash whether char is signed or not.
inline uint32_t Hash(const char* s, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ uint8_t(s[i])) * 16777619u;
    return h;
}

CommandSlot* Find(std::string_view name, uint32_t hash);

CommandSlot* Find(std::string_view name) {
    if (name.empty() || name.size() > 255) return nullptr;
    return Find(name, Hash(name.data(), name.size()));
}

// Only a free slot ends a failed search, so the table must never fill up.
CommandSlot* Find(std::string_view name, uint32_t hash) {
    for (uint32_t i = hash & (kSlotCount - 1);; i = (i + 1) & (kSlotCount - 1)) {
        CommandSlot& s = slots[i];
        if (!s.name) return nullptr;
        if (s.length == name.size() && std::memcmp(s.name, name.data(), name.size()) == 0) return &s;
    }
}

// Makes no check for duplicates: of two equal names, Find would only reach the first. The length
// is kept in one byte, so names must not exceed 255 bytes.
void Insert(const CommandName& c) {
    size_t n = std::strlen(c.name);
    for (uint32_t i = Hash(c.name, n) & (kSlotCount - 1);; i = (i + 1) & (kSlotCount - 1)) {
        if (!slots[i].name) {
            slots[i] = CommandSlot{c.name, uint8_t(n), c.defineOnly, nullptr};
            return;
        }
    }
}

// The defsub names in their own open-addressing table, hashed like the built-ins, so
// that a command costs one hash whether or not user commands exist. It follows
// defsubNames: names appended to the list are added; an emptied list (a restart) is
// noticed at the next command, which is always dispatched before a new defsub.
std::vector<int32_t> userSlots;   // index into defsubNames, -1 when free
size_t userCount = 0;
uint32_t userGeneration = 0;      // changes with every defsub added

void InsertUser(int32_t index) {
    const std::string& name = defsubNames[size_t(index)];
    uint32_t mask = uint32_t(userSlots.size() - 1);
    for (uint32_t i = Hash(name.data(), name.size()) & mask;; i = (i + 1) & mask) {
        if (userSlots[i] < 0) {
            userSlots[i] = index;
            return;
        }
        if (defsubNames[size_t(userSlots[i])] == name) return;   // the first definition stands
    }
}

// Appended names are inserted in place. A full rebuild comes when nothing is counted, the list
// shrank, or the table would be half full: the 32nd name makes 64 >= 64, and the size goes from 64
// to 128. Staying under half full guarantees the free slot that ends each probe.
void SyncUserCommands() {
    if (userCount == 0 || defsubNames.size() < userCount || defsubNames.size() * 2 >= userSlots.size()) {
        size_t slots = 64;
        while (slots <= defsubNames.size() * 2) slots *= 2;
        userSlots.assign(slots, -1);
        userCount = 0;
    }
    for (; userCount < defsubNames.size(); ++userCount) InsertUser(int32_t(userCount));
}

// Needs a synced, non-empty table; with no slots the mask would be meaningless.
const std::string* FindUser(std::string_view name, uint32_t hash) {
    uint32_t mask = uint32_t(userSlots.size() - 1);
    for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
        int32_t index = userSlots[i];
        if (index < 0) return nullptr;
        if (defsubNames[size_t(index)] == name) return &defsubNames[size_t(index)];
    }
}

// The name goes in as it was read; only the literals around it are converted.
[[noreturn]] void NotBuilt(std::string_view name) {
    ReportError("命令エラー", Utf8ToCp932("命令\"") + std::string(name) + Utf8ToCp932("\"はまだ実装されていません。"));
}

[[noreturn]] void UnknownCommand(std::string_view name) {
    ReportError("構文エラー", Utf8ToCp932("不正な命令\"") + std::string(name) + Utf8ToCp932("\"です。"));
}

}  // namespace

void SetCommandHandler(std::string_view name, CommandHandler handler) {
    CommandSlot* s = Find(name);
    if (s) s->handler = handler;
}

void BuildCommandTable() {
    static bool built = false;
    if (built) return;
    built = true;
    for (int i = 0; i < kCommandNameCount; ++i) Insert(kCommandNames[i]);
}

// The generation is not set back when the list is cleared, so a refilled list of the same size
// still gives a different decode key.
void AddUserCommand(const std::string& name) {
    defsubNames.push_back(name);
    ++userGeneration;
}

uint32_t UserCommandGeneration() { return userGeneration; }

bool IsUserCommand(std::string_view name) {
    if (defsubNames.empty()) return false;
    if (defsubNames.size() != userCount) SyncUserCommands();
    return FindUser(name, Hash(name.data(), name.size())) != nullptr;
}

// Returns null for whatever Dispatch must settle itself, including a built-in without a handler,
// so nothing is remembered for it.
CommandHandler BuiltinHandler(std::string_view name, bool definePhase) {
    if (name.empty()) return nullptr;
    bool forceBuiltin = name[0] == '_';
    std::string_view builtin = forceBuiltin ? name.substr(1) : name;
    uint32_t hash = Hash(builtin.data(), builtin.size());
    if (!defsubNames.empty() && defsubNames.size() != userCount) SyncUserCommands();
    if (!forceBuiltin && !defsubNames.empty() && FindUser(builtin, hash)) return nullptr;
    CommandSlot* slot = Find(builtin, hash);
    return slot && (definePhase || !slot->defineOnly) ? slot->handler : nullptr;
}

void Dispatch(const std::string& token, bool definePhase) {
    if (engine.resetAtNextCommand) {
        GameStartReset();
        return;
    }
    if (debugState.windowOpen) TraceCommand(token);
    std::string_view name = token;
    if (name.empty() || name.size() > 255) UnknownCommand(name);
    bool forceBuiltin = name[0] == '_';
    if (forceBuiltin) name.remove_prefix(1);
    uint32_t hash = Hash(name.data(), name.size());
    if (defsubNames.empty()) {
        // Forces a rebuild later. Without it, three names cleared and replaced by three others
        // would match the old count and be looked up through old slots.
        userCount = 0;
    } else if (!forceBuiltin) {
        if (defsubNames.size() != userCount) SyncUserCommands();
        if (const std::string* user = FindUser(name, hash)) {
            CallUserCommand(*user);
            return;
        }
    }
    if (CommandSlot* s = Find(name, hash); s && (definePhase || !s->defineOnly)) {
        if (!s->handler) NotBuilt(name);
        s->handler();
        return;
    }
    // A lone `_` is empty by now and goes straight to the error.
    if (!name.empty() && playVoiceShortcut(name)) return;
    UnknownCommand(name);
}
