// One main program per user: the socket in a private folder, the hand-over of a second start, and the window
// that comes to the front.

#include "single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <sys/stat.h>

using vantel::shell::SingleInstance;

namespace {

// Claims the same folder from several SingleInstance objects, and once from a real second program,
// to show who becomes the first and who hands over. The first claimant listens on a socket in that
// folder and raises activationRequested from this process's event loop, hence the waits that keep
// the loop turning. Other tests prepare a folder, a link or a leftover file before the claim and
// check its result. modeOf() supplies permission bits without following links, or -1 when the path
// cannot be read, which matches no expected mode.
int modeOf(const QString &path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Drops the file type bits: a folder with st_mode 040700 gives 0700.
    return int(st.st_mode & 0777);
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void secondClaimHandsOverToTheFirst();
    void secondMainProgramExitsZeroAndTheFirstComesToFront();
    void leftoverSocketIsReplaced();
    void privateFolderIsEnforced();
    void otherMessagesAreIgnored();
};

void TestSingleInstance::secondClaimHandsOverToTheFirst()
{
    QTemporaryDir run;
    const QString folder = run.filePath("vantel");
    SingleInstance first(folder);
    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    QCOMPARE(first.claim(), SingleInstance::Claim::First);
    QCOMPARE(modeOf(folder), 0700);
    QVERIFY(QFile::exists(first.socketPath()));
    // Tests only the bits of group and others: 0600 & 077 is 0, while the -1 of a missing file
    // gives 077 and fails.
    QCOMPARE(modeOf(first.socketPath()) & 077, 0);

    SingleInstance second(folder);
    QCOMPARE(second.claim(), SingleInstance::Claim::HandedOver);
    QTRY_COMPARE(asked.size(), 1);
    // A third claim shows that the first goes on listening after one hand-over.
    SingleInstance third(folder);
    QCOMPARE(third.claim(), SingleInstance::Claim::HandedOver);
    QTRY_COMPARE(asked.size(), 2);
}

void TestSingleInstance::secondMainProgramExitsZeroAndTheFirstComesToFront()
{
    QTemporaryDir run;
    QVERIFY(QFile::setPermissions(run.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The folder must be the one the program derives from XDG_RUNTIME_DIR below; otherwise it
    // would find no first instance and stay open.
    SingleInstance first(run.filePath("vantel"));
    QCOMPARE(first.claim(), SingleInstance::Claim::First);
    QWidget window;
    window.showMinimized();
    connect(&first, &SingleInstance::activationRequested, &window,
            [&window] { vantel::shell::bringToFront(&window); });

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", run.path());
    env.insert("VANTEL_HOME", run.filePath("home"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    second.start(qEnvironmentVariable("VANTEL_TEST_BUNDLE") + "/bin/vantel_antivirus", {});
    QVERIFY(second.waitForStarted());
    // Unlike waitForFinished(), this keeps the event loop running, so first can serve the other
    // process meanwhile.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_VERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
}

void TestSingleInstance::leftoverSocketIsReplaced()
{
    QTemporaryDir run;
    const QString folder = run.filePath("vantel");
    QVERIFY(QDir().mkpath(folder));
    {
        // An ended run's socket file with nobody behind it.
        QFile leftover(folder + "/vantel_antivirus.socket");
        QVERIFY(leftover.open(QIODevice::WriteOnly));
    }
    SingleInstance first(folder);
    QCOMPARE(first.claim(), SingleInstance::Claim::First);
    // Handing over succeeds only if first really listens where the stale file lay.
    SingleInstance second(folder);
    QCOMPARE(second.claim(), SingleInstance::Claim::HandedOver);
}

void TestSingleInstance::privateFolderIsEnforced()
{
    QTemporaryDir run;
    const QString open = run.filePath("open");
    QVERIFY(QDir().mkpath(open));
    QVERIFY(QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                            QFile::ExeGroup));
    SingleInstance widened(open);
    QCOMPARE(widened.claim(), SingleInstance::Claim::First);
    QCOMPARE(modeOf(open), 0700);

    // A link to another folder is not taken for the private one.
    const QString link = run.filePath("link");
    // The link is made before its target, but the target exists by the time of the claim, so the
    // refusal is about the link and not about a missing folder.
    QVERIFY(QFile::link(run.filePath("elsewhere"), link));
    QVERIFY(QDir().mkpath(run.filePath("elsewhere")));
    SingleInstance linked(link);
    QCOMPARE(linked.claim(), SingleInstance::Claim::Unavailable);
    SingleInstance relative(QStringLiteral("relative/vantel"));
    QCOMPARE(relative.claim(), SingleInstance::Claim::Unavailable);
    // Braces are needed: with parentheses this line would declare a function.
    SingleInstance none{QString()};
    QCOMPARE(none.claim(), SingleInstance::Claim::Unavailable);
}

void TestSingleInstance::otherMessagesAreIgnored()
{
    QTemporaryDir run;
    SingleInstance first(run.filePath("vantel"));
    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    QCOMPARE(first.claim(), SingleInstance::Claim::First);
    // A wrong word, a long run without a line end, and the word "activate" without one; none of
    // them may count as a request.
    for (const QByteArray &message : {QByteArray("hello\n"), QByteArray(200, 'a'), QByteArray("activate")}) {
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        QVERIFY(socket.waitForConnected(1000));
        socket.write(message);
        QVERIFY(socket.waitForBytesWritten(1000));
        // Gives first time to read the message before abort() drops the connection.
        QTest::qWait(50);
        socket.abort();
    }
    QTest::qWait(50);
    QCOMPARE(asked.size(), 0);
}

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
