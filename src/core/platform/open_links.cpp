#include "core/platform/open_links.h"

#include "core/signal_wait.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace vantel {

namespace {

const QString kOpener = QStringLiteral("xdg-open");
constexpr auto kWaitLimit = std::chrono::seconds(20);

QCoro::Task<> launchWithoutShell(QString program, QStringList arguments)
{
    // On the heap: an opener that keeps running past the wait is left alone and cleans up after itself.
    auto *process = new QProcess();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    QPointer<QProcess> watched(process);
    process->start();
    if (watched && watched->state() == QProcess::Starting)
        co_await waitForSignal(watched.data(), &QProcess::stateChanged, kWaitLimit); // any change leaves Starting
    if (!watched || watched->state() != QProcess::Running)
        co_return;
    co_await waitForSignal(watched.data(), &QProcess::finished, kWaitLimit);
}

LinkLauncher &launcher()
{
    static LinkLauncher current;
    return current;
}

QCoro::Task<> launch(const QStringList &arguments)
{
    if (launcher())
        return launcher()(kOpener, arguments);
    return launchWithoutShell(kOpener, arguments);
}

QString fileUrlOf(const QString &absolutePath)
{
    return QUrl::fromLocalFile(QDir::cleanPath(absolutePath)).toString(QUrl::FullyEncoded);
}

} // namespace

void setLinkLauncher(LinkLauncher replacement)
{
    launcher() = std::move(replacement);
}

std::optional<QString> openableLink(const QString &url)
{
    const QString text = url.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(QLatin1Char('/')))
        return fileUrlOf(text);
    // Tolerant, so that a link with a blank still opens; what the opener gets is fully encoded.
    const QUrl parsed(text, QUrl::TolerantMode);
    if (!parsed.isValid())
        return std::nullopt;
    const QString scheme = parsed.scheme().toLower();
    if ((scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && !parsed.host().isEmpty())
        return parsed.toString(QUrl::FullyEncoded);
    if (scheme == QStringLiteral("mailto") && !parsed.path().isEmpty())
        return parsed.toString(QUrl::FullyEncoded);
    return std::nullopt;
}

QCoro::Task<bool> openUrl(QString url)
{
    const std::optional<QString> link = openableLink(url);
    if (!link)
        co_return false;
    const QStringList arguments{*link};
    co_await launch(arguments);
    co_return true;
}

QCoro::Task<bool> revealFile(QString path)
{
    if (!QDir::isAbsolutePath(path) || !path.startsWith(QLatin1Char('/')))
        co_return false;
    // The desktop has no portable "select this file": show the folder that holds it. The file itself is never
    // handed to the opener, which would run its default program.
    const QString folder = QFileInfo(QDir::cleanPath(path)).absolutePath();
    const QStringList arguments{fileUrlOf(folder)};
    co_await launch(arguments);
    co_return true;
}

} // namespace vantel
