#include "kit/page/file_chooser.h"

#include "kit/page/dialog_wait.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>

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

    QPointer<QFileDialog> dialog = new QFileDialog(parent ? parent->window() : nullptr);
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
        dialog->setNameFilter(label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    if (!options.confirmLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, options.confirmLabel);

    const int result = co_await waitForDialog(dialog);
    QStringList chosen;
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

} // namespace vantel::cards
