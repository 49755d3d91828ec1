#pragma once
// Hands a link or a file to the desktop: links open in the browser, files are shown in the file manager.

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace vantel {

// Starts program with arguments, without a shell, and completes when it has ended (or could not start).
using LinkLauncher = std::function<QCoro::Task<>(QString program, QStringList arguments)>;

// Replaces the launcher (tests); an empty one restores the system's ("xdg-open").
void setLinkLauncher(LinkLauncher launcher);

// What the opener is given for a link: http, https and mailto links and absolute local paths (as file URLs);
// nothing for anything else. The result never begins with "-".
std::optional<QString> openableLink(const QString &url);

// Opens the link; false when it is refused and nothing was started.
QCoro::Task<bool> openUrl(QString url);

// Shows the folder that holds the file (never opens the file itself); false when the path is not absolute.
QCoro::Task<bool> revealFile(QString path);

} // namespace vantel
