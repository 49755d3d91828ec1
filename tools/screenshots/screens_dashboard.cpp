// The Protection page protected, with a threat, paused and off, light and dark, at the page area of a 1240 x 800
// window and of the 1000 x 660 minimum; and the whole page long enough to show the feature tiles.

#include "screen_registry.h"

#include "core/crash_log.h"
#include "core/engine/status_controller.h"
#include "features/dashboard/dashboard_page.h"
#include "standin_engine.h"

#include <QDateTime>
#include <QJsonArray>
#include <QVBoxLayout>

using namespace vantel;

namespace {

void setPart(standin::Engine &engine, const QString &part, const QString &key, const QJsonValue &value)
{
    // value() and toObject() give a copy, so the changed part has to be inserted again to take
    // effect. A part that doesn't exist yet starts as an empty object and is created with just
    // this key.
    QJsonObject sub = engine.status().value(part).toObject();
    sub.insert(key, value);
    engine.status().insert(part, sub);
}

// The time in UTC as ISO text, counted from now. Negative seconds lie in the past: -2 * 3600 is
// two hours ago, 15 * 60 a quarter of an hour ahead.
QString isoIn(qint64 seconds)
{
    return QDateTime::currentDateTimeUtc().addSecs(seconds).toString(Qt::ISODate);
}

// No open threats: the stand-in starts with the threats of an earlier scan.
void calm(standin::Engine &engine)
{
    engine.status().insert(QStringLiteral("threats_open"), 0);
    QJsonObject last = engine.status().value(QStringLiteral("last_scan")).toObject();
    // A status without a last scan is left that way, rather than gaining a scan that holds only
    // empty threat fields.
    if (!last.isEmpty()) {
        last.insert(QStringLiteral("threats"), QJsonArray{});
        last.insert(QStringLiteral("threats_found"), 0);
        engine.status().insert(QStringLiteral("last_scan"), last);
    }
}

// Clears the threats first and then adds what the state needs; the other way round, calm() would
// set the 2 open threats back to 0. "protected" matches no branch, so it is simply the calm
// status.
void applyState(standin::Engine &engine, const QString &state)
{
    calm(engine);
    if (state == QLatin1String("threat")) {
        engine.status().insert(QStringLiteral("threats_open"), 2);
        engine.status().insert(QStringLiteral("quarantine_count"), 3);
        setPart(engine, QStringLiteral("rollback"), QStringLiteral("last_attack"), isoIn(-2 * 3600));
    } else if (state == QLatin1String("paused")) {
        engine.status().insert(QStringLiteral("pause"), QJsonObject{{QStringLiteral("paused"), true},
                                                                    {QStringLiteral("until"), isoIn(15 * 60)}});
    } else if (state == QLatin1String("off")) {
        setPart(engine, QStringLiteral("realtime"), QStringLiteral("running"), false);
        setPart(engine, QStringLiteral("ransomware_shield"), QStringLiteral("running"), false);
        engine.status().insert(QStringLiteral("database_stale"), true);
    }
}

} // namespace

VANTEL_SCREENS(dashboard)
{
    standin::Engine &engine = ctx.engine();
    // A copy, not a reference, so the edits below don't reach it.
    const QJsonObject original = engine.status();

    struct Size
    {
        QSize size;
        QString name;
    };
    const QList<Size> sizes{{QSize(996, 716), QStringLiteral("1240")}, {QSize(756, 576), QStringLiteral("1000")}};

    // The height is passed apart from the size, so the same width can serve both the normal page
    // area and the long picture of the whole page.
    auto shoot = [&](const QString &state, const Size &size, bool dark, int height, const QString &suffix) {
        // Without this reset the states would add up: the "_whole" pictures follow "off" and would
        // show its stopped shields.
        engine.status() = original;
        applyState(engine, state);
        auto *host = new QWidget;
        auto *controller = new StatusController(&ctx.client(), host);
        auto *page = new DashboardPage(controller, {}, {}, {}, host);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        QWidget *stage = ctx.stage(host, dark, QSize(size.size.width(), height), 0);
        stage->show();
        // Not awaited; the settle below keeps events running while the answer arrives and the page
        // reacts to it.
        runInBackground(controller->refresh(), QStringLiteral("screens"));
        // The cards load, the blocks fade in and the guard scene runs a little.
        screens::Context::settle(1800);
        ctx.shoot(stage,
                  QStringLiteral("dashboard_%1_%2_%3%4").arg(state, size.name, screens::themeName(dark), suffix), 300);
    };

    // Four states in two sizes and two themes make 16 pictures; the loops after this add 4 of the
    // whole page and 2 narrow ones.
    for (const QString &state : {QStringLiteral("protected"), QStringLiteral("threat"), QStringLiteral("paused"),
                                 QStringLiteral("off")})
        for (const Size &size : sizes)
            for (bool dark : {false, true})
                shoot(state, size, dark, size.size.height(), QString());
    // The whole page, tiles included.
    for (const Size &size : sizes)
        for (bool dark : {false, true})
            shoot(QStringLiteral("protected"), size, dark, 2900, QStringLiteral("_whole"));
    // The hero alone in its stacked form, as a panel narrower than 640 px shows it.
    for (bool dark : {false, true}) {
        // Repeats the steps of shoot() because the 600 pixel width isn't one of the listed sizes
        // and the picture's name has another form.
        engine.status() = original;
        applyState(engine, QStringLiteral("protected"));
        auto *host = new QWidget;
        auto *controller = new StatusController(&ctx.client(), host);
        auto *page = new DashboardPage(controller, {}, {}, {}, host);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        QWidget *stage = ctx.stage(host, dark, QSize(600, 1000), 0);
        stage->show();
        runInBackground(controller->refresh(), QStringLiteral("screens"));
        screens::Context::settle(1800);
        ctx.shoot(stage, QStringLiteral("dashboard_narrow_%1").arg(screens::themeName(dark)), 300);
    }
    engine.status() = original;
}
