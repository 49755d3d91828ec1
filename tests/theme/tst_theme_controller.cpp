/*
 * Checks how a ThemeController reads the theme mode and the mascot flag from ui.json in the data
 * folder and writes them back as one compact JSON object. A test first makes a testing::DataHome,
 * puts what it needs at the settings path and only then awaits ThemeController::load(), because
 * the file has to be in place before the load. Changes go through set(), setMascot() and cycle(),
 * which are awaited so that the file can be compared byte for byte straight after. Two tests point
 * VANTEL_HOME elsewhere between making the DataHome and loading.
 */
#include "core/engine/engine_client.h"
#include "kit/theme/theme_controller.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

using namespace vantel;

namespace {

// If VANTEL_SOURCE_DIR is not set the prefix is empty and the path starts at /tests, so the
// fixtures are not found.
QString fixture(const QString &name)
{
    return qEnvironmentVariable("VANTEL_SOURCE_DIR") + QStringLiteral("/tests/theme/fixtures/") + name;
}

// A file that cannot be opened gives the same empty array as an empty file, so loadsSettings()
// checks existence separately.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString uiPath()
{
    return EngineClient::dataDir() + QStringLiteral("/ui.json");
}

} // namespace

class TestThemeController : public QObject
{
    Q_OBJECT

private slots:
    // The two values are judged apart: a theme that is not a text falls back to Dark but keeps
    // mascot false, while a mascot given as text falls back to true but keeps System.
    void loadsSettings_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<ThemeMode>("mode");
        QTest::addColumn<bool>("mascot");
        // An empty name places no file, so this row states the defaults that the other rows fall
        // back to.
        QTest::newRow("no file") << QString() << ThemeMode::Dark << true;
        QTest::newRow("light only") << "light_only.json" << ThemeMode::Light << true;
        QTest::newRow("name matched exactly") << "wrong_case.json" << ThemeMode::Dark << false;
        QTest::newRow("mascot as text") << "mascot_text.json" << ThemeMode::System << true;
        QTest::newRow("mascot null") << "mascot_null.json" << ThemeMode::Dark << true;
        QTest::newRow("theme not a text") << "theme_number.json" << ThemeMode::Dark << false;
        QTest::newRow("other members and spacing") << "extra_members.json" << ThemeMode::System << false;
        QTest::newRow("a list") << "list.json" << ThemeMode::Dark << true;
        QTest::newRow("a lone text") << "scalar.json" << ThemeMode::Dark << true;
        QTest::newRow("not JSON") << "not_json.json" << ThemeMode::Dark << true;
        QTest::newRow("empty") << "empty.json" << ThemeMode::Dark << true;
    }

    void loadsSettings()
    {
        QFETCH(QString, file);
        QFETCH(ThemeMode, mode);
        QFETCH(bool, mascot);
        testing::DataHome home;
        QByteArray original;
        if (!file.isEmpty()) {
            original = readAll(fixture(file));
            // The copy fails if the fixture is missing, so a wrong source directory stops the row
            // here instead of passing as a case of defaults.
            QVERIFY2(QFile::copy(fixture(file), uiPath()), qPrintable(file));
        }
        auto controller = testing::await(ThemeController::load());
        QCOMPARE(controller->path(), uiPath());
        QCOMPARE(controller->mode(), mode);
        QCOMPARE(controller->mascot(), mascot);
        // Loading never writes.
        QCOMPARE(QFileInfo::exists(uiPath()), !file.isEmpty());
        if (!file.isEmpty())
            QCOMPARE(readAll(uiPath()), original);
    }

    // A plain open of the pipe would block until a writer comes, and the two devices never reach
    // an end of file. In each case load() has to give the defaults, and soon.
    void oddThingsInTheFilesPlaceAreNoSettings_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a pipe") << QStringLiteral("fifo");
        QTest::newRow("a link to an endless device") << QStringLiteral("zero");
        QTest::newRow("a link to a random device") << QStringLiteral("urandom");
        QTest::newRow("a folder") << QStringLiteral("folder");
        QTest::newRow("a huge file") << QStringLiteral("huge");
    }

    void oddThingsInTheFilesPlaceAreNoSettings()
    {
        QFETCH(QString, kind);
        testing::DataHome home;
        const QByteArray path = QFile::encodeName(uiPath());
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else if (kind == QLatin1String("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), uiPath()));
        else if (kind == QLatin1String("urandom"))
            QVERIFY(QFile::link(QStringLiteral("/dev/urandom"), uiPath()));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(uiPath()));
        else {
            QFile f(uiPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Valid JSON with values other than the defaults, so getting Dark and true back shows
            // that size alone ruled the file out. The padding is already kFileLimit bytes long and
            // the text around it takes the file past the limit.
            f.write(R"({"theme":"light","mascot":false,"pad":")");
            f.write(QByteArray(ThemeController::kFileLimit, 'x'));
            f.write(R"("})");
        }
        QElapsedTimer watch;
        watch.start();
        auto controller = testing::await(ThemeController::load());
        QVERIFY(watch.elapsed() < 2000);
        QCOMPARE(controller->mode(), ThemeMode::Dark);
        QVERIFY(controller->mascot());
    }

    void writesTheExactTextAfterEachChange()
    {
        testing::DataHome home;
        QFile::copy(fixture(QStringLiteral("extra_members.json")), uiPath());
        // QFile::copy() carries the permissions over, so a read-only fixture would otherwise give
        // a read-only settings file.
        QFile::setPermissions(uiPath(), QFile::ReadOwner | QFile::WriteOwner);
        auto controller = testing::await(ThemeController::load());
        QSignalSpy spy(controller.get(), &ThemeController::changed);
        // Listeners hear of a change before the file is written.
        QByteArray seenByListener;
        connect(controller.get(), &ThemeController::changed, this, [&] { seenByListener = readAll(uiPath()); });

        testing::await(controller->set(ThemeMode::Light));
        QCOMPARE(readAll(uiPath()), QByteArray(R"({"theme":"light","mascot":false})"));
        // Has to be compared before the next change, since each one overwrites seenByListener.
        QCOMPARE(seenByListener, readAll(fixture(QStringLiteral("extra_members.json"))));

        testing::await(controller->setMascot(true));
        QCOMPARE(readAll(uiPath()), QByteArray(R"({"theme":"light","mascot":true})"));
        QCOMPARE(spy.count(), 2);

        // The value already held: neither told nor written.
        QFile::remove(uiPath());
        // With the file removed, a write would bring it back, so its absence below shows that
        // neither call saved.
        testing::await(controller->set(ThemeMode::Light));
        testing::await(controller->setMascot(true));
        QCOMPARE(spy.count(), 2);
        QVERIFY(!QFileInfo::exists(uiPath()));
    }

    void cyclesThroughTheModes()
    {
        testing::DataHome home;
        auto controller = testing::await(ThemeController::load());
        QSignalSpy spy(controller.get(), &ThemeController::changed);
        const QList<QByteArray> expected = {R"({"theme":"system","mascot":true})", R"({"theme":"light","mascot":true})",
                                            R"({"theme":"dark","mascot":true})"};
        // Without a file the start is Dark, so three steps make one full round back to Dark. The
        // mascot stays true because cycle() changes the mode alone.
        for (const QByteArray &text : expected) {
            testing::await(controller->cycle());
            QCOMPARE(readAll(uiPath()), text);
        }
        QCOMPARE(controller->mode(), ThemeMode::Dark);
        QCOMPARE(spy.count(), 3);
        // Only the settings file is left in the folder: no temporary file stays behind.
        QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ui.json")});
    }

    void createsAMissingDataFolderOnFirstSave()
    {
        testing::DataHome home;
        const QString nested = home.path() + QStringLiteral("/a/b");
        qputenv("VANTEL_HOME", nested.toLocal8Bit());
        auto controller = testing::await(ThemeController::load());
        QVERIFY(!QFileInfo::exists(nested));
        testing::await(controller->setMascot(false));
        QCOMPARE(readAll(nested + QStringLiteral("/ui.json")), QByteArray(R"({"theme":"dark","mascot":false})"));
        // Masks the group and other bits; an empty result means that only the owner has access to
        // the new folder.
        QCOMPARE(QFileInfo(nested).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                     QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());
    }

    void aFailedSaveKeepsTheValuesForThisRun()
    {
        testing::DataHome home;
        // The data folder's place is taken by a file: the folder cannot be made.
        const QString blocked = home.path() + QStringLiteral("/blocked");
        QFile f(blocked);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        qputenv("VANTEL_HOME", blocked.toLocal8Bit());
        auto controller = testing::await(ThemeController::load());
        // The await completes although nothing can be written, and the new mode is not rolled
        // back.
        testing::await(controller->set(ThemeMode::Light));
        QCOMPARE(controller->mode(), ThemeMode::Light);
        QCOMPARE(readAll(blocked), QByteArray());
    }
};

// No widgets are used, so a QCoreApplication is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TestThemeController)
#include "tst_theme_controller.moc"
