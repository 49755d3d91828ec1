#include "kit/widgets/pause_when_hidden.h"

#include "core/animation_wake.h"
#include "kit/widgets/frame_ticker.h"

#include <QGuiApplication>
#include <QVBoxLayout>

namespace vantel {

PauseWhenHidden::PauseWhenHidden(host::WindowManager *windows, QWidget *child, QWidget *parent)
    : PauseWhenHidden(windows, child, Options{}, parent)
{
}

PauseWhenHidden::PauseWhenHidden(host::WindowManager *windows, QWidget *child, Options options, QWidget *parent)
    : QWidget(parent), m_child(child), m_windows(windows), m_options(options)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);

    m_wake.setSingleShot(true);
    m_wake.setInterval(m_options.wakeMs);
    connect(&m_wake, &QTimer::timeout, this, &PauseWhenHidden::wakeEnded);

    // 1. the application's lifecycle
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &PauseWhenHidden::applicationStateChanged);
    // 2. the wake signal
    connect(&animationWake(), &AnimationWake::changed, this, &PauseWhenHidden::wakeBriefly);
    // 3. animations run for the first moments whatever the focus
    m_wake.start();
    if (m_windows) {
        // 4. the window's events
        QPointer<PauseWhenHidden> self(this);
        m_listener = m_windows->addListener([self](host::WindowManager::Event e) {
            if (self)
                self->windowEvent(e);
        });
        // 5. the focus it has now; an error asking is ignored
        try {
            if (!m_windows->isFocused())
                m_focused = false;
        } catch (const std::exception &) {
        }
    }
    evaluate();
}

PauseWhenHidden::~PauseWhenHidden()
{
    m_wake.stop();
    if (m_windows && m_listener)
        m_windows->removeListener(m_listener);
    // Nothing is paused by a rule that no longer stands.
    FrameTicker::instance().setMuted(false);
}

bool PauseWhenHidden::keepAnimating()
{
    static const bool keep = keepAnimatingFrom(qgetenv("VANTEL_KEEP_ANIMATING"));
    return keep;
}

bool PauseWhenHidden::tickersOn() const
{
    const bool keep = m_options.keepAnimating.value_or(keepAnimating());
    return keep || (isWindowVisible() && !m_minimised && (m_focused || m_wake.isActive()));
}

void PauseWhenHidden::applicationStateChanged(Qt::ApplicationState state)
{
    m_appVisible = state != Qt::ApplicationHidden && state != Qt::ApplicationSuspended;
    evaluate();
}

void PauseWhenHidden::windowEvent(host::WindowManager::Event event)
{
    using Event = host::WindowManager::Event;
    switch (event) {
    case Event::Focus:
        m_focused = true;
        m_minimised = false;
        break;
    case Event::Blur: m_focused = false; break;
    case Event::Minimize: m_minimised = true; break;
    case Event::Restore: m_minimised = false; break;
    // A desktop window that is hidden or shown is what a hidden or resumed application is elsewhere.
    case Event::Hide: m_windowShown = false; break;
    case Event::Show: m_windowShown = true; break;
    default: return;
    }
    evaluate();
}

void PauseWhenHidden::wakeBriefly()
{
    m_wake.start(); // a running wake window starts again from its full length
    evaluate();
}

void PauseWhenHidden::wakeEnded()
{
    m_wake.stop();
    evaluate();
}

void PauseWhenHidden::evaluate()
{
    const bool on = tickersOn();
    FrameTicker::instance().setMuted(!on);
    if (on != m_on) {
        m_on = on;
        emit tickersChanged(on);
    }
}

} // namespace vantel
