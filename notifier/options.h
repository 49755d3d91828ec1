#pragma once
// The notifier's command line: what one run does, chosen once at start.

#include <QString>
#include <QStringList>

#include <optional>

namespace vantel::notifier {

enum class Mode
{
    Permission, // ask for the notification permission, then print the report without its scan section
    Report,     // settle the Location permission, then print the report
    Post,       // post one notification
    Bare,       // nothing to do: stay up a short while and end
};

struct Options
{
    Mode mode = Mode::Bare;
    std::optional<QString> out; // "--out": the report is also written to this file
    bool asking = false;        // "--ask-location" (report mode)
    bool scanning = false;      // "--scan" outside permission mode
    QString title;              // post mode
    QString message;            // post mode
    QString kind = QStringLiteral("info");
};

// The value of a value option: the argument right after its first occurrence, whatever it is; none when the
// option is absent or its first occurrence is the last argument. The list is searched from its first element.
std::optional<QString> valueAfter(const QString &option, const QStringList &arguments);

// The whole argument list, the program's own path first.
Options parseOptions(const QStringList &arguments);

} // namespace vantel::notifier
