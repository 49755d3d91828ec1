#pragma once

#include <QStringList>

#include <optional>


namespace vantel {

// Who owns the sockets that listen on a loopback port: read from the kernel's socket tables.
// Empty when no listening socket that would take a connection to 127.0.0.1 on that port is found.
QList<unsigned> loopbackListenerUids(quint16 port, const QStringList &tables = {
                                                                   QStringLiteral("/proc/net/tcp"),
                                                                   QStringLiteral("/proc/net/tcp6")});

// True when a listener on that port is owned by another user than this process's or root.
bool loopbackListenerIsForeign(quint16 port, const QStringList &tables);

// The owner of the far end of a connection to a loopback port: the socket whose own end is (loopback, peerPort)
// and whose other end is (loopback, localPort). None when the tables hold no such socket.
std::optional<unsigned> loopbackPeerUid(quint16 localPort, quint16 peerPort,
                                        const QStringList &tables = {QStringLiteral("/proc/net/tcp"),
                                                                     QStringLiteral("/proc/net/tcp6")});

} // namespace vantel
