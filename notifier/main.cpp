// The notifier: started by the engine to post a notification, or to report the Wi-Fi link and the
// permissions.

#include "desktop_location.h"
#include "freedesktop_notifications.h"
#include "main_program.h"
#include "networkmanager_wifi.h"
#include "notifier.h"
#include "report.h"

#include <QCoreApplication>

using namespace vantel::notifier;

int main(int argc, char *argv[])
{
    // The application object comes first: the timers, the D-Bus connections and
    // applicationDirPath() depend on it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantel_notifier"));

    // These three are declared before the notifier and so outlive it, which matters because the
    // platform carries only their addresses.
    FreedesktopNotificationCenter center;
    DesktopLocationManager location;
    NetworkManagerWifi wifi;
    const QString program = mainProgramPath(QCoreApplication::applicationDirPath());

    Platform platform;
    platform.center = &center;
    platform.location = &location;
    platform.wifi = &wifi;
    platform.openMainProgram = [program] { openMainProgram(program); };
    platform.print = &printToStdout;

    Notifier notifier(platform);
    // Queued, so that exit is called from within the event loop; called before exec() it would
    // have no effect.
    QObject::connect(
        &notifier, &Notifier::finished, &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    notifier.start(QCoreApplication::arguments());
    return app.exec();
}
