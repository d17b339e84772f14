/*
 * Supplies a window's capture timing. When no sleep is given, it uses one that runs a local event
 * loop until a single-shot timer quits it.
 */
#include "ui/qt_capture_timing.h"

#include <QEventLoop>
#include <QTimer>

namespace qm {

void sleep_running_events(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

CaptureTiming window_capture_timing(CaptureTiming timing) {
    if (!timing.sleep) timing.sleep = sleep_running_events;
    return timing;
}

}  // namespace qm
