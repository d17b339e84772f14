#include "web/fetch_wait.h"

#include <algorithm>
#include <optional>

#include "window/pending_events.h"

namespace qm {

namespace {

// How often the waiting caller lets window events run.
constexpr auto kWaitSlice = std::chrono::milliseconds(10);
// How long a page may still take once the caller has been asked to stop: a
// page about to arrive is kept, a stalled one is given up well within a second.
constexpr auto kStopGrace = std::chrono::milliseconds(500);

}  // namespace

void FetchDone::signal() {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    cv_.notify_all();
}

void FetchDone::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return done_.load(); });
}

bool wait_for_fetch(FetchDone& done, std::chrono::seconds limit, const std::function<bool()>& stopped) {
    spin_until([&] { return done.is_set(); });
    auto deadline = std::chrono::steady_clock::now() + limit;
    // Set once `stopped` said true; window events do not move it.
    std::optional<std::chrono::steady_clock::time_point> stop_deadline;
    std::unique_lock<std::mutex> lock(done.mutex_);
    while (!done.done_) {
        auto now = std::chrono::steady_clock::now();
        auto slice = std::min<std::chrono::steady_clock::duration>(kWaitSlice, deadline - now);
        if (slice > std::chrono::steady_clock::duration::zero())
            done.cv_.wait_for(lock, slice, [&] { return done.done_.load(); });
        if (done.done_) break;
        lock.unlock();
        const bool handled = run_pending_events();
        const bool stop_now = !stop_deadline && stopped && stopped();
        lock.lock();
        if (done.done_) break;
        now = std::chrono::steady_clock::now();
        if (handled) deadline = now + limit;
        if (stop_now) stop_deadline = now + kStopGrace;
        if (stop_deadline) deadline = std::min(deadline, *stop_deadline);
        if (now >= deadline) return false;
    }
    return true;
}

}  // namespace qm
