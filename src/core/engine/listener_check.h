#pragma once

#include <QStringList>

#include <optional>


namespace vantel {

// The owner of the far end of a connection to a loopback port: the socket whose own end is (loopback, peerPort)
// and whose other end is (loopback, localPort). None when the tables hold no such socket.
std::optional<unsigned> loopbackPeerUid(quint16 localPort, quint16 peerPort,
                                        const QStringList &tables = {QStringLiteral("/proc/net/tcp"),
                                                                     QStringLiteral("/proc/net/tcp6")});

} // namespace vantel
