// The Protection page while the engine cannot be reached, and while the engine answers its status with a
// megabyte-long error: light and dark, at the page area of a 1240 x 800 window and of the 1000 x 660 minimum.

#include "screen_registry.h"

#include "core/crash_log.h"
#include "core/engine/status_controller.h"
#include "features/dashboard/dashboard_page.h"
#include "standin_engine.h"

#include <QTcpServer>
#include <QVBoxLayout>

using namespace vantel;
using namespace std::chrono_literals;

namespace {
// A loopback port nobody listens on.
quint16 silentPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

VANTEL_SCREENS(unreachable)
{
    standin::Engine &engine = ctx.engine();
    EngineClient silent(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silentPort())));

    const QList<std::pair<QSize, QString>> sizes{{QSize(996, 716), QStringLiteral("1240")},
                                                 {QSize(756, 576), QStringLiteral("1000")}};
    for (const QString &situation : {QStringLiteral("down"), QStringLiteral("long_error")}) {
        const bool down = situation == QLatin1String("down");
        if (!down)
            engine.setHook("GET", QStringLiteral("/status"),
                           standin::Hook{0, standin::Reply::error(500, QString(1024 * 1024, QLatin1Char('x'))), -1});
        for (const auto &[size, name] : sizes) {
            for (bool dark : {false, true}) {
                auto *host = new QWidget;
                auto *controller = new StatusController(down ? &silent : &ctx.client(), host);
                controller->setEngineStarter([]() -> QCoro::Task<bool> { co_return false; });
                controller->setIntervals(1h, 1h, 1h);
                auto *page = new DashboardPage(controller, {}, {}, {}, host);
                auto *layout = new QVBoxLayout(host);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(page);
                QWidget *stage = ctx.stage(host, dark, size, 0);
                stage->show();
                runInBackground(controller->boot(), QStringLiteral("screens"));
                screens::Context::settle(1800);
                ctx.shoot(stage, QStringLiteral("unreachable_%1_%2_%3").arg(situation, name, screens::themeName(dark)),
                          300);
            }
        }
        engine.clearHooks();
    }
}
