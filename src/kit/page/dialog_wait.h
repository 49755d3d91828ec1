#pragma once
// The one way a screen waits for a dialog: open it modally and co_await its result.

#include <QDialog>

#include <qcoro/qcorotask.h>

namespace vantel::cards {

// Opens the dialog (QDialog::open, window-modal over its parent) and completes with its result once it has
// finished closing: QDialog::Accepted, QDialog::Rejected or the code given to done(). A dialog destroyed before
// it finishes (its window closed) gives QDialog::Rejected. The dialog is not deleted; the caller owns it.
QCoro::Task<int> waitForDialog(QDialog *dialog);

} // namespace vantel::cards
