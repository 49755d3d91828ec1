#pragma once
// What the recovery page hands its drive tools: the chosen drive map after every poll of the drive list (its
// other keys may have changed), or none while no drive is chosen.

#include "features/recovery/recovery_drives.h"

#include "kit/page/card_kit.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace vantel {

class FeatureCard;

class DriveTool
{
public:
    virtual ~DriveTool() = default;
    virtual void setDrive(const ChosenDrive &drive) = 0;
    // Every listed drive, handed before the chosen one, for a tool that must know a drive it no longer has.
    virtual void setDrives(const QList<DriveMap> &) {}
};

namespace recovery {

// Sets a card's status line and its dot in an ink (kept, so that a theme change repaints it).
void setStatus(FeatureCard *card, const QString &text, cards::Ink dot);

// A key of an answer as a count for a sentence: its text form, "0" when missing.
QString countText(const QJsonObject &map, const QString &key);
// The length of a list under a key; anything but a list counts 0.
int listLength(const QJsonObject &map, const QString &key);

// A job document's state: "idle" also when missing.
QString jobState(const QJsonObject &job);

// The note box of the recovery cards: a rounded box tinted with the warning role at 12 %, an information icon
// in the warning role, then the text.
QWidget *noteBox(cards::Text *text);

// Awaits an action whose result nobody reads (a button's press).
QCoro::Task<> pressed(QCoro::Task<bool> action);

} // namespace recovery

} // namespace vantel
