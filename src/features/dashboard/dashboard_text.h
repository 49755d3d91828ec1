#pragma once
// The short texts of the Protection page: engine times, byte sizes and grouped counts.

#include <QDateTime>
#include <QString>

namespace vantel::dashboard {

// An engine time as the page shows it: "today 3:07 PM" for today (local), else "5/3 3:07 PM" (day/month).
// A text that is no ISO-8601 time comes back as it stands.
QString shortTime(const QString &text, const QDateTime &now = QDateTime::currentDateTime());

// Whole KB below 1 MiB, whole MB below 1 GiB, then GB with one decimal ("1024 KB", "1024 MB", "1.0 GB").
QString sizeText(qint64 bytes);


} // namespace vantel::dashboard
