// The Scan page idle, running and finished, light and dark, at the page area of a 1240 x 800 window and of the
// 1000 x 660 minimum.

#include "screen_registry.h"

#include "core/crash_log.h"
#include "features/scan/scan_controller.h"
#include "features/scan/scan_page.h"
#include "standin_engine.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QScrollArea>
#include <QScrollBar>

using namespace vantel;

namespace {

// Builds a fresh controller and page for each picture, brings a quick scan to the wanted moment by
// stepping the engine, and shoots the result. The steps must come after the start request has had
// time to arrive, and a settle after them lets the controller poll the new state. Each shot ends
// by stepping any unfinished scan to its end, because the shots share one engine. The drive list
// hook and the pace are changed for the whole run and put back at the end.
enum class Moment { Idle, Running, Finished };

QString momentName(Moment m)
{
    switch (m) {
    case Moment::Idle:
        return QStringLiteral("idle");
    case Moment::Running:
        return QStringLiteral("running");
    case Moment::Finished:
        return QStringLiteral("finished");
    }
    // Reached only by a value outside the three enumerators. Without a default case the compiler
    // can warn when a new moment is not handled above.
    return {};
}

// The stand-in's two drives and one the system cannot read.
QJsonArray drives()
{
    // The third drive has no size or free entry, so the page must also cope with a drive whose
    // capacity is unknown.
    return QJsonArray{
        QJsonObject{{QStringLiteral("drive"), QStringLiteral("/Volumes/SANDISK")},
                    {QStringLiteral("label"), QStringLiteral("SANDISK")},
                    {QStringLiteral("kind"), QStringLiteral("usb")},
                    {QStringLiteral("fs"), QStringLiteral("ExFAT")},
                    {QStringLiteral("size"), 32015679488.0},
                    {QStringLiteral("free"), 20971520000.0}},
        QJsonObject{{QStringLiteral("drive"), QStringLiteral("/Volumes/Backup")},
                    {QStringLiteral("label"), QStringLiteral("Backup")},
                    {QStringLiteral("kind"), QStringLiteral("disk")},
                    {QStringLiteral("fs"), QStringLiteral("APFS")},
                    {QStringLiteral("size"), 1000204886016.0},
                    {QStringLiteral("free"), 412316860416.0}},
        QJsonObject{{QStringLiteral("drive"), QStringLiteral("E:\\")},
                    {QStringLiteral("label"), QStringLiteral("Camera card")},
                    {QStringLiteral("kind"), QStringLiteral("usb")},
                    {QStringLiteral("fs"), QStringLiteral("RAW")}},
    };
}

} // namespace

VANTEL_SCREENS(scan)
{
    standin::Engine &engine = ctx.engine();
    // Kept so that the last line can put back the pace that was set before, whatever it was.
    const int pace = engine.pace();
    engine.setPace(0); // scans move only when stepped
    engine.setHook("GET", QStringLiteral("/devices/external"),
                   standin::Hook{0, standin::Reply::json(drives()), -1});

    auto shoot = [&](Moment moment, QSize size, const QString &sizeName, bool dark, bool scrolled,
                     bool pathError = false) {
        // The controller lives as long as the stage that shows the page.
        auto *host = new QWidget;
        auto *controller = new ScanController(&ctx.client(), host);
        // A short interval lets several polls fit into one settle: 300 has room for about six of
        // 50.
        controller->setPollInterval(std::chrono::milliseconds(50));
        auto *page = new ScanPage(controller, host);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        QWidget *stage = ctx.stage(host, dark, size, 0);
        stage->show();
        screens::Context::settle(300);
        if (moment != Moment::Idle) {
            runInBackground(controller->start(QStringLiteral("quick")), QStringLiteral("screens"));
            // Gives the start request time to reach the engine; steps taken before the scan exists
            // would not move it.
            screens::Context::settle(150);
            // Twelve steps finish a quick scan, so seven leave it visibly under way.
            engine.step(moment == Moment::Running ? 7 : 12);
            screens::Context::settle(300);
        }
        if (pathError) {
            page->pathField()->setText(QStringLiteral("~/Documents/Old invoices"));
            runInBackground(page->scanCustom(), QStringLiteral("screens"));
            // Waits for the answer to the typed path, so the error is on the page before it is
            // scrolled.
            screens::Context::settle(600);
            page->scrollArea()->verticalScrollBar()->setValue(300);
        }
        if (scrolled) {
            // The maximum depends on the height of the content, so it is read only after late
            // layout changes have had time to finish.
            screens::Context::settle(600);
            page->scrollArea()->verticalScrollBar()->setValue(page->scrollArea()->verticalScrollBar()->maximum());
        }
        QString name = QStringLiteral("scan_%1_%2_%3").arg(momentName(moment), sizeName, screens::themeName(dark));
        if (scrolled)
            name += QStringLiteral("_end");
        if (pathError)
            name += QStringLiteral("_path_error");
        ctx.shoot(stage, name, 900);
        // Finish what still runs, so the next picture starts from a quiet engine.
        engine.step(12);
        screens::Context::settle(100);
    };

    const QList<std::pair<QSize, QString>> sizes{{{996, 716}, QStringLiteral("large")},
                                                 {{756, 576}, QStringLiteral("min")}};
    // Idle comes first, before this function has started any scan. It gives three pictures per
    // size and theme, Running one and Finished two, so 12 + 4 + 8 = 24 in all.
    for (Moment moment : {Moment::Idle, Moment::Running, Moment::Finished})
        for (const auto &[size, sizeName] : sizes)
            for (bool dark : {false, true}) {
                shoot(moment, size, sizeName, dark, false);
                if (moment != Moment::Running)
                    shoot(moment, size, sizeName, dark, true);
                if (moment == Moment::Idle)
                    shoot(moment, size, sizeName, dark, false, true);
            }

    engine.clearHooks();
    engine.setPace(pace);
}
