#include "core/engine/listener_check.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#if defined(__linux__)
#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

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

#if defined(__linux__)
namespace {

enum class Asked { Found, Missing, CannotAsk };

// Asks the kernel's socket diagnostics for the one TCP socket (own end: address:peerPort, other end:
// address:localPort) of a family. The kernel looks it up in its hash instead of listing every socket.
Asked askKernel(int fd, int family, const quint32 address[4], quint16 localPort, quint16 peerPort, unsigned &uid)
{
    struct Request
    {
        nlmsghdr header;
        inet_diag_req_v2 body;
    } request;
    std::memset(&request, 0, sizeof request);
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.body.sdiag_family = quint8(family);
    request.body.sdiag_protocol = IPPROTO_TCP;
    request.body.idiag_states = ~0u;
    request.body.id.idiag_sport = htons(peerPort);
    request.body.id.idiag_dport = htons(localPort);
    std::memcpy(request.body.id.idiag_src, address, sizeof request.body.id.idiag_src);
    std::memcpy(request.body.id.idiag_dst, address, sizeof request.body.id.idiag_dst);
    request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent;
    do
        sent = ::sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel);
    while (sent < 0 && errno == EINTR);
    if (sent != ssize_t(sizeof request))
        return Asked::CannotAsk;

    alignas(nlmsghdr) char answer[8192];
    ssize_t got;
    do
        got = ::recv(fd, answer, sizeof answer, 0);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return Asked::CannotAsk;
    int left = int(got);
    for (auto *h = reinterpret_cast<nlmsghdr *>(answer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
        if (h->nlmsg_type == NLMSG_ERROR) {
            if (h->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr)))
                return Asked::CannotAsk;
            const int error = -static_cast<const nlmsgerr *>(NLMSG_DATA(h))->error;
            return error == ENOENT ? Asked::Missing : Asked::CannotAsk;
        }
        if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
            continue;
        const auto *found = static_cast<const inet_diag_msg *>(NLMSG_DATA(h));
        // Without a connected socket the kernel may answer with the listening one, which is not the far end.
        if (found->idiag_family != family || found->idiag_state == TCP_LISTEN || found->idiag_state == TCP_TIME_WAIT ||
            ntohs(found->id.idiag_sport) != peerPort || ntohs(found->id.idiag_dport) != localPort ||
            std::memcmp(found->id.idiag_src, address, sizeof found->id.idiag_src) != 0 ||
            std::memcmp(found->id.idiag_dst, address, sizeof found->id.idiag_dst) != 0)
            return Asked::Missing;
        uid = found->idiag_uid;
        return Asked::Found;
    }
    return Asked::CannotAsk;
}

} // namespace
#endif

std::optional<unsigned> loopbackPeerUid(quint16 localPort, quint16 peerPort)
{
#if defined(__linux__)
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd >= 0) {
        timeval wait{1, 0}; // the kernel answers at once; never hang a request on it
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        // 127.0.0.1; the same as an IPv4-mapped IPv6 address; and ::1.
        const quint32 v4[4] = {htonl(INADDR_LOOPBACK), 0, 0, 0};
        const quint32 mapped[4] = {0, 0, htonl(0xffff), htonl(INADDR_LOOPBACK)};
        const quint32 v6[4] = {0, 0, 0, htonl(1)};
        const struct
        {
            int family;
            const quint32 *address;
        } asks[] = {{AF_INET, v4}, {AF_INET6, mapped}, {AF_INET6, v6}};
        bool answered = true;
        for (const auto &ask : asks) {
            unsigned uid = 0;
            const Asked asked = askKernel(fd, ask.family, ask.address, localPort, peerPort, uid);
            if (asked == Asked::Found) {
                ::close(fd);
                return uid;
            }
            if (asked == Asked::CannotAsk) {
                answered = false;
                break; // the tables tell instead; asking again on this socket would only wait again
            }
        }
        ::close(fd);
        if (answered)
            return std::nullopt;
    }
#endif
    return loopbackPeerUidFromTables(localPort, peerPort);
}

std::optional<unsigned> loopbackPeerUidFromTables(quint16 localPort, quint16 peerPort, const QStringList &tables)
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
