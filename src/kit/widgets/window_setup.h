#pragma once

#include "platform/host_services.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vantel {

struct DesktopWindowOptions
{
    QSize size{1240, 800};
    QSize minimumSize{1000, 660};
    QString title = QStringLiteral("Vantel Antivirus");
};

// Where a window of the given size is centred: in the visible area of the first display whose frame holds the
// pointer, else of the primary display (its whole frame at 0,0 when the visible area is not known). Nothing when
// there is no display at all.
std::optional<QPoint> centredPosition(const host::ScreenInfo &screens, const QSize &windowSize);

// Hides the system title bar, brings the window back to a normal state (not full screen, maximised or minimised),
// sizes it, centres it on the display under the pointer, sets its minimum size and title, each in that order.
// Completes once the options are applied; the window is then shown and focused on the next turn of the event loop
// without the caller waiting (an error there goes to the error log under "background"). Throws whatever the window
// manager throws while the options are applied.
QCoro::Task<> setUpDesktopWindow(host::WindowManager &windows, const host::ScreenInfo &screens,
                                 DesktopWindowOptions options = {});

// The start-up form: the same, with an error while the options are applied written once to the error log under
// "window" instead of thrown; the window is then still shown and focused. True when every option was applied.
QCoro::Task<bool> setUpDesktopWindowOrRecord(host::WindowManager &windows, const host::ScreenInfo &screens,
                                             DesktopWindowOptions options = {});

} // namespace vantel
