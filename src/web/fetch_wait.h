#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace qm {

struct CurlTransfer;

// The end of one fetch's transfer, announced once by the worker that ran it.
class FetchDone {
public:
    FetchDone() = default;
    FetchDone(const FetchDone&) = delete;
    FetchDone& operator=(const FetchDone&) = delete;

    // Marks the transfer ended and wakes whoever waits for it, the window
    // thread's wait for events included.
    void signal();
    bool is_set() const { return done_.load(); }
    // Blocks until signal() was called.
    void wait();
    // Blocks until signal() was called or `timeout` passed; true when signalled.
    bool wait_for(std::chrono::steady_clock::duration timeout);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<bool> done_{false};  // set under the mutex, read anywhere
};

// Waits on the calling thread until `done` is set, letting pending window
// events run meanwhile; each event gives the fetch a whole `limit` again.
// The thread sleeps until the transfer ends, a window event comes or a limit
// passes. Once `stopped` says true (it is asked after window events), the
// wait lasts at most half a second more. Returns false when it gave up.
bool wait_for_fetch(FetchDone& done, std::chrono::seconds limit, const std::function<bool()>& stopped);

// Drives a begun transfer on the calling thread until it ends, sleeping on
// its sockets and letting pending window events run at short intervals; each
// event gives it a whole `limit` again. For a thread whose pending-events
// hook cannot be waited on (or that has none): no other thread takes part.
// `stopped` (may be empty) ends it as it ends wait_for_fetch. Returns false
// when it gave up; the caller finishes the transfer either way.
bool drive_transfer_here(CurlTransfer& transfer, std::chrono::seconds limit, const std::function<bool()>& stopped);

}  // namespace qm
