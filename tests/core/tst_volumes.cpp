// Which volume a path lives on, told by device id.

#include "core/platform/volumes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vantel;

class TestVolumes : public QObject
{
    Q_OBJECT

private slots:
    void samePlaceSameVolume()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("a/b"));
        QVERIFY(volumeOf(dir.path()).has_value());
        QCOMPARE(sameVolume(dir.path(), dir.path() + "/a/b"), std::optional<bool>(true));
        // Written untidily, it is the same place.
        QCOMPARE(sameVolume(dir.path() + "/a/../a/./b/", dir.path()), std::optional<bool>(true));
        // A link is followed to where it points.
        QVERIFY(QFile::link(dir.path() + "/a", dir.path() + "/link"));
        QCOMPARE(volumeOf(dir.path() + "/link"), volumeOf(dir.path() + "/a"));
    }

    void unknownPlaces()
    {
        QCOMPARE(volumeOf(QString()), std::nullopt);
        QCOMPARE(volumeOf("relative/path"), std::nullopt);
        QCOMPARE(volumeOf("/no/such/folder/anywhere"), std::nullopt);
        QCOMPARE(volumeOf(QStringLiteral("/tmp") + QChar(0) + QStringLiteral("x")), std::nullopt);
        QCOMPARE(sameVolume("/", "/no/such/folder/anywhere"), std::nullopt);
    }

    void anotherVolume()
    {
        // The process file system is never the root's volume.
        if (!QFileInfo(QStringLiteral("/proc/self")).exists())
            QSKIP("No /proc here");
        QCOMPARE(sameVolume("/", "/proc"), std::optional<bool>(false));
    }
};

QTEST_GUILESS_MAIN(TestVolumes)
#include "tst_volumes.moc"
