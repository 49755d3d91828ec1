/*
 * Blends between two numbers by the progress of a tween, whose change signal is passed on as this
 * object's own.
 */
#include "kit/page/glide.h"

#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"

namespace vantel::cards {

Glide::Glide(int durationMs, QObject *parent, std::function<double(double)> curve)
    : QObject(parent), m_tween(new kit::Tween(durationMs, this, curve ? std::move(curve) : kit::easeOutCubic))
{
    m_tween->finish();
    connect(m_tween, &kit::Tween::changed, this, &Glide::changed);
}

void Glide::setTarget(double target)
{
    if (target == m_to && !moving())
        return;
    if (reduceMotion()) {
        jumpTo(target);
        return;
    }
    // Read before the target changes: a glide from 0 to 100 turned to 50 at progress 0.4 goes on
    // from 40.
    m_from = value();
    m_to = target;
    m_tween->start();
}

void Glide::jumpTo(double value)
{
    m_from = value;
    m_to = value;
    m_tween->finish();
    emit changed();
}

void Glide::setDuration(int durationMs)
{
    m_tween->setDuration(durationMs);
}

double Glide::value() const
{
    return m_from + (m_to - m_from) * m_tween->value();
}

bool Glide::moving() const
{
    return m_tween->running();
}

} // namespace vantel::cards
