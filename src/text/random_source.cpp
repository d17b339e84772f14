/*
 * Draws uniform integers from the object's own mt19937 engine, seeded once when it is constructed.
 */
#include "text/random_source.h"

namespace qm {

RandomSource::RandomSource() : engine_(std::random_device{}()) {}

int RandomSource::between(int low, int high) {
    if (high <= low) return low;
    return std::uniform_int_distribution<int>(low, high)(engine_);
}

// `count` must be above zero; a count of 5 yields 0 through 4.
long long RandomSource::below(long long count) {
    return std::uniform_int_distribution<long long>(0, count - 1)(engine_);
}

}  // namespace qm
