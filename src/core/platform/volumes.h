#pragma once
// Which volume (mounted file system) a local path lives on, by the device id the system reports for it, so
// that two paths can be compared by where their bytes go rather than by how their texts read. Symbolic links
// are followed.

#include <QString>

#include <optional>

namespace vantel {

// The device id of the volume that holds the existing item at path. Nothing for an empty or relative path, or
// one that does not exist or cannot be read.
std::optional<quint64> volumeOf(const QString &path);

// True when both paths are on one volume; nothing when either volume cannot be told.
std::optional<bool> sameVolume(const QString &a, const QString &b);

} // namespace vantel
