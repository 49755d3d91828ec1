// Paint time of the title bar at the window's width: a resting frame, and a frame while the busy bar runs (the bar
// repaints the whole header 60 times a second then). Prints the mean per frame over a few hundred frames.

#include "kit/theme/app_theme.h"
#include "kit/theme/theme_controller.h"
#include "kit/widgets/command_header.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

using namespace vantel;

namespace {

double meanPaintMs(QWidget &widget, int frames)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    widget.render(&image); // warm-up: fonts, glyph caches, the shadow
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i) {
        image.fill(Qt::transparent);
        widget.render(&image);
    }
    return double(timer.nsecsElapsed()) / 1e6 / frames;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    ThemeController theme(home.filePath(QStringLiteral("ui.json")), ThemeMode::Dark, true);
    QTextStream out(stdout);
    constexpr int kFrames = 400;
    for (bool dark : {true, false}) {
        QWidget root;
        AppTheme::apply(&root, dark);
        auto *header = new CommandHeader(nullptr, &theme, &root);
        header->setTitle(QStringLiteral("Protection"), QStringLiteral("Real-time shield, scans and threat history"));
        header->setState(ProtectionState::Protected);
        header->resize(1240, header->height());
        root.resize(header->size());
        const double resting = meanPaintMs(*header, kFrames);
        header->setBusy(true);
        const double busy = meanPaintMs(*header, kFrames);
        out << (dark ? "dark " : "light") << ": resting " << QString::number(resting, 'f', 3) << " ms, busy "
            << QString::number(busy, 'f', 3) << " ms per frame (" << kFrames << " frames, 1240 x "
            << header->height() << ")\n";
    }
    return 0;
}
