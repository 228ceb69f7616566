/*
 * Keeps the exit status of a request to end the run in an atomic that signal handlers can set.
 */
#include "platform/end_request.h"

#include <atomic>
#include <csignal>

#include "platform/host.h"

namespace {

std::atomic<int> endStatus{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free,
              "a signal handler may touch only lock-free atomics");

void OnEndSignal(int signal) { RequestEnd(128 + signal); }

}  // namespace

void RequestEnd(int status) {
    int none = 0;
    // Stores only over 0, so the first request wins: SIGTERM (15) leaves 143, and a later SIGINT
    // does not change it.
    endStatus.compare_exchange_strong(none, status);
    stepCount.due.store(0);
}

int EndRequested() { return endStatus.load(); }

void ForgetEndRequest() { endStatus.store(0); }

void CatchEndSignals() {
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    // SA_RESTART lets system calls that can be restarted resume after the handler.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
}
