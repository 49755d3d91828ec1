/*
 * Turns engine times and byte counts into short display texts, comparing days in local time and
 * choosing the size unit from the unrounded byte count.
 */
#include "features/dashboard/dashboard_text.h"

#include "core/format/format.h"

#include <QTimeZone>

#include <cmath>

namespace vantel::dashboard {

QString shortTime(const QString &text, const QDateTime &now)
{
    // The form with milliseconds is tried first, then the plain one; if both fail, the original
    // text is returned untrimmed.
    QDateTime time = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!time.isValid())
        return text;
    // A time that names its offset is converted; one without is taken as local already.
    if (time.timeSpec() != Qt::LocalTime)
        time = time.toLocalTime();
    const QDate day = time.date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return QStringLiteral("today ") + clock(time);
    return QStringLiteral("%1/%2 ").arg(day.day()).arg(day.month()) + clock(time);
}

QString sizeText(qint64 bytes)
{
    constexpr double kKb = 1024.0;
    constexpr double kMb = 1048576.0;
    constexpr double kGb = 1073741824.0;
    const double b = double(bytes);
    // Rounding comes after the unit is chosen: 1048575 bytes give "1024 KB", and 500 bytes give "0
    // KB".
    if (b < kMb)
        return QString::number(std::llround(b / kKb)) + QStringLiteral(" KB");
    if (b < kGb)
        return QString::number(std::llround(b / kMb)) + QStringLiteral(" MB");
    return QString::number(b / kGb, 'f', 1) + QStringLiteral(" GB");
}

} // namespace vantel::dashboard
