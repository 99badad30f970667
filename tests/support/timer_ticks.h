// Watching a QTimer in tests: a callback at each tick, before the timer's own slots run, so a
// test can see what had happened by the time the timer fired, however late that was.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

namespace testsupport {

class TimerTicks : public QObject {
public:
    explicit TimerTicks(QTimer& timer, std::function<void()> onTick = {}) : onTick_(std::move(onTick))
    {
        timer.installEventFilter(this);
    }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer) {
            ++count_;
            if (onTick_) onTick_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onTick_;
    int count_ = 0;
};

}  // namespace testsupport
