// The error log: entry format, the repeat rule, rotation, and the hooks that keep the program going.

#include "core/crash_log.h"
#include "core/engine/engine_exception.h"
#include "kit/widgets/could_not_show.h"
#include "test_support.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <qcoro/qcorotimer.h>

#include <stdexcept>

using namespace vantel;

namespace {

// Checks what CrashLog writes, which repeats it drops, when it rotates its file, and that errors
// from background tasks, Qt messages, widget builders and uncaught exceptions end up in it. In
// init each test gets its own data home and a fixed clock; it then triggers an entry and reads the
// file back as text, where a file that can't be opened reads as empty. The uncaught exception
// needs a process that may die, so the program starts itself again with a flag that main handles
// before any test runs.
QString readLog(const QString &path = CrashLog::logPath())
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The blank in front is the one after the time, and the newline ends the message, so a longer
// message with the same beginning is not counted.
int entriesIn(const QString &log, const QString &message)
{
    return log.count(QLatin1Char(' ') + message + QLatin1Char('\n'));
}

} // namespace

// CrashLog is used through static calls, so its clock and its last entry outlive a single test;
// init and cleanup set them anew around each test and data row.
class CrashLogTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::DataHome> m_home;
    // The clock reads this at every call, so a test moves the log's time by assigning to it.
    QDateTime m_now;

private slots:
    void init()
    {
        m_home = std::make_unique<testing::DataHome>();
        m_now = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3, 42));
        CrashLog::setClock([this] { return m_now; });
        // The clock stands still between tests, so an equal message from the test before would
        // count as a repeat. Both rows of rotation log "next" at the same instant, and the second
        // would be dropped.
        CrashLog::forgetLast();
    }
    void cleanup()
    {
        // The lambda reads this object's m_now, so it is not left in the log after the test.
        CrashLog::setClock(nullptr);
        m_home.reset();
    }

    void entryFormat()
    {
        CrashLog::record(QStringLiteral("window"), std::runtime_error("no screen"), QStringLiteral("#0 main"));
        CrashLog::record(QStringLiteral("engine watch"), EngineException(QStringLiteral("The Vantel engine is not running."),
                                                                          std::nullopt, true));
        // The 42 ms are padded to .042. The detail text follows on its own line; an entry without
        // one keeps that line empty, hence the two newlines at the end. The second entry has the
        // same time but another message, so it is no repeat.
        QCOMPARE(readLog(), QStringLiteral("2026-03-07T09:05:03.042 window: no screen\n#0 main\n"
                                           "2026-03-07T09:05:03.042 engine watch: The Vantel engine is not running.\n\n"));
    }

    void firstEntryMakesTheDataFolder()
    {
        // Neither of the two last folders exists yet, so the first entry has to make the whole
        // chain.
        const QString folder = m_home->path() + QStringLiteral("/deeper/VantelAntivirus");
        qputenv("VANTEL_HOME", folder.toLocal8Bit());
        CrashLog::record(QStringLiteral("window"), QStringLiteral("boom"));
        QVERIFY(QFile::exists(folder + QStringLiteral("/app-errors.log")));
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
        // Masking leaves just the group and other bits, and none may be set: the folder belongs to
        // its owner alone.
        QCOMPARE(QFile::permissions(folder) & others, QFile::Permissions());
        qputenv("VANTEL_HOME", m_home->path().toLocal8Bit());
    }

    void repeats_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QList<int>>("secondsBetween");
        QTest::addColumn<int>("entries");
        QTest::newRow("same message 10 s apart") << QStringList{"A", "A"} << QList<int>{10} << 1;
        QTest::newRow("same message 59 s apart") << QStringList{"A", "A"} << QList<int>{59} << 1;
        // The limit itself already counts as a new entry: 59 s is dropped, 60 s is written.
        QTest::newRow("same message 60 s apart") << QStringList{"A", "A"} << QList<int>{60} << 2;
        QTest::newRow("same message 61 s apart") << QStringList{"A", "A"} << QList<int>{61} << 2;
        // Only the last entry is compared. The second A comes 2 s after the first, but B lies
        // between them, so all three are written.
        QTest::newRow("A, B, A") << QStringList{"A", "B", "A"} << QList<int>{1, 1} << 3;
        // A dropped repeat does not move the clock of the last entry.
        QTest::newRow("repeats every 40 s") << QStringList{"A", "A", "A"} << QList<int>{40, 40} << 2;
    }
    void repeats()
    {
        QFETCH(QStringList, messages);
        QFETCH(QList<int>, secondsBetween);
        QFETCH(int, entries);
        for (int i = 0; i < messages.size(); ++i) {
            // The gaps lie between messages, so there is one fewer than messages, and gap i - 1
            // comes before message i.
            if (i > 0)
                m_now = m_now.addSecs(secondsBetween[i - 1]);
            CrashLog::record(QStringLiteral("background"), messages[i]);
        }
        const QString log = readLog();
        // With MultilineOption the ^ matches at each line start, so this counts the lines that
        // begin with a time, one for each entry.
        QCOMPARE(log.count(QRegularExpression(QStringLiteral("^2026-"), QRegularExpression::MultilineOption)), entries);
    }

    void rotation_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("rotated");
        QTest::newRow("exactly 524288 bytes") << qint64(524288) << false;
        QTest::newRow("524289 bytes") << qint64(524289) << true;
    }
    void rotation()
    {
        QFETCH(qint64, size);
        QFETCH(bool, rotated);
        // The test writes both files itself before the first entry, so the folder must exist by
        // now.
        EngineClient::ensureDataDir();
        {
            // The inner block closes both files, which flushes them; otherwise record might see a
            // log shorter than the size under test.
            QFile old(CrashLog::oldLogPath());
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older part\n");
            QFile log(CrashLog::logPath());
            QVERIFY(log.open(QIODevice::WriteOnly));
            log.write(QByteArray(size, 'x'));
        }
        CrashLog::record(QStringLiteral("background"), QStringLiteral("next"));
        const QString entry = QStringLiteral("2026-03-07T09:05:03.042 background: next\n\n");
        if (rotated) {
            QCOMPARE(readLog(), entry);
            // The size is exactly that of the full log, so the older part was replaced and not
            // added to.
            QCOMPARE(QFileInfo(CrashLog::oldLogPath()).size(), size);
        } else {
            QCOMPARE(QFileInfo(CrashLog::logPath()).size(), size + entry.toUtf8().size());
            QCOMPARE(readLog(CrashLog::oldLogPath()), QStringLiteral("an older part\n"));
        }
    }

    void unwritableLogDisappearsSilently()
    {
        // The log's place is taken by a folder: nothing can be written, and nothing fails.
        EngineClient::ensureDataDir();
        QVERIFY(QDir().mkpath(CrashLog::logPath()));
        CrashLog::record(QStringLiteral("background"), QStringLiteral("lost"));
        QVERIFY(QFileInfo(CrashLog::logPath()).isDir());
    }

    void throwingBackgroundTaskIsLoggedAndTheProgramGoesOn()
    {
        bool after = false;
        // The lambda captures nothing, which matters: it is destroyed at the end of this statement
        // while its coroutine is still asleep.
        runInBackground([]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            throw std::runtime_error("disk vanished");
        }());
        runInBackground([]() -> QCoro::Task<> {
            throw EngineException(QStringLiteral("The Vantel engine took too long to answer."));
            // Never reached, but it makes the lambda a coroutine, so the exception lands in the
            // task instead of leaving the call itself.
            co_return;
        }(), QStringLiteral("window"));
        // Fires well after the 10 ms failure, which shows that the event loop outlived both
        // errors.
        QTimer::singleShot(50, [&after] { after = true; });
        QTRY_VERIFY(after);
        const QString log = readLog();
        QCOMPARE(entriesIn(log, QStringLiteral("background: disk vanished")), 1);
        QCOMPARE(entriesIn(log, QStringLiteral("window: The Vantel engine took too long to answer.")), 1);
    }

    void criticalMessagesAreLoggedUnderDrawing()
    {
        CrashLog::install();
        // QTest fails the test if this message never reaches it, so the hook has to pass messages
        // on as well as log them.
        QTest::ignoreMessage(QtCriticalMsg, "painter not active");
        qCritical("painter not active");
        qWarning("only a warning");
        const QString log = readLog();
        QVERIFY2(log.startsWith(QStringLiteral("2026-03-07T09:05:03.042 drawing: painter not active\n")), qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("only a warning")));
    }

    void uncaughtErrorIsLoggedBeforeTheProgramEnds()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTEL_HOME"), m_home->path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--die-uncaught")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        const QString log = readLog();
        // The child runs on the real clock, so the time is not compared. The "#0 " at the start of
        // the next line shows that a stack trace follows the message.
        QVERIFY2(log.contains(QStringLiteral(" background: nobody caught this\n#0 ")), qPrintable(log));
    }

    void failedPartIsReplacedByTheNotice()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QWidget *part = buildOrNotice([]() -> QWidget * { throw std::logic_error("bad layout"); }, &window);
        layout->addWidget(part);
        QWidget *good = buildOrNotice([] { return new QWidget; }, &window);
        layout->addWidget(good);

        auto *notice = qobject_cast<CouldNotShow *>(part);
        QVERIFY(notice);
        QCOMPARE(notice->accessibleName(),
                 QStringLiteral("This part couldn't be shown. The rest of Vantel and your protection keep working."));
        QVERIFY(!qobject_cast<CouldNotShow *>(good));
        // The builder gives its widget no parent; by now it must belong to the window.
        QCOMPARE(good->parentWidget(), &window);
        QCOMPARE(entriesIn(readLog(), QStringLiteral("drawing: bad layout")), 1);
    }
};

// Written out instead of using a QTEST macro, because the flag must be handled before QTest sees
// the arguments. The tests build widgets, so they need a full QApplication.
int main(int argc, char *argv[])
{
    // The child that the uncaught-error test starts: it dies of an exception nobody catches.
    if (argc > 1 && qstrcmp(argv[1], "--die-uncaught") == 0) {
        // The hooks go in before the throw and without an application object, so they must work
        // that early.
        CrashLog::install();
        throw std::runtime_error("nobody caught this");
    }
    QApplication app(argc, argv);
    CrashLogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash_log.moc"
