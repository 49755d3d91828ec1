#pragma once
// Paths that come from the engine and are handed to the desktop: only an absolute local path of a file or
// folder that exists now is shown or opened; anything else (a link, an option, a relative path, a path that is
// gone) is refused.

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vantel {

enum class LocalKind
{
    File,
    Folder,
    Either
};

// The cleaned path when text is an absolute local path ("/..." with no scheme) of an existing item of the
// kind; nothing otherwise.
std::optional<QString> existingLocalPath(const QString &text, LocalKind kind = LocalKind::Either);

// Shows an existing file in the file manager; false (nothing started) when the path is refused.
QCoro::Task<bool> revealExistingFile(QString path);

// Opens an existing folder; false (nothing started) when the path is refused.
QCoro::Task<bool> openExistingFolder(QString path);

} // namespace vantel
