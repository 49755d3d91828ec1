/*
 * Wraps a content widget and plays one delayed fade and rise on it. A single tween spans the delay
 * and the movement, and apply turns its progress into both the opacity and the offset of the
 * holder. The first show normally starts the run, while a change of the muted state can start it
 * or cut it short. Size questions go straight to the content.
 */
#include "kit/widgets/entrance_fade.h"

#include "kit/widgets/frame_ticker.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantel {

EntranceFade::EntranceFade(QWidget *child, int delayMs, QWidget *parent)
    : QWidget(parent), m_child(child), m_delay(std::max(0, delayMs)), m_progress(new kit::Tween(420 + m_delay, this))
{
    // The fade goes on a plain holder round the content, so an effect the content has of its own (a panel's
    // shadow) stays where it is: a widget carries only one effect, and replacing it would delete the content's.
    m_holder = new QWidget(this);
    auto *layout = new QVBoxLayout(m_holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_child);
    setSizePolicy(m_child->sizePolicy());
    connect(m_progress, &kit::Tween::changed, this, [this] { apply(); });
    connect(&FrameTicker::instance(), &FrameTicker::mutedChanged, this, [this] { dependenciesChanged(); });
    apply();
}

EntranceFade::~EntranceFade() = default;

bool EntranceFade::playing() const
{
    return m_progress->running();
}

double EntranceFade::progress() const
{
    return m_progress->progress();
}

// Cuts the delay off the front of the raw progress and eases the rest. With a delay of 80 ms, s is
// 80 / 500 = 0.16: progress up to 0.16 gives 0, and 0.58 gives t = 0.5 before easing.
double EntranceFade::eased(double progress, int delayMs)
{
    const double s = double(delayMs) / double(420 + delayMs);
    const double t = std::clamp((progress - s) / (1 - s), 0.0, 1.0);
    return kit::easeOutCubic(t);
}

void EntranceFade::dependenciesChanged()
{
    if (FrameTicker::instance().muted() || reduceMotion()) {
        m_progress->finish();
    } else if (!m_started) {
        m_progress->start();
    }
    // Set on both paths, so unmuting later does not replay the entrance.
    m_started = true;
}

void EntranceFade::showEvent(QShowEvent *)
{
    if (!m_started)
        dependenciesChanged();
}

void EntranceFade::apply()
{
    const double e = opacity();
    if (e < 1) {
        if (!m_effect) {
            m_effect = new QGraphicsOpacityEffect(this);
            m_holder->setGraphicsEffect(m_effect);
        }
        m_effect->setOpacity(e);
    } else if (m_effect) {
        m_holder->setGraphicsEffect(nullptr); // deletes the effect
        // Cleared together with the effect, or the next pass would use a deleted object.
        m_effect = nullptr;
    }
    // The wrapper has no layout of its own, so both the rise and a resize place the holder here.
    m_holder->setGeometry(0, int(std::lround(shift())), width(), height());
}

void EntranceFade::resizeEvent(QResizeEvent *)
{
    apply();
}

bool EntranceFade::event(QEvent *event)
{
    // A changed size hint of the content reaches the wrapper as a layout request; updateGeometry
    // passes it on to the layout outside.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

QSize EntranceFade::sizeHint() const
{
    return m_child->sizeHint();
}

QSize EntranceFade::minimumSizeHint() const
{
    return m_child->minimumSizeHint();
}

bool EntranceFade::hasHeightForWidth() const
{
    return m_child->hasHeightForWidth();
}

int EntranceFade::heightForWidth(int width) const
{
    return m_child->heightForWidth(width);
}

} // namespace vantel
