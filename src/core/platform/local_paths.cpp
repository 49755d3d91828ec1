/*
 * Both actions pass their text through existingLocalPath() and give the desktop its cleaned
 * result, not the original text.
 */
#include "core/platform/local_paths.h"

#include "core/platform/open_links.h"

#include <QDir>
#include <QFileInfo>

namespace vantel {

std::optional<QString> existingLocalPath(const QString &text, LocalKind kind)
{
    // As it stands: no trimming, so that what is checked is what is handed on.
    if (!text.startsWith(QLatin1Char('/')) || text.contains(QChar(0)))
        return std::nullopt;
    // Cleaning works on the text alone: "/a/../b" becomes "/b" before the disk is asked.
    const QString cleaned = QDir::cleanPath(text);
    const QFileInfo info(cleaned);
    if (!info.exists())
        return std::nullopt;
    // QFileInfo follows symbolic links, so a link to a file counts as a file. Either skips both
    // kind tests.
    if (kind == LocalKind::File && !info.isFile())
        return std::nullopt;
    if (kind == LocalKind::Folder && !info.isDir())
        return std::nullopt;
    return cleaned;
}

QCoro::Task<bool> revealExistingFile(QString path)
{
    const std::optional<QString> local = existingLocalPath(path, LocalKind::File);
    if (!local)
        co_return false;
    co_return co_await revealFile(*local);
}

QCoro::Task<bool> openExistingFolder(QString path)
{
    const std::optional<QString> local = existingLocalPath(path, LocalKind::Folder);
    if (!local)
        co_return false;
    co_return co_await openUrl(*local);
}

} // namespace vantel
