// standin_account_site: the stand-in account web service as a program, for trying the account screens by hand
// against a build whose site address is http://127.0.0.1:<port>.

#include "standin_account.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

// Reads the port from the command line, starts the account site on it and runs the event loop
// until the program ends. Accounts live in memory, so they are gone after a restart. Sign-in codes
// reach the person testing through standard output.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("standin_account_site"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Stand-in for the Vantel account web service (in-memory accounts; sends no e-mail: the "
        "codes are printed here)."));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"),
                                  QStringLiteral("Port to listen on (loopback only)."),
                                  QStringLiteral("port"), QStringLiteral("47380"));
    parser.addOption(portOption);
    parser.process(app);

    standin::AccountSite site;
    site.setCodeObserver([](const QString &email, const QString &code) {
        std::printf("code for %s: %s\n", qPrintable(email), qPrintable(code));
        // Output to a pipe or file is held in a buffer, so without the flush a code could show up
        // late.
        std::fflush(stdout);
    });
    const quint16 port = site.start(static_cast<quint16>(parser.value(portOption).toUInt()));
    // Port 0 is how start() reports failure; the message repeats the text as typed.
    if (port == 0) {
        std::fprintf(stderr, "standin_account_site: cannot listen on 127.0.0.1:%s\n",
                     qPrintable(parser.value(portOption)));
        return 1;
    }
    std::printf("standin_account_site: listening on %s\n", qPrintable(site.url().toString()));
    std::fflush(stdout);
    return app.exec();
}
