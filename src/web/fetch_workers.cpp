#include "web/fetch_workers.h"

#include "web/fetch_wait.h"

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
    queued_.fetch_add(1, std::memory_order_release);
    --idle_;
    cv_.notify_one();
    return true;
}

void FetchWorkers::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        if (jobs_.empty() && !stopping_) {
            // A caller that just got its page often asks for the next.
            lock.unlock();
            spin_until([this] { return queued_.load(std::memory_order_acquire) > 0; });
            lock.lock();
        }
        cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        queued_.fetch_sub(1, std::memory_order_relaxed);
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
