#pragma once
// Dialogs belong to their window: a plain QDialog awaited through waitForDialog is dressed as the kit's dialog
// card before it opens. It loses the system title bar (its heading is inside it), takes the rounded card surface
// of DialogSurface, sits centred over its window and follows it, and the window behind is dimmed at 45 % (a click
// on the dimmed window closes it, as Escape does).

class QDialog;
class QWidget;

namespace vantel::cards {

// Dresses the dialog (once); dialogs that draw their own (BarrierDialog, frameless ones) and the toolkit's file
// dialogs are left as they are.
void dressDialog(QDialog *dialog);

// The dimming layer over the dialog's window while it is open; nothing when none shows.
QWidget *dialogShade(const QWidget *window);

} // namespace vantel::cards
