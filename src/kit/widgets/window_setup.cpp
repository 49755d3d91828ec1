/*
 * Brings the main window into its starting state and shows it. The options are applied directly,
 * while showing and focusing are left to a zero timer, so their errors do not reach the caller.
 * The recording form wraps the plain one and schedules the showing itself when that one throws.
 */
#include "kit/widgets/window_setup.h"

#include "core/crash_log.h"

#include <QTimer>

#include <exception>

namespace vantel {

std::optional<QPoint> centredPosition(const host::ScreenInfo &screens, const QSize &windowSize)
{
    const QPoint pointer = screens.cursorPosition();
    std::optional<host::ScreenInfo::Display> display;
    for (const host::ScreenInfo::Display &d : screens.allDisplays()) {
        // The first match wins if displays overlap.
        if (d.frame.contains(pointer)) {
            display = d;
            break;
        }
    }
    if (!display)
        display = screens.primaryDisplay();
    if (!display)
        return std::nullopt;
    const QRect area = display->visibleFrame.isValid() ? display->visibleFrame
                                                       : QRect(QPoint(0, 0), display->frame.size());
    // A 1240 x 800 window in a 1920 x 1040 area at 0,0 goes to 340,120. A window larger than the
    // area starts outside it, equally far over both edges.
    return QPoint(area.x() + (area.width() - windowSize.width()) / 2,
                  area.y() + (area.height() - windowSize.height()) / 2);
}

namespace {

// Being a coroutine, it keeps an exception from the window manager in its task, which
// runInBackground() receives, instead of letting it escape from the timer callback.
QCoro::Task<> showAndFocus(host::WindowManager *windows)
{
    if (windows->isMinimized())
        windows->restore();
    windows->show();
    windows->focus();
    co_return;
}

void showSoon(host::WindowManager &windows)
{
    // The manager is used after this call returns, so it must still exist on the next turn of the
    // event loop.
    host::WindowManager *target = &windows;
    QTimer::singleShot(0, [target] { runInBackground(showAndFocus(target)); });
}

} // namespace

QCoro::Task<> setUpDesktopWindow(host::WindowManager &windows, const host::ScreenInfo &screens,
                                 DesktopWindowOptions options)
{
    // The window manager is ready as soon as the main program registered it; the options follow in order.
    windows.setTitleBarHidden(true);
    // The window leaves its special states first, so that the size and position apply to a normal
    // window.
    if (windows.isFullScreen())
        windows.setFullScreen(false);
    if (windows.isMaximized())
        windows.unmaximize();
    if (windows.isMinimized())
        windows.restore();
    windows.setSize(options.size);
    // Centres by the frame read back after setSize(), which may differ from the size asked for.
    if (const std::optional<QPoint> at = centredPosition(screens, windows.frame().size()))
        windows.setPosition(*at);
    windows.setMinimumSize(options.minimumSize);
    windows.setTitle(options.title);

    showSoon(windows);
    co_return;
}

QCoro::Task<bool> setUpDesktopWindowOrRecord(host::WindowManager &windows, const host::ScreenInfo &screens,
                                             DesktopWindowOptions options)
{
    try {
        co_await setUpDesktopWindow(windows, screens, std::move(options));
        co_return true;
    } catch (const std::exception &error) {
        CrashLog::record(QStringLiteral("window"), error, CrashLog::currentStack());
    } catch (...) {
        CrashLog::record(QStringLiteral("window"), std::current_exception(), CrashLog::currentStack());
    }
    // A window whose options could not all be applied is still shown: start-up goes on, and a hidden window
    // would leave the person with nothing on screen.
    showSoon(windows);
    co_return false;
}

} // namespace vantel
