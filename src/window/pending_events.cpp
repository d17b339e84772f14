#include "window/pending_events.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace qm {

namespace {

struct Hooks {
    PendingEventsHook hook;
    PendingEventsWait waiting;
    // wake_pending_events comes from other threads while the window thread
    // may be replacing the hooks.
    std::mutex wake_mutex;
};

Hooks& hooks() {
    static Hooks slot;
    return slot;
}

}  // namespace

void set_pending_events_hook(PendingEventsHook hook, PendingEventsWait waiting) {
    Hooks& h = hooks();
    h.hook = std::move(hook);
    if (!h.hook) waiting = {};
    std::lock_guard<std::mutex> lock(h.wake_mutex);
    h.waiting = std::move(waiting);
}

bool run_pending_events() {
    // A copy keeps the hook alive if it replaces itself while it runs.
    PendingEventsHook hook = hooks().hook;
    return hook ? hook() : false;
}

void pause_with_events(int interval_ms) {
    if (interval_ms <= 0) return;
    using clock = std::chrono::steady_clock;
    const auto until = clock::now() + std::chrono::milliseconds(interval_ms);
    for (;;) {
        run_pending_events();
        const auto now = clock::now();
        if (now >= until) return;
        std::this_thread::sleep_for(std::min<clock::duration>(until - now, std::chrono::milliseconds(10)));
    }
}

bool pending_events_hook_installed() { return static_cast<bool>(hooks().hook); }

bool can_wait_for_pending_events() {
    const Hooks& h = hooks();
    return h.hook && h.waiting.wait && h.waiting.wake;
}

bool wait_for_pending_events(std::chrono::milliseconds timeout) {
    if (!can_wait_for_pending_events()) return run_pending_events();
    // A copy, for the same reason as above.
    auto wait = hooks().waiting.wait;
    return wait(timeout);
}

void wake_pending_events() {
    Hooks& h = hooks();
    std::lock_guard<std::mutex> lock(h.wake_mutex);
    if (h.waiting.wake) h.waiting.wake();
}

}  // namespace qm
