/*
 * Puts a temporary VANTEL_HOME in force and takes it back afterwards, starts the engine and hands
 * its address to a client.
 */
#include "test_support.h"

#include <QTcpServer>

namespace testing {

DataHome::DataHome()
{
    // An unset variable and an empty one both read back as empty bytes, so the difference is kept
    // separately.
    m_hadPrevious = qEnvironmentVariableIsSet("VANTEL_HOME");
    m_previous = qgetenv("VANTEL_HOME");
    qputenv("VANTEL_HOME", m_dir.path().toLocal8Bit());
}

DataHome::~DataHome()
{
    if (m_hadPrevious)
        qputenv("VANTEL_HOME", m_previous);
    else
        qunsetenv("VANTEL_HOME");
}

EngineFixture::EngineFixture()
{
    // home is declared first: VANTEL_HOME is set before the engine starts and restored after
    // client and engine are gone.
    engine = std::make_unique<standin::Engine>(home.path());
    engine->start();
    client = std::make_unique<vantel::EngineClient>(url());
}

QUrl EngineFixture::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(engine->port()));
}

quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

} // namespace testing
