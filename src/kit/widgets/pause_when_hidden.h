#pragma once

#include "platform/host_services.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace vantel {

// Wraps the whole navigator and mutes every frame-driven animation below it (the shared frame ticker and the
// 83 ms frame clock) while the window is hidden, minimised or out of focus. After its start and after each
// animationWake notification, animations run for a short wake window even without focus (never while minimised
// or hidden). VANTEL_KEEP_ANIMATING=1 keeps them running always.
class PauseWhenHidden : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        int wakeMs = 1500;
        // Nothing: the process-wide VANTEL_KEEP_ANIMATING setting, read once.
        std::optional<bool> keepAnimating;
    };

    PauseWhenHidden(host::WindowManager *windows, QWidget *child, QWidget *parent = nullptr);
    PauseWhenHidden(host::WindowManager *windows, QWidget *child, Options options, QWidget *parent = nullptr);
    ~PauseWhenHidden() override;

    QWidget *child() const { return m_child; }

    // keepAnimating OR (visible AND NOT minimised AND (focused OR waking))
    bool tickersOn() const;
    bool isWindowVisible() const { return m_appVisible && m_windowShown; }
    bool isMinimised() const { return m_minimised; }
    bool isFocused() const { return m_focused; }
    bool isWaking() const { return m_wake.isActive(); }
    const QTimer &wakeTimer() const { return m_wake; }

    // VANTEL_KEEP_ANIMATING as the process reads it once: true only for exactly "1".
    static bool keepAnimating();
    static bool keepAnimatingFrom(const QByteArray &value) { return value == "1"; }

    // The application's lifecycle (Qt's application state): hidden and suspended count as not visible.
    void applicationStateChanged(Qt::ApplicationState state);
    // One of the window manager's events; public so that the platform layer and tests go the same way.
    void windowEvent(host::WindowManager::Event event);
    // Opens the wake window again.
    void wakeBriefly();
    // What happens when the wake window ends (its timer calls it).
    void wakeEnded();

signals:
    void tickersChanged(bool on);

private:
    void evaluate();

    QPointer<QWidget> m_child;
    host::WindowManager *m_windows;
    Options m_options;
    QTimer m_wake;
    int m_listener = 0;
    bool m_appVisible = true;
    bool m_windowShown = true;
    bool m_minimised = false;
    bool m_focused = true;
    bool m_on = true;
};

} // namespace vantel
