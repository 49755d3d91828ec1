#pragma once
// The question before a destructive or trust-changing action on the Threats and Quarantine pages.

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace vantel::threats {

// Opens the yes-or-no dialog (a title, a text, "Cancel" and the named action, in the danger colour for
// deletions) modally over the window of context and waits for the answer. Only the action button answers yes;
// closing the dialog any other way, or its window going away, is a no.
QCoro::Task<bool> askFirst(QWidget *context, QString title, QString text, QString action,
                           bool danger = false);

} // namespace vantel::threats
