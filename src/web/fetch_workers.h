#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qm {

// The threads the fetches' transfers run on. Worker threads are kept for
// later calls once their call has ended: every call still has a worker of its
// own (a new one when all are busy, as with nested calls), but starting a
// thread would cost as much as a tenth of a loopback fetch.
class FetchWorkers {
public:
    FetchWorkers() = default;
    ~FetchWorkers();
    FetchWorkers(const FetchWorkers&) = delete;
    FetchWorkers& operator=(const FetchWorkers&) = delete;

    // Runs `work` on a free worker, then `done` once that worker is free
    // again, so a caller woken by `done` finds it free for its next call.
    // False when no thread could be started.
    bool run(std::function<void()> work, std::function<void()> done);

private:
    struct Job {
        std::function<void()> work, done;
    };

    void loop();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Job> jobs_;
    std::vector<std::thread> threads_;
    int idle_ = 0;
    bool stopping_ = false;
};

}  // namespace qm
