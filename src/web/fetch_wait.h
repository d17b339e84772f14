#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qm {

// A page from a server nearby comes within a few hundred microseconds, not
// much more than waking two sleeping threads takes; so a thread that expects
// the other side that soon yields for this long before it goes to sleep.
inline constexpr auto kSpin = std::chrono::microseconds(300);

// Yields until `ready` or until kSpin has passed.
template <typename Ready>
void spin_until(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    while (!ready() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

// The end of one fetch's transfer, announced once by the worker that ran it.
class FetchDone {
public:
    FetchDone() = default;
    FetchDone(const FetchDone&) = delete;
    FetchDone& operator=(const FetchDone&) = delete;

    void signal();
    bool is_set() const { return done_.load(); }
    // Blocks until signal() was called.
    void wait();

private:
    friend bool wait_for_fetch(FetchDone&, std::chrono::seconds, const std::function<bool()>&);
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<bool> done_{false};  // set under the mutex, read anywhere
};

// Waits on the calling thread until `done` is set, letting pending window
// events run meanwhile; each event gives the fetch a whole `limit` again.
// Once `stopped` says true (it is asked between window events), the wait
// lasts at most half a second more. Returns false when it gave up.
bool wait_for_fetch(FetchDone& done, std::chrono::seconds limit, const std::function<bool()>& stopped);

}  // namespace qm
