/*
 * Reads the drive and job maps that the engine sends as JSON and turns them into the names, lines
 * and icons the recovery page shows. The maps are taken as loosely filled: a missing or null key
 * ends in an empty text, a false flag or a fallback. The other helpers read their keys through
 * text() and flag() or repeat the same null test, and none of them keeps any state.
 */
#include "features/recovery/recovery_drives.h"

#include "core/engine/json_value.h"
#include "core/format/format.h"

#include <QJsonValue>
#include <QStringList>

namespace vantel {

namespace drives {

QString text(const QJsonObject &map, const QString &key)
{
    const QJsonValue value = map.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    return json::textOf(value);
}

bool flag(const QJsonObject &map, const QString &key)
{
    // A key that holds the number 1 or the text "true" also counts as false, since toBool converts
    // no other type.
    return map.value(key).toBool(false);
}

bool raw(const QJsonObject &drive)
{
    return text(drive, QStringLiteral("fs")) == QLatin1String("RAW");
}

QString subtitle(const QJsonObject &drive)
{
    // An unreadable drive gets this sentence alone, without kind or size.
    if (raw(drive))
        return QStringLiteral("macOS can't read it");
    QStringList parts;
    const QString kind = text(drive, QStringLiteral("kind"));
    if (flag(drive, QStringLiteral("internal")))
        parts << QStringLiteral("Built in");
    else if (kind == QLatin1String("image"))
        parts << QStringLiteral("Disk image");
    else
        parts << QStringLiteral("External");
    const QString media = text(drive, QStringLiteral("media"));
    // An image whose medium is also "Disk image" would otherwise read "Disk image · Disk image".
    if (!media.isEmpty() && media != QLatin1String("Disk image"))
        parts << media;
    const double size = drive.value(QStringLiteral("size")).toDouble(0);
    if (size > 0)
        parts << formatBytes(size);
    return parts.join(QStringLiteral(" · "));
}

QString icon(const QJsonObject &drive)
{
    // Tested before the kind, so the system drive keeps the computer icon whatever its kind says.
    if (flag(drive, QStringLiteral("system")))
        return QStringLiteral("computer");
    const QString kind = text(drive, QStringLiteral("kind"));
    if (kind == QLatin1String("removable"))
        return QStringLiteral("usb");
    if (kind == QLatin1String("image"))
        return QStringLiteral("album");
    return QStringLiteral("storage");
}

} // namespace drives

QString driveLetter(const QJsonObject &drive)
{
    return drives::text(drive, QStringLiteral("drive"));
}

QString jobDrive(const QJsonObject &job)
{
    const QJsonValue name = job.value(QStringLiteral("name"));
    // An empty name still counts as a name; the fallback is for a missing or null one.
    if (!name.isUndefined() && !name.isNull())
        return json::textOf(name);
    return drives::text(job, QStringLiteral("drive")) + QLatin1Char(':');
}

QString driveTitle(const QJsonObject &drive)
{
    const QJsonValue name = drive.value(QStringLiteral("name"));
    if (!name.isUndefined() && !name.isNull())
        return json::textOf(name);
    return drives::text(drive, QStringLiteral("label"));
}

QString drivePath(const QString &root, const QString &sub)
{
    QString path = root;
    // "/Volumes/A" with "b" gives "/Volumes/A/b", and with an empty sub "/Volumes/A/".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    if (!sub.isEmpty())
        path += sub;
    return path;
}

} // namespace vantel
