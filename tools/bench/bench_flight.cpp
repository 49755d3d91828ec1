// Paint time of the progress dialog's flight scene at the dialog's size (380 × 220), offscreen, over a few hundred
// frames of a run: resting, take-off, flight and landing. Prints the mean and the slowest frame per density and
// theme. Target: a mean under 6 ms a frame.

#include "kit/theme/shield_colors.h"
#include "kit/scenes/mongoose_flight.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vantel;

namespace {

struct Figures
{
    double meanMs;
    double worstMs;
    double medianMs;
};

Figures measure(qreal ratio, bool dark, int frames)
{
    const QSizeF size(380, 220);
    QImage target((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    flight::Flight model;
    const ShieldColors &colors = dark ? ShieldColors::dark() : ShieldColors::light();
    std::vector<double> times;
    times.reserve(size_t(frames));
    QElapsedTimer timer;
    for (int i = 0; i < frames; ++i) {
        // Flying for the first two thirds, then done: the mascot drifts back and lands.
        const bool done = i > frames * 2 / 3;
        model.step(done, 1.0 / 60);
        target.fill(Qt::transparent);
        timer.start();
        {
            QPainter painter(&target);
            painter.setRenderHint(QPainter::Antialiasing);
            flight::paintFlight(painter, size, model, colors, dark, 24);
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double t : times)
        sum += t;
    return {sum / double(times.size()), sorted.back(), sorted[sorted.size() / 2]};
}

// The mascot alone, as the scene draws it, solid and as an afterimage.
double measureFigure(double opacity, int frames)
{
    QImage target(380, 220, QImage::Format_ARGB32_Premultiplied);
    flight::Flight model;
    QElapsedTimer timer;
    double total = 0;
    for (int i = 0; i < frames; ++i) {
        model.step(false, 1.0 / 60);
        target.fill(Qt::transparent);
        timer.start();
        {
            QPainter painter(&target);
            painter.setRenderHint(QPainter::Antialiasing);
            flight::paintFigure(painter, flight::poseOf(model), QPointF(290, 28), 0.98, {{0, opacity}});
        }
        total += double(timer.nsecsElapsed()) / 1e6;
    }
    return total / frames;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int frames = 400;
    measure(1, true, 30); // warm-up: fonts, gradients, first allocations
    std::printf("flight scene 380x220, %d frames (take-off, flight, landing)\n", frames);
    for (qreal ratio : {1.0, 2.0}) {
        for (bool dark : {true, false}) {
            const Figures f = measure(ratio, dark, frames);
            std::printf("  %.0fx %-5s mean %.3f ms  median %.3f ms  slowest %.3f ms  (target: mean < 6 ms)\n", ratio,
                        dark ? "dark" : "light", f.meanMs, f.medianMs, f.worstMs);
        }
    }
    std::printf("  mascot alone at 1x: solid %.3f ms, afterimage %.3f ms\n", measureFigure(1, frames),
                measureFigure(0.18, frames));
    return 0;
}
