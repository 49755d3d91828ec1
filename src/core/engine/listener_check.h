#pragma once

#include <QStringList>

#include <optional>


namespace vantel {

// The owner of the far end of a connection to a loopback port: the socket whose own end is (loopback, peerPort)
// and whose other end is (loopback, localPort). None when there is no such connected socket (a listening socket or
// one in TIME_WAIT, which names no owner, is not the far end). Asks the kernel for that one socket; where it can't
// be asked, reads the socket tables.
std::optional<unsigned> loopbackPeerUid(quint16 localPort, quint16 peerPort);

// The same, read from socket tables in the /proc/net/tcp form (the whole table is read: on a busy machine that
// costs the kernel a walk over every socket).
std::optional<unsigned> loopbackPeerUidFromTables(quint16 localPort, quint16 peerPort,
                                                  const QStringList &tables = {QStringLiteral("/proc/net/tcp"),
                                                                               QStringLiteral("/proc/net/tcp6")});

} // namespace vantel
