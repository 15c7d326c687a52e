// The Qt backend: descriptors' readiness (QSocketNotifier) and one-shot timers (QTimer), on the event loop.
#include "platform/ui/qt/ui_qt_internal.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Written by the four functions and QtStopEvents; the callbacks run from Qt's event loop.
struct QtEvents {
    std::map<unsigned, std::unique_ptr<QSocketNotifier>> notifiers;
    std::map<unsigned, std::unique_ptr<QTimer>> timers;
    unsigned nextNotifier = 1, nextTimer = 1;
};
QtEvents gEvents;

} // namespace

unsigned UiWatchFd(int fd, std::function<void()> ready) {
    if (fd < 0) return 0;
    const unsigned id = gEvents.nextNotifier++;
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated,
                     [ready = std::move(ready)] { QtGuarded([&] { return (ready(), 0); }, 0); });
    gEvents.notifiers[id] = std::move(notifier);
    return id;
}

void UiUnwatchFd(unsigned id) {
    auto it = gEvents.notifiers.find(id);
    if (it == gEvents.notifiers.end()) return;
    // It may be the notifier whose signal is running: it is silenced now and goes once control is back in
    // the loop.
    it->second->setEnabled(false);
    it->second->disconnect();
    it->second.release()->deleteLater();
    gEvents.notifiers.erase(it);
}

unsigned UiStartTimer(unsigned ms, std::function<void()> fire) {
    const unsigned id = gEvents.nextTimer++;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::CoarseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, [id, fire = std::move(fire)] {
        // The timer is done before its work runs, which may start timers or stop this one.
        auto it = gEvents.timers.find(id);
        if (it != gEvents.timers.end()) {
            it->second.release()->deleteLater();
            gEvents.timers.erase(it);
        }
        QtGuarded([&] { return (fire(), 0); }, 0);
    });
    timer->start(static_cast<int>(std::min<unsigned>(ms, 0x7FFFFFFFu)));
    gEvents.timers[id] = std::move(timer);
    return id;
}

void UiStopTimer(unsigned id) {
    auto it = gEvents.timers.find(id);
    if (it == gEvents.timers.end()) return;
    it->second->stop();
    it->second.release()->deleteLater();
    gEvents.timers.erase(it);
}

void QtStopEvents() {
    gEvents.notifiers.clear();
    gEvents.timers.clear();
}
