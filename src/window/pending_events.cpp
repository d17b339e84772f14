#include "window/pending_events.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace qm {

namespace {
PendingEventsHook& hook_slot() {
    static PendingEventsHook hook;
    return hook;
}
}  // namespace

void set_pending_events_hook(PendingEventsHook hook) { hook_slot() = std::move(hook); }

bool run_pending_events() {
    // A copy keeps the hook alive if it replaces itself while it runs.
    PendingEventsHook hook = hook_slot();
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

}  // namespace qm
