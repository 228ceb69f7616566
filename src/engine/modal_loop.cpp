#include "engine/modal_loop.h"

#include <algorithm>
#include <deque>

#include "engine/main_loop.h"
#include "engine/module.h"
#include "engine/save_data.h"

namespace {

std::deque<Message> posted;

// While the script runs without waiting, what comes meanwhile is kept as a queue keeps it:
// one timer tick at most, and of pointer moves in a row only the last.
bool Coalesced(const Message& m) {
    if (m.type == MsgType::Timer)
        return std::any_of(posted.begin(), posted.end(), [](const Message& p) { return p.type == MsgType::Timer; });
    if (m.type == MsgType::MouseMove && !posted.empty() && posted.back().type == MsgType::MouseMove) {
        posted.back() = m;
        return true;
    }
    return false;
}

}  // namespace

void PostToWindow(const Message& m) { posted.push_back(m); }

bool TakeMessage(Message* m) {
    if (!posted.empty()) {
        *m = posted.front();
        posted.pop_front();
        return true;
    }
    return host->Poll(m);
}

void DiscardPendingMessages(bool (*match)(const Message&)) {
    std::deque<Message> kept;
    Message m;
    while (TakeMessage(&m))
        if (!match(m)) kept.push_back(m);
    posted = std::move(kept);
}

// A trap checks at every step: with nothing pending, nothing is moved or allocated.
bool TakePendingMessage(MsgType type) {
    bool found = false;
    for (auto it = posted.begin(); it != posted.end(); ++it)
        if (it->type == type) {
            posted.erase(it);
            found = true;
            break;
        }
    Message m;
    while (host->Poll(&m)) {
        if (!found && m.type == type) found = true;
        else if (!Coalesced(m)) posted.push_back(m);
    }
    return found;
}

ModalLoop::ModalLoop(bool playerWait) : playerWait(playerWait) {
    if (playerWait) ++playerWaitDepth;
}

ModalLoop::~ModalLoop() {
    if (playerWait) --playerWaitDepth;
}

bool ModalLoop::Turn(int pauseMs) {
    if (ModalLoopMustEnd()) return false;
    ChargeStep();
    if (playerWait && turns == 0) TakeSavePointSnapshot();
    ++turns;
    Rest(pauseMs);
    handled = TakeMessage(&seen);
    if (handled) windowProc(seen);
    else seen = Message{};
    return true;
}

void ModalLoop::Animate() { RunWaitTurnDuties(); }

void ModalLoop::Rest(int ms) {
    if (ms > 0) host->Sleep(uint32_t(ms));
}
