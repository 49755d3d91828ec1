#pragma once
// Byte sizes, clock times, ages and pasted paths as text.

#include <QDateTime>
#include <QString>

#include <functional>

namespace vantel {

// A whole number with "," before every complete group of three digits: "999", "1,000", "8,421,337".
QString groupedDigits(qint64 number);

// In units of 1024: "0 KB" up to "1024 KB", then whole MB, then GB with one decimal; halves round up.
QString formatBytes(double bytes);

// The local time on a 12-hour dial: "9:05 AM", "12:00 PM".
QString clock(const QDateTime &time);

// "7:30" as clock() writes that time of day ("7:30 AM"); a text that is not two whole numbers around one ":" is
// returned as it stands.
QString clockOf(const QString &text);

// How long ago: "just now", "5 min ago", "3 h ago", "yesterday", "4 days ago", else the date ("7 Mar 2026").
QString ago(const QDateTime &time);
QString ago(const QDateTime &time, const QDateTime &now);

// The time the screens show texts against: now, or a time a test set.
QDateTime screenNow();
void setScreenNowForTests(std::function<QDateTime()> now);

// Trims the text and drops the double quotes a file manager puts around a copied path.
QString cleanPath(const QString &text);

} // namespace vantel
