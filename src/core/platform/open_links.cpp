#include "core/platform/open_links.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QUrl>

#include <QTimer>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>

namespace vantel {

namespace {

const QString kOpener = QStringLiteral("xdg-open");
constexpr auto kWaitLimit = std::chrono::seconds(20);

// What a ProcessWait listens with: resumes its coroutine once, from the event loop.
class ProcessWatch : public QObject
{
public:
    ProcessWatch(QProcess *process, std::chrono::milliseconds limit, std::function<bool(const QProcess &)> until)
        : m_process(process), m_limit(limit), m_until(std::move(until))
    {
    }
    bool settled() const { return !m_process || m_until(*m_process); }
    void watch(std::coroutine_handle<> waiter)
    {
        m_waiter = waiter;
        connect(m_process.data(), &QProcess::stateChanged, this, [this] {
            if (settled())
                wake();
        });
        connect(m_process.data(), &QObject::destroyed, this, [this] { wake(); });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { wake(); });
        m_timer.start(m_limit);
    }

private:
    void wake()
    {
        if (!m_waiter)
            return;
        m_timer.stop();
        if (m_process)
            m_process->disconnect(this);
        const std::coroutine_handle<> waiter = std::exchange(m_waiter, {});
        // From the event loop, not from inside the process's signal.
        QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }

    QPointer<QProcess> m_process;
    std::chrono::milliseconds m_limit;
    std::function<bool(const QProcess &)> m_until;
    QTimer m_timer;
    std::coroutine_handle<> m_waiter;
};

// co_await ProcessWait{...}: resumes once `until` holds after a change of the process's state, when the process is
// gone, or when the time is up. It reads nothing out of the signals it listens to.
struct ProcessWait
{
    ProcessWait(QProcess *process, std::chrono::milliseconds limit, std::function<bool(const QProcess &)> until)
        : watch(std::make_unique<ProcessWatch>(process, limit, std::move(until)))
    {
    }
    bool await_ready() const { return watch->settled(); }
    void await_suspend(std::coroutine_handle<> waiter) { watch->watch(waiter); }
    void await_resume() const {}
    std::unique_ptr<ProcessWatch> watch;
};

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
        co_await ProcessWait(watched.data(), kWaitLimit, [](const QProcess &p) { return p.state() != QProcess::Starting; });
    if (!watched || watched->state() != QProcess::Running)
        co_return;
    co_await ProcessWait(watched.data(), kWaitLimit, [](const QProcess &p) { return p.state() == QProcess::NotRunning; });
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
