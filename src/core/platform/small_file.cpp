#include "core/platform/small_file.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantel {

std::optional<QByteArray> readSmallRegularFile(const QString &path, qint64 limit)
{
    // Opened without blocking, so a pipe in the file's place cannot hold us up; what it is, is asked of the
    // opened file itself.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit) {
        out = readAtMost(fd, limit);
    }
    ::close(fd);
    return out;
}

std::optional<QByteArray> readAtMost(int fd, qint64 limit)
{
    QByteArray bytes(limit + 1, Qt::Uninitialized);
    qint64 total = 0;
    while (total <= limit) {
        const ssize_t n = ::read(fd, bytes.data() + total, static_cast<size_t>(bytes.size() - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        total += n;
    }
    if (total > limit)
        return std::nullopt;
    bytes.truncate(total);
    return bytes;
}

} // namespace vantel
