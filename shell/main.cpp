/*
 * Starts the application: it claims the single-instance role, builds the window, loads the
 * interface into it and runs the event loop. A failed load ends the run with code 1 before the
 * loop starts.
 */
#include "main_window.h"
#include "single_instance.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantel Antivirus"));
    QApplication::setOrganizationName(QStringLiteral("Vantel"));
    QApplication::setQuitOnLastWindowClosed(true);

    // A second start hands over to the running one, which comes to the front.
    vantel::shell::SingleInstance instance;
    // Only a completed hand-over ends this start; when the claim is unavailable the program runs
    // on without it.
    if (instance.claim() == vantel::shell::SingleInstance::Claim::HandedOver)
        return 0;

    vantel::shell::MainWindow window;
    QObject::connect(&instance, &vantel::shell::SingleInstance::activationRequested, &window,
                     [&window] { vantel::shell::bringToFront(&window); });
    const QString error = vantel::shell::startInterface(window, QCoreApplication::applicationDirPath());
    if (!error.isEmpty()) {
        std::fprintf(stderr, "vantel_antivirus: %s\n", qPrintable(error));
        return 1;
    }
    return app.exec();
}
