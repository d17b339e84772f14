/*
 * Timed waits that keep window events running: each step sleeps through the timing's sleep or the
 * thread's, then runs pending events, until the condition holds or the slept steps reach the
 * limit.
 */
#include "harvest/wait_pumping.h"

#include <chrono>
#include <thread>

#include "window/pending_events.h"

namespace qm {

long long capture_now_ms(const CaptureTiming& timing) {
    if (timing.now_ms) return timing.now_ms();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void wait_pumping(const CaptureTiming& timing, int limit_ms, const bool& flag) {
    wait_pumping_until(timing, limit_ms, [&flag] { return flag; });
}

void wait_pumping_until(const CaptureTiming& timing, int limit_ms, const std::function<bool()>& done) {
    // A step of nothing would never use the limit up.
    const int step = timing.step_ms > 0 ? timing.step_ms : 1;
    // The condition is asked before each sleep, so one already true returns at once.
    for (int elapsed = 0; elapsed < limit_ms && !done(); elapsed += step) {
        if (timing.sleep)
            timing.sleep(step);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(step));
        run_pending_events();
    }
}

}  // namespace qm
