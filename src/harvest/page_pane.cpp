/*
 * Sends a pane to the start page twice, pumping events for a pause in between.
 */
#include "harvest/page_pane.h"

namespace qm {

void show_start_page(PagePane& pane, const CaptureTiming& timing) {
    pane.navigate(kStartPage);
    const bool never = false;
    wait_pumping(timing, timing.pause_ms, never);
    pane.navigate(kStartPage);
}

}  // namespace qm
