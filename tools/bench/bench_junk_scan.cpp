// Mean paint time per frame of the junk scan's live progress at 1x, offscreen: the whole view (ring with its glow,
// arc and comet, the sliding headline, the step bar and the gliding total) as one frame of the clock moves it, and
// the ring alone.

#include "features/cleanup/junk_palette.h"
#include "features/cleanup/junk_scan_progress.h"
#include "kit/theme/app_theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>

#include <cstdio>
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
    return 0;
}
