#pragma once
// A number on screen that moves to each new value instead of jumping: a count-up from 0 when first set, a
// glide from where it stands when the value changes. It runs on the shared frame ticker (muted animations
// freeze it) and jumps when the platform asks for reduced motion.

#include <QObject>

#include <functional>

namespace vantel::kit {
class Tween;
}

namespace vantel::cards {

class Glide : public QObject
{
    Q_OBJECT
public:
    // curve: the easing of each glide (default: ease-out cubic).
    Glide(int durationMs, QObject *parent = nullptr, std::function<double(double)> curve = {});

    // Moves to the value from where it stands now. The first call counts up from `from` (0 unless set).
    void setTarget(double target);
    // Jumps to the value.
    void jumpTo(double value);
    void setDuration(int durationMs);

    double target() const { return m_to; }
    // The value on show now.
    double value() const;
    bool moving() const;

signals:
    void changed();

private:
    kit::Tween *m_tween;
    double m_from = 0;
    double m_to = 0;
};

} // namespace vantel::cards
