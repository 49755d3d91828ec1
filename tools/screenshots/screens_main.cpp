// vantel_screens OUT_DIR [--scale N] [AREA...]: renders every registered screen (or only the named areas) to PNG
// files in OUT_DIR, headless. --list prints the areas.

#include "screen_registry.h"

#include "kit/widgets/kit_style.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

#include <algorithm>

namespace {
QtMessageHandler g_previous = nullptr;

// The offscreen platform says at every window that it cannot raise it or pass size hints on; that is no news.
void quietOffscreen(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    g_previous(type, context, message);
}
} // namespace

int main(int argc, char **argv)
{
    g_previous = qInstallMessageHandler(quietOffscreen);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vantel::kit::installAppStyle(); // the application's own style, as the shell installs it
    QStringList args = app.arguments().mid(1);
    auto &entries = screens::registry();
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.name < b.name; });

    QTextStream out(stdout);
    if (args.contains(QStringLiteral("--list"))) {
        for (const auto &e : entries)
            out << e.name << '\n';
        return 0;
    }
    qreal scale = 1.0;
    const int scaleAt = args.indexOf(QStringLiteral("--scale"));
    if (scaleAt >= 0 && scaleAt + 1 < args.size()) {
        scale = std::clamp(args[scaleAt + 1].toDouble(), 1.0, 4.0);
        args.remove(scaleAt, 2);
    }
    if (args.isEmpty()) {
        QTextStream(stderr) << "usage: vantel_screens OUT_DIR [--scale N] [AREA...] | --list\n";
        return 2;
    }
    const QString outDir = args.takeFirst();
    if (!QDir().mkpath(outDir)) {
        QTextStream(stderr) << "cannot create " << outDir << '\n';
        return 1;
    }

    screens::Context ctx(outDir, scale);
    int ran = 0;
    for (const auto &e : entries) {
        if (!args.isEmpty() && !args.contains(e.name))
            continue;
        ++ran;
        try {
            e.render(ctx);
        } catch (const std::exception &error) {
            QTextStream(stderr) << e.name << ": " << error.what() << '\n';
            return 1;
        }
    }
    out << ran << " areas, " << ctx.written() << " pictures in " << QDir(outDir).absolutePath() << '\n';
    return ctx.failed() == 0 && ran > 0 ? 0 : 1;
}
