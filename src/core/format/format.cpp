/*
 * Turns sizes, times, counts and pasted paths into short display text. clock() and clockOf() both
 * end in clockText(), one from a local time and one from parsed text, and the one-argument ago()
 * passes the current time to the other. The replaceable clock behind screenNow() is the one thing
 * kept between calls; ago() does not consult it.
 */
#include "core/format/format.h"

#include <QStringList>

#include <cmath>

namespace vantel {

namespace {

// Nearest whole number, a half rounded up.
double roundHalfUp(double value)
{
    const double rounded = std::floor(value + 0.5);
    return rounded == 0 ? 0 : rounded; // never "-0"
}

QString clockText(int hour, int minute)
{
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int dial = hour % 12 == 0 ? 12 : hour % 12;
    return QString::number(dial) + QLatin1Char(':') + QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0')) +
           (hour < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

QString formatBytes(double bytes)
{
    // The unit is chosen before rounding, so 1048575 bytes gives "1024 KB", not "1 MB".
    if (bytes < 1048576.0)
        return QString::number(roundHalfUp(bytes / 1024), 'f', 0) + QStringLiteral(" KB");
    if (bytes < 1073741824.0)
        return QString::number(roundHalfUp(bytes / 1024 / 1024), 'f', 0) + QStringLiteral(" MB");
    // Rounding at ten times the value keeps one decimal: 1.25 becomes 12.5, then 13, then "1.3
    // GB".
    return QString::number(roundHalfUp(bytes / 1024 / 1024 / 1024 * 10) / 10, 'f', 1) + QStringLiteral(" GB");
}

QString clock(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    const QTime t = time.toLocalTime().time();
    return clockText(t.hour(), t.minute());
}

QString clockOf(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return text;
    bool hourOk = false;
    bool minuteOk = false;
    const qint64 hour = parts[0].trimmed().toLongLong(&hourOk);
    const qint64 minute = parts[1].trimmed().toLongLong(&minuteOk);
    if (!hourOk || !minuteOk || parts[0].trimmed().isEmpty() || parts[1].trimmed().isEmpty())
        return text;
    // Values beyond a day roll over as the calendar does: only the time of day is shown.
    constexpr qint64 kDay = 24 * 60;
    // The hour is reduced before it is multiplied, so a huge one cannot overflow. "25:70" gives 60
    // + 70 = 130 minutes, shown as "2:10 AM".
    const qint64 total = (hour % 24) * 60 + minute % kDay;
    // A remainder keeps its sign in C++, hence the added day: "-1:30" gives -30, then 1410, shown
    // as "11:30 PM".
    const qint64 ofDay = ((total % kDay) + kDay) % kDay;
    return clockText(static_cast<int>(ofDay / 60), static_cast<int>(ofDay % 60));
}

QString ago(const QDateTime &time)
{
    return ago(time, QDateTime::currentDateTime());
}

QString ago(const QDateTime &time, const QDateTime &now)
{
    // A time in the future counts as 0 seconds and reads "just now".
    const qint64 seconds = std::max<qint64>(0, time.secsTo(now));
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral(" min ago");
    if (seconds < 86400)
        return QString::number(seconds / 3600) + QStringLiteral(" h ago");
    // Full spans of 86400 seconds, not calendar days: 47 hours ago is still "yesterday".
    const qint64 days = seconds / 86400;
    if (days == 1)
        return QStringLiteral("yesterday");
    if (days < 7)
        return QString::number(days) + QStringLiteral(" days ago");
    const QDate date = time.toLocalTime().date();
    return QString::number(date.day()) + QLatin1Char(' ') + QLatin1String(kMonths[date.month() - 1]) +
           QLatin1Char(' ') + QString::number(date.year());
}

QString cleanPath(const QString &text)
{
    QString s = text.trimmed();
    // The size check stops a lone quote from counting as both the opening and the closing one.
    if (s.size() > 1 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2).trimmed();
    return s;
}

namespace {
std::function<QDateTime()> &screenClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}
} // namespace

QDateTime screenNow()
{
    return screenClock() ? screenClock()() : QDateTime::currentDateTime();
}

void setScreenNowForTests(std::function<QDateTime()> now)
{
    screenClock() = std::move(now);
}

QString groupedDigits(qint64 number)
{
    const bool negative = number < 0;
    // Negating as unsigned also works for the lowest qint64, whose magnitude does not fit in a
    // qint64.
    QString digits = QString::number(negative ? quint64(0) - quint64(number) : quint64(number));
    // Works from the right, so the positions still to come do not shift: "8421337", "8421,337",
    // "8,421,337".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return negative ? QStringLiteral("-") + digits : digits;
}

} // namespace vantel
