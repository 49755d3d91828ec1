// The recovery drive helpers, the drive chooser's texts and the check of paths handed to the desktop.

#include "core/platform/local_paths.h"
#include "core/platform/open_links.h"
#include "features/recovery/recovery_drives.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace vantel;

namespace {
// Malformed JSON, or JSON that is not an object, comes back as an empty object, so a typo in a row
// would act like a drive with no fields.
QJsonObject map(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

// Each test pairs with a function of the same name ending in _data. QTEST compares a result with
// the current row's column of the given name, so the column names and the names in the QTEST calls
// must agree.
class TestRecoveryDrives : public QObject
{
    Q_OBJECT

private slots:
    // The title takes the name before the label. The job text takes the name too, but without one
    // it skips the label and uses the drive value with a colon: the label "Backup" on disk4s1
    // gives the title "Backup" and the job "disk4s1:".
    void helpers_data()
    {
        QTest::addColumn<QJsonObject>("drive");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("job");
        QTest::newRow("name and label") << map(R"({"drive":"/Volumes/SANDISK","name":"SANDISK","label":"Stick"})")
                                        << "/Volumes/SANDISK" << "SANDISK" << "SANDISK";
        QTest::newRow("label only") << map(R"({"drive":"disk4s1","label":"Backup"})") << "disk4s1" << "Backup"
                                    << "disk4s1:";
        // A numeric drive value has to come out as text, 3 as "3", and must not be dropped for not
        // being a string.
        QTest::newRow("number as drive") << map(R"({"drive":3})") << "3" << "" << "3:";
        QTest::newRow("nothing") << QJsonObject{} << "" << "" << ":";
        QTest::newRow("markup kept as text") << map(R"({"drive":"E","name":"<b>Stick</b>"})") << "E"
                                             << "<b>Stick</b>" << "<b>Stick</b>";
    }
    void helpers()
    {
        QFETCH(QJsonObject, drive);
        QTEST(driveLetter(drive), "letter");
        QTEST(driveTitle(drive), "title");
        QTEST(jobDrive(drive), "job");
    }

    // Root and sub are joined by exactly one slash, whether or not the root ends in one. An empty
    // sub still leaves the closing slash, and an empty root gives "/photos".
    void paths_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("path");
        QTest::newRow("system root") << "/" << "Users/sam" << "/Users/sam";
        QTest::newRow("root without slash") << "/Volumes/SANDISK" << "DCIM" << "/Volumes/SANDISK/DCIM";
        QTest::newRow("root with slash") << "/Volumes/SANDISK/" << "DCIM" << "/Volumes/SANDISK/DCIM";
        QTest::newRow("empty sub") << "/Volumes/SANDISK" << "" << "/Volumes/SANDISK/";
        QTest::newRow("empty root") << "" << "photos" << "/photos";
    }
    void paths()
    {
        QFETCH(QString, root);
        QFETCH(QString, sub);
        QTEST(drivePath(root, sub), "path");
    }

    // Sizes are counted in steps of 1024: 494384795648 / 1073741824 is 460.43, shown as 460.4 GB,
    // and 104857600 / 1048576 is 100 MB.
    void chooserTexts_data()
    {
        QTest::addColumn<QJsonObject>("drive");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("icon");
        QTest::newRow("system SSD") << map(R"({"system":true,"internal":true,"media":"SSD","size":494384795648})")
                                    << "Built in · SSD · 460.4 GB" << "computer";
        QTest::newRow("removable stick") << map(R"({"kind":"removable","media":"USB","size":32015679488})")
                                         << "External · USB · 29.8 GB" << "usb";
        QTest::newRow("disk image, media not repeated")
            << map(R"({"kind":"image","media":"Disk image","size":104857600})") << "Disk image · 100 MB" << "album";
        // A size of zero counts as unknown and is left out, and so is the missing media, which
        // leaves the place alone.
        QTest::newRow("no size, zero size") << map(R"({"kind":"fixed","size":0})") << "External" << "storage";
        // An unreadable file system replaces the whole subtitle, so the size of 100 is not shown,
        // while the icon still follows the kind.
        QTest::newRow("raw") << map(R"({"fs":"RAW","kind":"removable","size":100})") << "macOS can't read it"
                             << "usb";
    }
    void chooserTexts()
    {
        QFETCH(QJsonObject, drive);
        QTEST(drives::subtitle(drive), "subtitle");
        QTEST(drives::icon(drive), "icon");
    }

    // Only absolute local paths of existing files or folders reach the desktop.
    void existingPaths()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("report (repaired).docx"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(existingLocalPath(file), file);
        QCOMPARE(existingLocalPath(file, LocalKind::File), file);
        QCOMPARE(existingLocalPath(file, LocalKind::Folder), std::nullopt);
        QCOMPARE(existingLocalPath(dir.path(), LocalKind::Folder), dir.path());
        // The folder x does not exist, so this passes only if the path is tidied as text before
        // the disk is asked.
        QCOMPARE(existingLocalPath(dir.path() + QStringLiteral("/./x/.."), LocalKind::Folder), dir.path());
        // The list covers addresses, words a command would read as options, relative and tilde
        // paths, a missing file and an empty string. The last entry shows that a leading space is
        // not trimmed away.
        for (const QString &refused :
             {QStringLiteral("file://") + file, QStringLiteral("https://example.com/a.docx"),
              QStringLiteral("-R"), QStringLiteral("--help"), QStringLiteral("report.docx"),
              QStringLiteral("~/report.docx"), dir.filePath(QStringLiteral("gone.docx")), QString(),
              QStringLiteral(" ") + file})
            QVERIFY2(!existingLocalPath(refused), qPrintable(refused));

        QStringList launched;
        // Takes the place of the real launcher and records its arguments, so nothing opens on the
        // desktop while the test runs.
        setLinkLauncher([&launched](QString, QStringList arguments) -> QCoro::Task<> {
            launched << arguments;
            co_return;
        });
        // A missing file, a folder given as a file and a file given as a folder each return false,
        // and none may reach the launcher.
        QVERIFY(!testing::await(revealExistingFile(dir.filePath(QStringLiteral("gone.docx")))));
        QVERIFY(!testing::await(revealExistingFile(dir.path())));
        QVERIFY(!testing::await(openExistingFolder(file)));
        QVERIFY(launched.isEmpty());
        QVERIFY(testing::await(revealExistingFile(file)));
        QVERIFY(testing::await(openExistingFolder(dir.path())));
        // Revealing a file opens the folder that holds it, so both calls hand over the same folder
        // address.
        const QString folderUrl = QUrl::fromLocalFile(dir.path()).toString(QUrl::FullyEncoded);
        QCOMPARE(launched, (QStringList{folderUrl, folderUrl}));
        // The launcher holds a reference to the local list, so it is taken out before that list
        // goes away.
        setLinkLauncher({});
    }
};

QTEST_MAIN(TestRecoveryDrives)
#include "tst_recovery_drives.moc"
