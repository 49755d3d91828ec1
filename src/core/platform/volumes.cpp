/*
 * Looks up the device id of each path with stat() and compares the two ids.
 */
#include "core/platform/volumes.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace vantel {

std::optional<quint64> volumeOf(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return std::nullopt;
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(QDir::cleanPath(path)).constData(), &info) != 0)
        return std::nullopt;
    return quint64(info.st_dev);
}

std::optional<bool> sameVolume(const QString &a, const QString &b)
{
    const std::optional<quint64> first = volumeOf(a);
    const std::optional<quint64> second = volumeOf(b);
    // One unknown id makes the answer empty, not false, so callers must tell "unknown" from
    // "different".
    if (!first || !second)
        return std::nullopt;
    return *first == *second;
}

} // namespace vantel
