#include "core/engine/listener_check.h"

#include <QFile>


namespace vantel {

namespace {
// A loopback address in the tables' hex form: 127.0.0.1 in IPv4, or IPv4-mapped, or ::1.
bool isLoopback(const QByteArray &hexAddress)
{
    const QByteArray a = hexAddress.toUpper();
    return a == "0100007F" || a == "0000000000000000FFFF00000100007F" || a == "00000000000000000000000001000000";
}

// "ADDRESS:PORT" in hex; false when it is not that.
bool splitEnd(const QByteArray &end, QByteArray &address, uint &port)
{
    const QList<QByteArray> parts = end.split(':');
    if (parts.size() != 2)
        return false;
    bool ok = false;
    port = parts.at(1).toUInt(&ok, 16);
    address = parts.at(0);
    return ok;
}
} // namespace

std::optional<unsigned> loopbackPeerUid(quint16 localPort, quint16 peerPort, const QStringList &tables)
{
    for (const QString &path : tables) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> f = lines.at(i).simplified().split(' ');
            // Listening sockets and connections in TIME_WAIT (which name no owner) are not the far end.
            if (f.size() < 8 || f.at(3) == "0A" || f.at(3) == "06")
                continue;
            QByteArray ownAddress, otherAddress;
            uint ownPort = 0, otherPort = 0;
            if (!splitEnd(f.at(1), ownAddress, ownPort) || !splitEnd(f.at(2), otherAddress, otherPort))
                continue;
            if (ownPort != peerPort || otherPort != localPort || !isLoopback(ownAddress) || !isLoopback(otherAddress))
                continue;
            bool ok = false;
            const uint uid = f.at(7).toUInt(&ok);
            if (ok)
                return uid;
        }
    }
    return std::nullopt;
}

} // namespace vantel
