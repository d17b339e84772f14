#pragma once

#include <functional>

namespace qm {

// The pauses of the browser capture, from one place so tests can shorten
// them or let them pass without sleeping.
struct CaptureTiming {
    // The waiting rules' unit: their limits are counted in it (101 of them
    // for the document and for the element), the address is sent again every
    // unit after the 51st, and the start page's two sends are one apart.
    int pause_ms = 500;
    // How often the document's finish is looked for and the element searched:
    // the harvest goes on as soon as the page is ready.
    int poll_ms = 20;
    // How long a found element must stay the same size (its number of child
    // elements) to count as complete: a list a script is still filling grows.
    int settle_ms = 40;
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
// The same, until `done` says true.
void wait_pumping_until(const CaptureTiming& timing, int limit_ms, const std::function<bool()>& done);

}  // namespace qm
