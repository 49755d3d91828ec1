#include "main_window.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantel Antivirus"));
    QApplication::setOrganizationName(QStringLiteral("Vantel"));
    QApplication::setQuitOnLastWindowClosed(true);

    vantel::shell::MainWindow window;
    const QString error = vantel::shell::startInterface(window, QCoreApplication::applicationDirPath());
    if (!error.isEmpty()) {
        std::fprintf(stderr, "vantel_antivirus: %s\n", qPrintable(error));
        return 1;
    }
    return app.exec();
}
