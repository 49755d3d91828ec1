/*
 * Writes errors that nothing else handled to a log file, each as a stamped entry. The Qt message
 * hook, the terminate hook and runInBackground() all end in record(), which drops repeats and
 * hands the rest to appendEntry(). One LogState, reached through state(), holds the mutex, the
 * last message written, the clock and the handlers that install() replaced. A per-thread flag
 * keeps a thread from entering record() again while it writes.
 */
#include "core/crash_log.h"

#include "core/engine/engine_client.h"
#include "core/engine/engine_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

namespace vantel {

namespace {

struct LogState
{
    QMutex mutex;
    std::optional<QString> lastMessage;
    QDateTime lastAt = QDateTime::fromMSecsSinceEpoch(0);
    std::function<QDateTime()> clock;
    QtMessageHandler previousHandler = nullptr;
    std::terminate_handler previousTerminate = nullptr;
    bool installed = false;
};

LogState &state()
{
    static LogState s;
    return s;
}

// Set while this thread writes an entry, so a message that the file work itself raises is not logged again.
thread_local bool t_writing = false;

// Takes no lock, because record() calls it with the mutex held and a QMutex is not recursive.
QDateTime now()
{
    LogState &s = state();
    return s.clock ? s.clock() : QDateTime::currentDateTime();
}

// Local time without a zone: date, "T", hours, minutes, seconds and three digits of milliseconds.
QString stampOf(const QDateTime &at)
{
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

void appendEntry(const QString &message, const QString &stack, const QDateTime &at)
{
    EngineClient::ensureDataDir();
    const QString path = CrashLog::logPath();
    const QFileInfo info(path);
    // Strictly above: a log of exactly 524288 bytes still takes another entry, one of 524289 is
    // moved first.
    if (info.exists() && info.size() > CrashLog::kRotateAbove) {
        const QString old = CrashLog::oldLogPath();
        // QFile::rename() does not overwrite, so the older copy has to go first.
        QFile::remove(old);
        QFile::rename(path, old);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString entry = stampOf(at) + QLatin1Char(' ') + message + QLatin1Char('\n') + stack + QLatin1Char('\n');
    file.write(entry.toUtf8());
    // flush() hands Qt's buffer to the system and fsync() pushes it to disk, since the process may
    // be about to end.
    file.flush();
    ::fsync(file.handle());
}

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if ((type == QtCriticalMsg || type == QtFatalMsg) && !t_writing)
        CrashLog::record(QStringLiteral("drawing"), text, CrashLog::currentStack());
    if (QtMessageHandler previous = state().previousHandler)
        previous(type, context, text);
    else
        std::fputs(qPrintable(qFormatLogMessage(type, context, text) + QLatin1Char('\n')), stderr);
}

void onTerminate()
{
    // Null when terminate was reached with no exception being handled.
    if (std::exception_ptr error = std::current_exception())
        CrashLog::record(QStringLiteral("background"), error, CrashLog::currentStack());
    else
        CrashLog::record(QStringLiteral("background"), QStringLiteral("the program was ended without an error"),
                         CrashLog::currentStack());
    if (std::terminate_handler previous = state().previousTerminate)
        previous();
    // A terminate handler must not return, so this covers a previous handler that does, or none.
    std::abort();
}

} // namespace

void CrashLog::install()
{
    LogState &s = state();
    // A second pass would get messageHandler back as its own previous handler, and every message
    // would then recurse without end.
    if (s.installed)
        return;
    s.installed = true;
    s.previousHandler = qInstallMessageHandler(messageHandler);
    s.previousTerminate = std::set_terminate(onTerminate);
}

QString CrashLog::logPath()
{
    return EngineClient::dataDir() + QStringLiteral("/app-errors.log");
}

QString CrashLog::oldLogPath()
{
    return logPath() + QStringLiteral(".old");
}

void CrashLog::record(const QString &place, const QString &text, const QString &stack)
{
    // A nested call on this thread would wait forever for the mutex that the outer call holds.
    if (t_writing)
        return;
    t_writing = true;
    try {
        LogState &s = state();
        QMutexLocker lock(&s.mutex);
        const QString message = place + QStringLiteral(": ") + text;
        const QDateTime at = now();
        // A dropped repeat leaves lastAt alone, so the window runs from the entry last written:
        // after one at 0 ms, the same message is dropped at 59999 ms and written at 60000 ms. Only
        // the latest message is remembered, so A, B, A gives three entries.
        const bool repeat = s.lastMessage && *s.lastMessage == message && s.lastAt.msecsTo(at) < kRepeatWindowMs;
        if (!repeat) {
            // Counted before any file work: a log that cannot be written is not tried again at once either.
            s.lastMessage = message;
            s.lastAt = at;
            appendEntry(message, stack, at);
        }
    } catch (...) {
        // Writing the log must never disturb the caller.
    }
    // Reached after a caught exception too; left set, the flag would silence this thread's log for
    // good.
    t_writing = false;
}

void CrashLog::record(const QString &place, const std::exception &error, const QString &stack)
{
    record(place, textOf(error), stack);
}

void CrashLog::record(const QString &place, std::exception_ptr error, const QString &stack)
{
    if (!error)
        return;
    record(place, textOf(error), stack);
}

QString CrashLog::textOf(const std::exception &error)
{
    if (const auto *engine = dynamic_cast<const EngineException *>(&error))
        return engine->message();
    return QString::fromUtf8(error.what());
}

QString CrashLog::textOf(std::exception_ptr error)
{
    try {
        // Needs a non-null pointer, which record() checks before it calls here.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return textOf(e);
    } catch (const QString &text) {
        return text;
    } catch (const char *text) {
        return QString::fromUtf8(text);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString CrashLog::currentStack()
{
    void *frames[64];
    // Deeper stacks are cut at 64 frames; frames[1] is printed as #0.
    const int count = ::backtrace(frames, 64);
    char **symbols = ::backtrace_symbols(frames, count);
    if (!symbols)
        return QString();
    QStringList lines;
    // The first frame is this function itself.
    for (int i = 1; i < count; ++i)
        lines << QStringLiteral("#%1 %2").arg(i - 1).arg(QString::fromLocal8Bit(symbols[i]));
    // The strings live in the one block that backtrace_symbols() allocated, so a single free
    // releases them all.
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

void CrashLog::setClock(std::function<QDateTime()> clock)
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    s.clock = std::move(clock);
}

void CrashLog::forgetLast()
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    s.lastMessage.reset();
    s.lastAt = QDateTime::fromMSecsSinceEpoch(0);
}

// Task and place go in as parameters, which the coroutine frame keeps; captures would die with the
// temporary lambda at the first suspension.
void runInBackground(QCoro::Task<> task, QString place)
{
    // The wrapper's frame lives on by itself until the task ends; the returned handle may go.
    [](QCoro::Task<> running, QString where) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
            CrashLog::record(where, std::current_exception());
        }
    }(std::move(task), std::move(place));
}

} // namespace vantel
