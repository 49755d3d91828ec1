// Mean paint time per frame of the junk scan's live progress at 1x, offscreen: the whole view (ring with its
// glow, arc and comet, the sliding headline, the step bar and the gliding total) as one frame of the clock
// moves it, and the ring alone. Then the CPU the card costs while it sits untouched: not scanned and listed,
// and listed with the status line's pulsing dot (a piece of the shared card) stopped, which leaves the card's
// own share.

#include "core/engine/engine_client.h"
#include "features/cleanup/junk_card.h"
#include "features/cleanup/junk_palette.h"
#include "features/cleanup/junk_scan_progress.h"
#include "kit/theme/app_theme.h"
#include "kit/widgets/feature_card.h"
#include "kit/widgets/frame_ticker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>

#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include "standin_engine.h"

#include <cstdio>
#include <ctime>
#include <functional>

using namespace vantel;

namespace {

double meanMs(QWidget &w, qreal scale, int frames, const std::function<void(int)> &step)
{
    QImage image((QSizeF(w.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    w.render(&image); // warm caches, as on screen
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i) {
        step(i);
        image.fill(Qt::transparent);
        w.render(&image);
    }
    return double(timer.nsecsElapsed()) / 1e6 / frames;
}

// CPU time the process uses while a widget sits shown and untouched for a while.
double idleCpuMs(int ms)
{
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
    const std::clock_t start = std::clock();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
}

void idleFigures()
{
    QTemporaryDir home;
    qputenv("VANTEL_HOME", home.path().toUtf8());
    standin::Engine engine(home.path());
    const quint16 port = engine.start();
    EngineClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    const int ms = 5000;
    {
        QWidget page;
        AppTheme::apply(&page, false);
        page.resize(948, 700);
        page.show();
        std::printf("idle, empty page:          %.0f ms CPU over %d s\n", idleCpuMs(ms), ms / 1000);
    }
    {
        QWidget page;
        AppTheme::apply(&page, false);
        auto *card = new JunkCard(&client, &page);
        card->resize(948, 700);
        page.resize(948, 700);
        page.show();
        std::printf("idle, junk card not scanned: %.0f ms CPU over %d s\n", idleCpuMs(ms), ms / 1000);
        QEventLoop wait;
        QObject::connect(card, &JunkCard::scanEnded, &wait, &QEventLoop::quit);
        engine.setPace(0);
        card->setMode(QStringLiteral("deep"));
        QTimer::singleShot(0, card, [card] { (void)card->load(); });
        wait.exec();
        card->resize(948, 1100);
        page.resize(948, 1100);
        std::printf("idle, junk card listed:      %.0f ms CPU over %d s\n", idleCpuMs(ms), ms / 1000);
        std::printf("frame callbacks while listed: %d\n", FrameTicker::instance().count());
        for (PulseDot *dot : card->findChildren<PulseDot *>())
            dot->hide();
        std::printf("idle, listed, kit status pulse stopped: %.0f ms CPU over %d s\n", idleCpuMs(ms),
                    ms / 1000);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int frames = 300;
    for (const bool dark : {false, true}) {
        QWidget page;
        AppTheme::apply(&page, dark);
        auto *view = new junk::JunkScanProgress(nullptr, &junk::iconFor, &page);
        view->take(QJsonObject{{"scanning", true},
                               {"steps", 12},
                               {"step", 5},
                               {"category", "Developer caches"},
                               {"key", "dev_caches"},
                               {"path", "/Users/sam/.npm/_cacache/content-v2/sha512/3f/9a"},
                               {"found", 3221225472.0}});
        page.resize(860, 230);
        view->resize(860, 230);
        page.show();
        QApplication::processEvents();
        const char *theme = dark ? "dark " : "light";
        std::printf("junk scan view 860x230, %s, 1x: %.2f ms/frame\n", theme,
                    meanMs(*view, 1.0, frames, [&](int i) { view->setPhase((i % 144) / 144.0); }));
        std::printf("junk scan ring 188,     %s, 1x: %.2f ms/frame\n", theme,
                    meanMs(*view->ring(), 1.0, frames, [&](int i) { view->setPhase((i % 144) / 144.0); }));
        std::printf("junk scan view 860x230, %s, 2x: %.2f ms/frame\n", theme,
                    meanMs(*view, 2.0, frames, [&](int i) { view->setPhase((i % 144) / 144.0); }));
    }
    idleFigures();
    return 0;
}
