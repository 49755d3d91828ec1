#pragma once
// The error log: what no screen handles is written, with its stack trace, to "app-errors.log" in the data folder,
// without ever disturbing the interface.

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

namespace vantel {

class CrashLog
{
public:
    CrashLog() = delete;

    // Sets the global hooks: Qt's critical and fatal messages are written under "drawing" (and still printed as
    // usual), an exception nobody catches is written under "background" before the program ends.
    static void install();

    // Writes one entry: place + ": " + text, then the stack trace. Never fails its caller. The same message
    // within 60 s of the last one written is dropped; a log past 524288 bytes is first moved aside to ".old".
    static void record(const QString &place, const QString &text, const QString &stack = QString());
    static void record(const QString &place, const std::exception &error, const QString &stack = QString());
    // Whatever an exception_ptr holds (no exception at all writes nothing).
    static void record(const QString &place, std::exception_ptr error, const QString &stack = QString());

    // The text form of an error as the log writes it: an engine error is its message, any other exception
    // its what().
    static QString textOf(const std::exception &error);
    static QString textOf(std::exception_ptr error);

    // The current call stack as text, one frame a line.
    static QString currentStack();

    static QString logPath();
    static QString oldLogPath();

    // For tests: the clock the entries are stamped with, and a fresh duplicate rule.
    static void setClock(std::function<QDateTime()> clock);
    static void forgetLast();

    static constexpr qint64 kRotateAbove = 524288;
    static constexpr qint64 kRepeatWindowMs = 60000;
};

// Runs a task that nobody awaits. Every exception it ends with is caught and written to the error log under
// place; the program goes on.
void runInBackground(QCoro::Task<> task, QString place = QStringLiteral("background"));

} // namespace vantel
