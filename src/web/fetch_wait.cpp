#include "web/fetch_wait.h"

#include <algorithm>
#include <optional>

#include "web/curl_transfer.h"
#include "window/pending_events.h"

namespace qm {

namespace {

using Clock = std::chrono::steady_clock;

// How often a pending-events hook that cannot be waited on is asked (the
// console programs' Ctrl-C check, tests' scripted events).
constexpr auto kPollInterval = std::chrono::milliseconds(10);
// The longest sleep on a transfer's sockets with no hook installed: libcurl's
// own timers end it earlier when they need to.
constexpr auto kSocketWaitCap = std::chrono::milliseconds(1000);
// How often `stopped` is asked when no hook is installed at all: nothing
// else could make it change but another thread.
constexpr auto kStopPollInterval = std::chrono::milliseconds(100);
// How long a page may still take once the caller has been asked to stop: a
// page about to arrive is kept, a stalled one is given up well within a second.
constexpr auto kStopGrace = std::chrono::milliseconds(500);

// Whole milliseconds, rounded up, so a wait never ends just short of its limit.
std::chrono::milliseconds ceil_ms(Clock::duration d) {
    return std::max(std::chrono::milliseconds::zero(), std::chrono::ceil<std::chrono::milliseconds>(d));
}

}  // namespace

void FetchDone::signal() {
    {
        // Notified under the mutex: the waiter may destroy this object as
        // soon as it can take the mutex and sees the flag.
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
        cv_.notify_all();
    }
    // After the flag is set, so a woken window thread finds it set; this
    // object is not touched any more.
    wake_pending_events();
}

void FetchDone::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return done_.load(); });
}

bool FetchDone::wait_for(Clock::duration timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return done_.load(); });
}

bool wait_for_fetch(FetchDone& done, std::chrono::seconds limit, const std::function<bool()>& stopped) {
    auto deadline = Clock::now() + limit;
    // Set once `stopped` said true; window events do not move it.
    std::optional<Clock::time_point> stop_deadline;
    while (!done.is_set()) {
        const auto left = deadline - Clock::now();
        bool handled = false;
        if (can_wait_for_pending_events()) {
            // Sleeps in the window toolkit; the worker's signal wakes it.
            handled = wait_for_pending_events(ceil_ms(left));
        } else {
            const bool hooked = pending_events_hook_installed();
            if (done.wait_for(std::min<Clock::duration>(left, hooked ? kPollInterval : kStopPollInterval))) break;
            handled = run_pending_events();
        }
        if (done.is_set()) break;
        const auto now = Clock::now();
        if (handled) deadline = now + limit;
        if (!stop_deadline && stopped && stopped()) stop_deadline = now + kStopGrace;
        if (stop_deadline) deadline = std::min(deadline, *stop_deadline);
        if (now >= deadline) return false;
    }
    return true;
}

bool drive_transfer_here(CurlTransfer& transfer, std::chrono::seconds limit, const std::function<bool()>& stopped) {
    auto deadline = Clock::now() + limit;
    auto next_events = Clock::now() + kPollInterval;
    // Set once `stopped` said true; window events do not move it.
    std::optional<Clock::time_point> stop_deadline;
    for (;;) {
        if (step_curl_transfer(transfer)) return true;
        auto now = Clock::now();
        if (now >= deadline) return false;
        const bool hooked = pending_events_hook_installed();
        // Without a hook only another thread could change `stopped`: it is
        // asked now and then, as while waiting for a worker.
        const auto idle_wait = stopped && !stop_deadline ? kStopPollInterval : kSocketWaitCap;
        auto until = std::min(deadline, hooked ? next_events : now + std::chrono::duration_cast<Clock::duration>(idle_wait));
        if (until > now) wait_curl_transfer(transfer, static_cast<int>(ceil_ms(until - now).count()));
        now = Clock::now();
        if (hooked) {
            if (now < next_events && now < deadline) continue;
            // Window events run while the page is on its way, nested fetches
            // included, and once more before the limit is given up on.
            if (run_pending_events()) deadline = Clock::now() + limit;
            next_events = Clock::now() + kPollInterval;
            now = Clock::now();
        }
        if (!stop_deadline && stopped && stopped()) stop_deadline = now + kStopGrace;
        if (stop_deadline) deadline = std::min(deadline, *stop_deadline);
    }
}

}  // namespace qm
