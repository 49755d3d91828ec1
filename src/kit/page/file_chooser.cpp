/*
 * Asks for paths in one of three ways and gives them back as a list the caller can await. A
 * chooser set for tests wins over both others; otherwise the overload with a host service uses its
 * panels, and the one without builds a QFileDialog and waits through waitForDialog. Both real
 * routes end in the same step, which drops relative paths and cleans the rest, while a test
 * chooser's list is returned untouched.
 */
#include "kit/page/file_chooser.h"

#include "kit/page/dialog_wait.h"

#include "platform/host_services.h"

#include <QDir>
#include <QFileDialog>
#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace vantel::cards {

namespace {
Chooser &testChooser()
{
    static Chooser chooser;
    return chooser;
}
} // namespace

void setChooserForTests(Chooser chooser)
{
    testChooser() = std::move(chooser);
}

QCoro::Task<QStringList> choosePaths(QWidget *parent, ChooseKind kind, ChooseOptions options)
{
    if (const Chooser &fake = testChooser())
        co_return fake(kind, options);

    // The window may delete its child dialog during the wait, hence the QPointer that is checked
    // after it.
    QPointer<QFileDialog> dialog = new QFileDialog(parent ? parent->window() : nullptr);
    // Set before the other properties, because Qt wants this option chosen before the dialog is
    // configured.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setDirectory(options.startFolder.isEmpty() ? QDir::homePath() : options.startFolder);
    switch (kind) {
    case ChooseKind::File:
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case ChooseKind::Files:
        dialog->setFileMode(QFileDialog::ExistingFiles);
        break;
    case ChooseKind::Folder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (kind != ChooseKind::Folder && !options.extensions.isEmpty()) {
        QStringList patterns;
        for (const QString &extension : options.extensions)
            patterns << QStringLiteral("*.") + extension;
        const QString label = options.filterLabel.isEmpty() ? QStringLiteral("Files") : options.filterLabel;
        // Extensions pdf and docx with the label "Documents" give "Documents (*.pdf *.docx)".
        dialog->setNameFilter(label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    if (!options.confirmLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, options.confirmLabel);

    const int result = co_await waitForDialog(dialog);
    QStringList chosen;
    // A dialog destroyed during the wait leaves the list empty, as a cancel does; one that
    // survives is ours to delete.
    if (dialog) {
        if (result == QDialog::Accepted)
            chosen = dialog->selectedFiles();
        dialog->deleteLater();
    }
    QStringList absolute;
    for (const QString &path : chosen)
        if (QDir::isAbsolutePath(path))
            absolute << QDir::cleanPath(path);
    co_return absolute;
}

QCoro::Task<QStringList> choosePaths(host::FileSelection *files, QWidget *parent, ChooseKind kind,
                                     ChooseOptions options)
{
    if (!files || testChooser()) {
        QCoro::Task<QStringList> asking = choosePaths(parent, kind, std::move(options));
        co_return co_await std::move(asking);
    }
    host::FileSelection::Options panel;
    panel.confirmLabel = options.confirmLabel;
    panel.initialDirectory = options.startFolder;
    panel.filterLabel = options.filterLabel;
    panel.extensions = options.extensions;

    // The service answers at once or later through its callback; the promise lives in the callback only, so a
    // panel dropped without an answer cancels the wait instead of leaving it hanging.
    auto promise = std::make_shared<QPromise<void>>();
    // Shared with the callback, which may outlive this coroutine's frame.
    auto chosen = std::make_shared<QStringList>();
    QFuture<void> answered = promise->future();
    promise->start();
    host::FileSelection::Done done = [promise, chosen](const QStringList &paths) {
        // Only the first answer counts; a later one must not change the list the waiter reads.
        if (promise->future().isFinished())
            return;
        *chosen = paths;
        // Finished after the list is stored, since this is what lets the waiter go on.
        promise->finish();
    };
    // Without this the frame's own reference would keep the promise alive, and a dropped callback
    // could not cancel the wait.
    promise.reset();
    QPointer<QWidget> where(parent);
    if (kind == ChooseKind::Folder)
        files->chooseFolder(where, panel, std::move(done));
    else
        files->openFiles(where, panel, kind == ChooseKind::Files, std::move(done));
    co_await answered;

    // After a cancelled wait nothing has written to the list, so the result is empty.
    QStringList absolute;
    for (const QString &path : std::as_const(*chosen))
        if (QDir::isAbsolutePath(path))
            absolute << QDir::cleanPath(path);
    co_return absolute;
}

} // namespace vantel::cards
