#pragma once

#include <chrono>

namespace qm {

// Runs Qt's pending events once without waiting. Returns whether a window
// event (input, activation, closing, exposure, ...) or a posted event was
// handled; timer ticks alone do not count, or a blinking text cursor would
// keep a stuck page fetch waiting forever.
bool run_qt_pending_events();

// Sleeps until a window event arrives, the dispatcher is woken from another
// thread or `timeout` passes, then runs the events as run_qt_pending_events.
bool wait_for_qt_events(std::chrono::milliseconds timeout);

// Installs run_qt_pending_events as the process-wide pending-events hook,
// with wait_for_qt_events and the dispatcher's wake-up to wait on it.
void install_qt_pending_events_hook();

}  // namespace qm
