// vantelw: the stand-in engine as a program. Started by the interface with the argument "agent".

#include "core/engine/engine_client.h"
#include "standin_engine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantelw"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in for the Vantel engine (answers from memory only)."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("agent"), QStringLiteral("Run as the background agent."));
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on."), QStringLiteral("port"),
                                  QStringLiteral("47321"));
    parser.addOption(portOption);
    // Ends the program itself for --help or an option it does not know, so nothing below runs
    // then.
    parser.process(app);

    const QString dataDir = vantel::EngineClient::ensureDataDir();
    // Lives on the stack of main, so it lasts until exec() below returns.
    standin::Engine engine(dataDir);
    engine.setSlowAnswers(true);
    const quint16 port = engine.start(static_cast<quint16>(parser.value(portOption).toUInt()));
    // Port 0 stands for failure here. The exit code 1 lets whoever started the program see that it
    // never began to listen.
    if (port == 0) {
        std::fprintf(stderr, "vantelw: cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(portOption)));
        return 1;
    }
    return app.exec();
}
