/*
 * Joins the rooms' Module records into the lists the engine runs from. JoinEngine handles one
 * record at a time: it sets command handlers, fills role slots, then merges steps, duties and save
 * fields into `joined`, sorting where order matters. The Run functions and SaveBlockFields then
 * walk those lists, so they see just the rooms joined so far. The records are kept by pointer and
 * must outlive the joins.
 */
#include "engine/module.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/dispatcher.h"
#include "engine/game_reset.h"

StepDutyList stepDuties;

namespace {

struct Joined {
    std::vector<const Module*> modules;
    std::vector<ResetStep> resetSteps;       // by order
    std::vector<ResetStep> loadSteps;        // by order
    std::vector<StepDuty> stepDuties;
    std::vector<const SaveField*> saveFields;   // in save-block order
};
Joined joined;

}  // namespace

void JoinEngine(const Module& module) {
    BuildCommandTable();
    joined.modules.push_back(&module);
    for (const CommandTable& table : module.commands)
        for (const CommandEntry& c : table) SetCommandHandler(c.name, c.handler);
    for (const Provision& p : module.provides) {
        // A slot that already has a filler ends the run, so the join order never silently decides
        // which of two fillers wins.
        if (*p.slot) {
            std::fprintf(stderr, "corvane: the role \"%s\" is filled twice (%.*s)\n", p.name,
                         int(module.name.size()), module.name.data());
            std::abort();
        }
        *p.slot = p.fn;
    }
    joined.resetSteps.insert(joined.resetSteps.end(), module.resetSteps.begin(), module.resetSteps.end());
    // The sort is stable: steps with equal numbers stay in join order.
    std::stable_sort(joined.resetSteps.begin(), joined.resetSteps.end(),
                     [](const ResetStep& a, const ResetStep& b) { return a.order < b.order; });
    joined.loadSteps.insert(joined.loadSteps.end(), module.loadSteps.begin(), module.loadSteps.end());
    std::stable_sort(joined.loadSteps.begin(), joined.loadSteps.end(),
                     [](const ResetStep& a, const ResetStep& b) { return a.order < b.order; });
    joined.stepDuties.insert(joined.stepDuties.end(), module.stepDuties.begin(), module.stepDuties.end());
    // The insert above may move the vector's storage, so the pointer and count are taken afresh at
    // each join.
    stepDuties = StepDutyList{joined.stepDuties.data(), int(joined.stepDuties.size())};
    for (const SaveField& f : module.saveFields) joined.saveFields.push_back(&f);
    std::stable_sort(joined.saveFields.begin(), joined.saveFields.end(), [](const SaveField* a, const SaveField* b) {
        return a->group != b->group ? a->group < b->group : a->place < b->place;
    });
}

void RunRestartDefaults() {
    for (const Module* m : joined.modules)
        if (m->restartDefaults) m->restartDefaults();
}

void RunWaitTurnDuties() {
    for (const Module* m : joined.modules)
        if (m->waitTurn) m->waitTurn();
}

void RunResetSteps() {
    for (const ResetStep& step : joined.resetSteps) step.run();
}

// The range is half open: RunLoadSteps(0, 40) runs a step numbered 39 but leaves 40 to a call that
// starts there.
void RunLoadSteps(int first, int end) {
    for (const ResetStep& step : joined.loadSteps)
        if (step.order >= first && step.order < end) step.run();
}

std::span<const SaveField* const> SaveBlockFields() { return joined.saveFields; }
