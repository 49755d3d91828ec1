// The global count of long jobs, and handing links and files to the desktop.

#include "core/activity_monitor.h"
#include "core/platform/open_links.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <stdexcept>

using namespace vantel;
using namespace std::chrono_literals;

namespace {

// Checks that ActivityMonitor counts jobs from start to end, and that openUrl and revealFile turn
// their input into the right call of the desktop's opener. The link tests replace the real
// launcher with recordLaunch, which appends to g_launches instead of starting a process, so a test
// can read back what would have run. The last two tests bring the real launcher back and change
// PATH; both are shared by the whole process, so they are restored before the result is checked,
// because a failed check leaves the test at once.
struct Launch
{
    QString program;
    QStringList arguments;
};

// Emptied by init before every test and every data row, so a size of 1 means one launch in this
// row.
QList<Launch> g_launches;

QCoro::Task<> recordLaunch(QString program, QStringList arguments)
{
    g_launches.append({program, arguments});
    // Nothing is awaited, but co_return makes this a coroutine, and without it there would be no
    // Task to hand back.
    co_return;
}

QCoro::Task<int> valueAfter(Ms wait, int value)
{
    co_await QCoro::sleepFor(wait);
    co_return value;
}

// The throw comes after the first suspension, so it is kept in the task and reaches whoever awaits
// it.
QCoro::Task<int> failureAfter(Ms wait)
{
    co_await QCoro::sleepFor(wait);
    throw std::runtime_error("job failed");
}

} // namespace

class ActivityLinksTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { g_launches.clear(); }
    void initTestCase() { setLinkLauncher(recordLaunch); }
    void cleanupTestCase() { setLinkLauncher(nullptr); }

    void overlappingJobsAreCountedUntilEachEnds()
    {
        ActivityMonitor &activity = ActivityMonitor::instance();
        QCOMPARE(&activity, &ActivityMonitor::instance());
        QSignalSpy changed(&activity, &ActivityMonitor::changed);
        QList<int> counts;
        // The spy only counts signals; this list also keeps the count as it stood at each one.
        connect(&activity, &ActivityMonitor::changed, this, [&] { counts << activity.count(); });

        auto slow = activity.run(valueAfter(60ms, 7));
        auto failing = activity.run(failureAfter(10ms));
        // No event loop has turned since the two calls, so run must count a job before it returns.
        QCOMPARE(activity.count(), 2);

        // The 10 ms job fails while the 60 ms one still sleeps: the exception must pass through
        // run, and a failure must lower the count just as a normal end does.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testing::await(std::move(failing)));
        QCOMPARE(activity.count(), 1);
        QCOMPARE(testing::await(std::move(slow)), 7);
        QCOMPARE(activity.count(), 0);
        // Slow starts (1), failing starts (2), failing ends (1), slow ends (0).
        QCOMPARE(counts, (QList<int>{1, 2, 1, 0}));
        QCOMPARE(changed.count(), 4);
    }

    void linksThatMayBeOpened_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("arguments"); // empty: refused, nothing started
        QTest::newRow("https") << "https://vantel.example/help?topic=scan" << QStringList{"https://vantel.example/help?topic=scan"};
        QTest::newRow("http, spaces encoded") << "http://example.com/a b" << QStringList{"http://example.com/a%20b"};
        QTest::newRow("mailto") << "mailto:support@vantel.example" << QStringList{"mailto:support@vantel.example"};
        QTest::newRow("absolute folder") << "/home/me/Quarantine" << QStringList{"file:///home/me/Quarantine"};
        // As a file URL the argument no longer begins with a hyphen, so the opener can't take it
        // for an option.
        QTest::newRow("folder that looks like an option") << "/-rf" << QStringList{"file:///-rf"};
        QTest::newRow("option") << "--help" << QStringList{};
        QTest::newRow("relative path") << "Documents/report.pdf" << QStringList{};
        // A folder is accepted as a plain absolute path, but not when it already comes as a file
        // URL.
        QTest::newRow("file link") << "file:///etc/passwd" << QStringList{};
        QTest::newRow("script link") << "javascript:alert(1)" << QStringList{};
        QTest::newRow("custom scheme") << "x-settings:privacy" << QStringList{};
        QTest::newRow("http without host") << "http:///nohost" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void linksThatMayBeOpened()
    {
        QFETCH(QString, link);
        QFETCH(QStringList, arguments);
        const bool opened = testing::await(openUrl(link));
        QCOMPARE(opened, !arguments.isEmpty());
        if (arguments.isEmpty()) {
            QVERIFY(g_launches.isEmpty());
            // A refused link leaves the list empty, so reading its first element below would be
            // out of range.
            return;
        }
        QCOMPARE(g_launches.size(), 1);
        QCOMPARE(g_launches[0].program, QStringLiteral("xdg-open"));
        QCOMPARE(g_launches[0].arguments, arguments);
    }

    void revealShowsTheHoldingFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("file") << "/home/me/Downloads/setup.sh" << QStringList{"file:///home/me/Downloads"};
        QTest::newRow("name that looks like an option") << "/tmp/-x/--exec" << QStringList{"file:///tmp/-x"};
        // The # and ? belong to the file name and go with it; only the folder's blank is left to
        // encode.
        QTest::newRow("blanks and odd signs") << "/tmp/a b/#c?.txt" << QStringList{"file:///tmp/a%20b"};
        QTest::newRow("relative") << "-R" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void revealShowsTheHoldingFolder()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, arguments);
        QCOMPARE(testing::await(revealFile(path)), !arguments.isEmpty());
        if (arguments.isEmpty()) {
            QVERIFY(g_launches.isEmpty());
            return;
        }
        QCOMPARE(g_launches.size(), 1);
        QCOMPARE(g_launches[0].program, QStringLiteral("xdg-open"));
        QCOMPARE(g_launches[0].arguments, arguments);
        for (const QString &argument : g_launches[0].arguments)
            QVERIFY(!argument.startsWith(QLatin1Char('-')));
    }

    void missingOpenerIsIgnored()
    {
        // The real launcher, with a program that does not exist on this machine.
        setLinkLauncher(nullptr);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");
        const bool opened = testing::await(openUrl(QStringLiteral("https://vantel.example")));
        qputenv("PATH", path);
        setLinkLauncher(recordLaunch);
        // True although no program could start: the result says that the link was accepted, not
        // that it was shown.
        QVERIFY(opened);
    }

    void realOpenerIsStartedAndWaitedFor()
    {
        // The real launcher with an opener of the test's own that takes a moment and notes what it was given.
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("opened"));
        QFile script(dir.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The marker is written only after 0.2 s, so it would be missing below if openUrl finished
        // as soon as the opener had started.
        script.write("#!/bin/sh\nsleep 0.2\necho \"$1\" > '" + QFile::encodeName(marker) + "'\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        setLinkLauncher(nullptr);
        const QByteArray path = qgetenv("PATH");
        // The test's folder comes first so that its xdg-open wins over an installed one; the
        // others are there for sleep.
        qputenv("PATH", QFile::encodeName(dir.path()) + ":/usr/bin:/bin");
        const bool opened = testing::await(openUrl(QStringLiteral("https://vantel.example/a b")));
        qputenv("PATH", path);
        setLinkLauncher(recordLaunch);
        QVERIFY(opened);
        // The wait ended with the opener: what it wrote is there.
        QFile written(marker);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll().trimmed(), QByteArray("https://vantel.example/a%20b"));
    }
};

QTEST_GUILESS_MAIN(ActivityLinksTest)
#include "tst_activity_links.moc"
