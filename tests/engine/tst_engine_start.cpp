// Finding, starting and probing the engine: the liveness probe, the executable search, the launch agent with its
// fallback to a child process, and the wait for an engine that answers late.

#include "core/engine/engine_client.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace vantel;
using testing::await;

namespace {

// Creates missing parent folders, then replaces whatever the file held. Without perms the file
// keeps the mode the process gives new files; with perms the mode is set explicitly once the bytes
// are written. A failed check here returns from this helper only, so the calling test carries on
// with the failure recorded.
void writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions perms = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    // Closing flushes the bytes, so the script is complete before it is made executable and before
    // a test has it started.
    f.close();
    if (perms)
        QVERIFY(f.setPermissions(perms));
}

// This is mode 0755: everyone may read and run the file, but only the owner may write it. Tests
// that need a refused mode add write bits to it or call chmod afterwards.
const QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

// Waits for a marker file that a started program writes.
QString waitForFile(const QString &path, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    // Polls until the file has text or ms milliseconds have passed. A caller that expects no file
    // at all therefore waits the whole time, so it should pass a small ms.
    while (t.elapsed() < ms) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(f.readAll()).trimmed();
            // The shell creates the marker before echo has written to it, so an empty file means
            // "not yet" and the loop goes on.
            if (!text.isEmpty())
                return text;
        }
        // Waiting through qWait keeps the event loop running, so sockets, timers and process
        // signals of the test are still served.
        QTest::qWait(20);
    }
    return {};
}

// A pretend application folder: bin/vantel_antivirus and, when asked, Resources/engine/vantelw as a script that
// writes its first argument into a marker file.
struct Bundle
{
    // The perms apply to the engine script only; the program is always written as kExecutable.
    // With withEngine false the engine path is still filled in, but no file exists there.
    explicit Bundle(bool withEngine, QFile::Permissions perms = kExecutable)
    {
        program = dir.filePath(QStringLiteral("app/bin/vantel_antivirus"));
        writeFile(program, "#!/bin/sh\n", kExecutable);
        marker = dir.filePath(QStringLiteral("started"));
        engine = dir.filePath(QStringLiteral("app/Resources/engine/vantelw"));
        if (withEngine)
            writeFile(engine, "#!/bin/sh\necho \"$1\" > '" + marker.toUtf8() + "'\n", perms);
    }
    // The folder is deleted with the Bundle, marker included, so the Bundle has to live until the
    // test has read the marker.
    QTemporaryDir dir;
    QString program, engine, marker;
};

} // namespace

// QtTest runs the private slots one by one. A slot ending in _data fills a table, and the slot of
// the same name then runs once for each row. The class has no fields, so each test builds its own
// engine, client and folders.
class TestEngineStart : public QObject
{
    Q_OBJECT
private slots:
    void probeAnswersOnlyFor200();
    void runningEngineIsLeftAlone();
    void bundlePlaceIsFound();
    void developmentPlaceWithinTenFolders();
    void nothingFoundStartsNothing();
    void unsafeExecutableIsNotStarted();
    void refusedPlaces_data();
    void refusedPlaces();
    void childProcessWhenNoAgentNamesTheEngine_data();
    void childProcessWhenNoAgentNamesTheEngine();
    void waitsForAnEngineThatAnswersLate();
    void givesUpWhenTheEngineNeverAnswers();
    void stuckEngineIsNeverEnded();
    void downEngineKeepsItsPort();
};

// Takes one client through three states of the engine: answering normally, answering with an error
// status, and refusing connections. Only the first may count as running.
void TestEngineStart::probeAnswersOnlyFor200()
{
    testing::EngineFixture f;
    QVERIFY(await(f.client->isRunning()));
    // The probe carries no key.
    QVERIFY(f.engine->requestLog().last().header("Authorization").isEmpty());
    standin::Reply unavailable = standin::Reply::error(503, QStringLiteral("starting"));
    // The engine still listens and answers, but with 503. That separates "something replied" from
    // "the engine is ready".
    f.engine->setHook("GET", QStringLiteral("/health"), standin::Hook{0, unavailable, -1});
    QVERIFY(!await(f.client->isRunning()));
    f.engine->goDown();
    QVERIFY(!await(f.client->isRunning()));
}

// With an engine already answering, ensureRunning must return true without starting the bundled
// script and without dropping the token. The bundle is complete, so a needless start would leave
// its marker.
void TestEngineStart::runningEngineIsLeftAlone()
{
    testing::EngineFixture f;
    // An authorised call makes the client read and cache the token; without it the later check for
    // a kept token would prove nothing.
    await(f.client->statusJson());
    QVERIFY(f.client->hasCachedToken());
    Bundle bundle(true);
    f.client->setProgramPath(bundle.program);
    QVERIFY(await(f.client->ensureRunning()));
    QVERIFY(f.client->hasCachedToken());
    // A script started by mistake runs in its own process, so it gets 100 ms to write the marker
    // before the test looks for it.
    QTest::qWait(100);
    QVERIFY(!QFile::exists(bundle.marker));
}

// From app/bin/vantel_antivirus the search must reach app/Resources/engine/vantelw, one folder up
// and down again. An empty optional becomes an empty string, so a miss shows up as a plain
// mismatch.
void TestEngineStart::bundlePlaceIsFound()
{
    Bundle bundle(true);
    QCOMPARE(EngineClient::engineExecutable(bundle.program).value_or(QString()), QDir::cleanPath(bundle.engine));
}

// Checks both sides of the search limit: an engine in the tenth folder is found, one in the
// eleventh is not.
void TestEngineStart::developmentPlaceWithinTenFolders()
{
    QTemporaryDir dir;
    // The program sits ten folders deep: f1/f2/.../f10/prog. Its own folder counts as the first.
    QString deepest = dir.path();
    QStringList chain; // chain[0] = the program's folder, chain[9] = its ninth parent
    // Builds f1/f2/.../f11 below the temporary folder, so that an eleventh folder exists to hold
    // the engine that is out of reach.
    for (int i = 1; i <= 11; ++i)
        deepest += QStringLiteral("/f%1").arg(i);
    QString folder = deepest;
    // Walks upwards from the program: chain[0] is f11, chain[9] is f2 and chain[10] is f1. The two
    // engines thus go to f1/f2/.venv/bin and f1/.venv/bin.
    for (int i = 0; i < 11; ++i) {
        chain << folder;
        folder = QFileInfo(folder).absolutePath();
    }
    const QString program = deepest + QStringLiteral("/prog");
    writeFile(program, "#!/bin/sh\n", kExecutable);

    const QString tenth = chain.at(9) + QStringLiteral("/.venv/bin/vantelw");
    const QString eleventh = chain.at(10) + QStringLiteral("/.venv/bin/vantelw");
    // The engine out of reach is written first and tested alone. Had both been there from the
    // start, the nearer one would be found and the limit would go untested.
    writeFile(eleventh, "#!/bin/sh\n", kExecutable);
    QVERIFY(!EngineClient::engineExecutable(program));
    writeFile(tenth, "#!/bin/sh\n", kExecutable);
    QCOMPARE(EngineClient::engineExecutable(program).value_or(QString()), tenth);
}

// The bundle has no engine script and nothing listens on the free port, so ensureRunning has
// neither an engine to reach nor one to start, and must answer false.
void TestEngineStart::nothingFoundStartsNothing()
{
    testing::DataHome home;
    EngineClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(testing::freePort())));
    Bundle bundle(false);
    client.setProgramPath(bundle.program);
    QVERIFY(!await(client.ensureRunning()));
}

void TestEngineStart::unsafeExecutableIsNotStarted()
{
    testing::DataHome home;
    EngineClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(testing::freePort())));
    // Short times keep the test quick, since no engine will ever answer on this port.
    client.setStartTiming(300ms, 50ms);
    // Writable by anyone: someone else could have put anything there.
    Bundle bundle(true, kExecutable | QFile::WriteGroup | QFile::WriteOther);
    client.setProgramPath(bundle.program);
    QVERIFY(!await(client.ensureRunning()));
    // The false answer alone could also come from a started script that never listens. Only the
    // missing marker, looked for after a pause, shows that nothing was run.
    QTest::qWait(150);
    QVERIFY(!QFile::exists(bundle.marker));
}

// Each row names a situation that the test turns into files, modes and owners. The test matches
// these strings, some by a prefix or a part ("foreign", "venv"), so a new row needs a name that
// leads to the right branch.
void TestEngineStart::refusedPlaces_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("found"); // "bundled", "venv above", or empty: none
    QTest::newRow("bundled engine, all ours") << QStringLiteral("plain") << QStringLiteral("bundled");
    QTest::newRow("engine is a link") << QStringLiteral("link") << QString();
    QTest::newRow("engine writable by others") << QStringLiteral("file 0777") << QString();
    QTest::newRow("engine folder writable by others") << QStringLiteral("engine 0777") << QString();
    QTest::newRow("Resources writable by the group") << QStringLiteral("resources 0775") << QString();
    // The sticky bit stops users from removing each other's files in a folder but not from adding
    // new ones, so the folder is refused just like one with mode 0777.
    QTest::newRow("application folder writable by all, sticky") << QStringLiteral("app 1777") << QString();
    QTest::newRow("engine of another user") << QStringLiteral("foreign file") << QString();
    QTest::newRow("engine folder of another user") << QStringLiteral("foreign folder") << QString();
    QTest::newRow("planted .venv in a world-writable folder is passed over")
        << QStringLiteral("planted venv") << QStringLiteral("venv above");
    QTest::newRow("planted .venv whose bin is writable by others") << QStringLiteral("venv bin 0777")
                                                                  << QStringLiteral("venv above");
}

// Builds the folder tree for one row, spoils one part of it and asks engineExecutable what it
// finds. Nothing is started here; only the choice of path is tested.
void TestEngineStart::refusedPlaces()
{
    QFETCH(QString, situation);
    QFETCH(QString, found);
    // Only root may give a file to another user, so the "foreign" rows are skipped for everyone
    // else.
    const bool root = ::getuid() == 0;
    if (situation.startsWith(QLatin1String("foreign")) && !root)
        QSKIP("needs root to hand a file to another user");

    QTemporaryDir dir;
    // dir/shared/app/bin/prog, engine in dir/shared/app/Resources/engine; dir/.venv/bin/vantelw is a good one
    // further up, used only where the bundle has none.
    const QString shared = dir.filePath(QStringLiteral("shared"));
    const QString app = shared + QStringLiteral("/app");
    const QString program = app + QStringLiteral("/bin/prog");
    const QString engine = app + QStringLiteral("/Resources/engine/vantelw");
    const QString above = dir.filePath(QStringLiteral(".venv/bin/vantelw"));
    writeFile(program, "#!/bin/sh\n", kExecutable);
    const bool venvCase = situation.contains(QLatin1String("venv"));
    // No bundled engine is written in these rows, so the search has to climb: shared/app/bin,
    // shared/app, then shared with the planted .venv, and at last dir with the good one.
    if (venvCase) {
        writeFile(above, "#!/bin/sh\n", kExecutable);
        const QString planted = shared + QStringLiteral("/.venv/bin/vantelw");
        writeFile(planted, "#!/bin/sh\n", kExecutable);
        // One row opens the folder that holds .venv, the other opens the bin folder inside it.
        // Either must be enough to have the planted engine passed over.
        const QString open = situation == QLatin1String("planted venv") ? shared : shared + QStringLiteral("/.venv/bin");
        QCOMPARE(::chmod(QFile::encodeName(open).constData(), 01777), 0);
    } else if (situation == QLatin1String("link")) {
        const QString real = dir.filePath(QStringLiteral("real-vantelw"));
        // The target of the link is an ordinary file with mode 0755, so the link itself is the
        // only reason left to refuse it.
        writeFile(real, "#!/bin/sh\n", kExecutable);
        QDir().mkpath(QFileInfo(engine).absolutePath());
        QVERIFY(QFile::link(real, engine));
    } else {
        writeFile(engine, "#!/bin/sh\n", kExecutable);
    }
    // chmod sets the mode exactly as given, while a mode used when creating a file or folder would
    // first be cut by the umask.
    auto chmodOf = [](const QString &path, mode_t mode) { QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0); };
    if (situation == QLatin1String("file 0777"))
        chmodOf(engine, 0777);
    else if (situation == QLatin1String("engine 0777"))
        chmodOf(QFileInfo(engine).absolutePath(), 0777);
    else if (situation == QLatin1String("resources 0775"))
        chmodOf(app + QStringLiteral("/Resources"), 0775);
    else if (situation == QLatin1String("app 1777"))
        chmodOf(app, 01777);
    else if (situation == QLatin1String("foreign file"))
        QCOMPARE(::chown(QFile::encodeName(engine).constData(), 65534, 65534), 0);
    else if (situation == QLatin1String("foreign folder"))
        QCOMPARE(::chown(QFile::encodeName(QFileInfo(engine).absolutePath()).constData(), 65534, 65534), 0);

    const std::optional<QString> result = EngineClient::engineExecutable(program);
    if (found == QLatin1String("bundled"))
        QCOMPARE(result.value_or(QString()), QDir::cleanPath(engine));
    else if (found == QLatin1String("venv above"))
        QCOMPARE(result.value_or(QString()), QDir::cleanPath(above));
    else
        QVERIFY2(!result, qPrintable(result.value_or(QString())));
}

// Each row is a reason why the launch agent cannot bring the engine up, so that the client has to
// start it as a child process. The kickstarted column says whether launchctl should have been
// tried first.
void TestEngineStart::childProcessWhenNoAgentNamesTheEngine_data()
{
    QTest::addColumn<QString>("agent");     // the agent file's text; %1 is the engine path; empty: no file
    QTest::addColumn<int>("launchctlExit"); // -1: no launchctl at all
    QTest::addColumn<bool>("kickstarted");
    QTest::newRow("no agent file") << QString() << 0 << false;
    QTest::newRow("agent names another program")
        << QStringLiteral("<plist><string>/opt/other/vantelw</string></plist>") << 0 << false;
    QTest::newRow("launchctl fails") << QStringLiteral("<plist><string>%1</string></plist>") << 3 << true;
    QTest::newRow("no launchctl") << QStringLiteral("<plist><string>%1</string></plist>") << -1 << false;
}

// Whatever the row, the bundled script must end up started with "agent" as its first argument. The
// launchctl script records its own arguments, which shows whether the agent was tried before the
// fallback.
void TestEngineStart::childProcessWhenNoAgentNamesTheEngine()
{
    QFETCH(QString, agent);
    QFETCH(int, launchctlExit);
    QFETCH(bool, kickstarted);

    testing::DataHome data;
    Bundle bundle(true);
    QTemporaryDir home;
    const QString launchMarker = home.filePath(QStringLiteral("launchctl-args"));
    // The text naming another program has no %1, so arg() leaves it unchanged and the file does
    // not mention the bundled engine.
    if (!agent.isEmpty())
        writeFile(home.filePath(QStringLiteral("Library/LaunchAgents/com.korvane.antivirus.plist")),
                  agent.arg(QDir::cleanPath(bundle.engine)).toUtf8());
    const QString tools = home.filePath(QStringLiteral("bin"));
    if (launchctlExit >= 0)
        writeFile(tools + QStringLiteral("/launchctl"),
                  "#!/bin/sh\necho \"$@\" > '" + launchMarker.toUtf8() + "'\nexit " +
                      QByteArray::number(launchctlExit) + "\n",
                  kExecutable);
    const QByteArray savedHome = qgetenv("HOME"), savedPath = qgetenv("PATH");
    qputenv("HOME", home.path().toLocal8Bit());
    // The folder with the test's launchctl comes first in PATH, so that script is the one found.
    // HOME points at the temporary folder, where the agent file was written.
    qputenv("PATH", (launchctlExit >= 0 ? tools.toLocal8Bit() + ':' : QByteArray()) + "/usr/bin:/bin");

    EngineClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(testing::freePort())));
    client.setProgramPath(bundle.program);
    client.setStartTiming(300ms, 50ms);
    const bool answered = await(client.ensureRunning());
    // The environment is restored before the first check, because a failing QVERIFY returns at
    // once and would leave the changed HOME and PATH to the tests that follow.
    qputenv("HOME", savedHome);
    qputenv("PATH", savedPath);

    QVERIFY(!answered); // nothing listens on that port
    QCOMPARE(waitForFile(bundle.marker), QStringLiteral("agent"));
    // When launchctl should not have run, the test waits only 100 ms for its file instead of three
    // seconds.
    const QString args = waitForFile(launchMarker, kickstarted ? 3000 : 100);
    if (kickstarted)
        QVERIFY2(args.startsWith(QStringLiteral("kickstart gui/")) && args.endsWith(QStringLiteral("/com.korvane.antivirus")),
                 qPrintable(args));
    else
        QVERIFY(args.isEmpty());
}

void TestEngineStart::waitsForAnEngineThatAnswersLate()
{
    testing::DataHome data;
    const quint16 port = testing::freePort();
    // Created but not started, so the first probes find nobody on the port and ensureRunning has
    // to start the program and wait.
    standin::Engine engine(data.path());
    Bundle bundle(true);
    EngineClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    client.setProgramPath(bundle.program);
    client.setStartTiming(5s, 50ms);
    // A token from before the start is dropped once the engine answers.
    QTimer::singleShot(400, &engine, [&] { engine.start(port); });
    QElapsedTimer t;
    t.start();
    QVERIFY(await(client.ensureRunning()));
    // 400 ms less 5 % is 380 ms. A shorter time would mean that ensureRunning said yes before the
    // engine was listening.
    QVERIFY(t.elapsed() >= 380); // the start timer is coarse: it may fire up to 5 % early
    QVERIFY(!client.hasCachedToken());
    QCOMPARE(waitForFile(bundle.marker), QStringLiteral("agent"));
}

// The script runs and exits without listening, so ensureRunning must come back with false once its
// waiting time is over instead of waiting on.
void TestEngineStart::givesUpWhenTheEngineNeverAnswers()
{
    testing::DataHome data;
    Bundle bundle(true);
    EngineClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(testing::freePort())));
    client.setProgramPath(bundle.program);
    client.setStartTiming(300ms, 50ms);
    QVERIFY(!await(client.ensureRunning()));
}

// Asks twice, so that a first refusal leaves nothing behind that would let a second request
// through.
void TestEngineStart::stuckEngineIsNeverEnded()
{
    testing::EngineFixture f;
    QVERIFY(!await(f.client->endStuckEngine()));
    QVERIFY(!await(f.client->endStuckEngine()));
}

// While the stand-in is down its port refuses connections, yet no other program can take it before it is back.
void TestEngineStart::downEngineKeepsItsPort()
{
    testing::EngineFixture f;
    const quint16 port = f.engine->port();
    f.engine->goDown();
    QVERIFY(!await(f.client->isRunning()));
    QTcpServer intruder;
    // The port is still held although connections are refused, so a second listener cannot bind
    // it.
    QVERIFY(!intruder.listen(QHostAddress::LocalHost, port));
    // start() returns the port it listens on, so this shows that the engine is back at the address
    // the client already uses.
    QCOMPARE(f.engine->start(port), port);
    QVERIFY(await(f.client->isRunning()));
}

// Runs the tests with a QCoreApplication: sockets, timers and processes get an event loop, and no
// display is needed.
QTEST_GUILESS_MAIN(TestEngineStart)
#include "tst_engine_start.moc"
