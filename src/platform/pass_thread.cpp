/*
 * A single global thread object runs the loop, and an atomic flag ends it.
 */
#include "platform/pass_thread.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct PassThread {
    std::thread thread;
    std::atomic<bool> stop{false};
    // At exit the thread must not outlive what its passes read.
    ~PassThread() { StopPassThread(); }
};
PassThread passThread;

uint32_t RealClockMs() {
    using namespace std::chrono;
    // Cut to 32 bits, the count wraps after about 49.7 days.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

void StartPassThread(uint32_t (*pass)(uint32_t nowMs)) {
    StopPassThread();
    // Cleared only after the old thread is joined, or its loop could miss the stop.
    passThread.stop = false;
    passThread.thread = std::thread([pass] {
        while (!passThread.stop) {
            uint32_t pause = pass(RealClockMs());
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        }
    });
}

void StopPassThread() {
    passThread.stop = true;
    // The flag is read between passes, so this can wait out a pass and its pause; a pass must not
    // call it.
    if (passThread.thread.joinable()) passThread.thread.join();
}
