// Paint time per frame of the Wi-Fi spectrum chart during its grow animation: a band of 40 networks (the own
// one, two of the router's and 37 neighbours spread over the band), at 1x, every frame of the 900 ms growth
// at 60 Hz plus the frames with the peak labels and a tooltip. Run headless:
//   QT_QPA_PLATFORM=offscreen bench_spectrum [rounds]

#include "features/smarthome/spectrum_chart.h"
#include "features/smarthome/spectrum_model.h"
#include "kit/theme/app_theme.h"
#include "kit/widgets/kit_paint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vantel;
using namespace vantel::smarthome;

namespace {

QList<QJsonObject> band(bool twoFour)
{
    QList<QJsonObject> networks;
    const int first = twoFour ? 1 : 32, last = twoFour ? 13 : 68;
    for (int i = 0; i < 40; ++i) {
        const int channel = first + (i * 7) % (last - first + 1);
        networks << QJsonObject{
            {QStringLiteral("ssid"), QStringLiteral("Network %1").arg(i)},
            {QStringLiteral("bssid"), QStringLiteral("02:00:00:00:00:%1").arg(i, 2, 10, QLatin1Char('0'))},
            {QStringLiteral("band"), twoFour ? QStringLiteral("2.4 GHz") : QStringLiteral("5 GHz")},
            {QStringLiteral("channel"), channel},
            {QStringLiteral("width_mhz"), QJsonValue(i % 3 == 0 ? 80 : (i % 3 == 1 ? 40 : 20))},
            {QStringLiteral("dbm"), -42 - (i * 13) % 50},
            {QStringLiteral("mine"), i == 0},
            {QStringLiteral("yours"), i == 1 || i == 2}};
    }
    return networks;
}

// CPU time of this thread, so that a busy machine's waits stay out of the figure.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void report(const char *what, const char *kind, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double v : times)
        sum += v;
    std::printf("%-40s %-34s mean %6.3f  median %6.3f  p95 %6.3f  max %6.3f ms/frame (%zu frames)\n", what,
                kind, sum / double(times.size()), times[times.size() / 2],
                times[size_t(double(times.size()) * 0.95)], times.back(), times.size());
}

void run(const char *what, bool twoFour, int rounds)
{
    const QList<QJsonObject> networks = band(twoFour);
    const QString bandName = twoFour ? QStringLiteral("2.4 GHz") : QStringLiteral("5 GHz");
    const SpectrumPalette palette = SpectrumPalette::forTheme(false);
    QImage image(640, WifiSpectrumChart::kPlotHeight, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    // The frames of one growth at 60 Hz, the eased value as the painter gets it, then a few still frames with
    // the labels and a hover.
    std::vector<double> grows;
    for (int ms = 0; ms <= WifiSpectrumChart::kGrowMs; ms += 16)
        grows.push_back(kit::easeOutCubic(double(ms) / WifiSpectrumChart::kGrowMs));
    grows.push_back(1.0);
    std::vector<double> times, cpu, rising;
    auto frame = [&](double grow, bool hover) {
        SpectrumScene scene =
            sceneFor(networks, bandName, std::nullopt, twoFour ? 11 : 52, QStringLiteral("good"), grow);
        if (hover)
            scene.hover = QPointF(200, 220);
        image.fill(palette.surface);
        QPainter p(&image);
        paintSpectrum(p, QSizeF(image.size()), scene, palette);
    };
    frame(1, true); // fonts and caches out of the figure
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i <= grows.size(); ++i) {
            QElapsedTimer t;
            const double c0 = cpuMs();
            t.start();
            if (i < grows.size())
                frame(grows[i], false);
            else
                frame(1, true);
            times.push_back(double(t.nsecsElapsed()) / 1e6);
            cpu.push_back(cpuMs() - c0);
            if (i < grows.size() && grows[i] <= 0.85)
                rising.push_back(cpu.back());
        }
    }
    report(what, "wall", times);
    report(what, "cpu", cpu);
    report(what, "cpu, hills rising (no labels yet)", rising);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppTheme::loadFonts();
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    run("spectrum 640x290, 40 networks, 5 GHz", false, rounds);
    run("spectrum 640x290, 40 networks, 2.4 GHz", true, rounds);
    return 0;
}
