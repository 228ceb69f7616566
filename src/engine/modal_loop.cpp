#include "engine/modal_loop.h"

#include <deque>

#include "engine/main_loop.h"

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

bool PumpOne(int pauseMs, Message* seen) {
    if (pauseMs > 0) host->Sleep(uint32_t(pauseMs));
    Message m;
    if (!TakeMessage(&m)) return false;
    windowProc(m);
    if (seen) *seen = m;
    return true;
}

bool ModalTurn(int pauseMs, Message* seen) {
    bool handled = PumpOne(pauseMs, seen);
    if (!handled && seen) *seen = Message{};
    RunWaitTurnDuties();
    ChargeStep();
    return !ModalLoopMustEnd();
}
