/*
 * Replaces global operator new and delete so that, only while peak_heap_growth runs its work, each
 * block moves the running total held by its usable size, and peak keeps the highest total reached.
 */
#include "support/heap_peak.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<int64_t> held{0};
std::atomic<int64_t> peak{0};

void note(void* p, int sign) {
    if (!p || !counting.load(std::memory_order_relaxed)) return;
    const int64_t now = held += sign * static_cast<int64_t>(malloc_usable_size(p));
    int64_t top = peak;
    // A failed exchange reloads top, so the loop ends once peak holds now or a larger value
    // written by another thread.
    while (now > top && !peak.compare_exchange_weak(top, now)) {
    }
}

}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    note(p, 1);
    return p;
}

void operator delete(void* p) noexcept {
    note(p, -1);
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace qm::test {

int64_t peak_heap_growth(const std::function<void()>& work) {
    held = 0;
    peak = 0;
    counting = true;
    work();
    counting = false;
    return peak;
}

}  // namespace qm::test
