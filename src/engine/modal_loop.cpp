#include "engine/modal_loop.h"

#include <deque>

#include "engine/main_loop.h"
#include "engine/module.h"
#include "engine/save_data.h"

namespace {

std::deque<Message> posted;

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

bool TakePendingMessage(MsgType type) {
    std::deque<Message> kept;
    bool found = false;
    Message m;
    while (TakeMessage(&m)) {
        if (!found && m.type == type) found = true;
        else kept.push_back(m);
    }
    posted = std::move(kept);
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
