#pragma once

#include <cstdint>
#include <functional>

namespace qm::test {

// The most the heap grew by (bytes from operator new, net of those freed)
// while `work` ran. A test program that calls this counts its allocations
// through the operator new in heap_peak.cpp; others keep the standard one,
// as the linker takes that file from the support library only where this
// function is used.
int64_t peak_heap_growth(const std::function<void()>& work);

}  // namespace qm::test
