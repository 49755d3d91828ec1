#pragma once
// The file and folder choosers every screen uses: Qt's own dialog (so the confirm label shows on its button),
// awaited without blocking the event loop, or the host's open panels when the main program hands them over.
// Tests put a chooser of their own in its place.

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace vantel::host {
class FileSelection;
}

namespace vantel::cards {

enum class ChooseKind
{
    File,  // one existing file
    Files, // one or several existing files
    Folder // one existing folder
};

struct ChooseOptions
{
    QString confirmLabel;  // the text of the confirm button ("Exclude", "Repair")
    QString startFolder;   // the home folder when empty
    QString filterLabel;   // the name of the accepted group of files, e.g. "Documents"
    QStringList extensions; // without dots; empty accepts any file
};

// Gives the chosen absolute paths; empty when the person cancelled.
QCoro::Task<QStringList> choosePaths(QWidget *parent, ChooseKind kind, ChooseOptions options);

// The same through the host's open panels (the main program's file selection service); without one, or with a
// test chooser set, as above. A panel that goes away without an answer counts as cancelled.
QCoro::Task<QStringList> choosePaths(host::FileSelection *files, QWidget *parent, ChooseKind kind,
                                     ChooseOptions options);

// For tests: the chooser that choosePaths calls instead of showing a dialog (none restores the dialog).
using Chooser = std::function<QStringList(ChooseKind kind, const ChooseOptions &options)>;
void setChooserForTests(Chooser chooser);

} // namespace vantel::cards
