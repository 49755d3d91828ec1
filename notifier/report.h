#pragma once
// The report the notifier prints in its permission and report modes.

#include "platform.h"

#include <QByteArray>
#include <QJsonObject>

#include <functional>
#include <optional>

namespace vantel::notifier {

// The scan section: {} without a Wi-Fi interface, else {"current": ..., "networks": [...]}.
QJsonObject scanSection(const WifiSnapshot &wifi);

struct ReportFacts
{
    QString location; // by the Location table
    QString ssid;
    bool servicesOn = false;
    QString notifications; // by the notification table
    std::optional<QJsonObject> scan;
};
QJsonObject buildReport(const ReportFacts &facts);

// Serialises the report compactly and hands the bytes to `print` (standard output, nothing before or after
// them). With `out`, the same bytes go first to that file, replaced whole; a failed file write changes
// nothing else. Returns false when nothing could be serialised (then nothing is written anywhere).
bool writeReport(const QJsonObject &report, const std::optional<QString> &out,
                 const std::function<void(const QByteArray &)> &print);

// Standard output, flushed, without a newline.
void printToStdout(const QByteArray &bytes);

} // namespace vantel::notifier
