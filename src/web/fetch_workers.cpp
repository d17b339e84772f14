/*
 * Runs jobs on threads that are started when no worker is counted idle and then kept; idle_ and
 * the job queue share one mutex, so each queued job has a thread counted for it, and the
 * destructor joins all of them.
 */
#include "web/fetch_workers.h"

namespace qm {

FetchWorkers::~FetchWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    for (std::thread& t : threads_) t.join();
}

bool FetchWorkers::run(std::function<void()> work, std::function<void()> done) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (idle_ == 0) {
        try {
            threads_.emplace_back([this] { loop(); });
        } catch (...) {
            return false;
        }
        ++idle_;
    }
    jobs_.push_back({std::move(work), std::move(done)});
    --idle_;
    cv_.notify_one();
    return true;
}

void FetchWorkers::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // The queue is empty here only when stopping_ is set, so jobs already queued still run
        // before the thread exits.
        if (jobs_.empty()) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job.work();
        lock.lock();
        ++idle_;
        lock.unlock();
        job.done();
        lock.lock();
    }
}

}  // namespace qm
