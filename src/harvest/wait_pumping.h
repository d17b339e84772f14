#pragma once

#include <functional>

namespace qm {

// The pauses of the browser capture, from one place so tests can shorten
// them or let them pass without sleeping.
struct CaptureTiming {
    int pause_ms = 500;  // between polls, between element attempts, between the start page's two sends
    int step_ms = 10;    // one sleep inside wait_pumping
    // Sleeps that many milliseconds; empty: the thread sleeps.
    std::function<void(int ms)> sleep = {};
    // Milliseconds on a steady clock; empty: the system's. Tests give the
    // clock their sleeps move on.
    std::function<long long()> now_ms = {};
};

// The timing's clock.
long long capture_now_ms(const CaptureTiming& timing);

// Sleeps in steps and runs pending window events after each step until the
// flag is set or the limit has been slept away. Only the sleeps count
// towards the limit, not the time the events take. With a flag that nothing
// sets it is a pause that keeps the windows alive.
void wait_pumping(const CaptureTiming& timing, int limit_ms, const bool& flag);

}  // namespace qm
