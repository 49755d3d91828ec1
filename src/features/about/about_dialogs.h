#pragma once
// The About and Help cards the title bar opens: static cards over a barrier that closes them on a click.

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vantel {

namespace cards {
class BarrierDialog;
}

// The About card; version: the engine's version, none while no status document is held ("Not running").
QCoro::Task<> showAbout(QWidget *context, std::optional<QString> version);
// The Help card.
QCoro::Task<> showHelp(QWidget *context);

// The cards themselves, for tests and screens (opened, not awaited).
cards::BarrierDialog *openAbout(QWidget *context, const std::optional<QString> &version);
cards::BarrierDialog *openHelp(QWidget *context);

} // namespace vantel
