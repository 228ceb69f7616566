// How a subsystem joins the engine. The engine includes nothing of the rooms built on
// it: each room hands it one Module record at start, and everything the engine needs of
// that room comes through the record. The shell joins the rooms in their order
// (shell/modules.cpp).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "engine/save_state.h"

using CommandHandler = void (*)();

struct CommandEntry {
    std::string_view name;   // a name of the built-in command table
    CommandHandler handler;
};
// The commands of one source file; a room hands over the tables of all its files.
using CommandTable = std::span<const CommandEntry>;

// One step of the game-start reset. The steps of every room run in one order: `order`
// is the step's number × 10 plus its place within that step.
struct ResetStep {
    int order;
    void (*run)();
};

// A duty before a step of the main loop, run while *armed. The decoded fast path takes
// steps only while no duty is armed, so an unarmed duty costs nothing.
struct StepDuty {
    const bool* armed;
    void (*run)();
};

// A function that a room higher up fills for the rooms below it, which may not include
// it (the composition drawing the text window, say). Unfilled, a call does nothing and
// returns the value-initialised result, so that a room runs and is tested on its own.
template <typename Fn>
struct Role;
template <typename R, typename... A>
struct Role<R(A...)> {
    const char* name;
    void (*raw)() = nullptr;   // the filler, as R (*)(A...)
    R operator()(A... a) const {
        if (raw) return reinterpret_cast<R (*)(A...)>(raw)(a...);
        if constexpr (!std::is_void_v<R>) return R{};
    }
    bool Filled() const { return raw != nullptr; }
};

// A filler for a role, as a Module lists it.
struct Provision {
    const char* name;
    void (**slot)();
    void (*fn)();
};
template <typename R, typename... A>
Provision Provide(Role<R(A...)>& role, R (*fn)(A...)) {
    return Provision{role.name, &role.raw, reinterpret_cast<void (*)()>(fn)};
}

struct Module {
    std::string_view name;
    std::span<const CommandTable> commands;
    // Its settings as a new run of the script (a restart) finds them, before the define
    // block runs again.
    void (*restartDefaults)() = nullptr;
    std::span<const ResetStep> resetSteps;
    // Its steps of a load, numbered like the reset's: those below kLoadReadsState run
    // before the save file's state block is read (what plays stops while the names of
    // what plays are still its own), the others after it (pictures and sounds reloaded).
    std::span<const ResetStep> loadSteps;
    std::span<const StepDuty> stepDuties;
    // Once in every turn of every modal loop, after the message pump (sprite animation).
    void (*waitTurn)() = nullptr;
    // Its part of the save state, in the order of the save block.
    std::span<const SaveField> saveFields;
    std::span<const Provision> provides;
};

// Joins a room: its commands go into the command table, its duties and fields are
// kept in join order. A role filled twice is a fault of the build: it ends the run.
void JoinEngine(const Module& module);

// Every room's restart defaults, in join order.
void RunRestartDefaults();
// Every room's wait duty, in join order (a modal loop's Animate runs them).
void RunWaitTurnDuties();
// The game-start reset's steps of every room, in their order (GameStartReset runs them).
void RunResetSteps();
// The number of the load's step that reads the state block: the engine's own.
constexpr int kLoadReadsState = 40;
// Every room's steps of a load numbered from `first` up to, not including, `end`, in
// their order (LoadGame runs them).
void RunLoadSteps(int first, int end);
// The save block: every room's fields, in save-block order.
std::span<const SaveField* const> SaveBlockFields();

// The step duties of every room, gathered: the main loop runs each that is armed.
struct StepDutyList {
    const StepDuty* duty = nullptr;
    int count = 0;
};
extern StepDutyList stepDuties;
inline bool AnyStepDutyArmed() {
    for (int i = 0; i < stepDuties.count; ++i)
        if (*stepDuties.duty[i].armed) return true;
    return false;
}
inline void RunStepDuties() {
    for (int i = 0; i < stepDuties.count; ++i)
        if (*stepDuties.duty[i].armed) stepDuties.duty[i].run();
}
