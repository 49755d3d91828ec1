/*
 * Lets one running program per user own a local socket, and lets later starts send it a short
 * message instead of opening a second window. claim() prepares a private folder, takes a lock,
 * tries to reach a running program, and listens itself if none answers. In the listening program,
 * onConnection checks who is calling and what was sent before it emits activationRequested.
 */
#include "single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

#include <cerrno>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantel::shell {

namespace {

const QString kSocketName = QStringLiteral("vantel_antivirus.socket");
constexpr qint64 kMaxMessage = 64;

// The peer of a local connection runs as this user (the folder already keeps others out; this is the second
// lock).
bool peerIsThisUser(qintptr descriptor)
{
    struct ucred cred
    {
    };
    socklen_t length = sizeof(cred);
    // The kernel supplies these credentials, not the peer. If they cannot be read, the peer counts
    // as a stranger.
    if (getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == geteuid();
}

} // namespace

SingleInstance::SingleInstance(QString folder, QObject *parent) : QObject(parent), m_folder(std::move(folder))
{
    // Must be set before listen(), which creates the socket with these permissions.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Stays empty so that claim() reports Unavailable instead of using a folder at the file
    // system's root.
    if (runtime.isEmpty())
        return {};
    return runtime + QStringLiteral("/vantel");
}

QString SingleInstance::socketPath() const
{
    return m_folder + QLatin1Char('/') + kSocketName;
}

bool SingleInstance::preparePrivateFolder() const
{
    if (m_folder.isEmpty() || !QDir::isAbsolutePath(m_folder))
        return false;
    const QByteArray path = QFile::encodeName(m_folder);
    // An existing folder is fine here, as the checks below apply to it as well.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st
    {
    };
    // A real folder of this user's own, not a link to somewhere else.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    // Mode 0755 leaves 055 under the mask, so group and others lose their access; 0700 leaves 0
    // and needs no change.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

SingleInstance::Claim SingleInstance::claim(int connectTimeoutMs)
{
    if (!preparePrivateFolder())
        return Claim::Unavailable;
    // Two starts at the same moment: one after the other decides.
    QLockFile lock(m_folder + QStringLiteral("/vantel_antivirus.lock"));
    // Held until the function returns, so the next start finds this one already listening.
    if (!lock.tryLock(5000))
        return Claim::Unavailable;

    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (socket.waitForConnected(connectTimeoutMs)) {
        socket.write(kActivate);
        const bool sent = socket.waitForBytesWritten(connectTimeoutMs);
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState)
            socket.waitForDisconnected(connectTimeoutMs);
        if (sent)
            return Claim::HandedOver;
    }
    // Nobody answers: a socket left behind by an ended run goes.
    QLocalServer::removeServer(socketPath());
    // listen() fails while a socket file exists at the path, hence the removal first.
    if (!m_server.listen(socketPath()))
        return Claim::Unavailable;
    return Claim::First;
}

void SingleInstance::onConnection()
{
    // One signal may stand for several waiting connections, so all are taken.
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        // The socket deletes itself after disconnecting; the guard then reads as null.
        QPointer<QLocalSocket> guard(socket);
        auto check = [this, guard] {
            if (!guard)
                return;
            if (guard->bytesAvailable() > kMaxMessage) {
                guard->abort();
                return;
            }
            // An incomplete line waits for the next readyRead.
            if (!guard->canReadLine())
                return;
            const QByteArray line = guard->readLine(kMaxMessage);
            guard->disconnectFromServer();
            // readLine() keeps the line break, so it is part of the comparison.
            if (line == kActivate)
                emit activationRequested();
        };
        connect(socket, &QLocalSocket::readyRead, this, check);
        // What arrived with the connection itself.
        check();
    }
}

void bringToFront(QWidget *window)
{
    if (!window)
        return;
    // Only the minimized bit goes, so a maximized window stays maximized.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace vantel::shell
