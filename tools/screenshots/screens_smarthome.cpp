// The Smart Home page (its top with a risky device's steps open, and scrolled down to the Wi-Fi analyzer; the
// question for a network that is not yet marked as yours), the analyzer alone wide and stacked, the chart of
// each band, and the network picker with its menu open; light and dark, at the page area of a 1240 x 800
// window and of the 1000 x 660 minimum.

#include "screen_registry.h"

#include "core/engine/status_controller.h"
#include "features/smarthome/network_picker.h"
#include "features/smarthome/smarthome_page.h"
#include "features/smarthome/spectrum_chart.h"
#include "features/smarthome/wifi_analyzer.h"
#include "kit/widgets/motion.h"
#include "standin_engine.h"
#include "test_support.h"

#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace vantel;
using namespace vantel::smarthome;

namespace {

struct HomeClient : EngineClient
{
    using EngineClient::EngineClient;
    QCoro::Task<QJsonValue> put(QJsonObject state)
    {
        return send("PUT", QStringLiteral("/standin/home"), state);
    }
    QCoro::Task<QJsonObject> wifi() { return homeWifi(); }
};

struct Size
{
    QSize size;
    QString name;
};

const Size kSizes[] = {{QSize(996, 716), QStringLiteral("large")},
                       {QSize(756, 576), QStringLiteral("small")}};

QWidget *pageHost(screens::Context &ctx, SmartHomePage **out)
{
    auto *host = new QWidget;
    auto *status = new StatusController(&ctx.client(), host);
    auto *page = new SmartHomePage(status, host);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    *out = page;
    return host;
}

} // namespace

VANTEL_SCREENS(smarthome)
{
    forceReduceMotion(true); // the chart's still frame: fully grown
    ctx.engine();
    HomeClient home(ctx.client().base());
    const QJsonObject wifi = testing::await(home.wifi());

    for (const Size &size : kSizes) {
        for (const bool dark : {false, true}) {
            const QString suffix = size.name + QLatin1Char('_') + screens::themeName(dark);
            // The page: the top with the router's steps open, scrolled down to the analyzer, and its end.
            for (const int part : {0, 1, 2}) {
                const bool lower = part > 0;
                SmartHomePage *page = nullptr;
                QWidget *stage = ctx.stage(pageHost(ctx, &page), dark, size.size, 0);
                stage->show();
                screens::Context::settle(400);
                if (!lower) {
                    page->toggleIssue(QStringLiteral("192.168.1.1:23"));
                } else {
                    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
                    if (part == 1)
                        bar->setValue(
                            page->analyzer()->mapTo(page->scrollArea()->widget(), QPoint(0, 0)).y() - 12);
                    else
                        bar->setValue(bar->maximum());
                }
                screens::Context::settle(150);
                ctx.shoot(stage, QStringLiteral("smarthome_page_") +
                                     (part == 1   ? QStringLiteral("analyzer_")
                                      : part == 2 ? QStringLiteral("end_")
                                                  : QString()) +
                                     suffix);
            }
        }
    }

    // The question for a network this computer is on that is not marked as the user's.
    testing::await(home.put(QJsonObject{{QStringLiteral("current"), QStringLiteral("net-cafe")}}));
    for (const bool dark : {false, true}) {
        SmartHomePage *page = nullptr;
        QWidget *stage = ctx.stage(pageHost(ctx, &page), dark, kSizes[1].size, 0);
        stage->show();
        screens::Context::settle(400);
        ctx.shoot(stage, QStringLiteral("smarthome_consent_small_") + screens::themeName(dark));
    }
    testing::await(home.put(QJsonObject{{QStringLiteral("current"), QStringLiteral("net-home")}}));

    // The analyzer alone: wide (chart and list side by side) and stacked; the 2.4 GHz band too.
    for (const bool dark : {false, true}) {
        for (const bool wide : {true, false}) {
            for (const bool twoFour : {false, true}) {
                auto *analyzer = new WifiAnalyzer(&ctx.client(), [] {});
                analyzer->setReport(wifi, false);
                if (twoFour)
                    analyzer->chooseBand(QStringLiteral("2.4 GHz"));
                QWidget *stage = ctx.stage(analyzer, dark, wide ? QSize(1000, 930) : QSize(720, 1420));
                ctx.shoot(stage,
                          QStringLiteral("smarthome_analyzer_") +
                              (wide ? QStringLiteral("wide_") : QStringLiteral("stacked_")) +
                              (twoFour ? QStringLiteral("24_") : QString()) + screens::themeName(dark),
                          300);
            }
        }
    }

    // The chart with the pointer on the own network's hill.
    for (const bool dark : {false, true}) {
        auto *chart = new WifiSpectrumChart;
        QList<QJsonObject> fiveGhz;
        for (const QJsonValue &v : wifi.value(QStringLiteral("spectrum")).toArray())
            if (v.toObject().value(QStringLiteral("band")).toString() == QLatin1String("5 GHz"))
                fiveGhz << v.toObject();
        chart->setData(fiveGhz, QStringLiteral("5 GHz"), 52, QStringLiteral("excellent"));
        QWidget *stage = ctx.stage(chart, dark, QSize(640, 380));
        stage->show();
        screens::Context::settle(100);
        const SpectrumGeometry geometry(QSizeF(chart->plot()->size()), chart->span(), false);
        chart->setHover(QPointF(geometry.x(37), geometry.y(-70)));
        ctx.shoot(stage, QStringLiteral("smarthome_chart_hover_") + screens::themeName(dark), 100);
    }

    // The picker with its network menu open below it.
    QList<QJsonObject> networks;
    {
        struct NetClient : EngineClient
        {
            using EngineClient::EngineClient;
            QCoro::Task<QJsonObject> get() { return homeNetworks(); }
        } client(ctx.client().base());
        for (const QJsonValue &v : testing::await(client.get()).value(QStringLiteral("networks")).toArray())
            networks << v.toObject();
    }
    for (const bool dark : {false, true}) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        auto *picker = new NetworkPicker;
        picker->setData(
            networks, QStringLiteral("net-home"), [](QString) {}, [] {});
        column->addWidget(picker);
        auto *menuShot = new QLabel;
        column->addWidget(menuShot);
        column->addStretch(1);
        QWidget *stage = ctx.stage(box, dark, QSize(720, 520));
        stage->show();
        screens::Context::settle(100);
        QMenu *menu = picker->buildNetworkMenu();
        menu->adjustSize();
        menuShot->setPixmap(menu->grab());
        menu->deleteLater();
        ctx.shoot(stage, QStringLiteral("smarthome_picker_open_") + screens::themeName(dark));
    }
    forceReduceMotion(std::nullopt);
}
