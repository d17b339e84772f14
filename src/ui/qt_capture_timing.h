#pragma once

#include "harvest/wait_pumping.h"

namespace qm {

// Waits that many milliseconds while window events run as they come. The
// browser engine does its own work through the window thread's events, so a
// capture that slept between runs of pending events would hold every page
// up by a step at each hop of its loading.
void sleep_running_events(int ms);

// The capture timing of a window: the given pauses, with its sleeps running
// events (unless it brings a sleep of its own).
CaptureTiming window_capture_timing(CaptureTiming timing = {});

}  // namespace qm
