#include "core/engine/listener_check.h"

#include <QFile>

#include <unistd.h>

namespace vantel {

namespace {
// Local addresses that take a connection to 127.0.0.1: 127.0.0.1 itself and the wildcard, in IPv4 form or
// (in the IPv6 table) as the wildcard or the IPv4-mapped loopback.
bool coversLoopback(const QByteArray &hexAddress)
{
    static const QByteArrayList accepted = {
        "0100007F", "00000000", "00000000000000000000000000000000",
        "0000000000000000FFFF00000100007F"};
    return accepted.contains(hexAddress.toUpper());
}
} // namespace

QList<unsigned> loopbackListenerUids(quint16 port, const QStringList &tables)
{
    QList<unsigned> uids;
    for (const QString &path : tables) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
            const QList<QByteArray> f = lines.at(i).simplified().split(' ');
            if (f.size() < 8 || f.at(3) != "0A")
                continue;
            const QList<QByteArray> local = f.at(1).split(':');
            if (local.size() != 2)
                continue;
            bool ok = false;
            const uint localPort = local.at(1).toUInt(&ok, 16);
            if (!ok || localPort != port || !coversLoopback(local.at(0)))
                continue;
            const uint uid = f.at(7).toUInt(&ok);
            if (ok)
                uids << uid;
        }
    }
    return uids;
}

bool loopbackListenerIsForeign(quint16 port, const QStringList &tables)
{
    for (unsigned uid : loopbackListenerUids(port, tables))
        if (uid != 0 && uid != static_cast<unsigned>(::getuid()))
            return true;
    return false;
}

} // namespace vantel
