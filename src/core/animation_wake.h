#pragma once

#include <QObject>

namespace vantel {

// A change-notification object with no state of its own: anyone may notify it, and paused animations listen
// to run again for a moment.
class AnimationWake : public QObject
{
    Q_OBJECT
public:
    void notify() { emit changed(); }

signals:
    void changed();
};

// The one global instance, made at first use.
AnimationWake &animationWake();

} // namespace vantel
