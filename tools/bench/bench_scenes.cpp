// Mean paint time per frame of the animated scenes at their real sizes, rendered offscreen. Run headless:
//   QT_QPA_PLATFORM=offscreen bench_scenes [frames]

#include "kit/scenes/guard_model.h"
#include "kit/scenes/mongoose_patrol.h"
#include "kit/scenes/pattern_background.h"
#include "kit/scenes/pattern_mesh.h"
#include "kit/scenes/shield_guard.h"
#include "kit/widgets/state_shield.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <cstdio>
#include <functional>

using namespace vantel;

namespace {

// Runs `frame` n times and prints the mean in milliseconds.
void measure(const char *what, int frames, const std::function<void(int)> &frame)
{
    frame(0); // warm caches and lazy set-up out of the figure
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= frames; ++i)
        frame(i);
    const double mean = double(timer.nsecsElapsed()) / 1e6 / frames;
    std::printf("%-52s %8.3f ms/frame (%d frames)\n", what, mean, frames);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 400;

    // The patrol strip: 1000 × 64, the figure walking and sniffing, a frame of 1/60 s each time.
    {
        MongoosePatrol patrol(nullptr, UniformSource(1));
        patrol.resize(1000, MongoosePatrol::kHeight);
        patrol.setDescription(true, {}, QString());
        QImage image(patrol.size(), QImage::Format_ARGB32_Premultiplied);
        qint64 t = 1000;
        patrol.tickAt(t);
        measure("patrol strip 1000x64 (step + paint)", frames, [&](int) {
            patrol.tickAt(t += 16667);
            image.fill(Qt::transparent);
            patrol.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        });
    }

    // The shield guard on the dashboard: 210 px scene, threats, bursts, force field and sparks at full activity.
    {
        GuardModel model(UniformSource(2));
        const double size = 210, inner = 0.44 * size, outer = 0.72 * size;
        const int side = int(2 * (outer + 24));
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < 300; ++i) // into the steady state: several threats, hits and sparks
            model.advance(GuardSides::Around, 1.0 / 60, inner);
        measure("shield guard 210 px (step + paint)", frames, [&](int) {
            model.advance(GuardSides::Around, 1.0 / 60, inner);
            image.fill(Qt::transparent);
            QPainter p(&image);
            paintGuard(p, QPointF(side / 2.0, side / 2.0), model, inner, outer, QColor(0xFF19C7B5), true);
        });
    }

    // The same scene as the dashboard shows it: the state shield moved by the recoil, the threats over it.
    {
        QWidget panel;
        panel.resize(420, 420);
        auto *shield = new StateShield(ProtectionState::Protected, 210, false);
        auto *guard = new ShieldGuard(shield, 210, 0.44 * 210, 0.72 * 210, GuardSides::Around, true, &panel,
                                      UniformSource(3));
        guard->move(105, 105);
        panel.show();
        QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
        qint64 t = 0;
        for (int i = 0; i < 300; ++i)
            guard->tickAt(t += 16);
        // Paced like the display (a frame every 16 ms, the wait not counted), so the shield's own 83 ms picture
        // refreshes fall into the mean as they would on screen.
        const int paced = std::min(frames, 240);
        qint64 spent = 0;
        QElapsedTimer timer;
        for (int i = 0; i < paced; ++i) {
            timer.start();
            guard->tickAt(t += 16);
            image.fill(Qt::transparent);
            panel.render(&image);
            const qint64 used = timer.nsecsElapsed();
            spent += used;
            QThread::usleep(qMax<qint64>(0, 16000 - used / 1000));
        }
        std::printf("%-52s %8.3f ms/frame (%d frames at 60 Hz)\n", "shield guard 210 px with its shield (widget render)",
                    double(spent) / 1e6 / paced, paced);
    }

    // The backdrop at the window's size.
    {
        PatternBackground background;
        background.resize(1240, 800);
        background.setTint(QColor(0xFF2BD49A));
        QImage image(background.size(), QImage::Format_ARGB32_Premultiplied);
        measure("background 1240x800, still (cached frame)", frames,
                [&](int) { background.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground); });
        background.setTint(QColor(0xFFFF5C6C));
        measure("background 1240x800, during the colour fade", frames, [&](int i) {
            background.fadeTickAt(qint64(i % 899));
            background.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        });
        measure("background mesh drawn afresh (size or colour change)", std::max(1, frames / 10), [&](int) {
            image.fill(Qt::transparent);
            QPainter p(&image);
            pattern::paintMesh(p, QSizeF(1240, 800), QColor(0xFF1E9BF0), QColor(0xFFFF5C6C), true);
        });
    }
    return 0;
}
