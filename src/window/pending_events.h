#pragma once

#include <chrono>
#include <functional>

namespace qm {

// Long work runs on the window thread and keeps the windows alive by letting
// pending window events run at fixed points. The app installs the hook that
// does it; tests install their own. Until then it does nothing.
//
// The hook returns whether it handled at least one event: a page fetch waits
// a whole time limit counted from the last event (see fetch_page).
using PendingEventsHook = std::function<bool()>;

// What lets a thread that waits for work done elsewhere (a page on its way)
// sleep instead of asking the hook over and over: `wait` sleeps until a window
// event arrives, `wake` is called or the time-out passes, then runs what is
// pending and says, as the hook does, whether it handled a window event.
// `wake` is called from other threads; a wake that comes before the wait
// starts ends that wait at once.
struct PendingEventsWait {
    std::function<bool(std::chrono::milliseconds timeout)> wait;
    std::function<void()> wake;
};

// Replaces the process-wide hook; an empty function restores the no-op. A
// hook given without a way to wait on it is asked at short intervals instead.
void set_pending_events_hook(PendingEventsHook hook, PendingEventsWait waiting = {});

// Runs the hook once. Returns whether it handled any event.
bool run_pending_events();

// Waits `interval_ms` while letting pending window events run.
void pause_with_events(int interval_ms);
// Whether a hook is installed at all.
bool pending_events_hook_installed();

// Whether the installed hook came with a way to wait on it.
bool can_wait_for_pending_events();

// Sleeps as PendingEventsWait::wait does; without one, runs the hook once
// without sleeping.
bool wait_for_pending_events(std::chrono::milliseconds timeout);

// Ends the current or next wait_for_pending_events early. Safe from any thread.
void wake_pending_events();

}  // namespace qm
