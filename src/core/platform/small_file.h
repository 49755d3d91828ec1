#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantel {

// The whole content of a small settings file, or none when the path does not name a regular file (a pipe, a
// device, a folder, a link to one of those) or the file is larger than `limit` bytes, or cannot be read. Never
// blocks on a pipe and never reads more than `limit` + 1 bytes.
std::optional<QByteArray> readSmallRegularFile(const QString &path, qint64 limit);

// What is left to read on an open descriptor, at most `limit` bytes: none when there is more, or reading fails.
std::optional<QByteArray> readAtMost(int fd, qint64 limit);

} // namespace vantel
