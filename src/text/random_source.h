#pragma once

#include <cstdint>
#include <random>

namespace qm {

// The pseudo-random numbers of one owner (a collection run, a test). Each
// owner has its own, so one run's draws never move another's.
class RandomSource {
public:
    // Seeded from the system's entropy.
    RandomSource();
    explicit RandomSource(std::uint32_t seed) : engine_(seed) {}
    RandomSource(const RandomSource&) = delete;
    RandomSource& operator=(const RandomSource&) = delete;

    void seed(std::uint32_t seed) { engine_.seed(seed); }
    // Uniform in [low, high]; low when high < low.
    int between(int low, int high);
    // Uniform in [0, count - 1]; count > 0.
    long long below(long long count);

private:
    std::mt19937 engine_;
};

}  // namespace qm
