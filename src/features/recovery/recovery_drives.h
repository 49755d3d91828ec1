#pragma once
// The drive map of the recovery page (one entry of the engine's drive list) and the small helpers that the
// page and its tools share to name a drive, name the drive of an engine job and build paths on a drive.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantel {

// A drive as the engine lists it; every key may be missing.
using DriveMap = QJsonObject;
// The chosen drive handed to the tools: none while nothing is chosen.
using ChosenDrive = std::optional<DriveMap>;

// The map's "drive" value as text: the drive id the tools send to the engine.
QString driveLetter(const QJsonObject &drive);
// The map's "name" as text; without one, its "drive" value followed by ":". For the engine's job documents.
QString jobDrive(const QJsonObject &job);
// The map's "name" as text, else its "label".
QString driveTitle(const QJsonObject &drive);
// root, then "/" unless root already ends in one, then sub when it is not empty.
QString drivePath(const QString &root, const QString &sub);

namespace drives {

// A key of a map as text; empty when missing or null.
QString text(const QJsonObject &map, const QString &key);
// A flag that is true only when the key holds true.
bool flag(const QJsonObject &map, const QString &key);
// The system cannot read the drive's file system.
bool raw(const QJsonObject &drive);
// The line under a drive's title on the chooser: what kind of drive it is and how big.
QString subtitle(const QJsonObject &drive);
// The Material icon of a drive on the chooser.
QString icon(const QJsonObject &drive);

} // namespace drives

} // namespace vantel
