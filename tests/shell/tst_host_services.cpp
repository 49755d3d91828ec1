// The main program's window, its host services and its refusal to run without its own interface library.

#include "main_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

using namespace vantel;

// Exercises the main window inside the test process and, for start-up trouble, as a separate copy
// of the program. The in-process tests build a window, reach its services through the registry and
// check state or events directly. The other two lay out a temporary application folder from the
// bundle named in VANTEL_TEST_BUNDLE, start the copied program with a changed environment and
// judge it by its exit code or standard error. Windows and folders are built anew for each test,
// so no test depends on what another left in them.
class TestHostServices : public QObject
{
    Q_OBJECT
private slots:
    void servicesAreRegisteredInOrder();
    void windowKeepsTheFrameOfItsDescription();
    void closingTheLastWindowEndsTheProgram();
    void windowManagerReportsStates();
    void missingLibraryEndsWithAnError();
    void oddSettingsFileStillGivesAWindow_data();
    void oddSettingsFileStillGivesAWindow();
};

void TestHostServices::servicesAreRegisteredInOrder()
{
    shell::MainWindow window;
    const QStringList expected = {QStringLiteral("FileSelectionPlugin"),  QStringLiteral("KeychainStoragePlugin"),
                                  QStringLiteral("BarcodeScannerPlugin"), QStringLiteral("AppDirectoriesPlugin"),
                                  QStringLiteral("ScreenInfoPlugin"),     QStringLiteral("WindowManagerPlugin")};
    // The comparison is order-sensitive, so a service that is added, dropped or moved has to
    // change this list too.
    QCOMPARE(window.registry().names(), expected);
    QVERIFY(window.registry().get<host::WindowManager>());
    QVERIFY(window.registry().get<host::KeychainStorage>());
    QVERIFY(!window.registry().get<host::BarcodeScanner>()->available());
    const host::HostView view = window.hostView();
    QCOMPARE(view.window, &window);
    // The content must be a direct child of the window; a deeper widget or the window itself would
    // fail here.
    QVERIFY(view.content && view.content->parentWidget() == &window);
}

void TestHostServices::windowKeepsTheFrameOfItsDescription()
{
    shell::WindowDescription d{QStringLiteral("Vantel Antivirus"), {1100, 700}, {1000, 660}};
    shell::MainWindow window(d);
    QCOMPARE(window.size(), QSize(1100, 700));
    QCOMPARE(window.minimumSize(), QSize(1000, 660));
    QCOMPARE(window.windowTitle(), QStringLiteral("Vantel Antivirus"));
    // The description shipped with the program.
    const auto shipped = shell::WindowDescription::load();
    QCOMPARE(shipped.size, QSize(1240, 800));
    QCOMPARE(shipped.minimumSize, QSize(1000, 660));
}

void TestHostServices::closingTheLastWindowEndsTheProgram()
{
    QVERIFY(QApplication::quitOnLastWindowClosed());
    shell::MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The zero timer fires only once exec() runs. Closing the window before that would leave no
    // loop to end, and exec() would run on until the fallback gives 7 instead of 0.
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(7); }); // only if closing did not end the loop
    QCOMPARE(QCoreApplication::exec(), 0);
}

void TestHostServices::windowManagerReportsStates()
{
    shell::MainWindow window;
    auto *wm = window.registry().get<host::WindowManager>();
    QList<host::WindowManager::Event> events;
    const int id = wm->addListener([&](host::WindowManager::Event e) { events << e; });
    wm->setTitle(QStringLiteral("Vantel Antivirus"));
    wm->setMinimumSize({1000, 660});
    wm->setSize({1240, 800});
    wm->show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(wm->isVisible());
    QCOMPARE(window.size(), QSize(1240, 800));
    QVERIFY(events.contains(host::WindowManager::Event::Show));
    // The listener writes into events, which is declared after window and so dies before it.
    // Taking the listener off here keeps the window's teardown from writing to a dead list.
    wm->removeListener(id);
    // Drops the events of show(), so that an entry found after hide() could only come from the
    // removed listener.
    events.clear();
    wm->hide();
    QVERIFY(events.isEmpty());
}

void TestHostServices::missingLibraryEndsWithAnError()
{
    // A copy of the main program in a folder without lib/: it must not pick a library up from anywhere else.
    const QString bundle = qEnvironmentVariable("VANTEL_TEST_BUNDLE");
    QVERIFY(!bundle.isEmpty());
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("bin")));
    const QString copy = dir.filePath(QStringLiteral("bin/vantel_antivirus"));
    QVERIFY(QFile::copy(bundle + QStringLiteral("/bin/vantel_antivirus"), copy));
    QProcess p;
    p.setWorkingDirectory(bundle + QStringLiteral("/lib")); // the working folder is never searched
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Both this variable and the working folder point at the real library, so exit code 1 shows
    // that neither is used as a substitute.
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), bundle + QStringLiteral("/lib"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path()); // never hand over to a main program that runs
    p.setProcessEnvironment(env);
    p.start(copy, {});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(p.readAllStandardError().contains("vantel_antivirus:"));
}

void TestHostServices::oddSettingsFileStillGivesAWindow_data()
{
    // "fifo" is a marker that makes the test create a pipe; the other values are targets for a
    // symbolic link. Opening a pipe for reading can block while it has no writer, and the two
    // devices never reach an end of file.
    QTest::addColumn<QString>("kind");
    QTest::newRow("a pipe") << QStringLiteral("fifo");
    QTest::newRow("a link to an endless device") << QStringLiteral("/dev/zero");
    QTest::newRow("a link to a random device") << QStringLiteral("/dev/urandom");
}

void TestHostServices::oddSettingsFileStillGivesAWindow()
{
    QFETCH(QString, kind);
    // A copy of the application folder without an engine (nothing is started), and a data folder whose
    // "ui.json" is no settings file at all. The window must still be drawn.
    const QString bundle = qEnvironmentVariable("VANTEL_TEST_BUNDLE");
    QVERIFY(!bundle.isEmpty());
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("app/bin"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("app/lib"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("home"))));
    const QString copy = dir.filePath(QStringLiteral("app/bin/vantel_antivirus"));
    QVERIFY(QFile::copy(bundle + QStringLiteral("/bin/vantel_antivirus"), copy));
    for (const QString &lib : QDir(bundle + QStringLiteral("/lib")).entryList(QDir::Files))
        QVERIFY(QFile::link(bundle + QStringLiteral("/lib/") + lib, dir.filePath(QStringLiteral("app/lib/")) + lib));
    const QString settings = dir.filePath(QStringLiteral("home/ui.json"));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(kind, settings));

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VANTEL_HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("VANTEL_BENCH_FIRST_FRAME"), QStringLiteral("1")); // reports the first paint
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(copy, {});
    QVERIFY(p.waitForStarted(5000));
    QByteArray err;
    QElapsedTimer watch;
    watch.start();
    // Ends at the marker, after 15 seconds or when the program exits. Output is added up in err,
    // so a marker split over two reads is still found.
    while (!err.contains("first-frame-ms") && watch.elapsed() < 15000 && p.state() == QProcess::Running) {
        // Waits on standard output, the default read channel, so text on standard error is picked
        // up after about 200 ms at the latest.
        p.waitForReadyRead(200);
        err += p.readAllStandardError();
    }
    // The program may still be running with its window open, so it is ended before the temporary
    // folder is removed.
    p.kill();
    p.waitForFinished(5000);
    QVERIFY2(err.contains("first-frame-ms"), err.constData());
}

QTEST_MAIN(TestHostServices)
#include "tst_host_services.moc"
