#include "kit/page/file_chooser.h"

#include <QFileDialog>
#include <QFuture>
#include <QPromise>
#include <QStringList>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace vantel::cards {

namespace {

// Qt's own dialog in place of the host's, with the same options.
class FallbackSelection : public host::FileSelection
{
public:
    void openFiles(QWidget *parent, const Options &options, bool multiple, Done done) override
    {
        QFileDialog *dialog = make(parent, options);
        dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        finish(dialog, std::move(done));
    }
    void chooseFolder(QWidget *parent, const Options &options, Done done) override
    {
        QFileDialog *dialog = make(parent, options);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
        finish(dialog, std::move(done));
    }

private:
    static QFileDialog *make(QWidget *parent, const Options &options)
    {
        auto *dialog = new QFileDialog(parent ? parent->window() : nullptr);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        if (!options.initialDirectory.isEmpty())
            dialog->setDirectory(options.initialDirectory);
        if (!options.confirmLabel.isEmpty())
            dialog->setLabelText(QFileDialog::Accept, options.confirmLabel);
        if (!options.extensions.isEmpty()) {
            QStringList globs;
            for (const QString &extension : options.extensions)
                globs << QStringLiteral("*.") + extension;
            const QString label = options.filterLabel.isEmpty() ? QStringLiteral("Files") : options.filterLabel;
            dialog->setNameFilter(label + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')'));
        }
        return dialog;
    }
    static void finish(QFileDialog *dialog, Done done)
    {
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
            done(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList{});
        });
        dialog->open();
    }
};

using Ask = std::function<void(host::FileSelection &, host::FileSelection::Done)>;

// Waits for the service's answer. The answer may come at once or later; a panel that goes away without one
// (its window closed) counts as cancelled.
QCoro::Task<std::optional<QString>> ask(host::FileSelection *files, Ask call)
{
    FallbackSelection fallback;
    host::FileSelection &service = files ? *files : static_cast<host::FileSelection &>(fallback);
    auto promise = std::make_shared<QPromise<void>>();
    auto chosen = std::make_shared<QStringList>();
    QFuture<void> answered = promise->future();
    promise->start();
    call(service, [promise, chosen](const QStringList &paths) {
        if (promise->future().isFinished())
            return;
        *chosen = paths;
        promise->finish();
    });
    promise.reset(); // only the service's callback keeps it now; dropping the callback cancels the wait
    co_await answered;
    if (chosen->isEmpty() || chosen->first().isEmpty())
        co_return std::nullopt;
    co_return chosen->first();
}

} // namespace

QCoro::Task<std::optional<QString>> chooseFile(host::FileSelection *files, QWidget *parent,
                                               host::FileSelection::Options options)
{
    QPointer<QWidget> where(parent);
    Ask call = [where, options](host::FileSelection &service, host::FileSelection::Done done) {
        service.openFiles(where, options, false, std::move(done));
    };
    QCoro::Task<std::optional<QString>> asking = ask(files, std::move(call));
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<QString>> chooseFolder(host::FileSelection *files, QWidget *parent,
                                                 host::FileSelection::Options options)
{
    QPointer<QWidget> where(parent);
    Ask call = [where, options](host::FileSelection &service, host::FileSelection::Done done) {
        service.chooseFolder(where, options, std::move(done));
    };
    QCoro::Task<std::optional<QString>> asking = ask(files, std::move(call));
    co_return co_await std::move(asking);
}

} // namespace vantel::cards
