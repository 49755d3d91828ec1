// Mean paint time per frame of the animated shared controls at their real sizes, offscreen: the state shield
// (hero size, and the scan panel's size with its comet) and the breathing brand tile.

#include "kit/widgets/brand_marks.h"
#include "kit/widgets/state_shield.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <functional>

using namespace vantel;

namespace {

double meanMs(QWidget &w, int frames, const std::function<void(int)> &step)
{
    QImage image(w.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // One frame first so caches are warm, as they are on screen.
    w.render(&image);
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

    StateShield hero(ProtectionState::Protected, 180, false);
    hero.resize(hero.sizeHint());
    std::printf("state shield 180, beat:          %.2f ms/frame\n",
                meanMs(hero, frames, [&](int i) { hero.setBeat((i % 34) / 34.0); }));

    StateShield scan(ProtectionState::Checking, 150, true);
    scan.resize(scan.sizeHint());
    std::printf("state shield 150, beat + comet:  %.2f ms/frame\n", meanMs(scan, frames, [&](int i) {
                    scan.setBeat((i % 34) / 34.0);
                    scan.setSweep((i % 132) / 132.0);
                }));

    BrandTile tile(72);
    tile.resize(tile.sizeHint());
    std::printf("brand tile 72:                   %.2f ms/frame\n", meanMs(tile, frames, [](int) {}));
    return 0;
}
