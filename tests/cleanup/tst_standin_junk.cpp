// The stand-in engine's junk scans and cleans: they take steps, a second job meanwhile is refused as busy,
// parts an app holds are left, installers go to the Trash, and a cancelled clean answers with what it did.

#include "junk_test_kit.h"

#include <QTest>

using namespace vantel;
using namespace junktest;

namespace {

// Sums nothing: the first entry with this key gives the size. The -1 for an absent key keeps "not
// in the list" apart from a listed category of 0 bytes, which the cancel test below relies on.
qint64 bytesOf(const QJsonArray &list, const QString &key)
{
    for (const QJsonValue &v : list)
        if (v.toObject().value("key").toString() == key)
            return qint64(v.toObject().value("bytes").toDouble());
    return -1;
}

} // namespace

class TestStandinJunk : public QObject
{
    Q_OBJECT

private slots:
    void scanTakesStepsAndRefusesASecondJob()
    {
        junktest::Engine e;
        // At pace -1 the job stands still until step() moves it, so each progress value can be
        // checked without a race.
        e.setPace(-1);
        std::optional<QJsonArray> answer;
        // The coroutine reaches e and answer through the lambda's captures, so the lambda needs a
        // name that lives as long as the running task; a temporary would leave them dangling.
        auto scan = [&]() -> QCoro::Task<> { answer = co_await e.f.client->speedJunk("quick"); };
        QCoro::Task<> running = scan();
        // The scan must have reached the engine first, or the progress request could overtake it
        // and report no job.
        QTRY_VERIFY(e.count("GET", "/speed/junk") == 1);
        QJsonObject p = testing::await(e.f.client->speedJunkProgress());
        QCOMPARE(p.value("scanning").toBool(), true);
        QCOMPARE(p.value("step").toInt(), 0);
        QCOMPARE(p.value("steps").toInt(), 6); // the quick categories of the fixture
        e.step(2);
        p = testing::await(e.f.client->speedJunkProgress());
        QCOMPARE(p.value("step").toInt(), 2);
        QVERIFY(!p.value("category").toString().isEmpty());
        QVERIFY(p.value("found").toDouble() > 0);
        // Busy: another scan and a clean are refused with 409.
        const auto busy = testing::failureOf(e.f.client->speedJunk("deep"));
        QVERIFY(busy);
        QCOMPARE(busy->statusCode(), std::optional<int>(409));
        const auto busyClean = testing::failureOf(e.f.client->cleanJunk(QStringList{"temp"}, QJsonObject()));
        QCOMPARE(busyClean->statusCode(), std::optional<int>(409));
        // More steps than the four that remain (2 of 6 are done), so the scan surely ends.
        e.step(10);
        QTRY_VERIFY(answer.has_value());
        for (const QJsonValue &c : *answer)
            QVERIFY(c.toObject().value("mode").toString() != QLatin1String("deep"));
        QCOMPARE(testing::await(e.f.client->speedJunkProgress()).value("scanning").toBool(), false);
    }

    void cleanLeavesPartsInUseAndBinsInstallers()
    {
        junktest::Engine e;
        e.setPace(0);
        const QJsonArray before = testing::await(e.f.client->speedJunk("deep"));
        QJsonObject parts;
        // Only installers is narrowed to a part; browser has no entry here and is therefore
        // cleaned whole.
        parts.insert("installers", QJsonArray{"zoom_pkg"});
        const QJsonObject answer =
            testing::await(e.f.client->cleanJunk(QStringList{"browser", "installers"}, parts));
        // Browser cache whole: Safari holds its part, which stays.
        QCOMPARE(answer.value("skipped").toInt(), 1);
        QCOMPARE(answer.value("blocked_by").toArray(), QJsonArray{"Safari"});
        const QJsonArray after = testing::await(e.f.client->speedJunk("deep"));
        QCOMPARE(bytesOf(after, "browser"), qint64(382520524));
        // The same 104857600 bytes leave the installers and turn up in the Trash category.
        QCOMPARE(bytesOf(after, "installers"), bytesOf(before, "installers") - 104857600);
        QCOMPARE(bytesOf(after, "recycle"), bytesOf(before, "recycle") + 104857600);
        // The freed total counts the binned installer too, though its bytes only moved to the
        // Trash; what Safari holds is subtracted.
        QCOMPARE(qint64(answer.value("freed_bytes").toDouble()),
                 bytesOf(before, "browser") - 382520524 + 104857600);
    }

    void cancelAnswersWithWhatWasDone()
    {
        junktest::Engine e;
        e.setPace(-1);
        std::optional<QJsonObject> answer;
        const QStringList keys{"temp", "logs"};
        auto clean = [&]() -> QCoro::Task<> { answer = co_await e.f.client->cleanJunk(keys, QJsonObject()); };
        QCoro::Task<> running = clean();
        QTRY_VERIFY(e.count("POST", "/speed/clean") == 1);
        e.step(1); // temp is cleaned
        // Cancelled after one of two steps, so logs is still untouched.
        testing::await(e.f.client->cancelClean());
        QTRY_VERIFY(answer.has_value());
        // The size of temp alone: the cancelled clean still answers normally, with a partial
        // total.
        QCOMPARE(qint64(answer->value("freed_bytes").toDouble()), qint64(412090368));
        // Back to a pace that needs no step(), or the awaited scan below would never finish.
        e.setPace(0);
        const QJsonArray after = testing::await(e.f.client->speedJunk("quick"));
        QCOMPARE(bytesOf(after, "temp"), -1); // gone from the list
        QVERIFY(bytesOf(after, "logs") > 0);
    }
};

QTEST_MAIN(TestStandinJunk)
#include "tst_standin_junk.moc"
