// The drives and power cards against the stand-in engine over loopback HTTP: the drive bars' colours and the
// status line, the mount flow, the power rows of both variants, the switch and the failed first load.

#include "../dashboard/card_test_kit.h"
#include "features/performance/drives_card.h"
#include "features/performance/power_card.h"
#include "kit/page/bars.h"
#include "kit/widgets/feature_card.h"

#include <QJsonArray>
#include <QSignalSpy>

using namespace vantel;
using cards::ActionButton;
using cards::Ink;
using namespace std::chrono_literals;

namespace {

// Free and total are fixed at 1 GiB and 10 GiB whatever "used" says, so drive("A", 79.9) still
// reports a tenth free. The bar and status expectations below rest on used_percent alone. Health
// defaults to JSON null, a drive without a verdict.
QJsonObject drive(const QString &name, double used, const QJsonValue &health = QJsonValue::Null)
{
    return {{"drive", "/Volumes/" + name},
            {"name", name},
            {"used_percent", used},
            {"health", health},
            {"system", false},
            {"media", "SSD"},
            {"free", 1073741824},
            {"total", qint64(10737418240LL)}};
}

// The guid is what a tap posts back and the name is what the row and the status show, so a test
// can tell the two apart.
QJsonObject plan(const QString &guid, const QString &name, bool active)
{
    return {{"guid", guid}, {"name", name}, {"active", active}};
}

// The card holds a pointer to the fixture's client, so it is declared after f: members are
// destroyed in reverse order and the card goes while its client still exists.
template <class Card> struct Fixture
{
    testing::EngineFixture f;
    std::unique_ptr<Card> card;
    // Creating the card is a step of its own so that a test can set its hooks first. A hook set
    // after this call may miss the first load.
    void make()
    {
        card = std::make_unique<Card>(f.client.get());
        card->resize(470, 600);
        card->show();
    }
};

} // namespace

// Each test builds its own engine and card, so hooks, logs and switched plans don't carry over
// from one to the next. A slot ending in _data fills the table for the slot of the same name,
// which then runs once per row.
class TestDrivesPower : public QObject
{
    Q_OBJECT

private slots:
    // Inks travel as int, which QTest can store and print without knowing the enum. "bars" holds
    // one ink per drive in row order, while "badges" holds only the badges that appear and so may
    // be shorter.
    void driveBarsAndStatus_data()
    {
        QTest::addColumn<QJsonArray>("drives");
        QTest::addColumn<QJsonArray>("volumes");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("ink");
        QTest::addColumn<QList<int>>("bars");
        QTest::addColumn<QStringList>("badges");

        // Both sides of the 80 threshold and the top of the warning range: 79.9 keeps the Brand
        // bar, 80 and 89.9 get Warning. A Warning bar alone doesn't touch the status, which still
        // reports plenty of space.
        QTest::newRow("79.9 / 80 / 89.9")
            << QJsonArray{drive("A", 79.9), drive("B", 80), drive("C", 89.9)} << QJsonArray{}
            << "Plenty of space on every drive" << int(Ink::Success)
            << QList<int>{int(Ink::Brand), int(Ink::Warning), int(Ink::Warning)} << QStringList{};
        // Exactly 90 already counts as full. The bars turn Danger but the status stays at Warning,
        // and the names of all full drives are joined with a comma.
        QTest::newRow("90 is full") << QJsonArray{drive("A", 90), drive("B", 95)} << QJsonArray{}
                                    << "A, B is almost full" << int(Ink::Warning)
                                    << QList<int>{int(Ink::Danger), int(Ink::Danger)} << QStringList{};
        // Bad health outranks a full drive: A is at 90, yet the status names only B and C. Bars
        // follow usage and ignore health, so B at 10 % stays Brand. "Verified" earns no badge,
        // hence two badges for four drives.
        QTest::newRow("poor health first")
            << QJsonArray{drive("A", 90), drive("B", 10, "Unhealthy"), drive("C", 10, "Warning"),
                          drive("D", 10, "Verified")}
            << QJsonArray{} << "B, C needs repairing" << int(Ink::Danger)
            << QList<int>{int(Ink::Danger), int(Ink::Brand), int(Ink::Brand), int(Ink::Brand)}
            << QStringList{"Needs repair", "Worth checking"};
        // An unmounted volume reaches the status only because no drive is full or unhealthy here.
        // It adds no drive bar, so one ink is expected.
        QTest::newRow("unmounted volume")
            << QJsonArray{drive("A", 10)}
            << QJsonArray{QJsonObject{
                   {"disk_number", 1}, {"partition_number", 1}, {"name", "V"}, {"bytes", 1}}}
            << "A connected drive isn't mounted yet" << int(Ink::Warning) << QList<int>{int(Ink::Brand)}
            << QStringList{};
    }
    void driveBarsAndStatus()
    {
        QFETCH(QJsonArray, drives);
        QFETCH(QJsonArray, volumes);
        Fixture<DrivesCard> c;
        c.f.engine->setHook("GET", "/speed/drives", {0, standin::Reply::json(drives)});
        c.f.engine->setHook("GET", "/speed/drives/unmounted", {0, standin::Reply::json(volumes)});
        c.make();
        // Network replies need the event loop, which the QTRY below runs, so the placeholder text
        // is still on show here.
        QCOMPARE(c.card->statusText(), QStringLiteral("Reading your drives…"));
        QTRY_VERIFY(c.card->drives().has_value());
        QTEST(c.card->statusText(), "status");
        QTEST(int(c.card->statusInk()), "ink");
        QList<int> bars;
        for (QWidget *row : c.card->driveRows())
            bars << int(row->findChild<cards::FillBar *>("driveBar")->ink());
        QTEST(bars, "bars");
        QTEST(cardtest::texts(c.card.get(), "healthBadgeText"), "badges");
        QVERIFY(cardtest::allPlain(c.card.get()));
    }

    void driveRowTexts()
    {
        Fixture<DrivesCard> c;
        c.make();
        QTRY_VERIFY(c.card->drives().has_value());
        // The stand-in: Macintosh HD at 71 %, Media at 91 % (full), two volumes of which one is raw.
        QCOMPARE(c.card->statusText(), QStringLiteral("Media is almost full"));
        // tileInk() is an optional, so the expected value is wrapped to give both sides of
        // QCOMPARE the same type.
        QCOMPARE(c.card->tileInk(), std::optional<Ink>(Ink::Warning));
        QCOMPARE(cardtest::texts(c.card.get(), "driveName"), (QStringList{"Macintosh HD", "Media"}));
        QCOMPARE(cardtest::texts(c.card.get(), "volumeTitle"),
                 (QStringList{"Old Backup · 238.5 GB", "Camera Card · 59.5 GB"}));
        QCOMPARE(
            cardtest::texts(c.card.get(), "volumeLine"),
            (QStringList{"Connected, but Windows hasn't given it a drive letter",
                         "Connected, but Windows can't read its file system yet — mounting it lets Vantel "
                         "check whether it can be repaired"}));
        // The engine's 71 % becomes a fraction from 0 to 1. QCOMPARE allows a small tolerance
        // between doubles, so the division needn't be exact to the last bit.
        QCOMPARE(c.card->driveRows().first()->findChild<cards::FillBar *>("driveBar")->fraction(), 0.71);
    }

    void mountFlow()
    {
        Fixture<DrivesCard> c;
        c.make();
        QTRY_VERIFY(c.card->drives().has_value());
        // Short enough to keep the test quick, yet long enough to leave a window in which the
        // volume can be seen still mounting after the engine has answered.
        c.card->setSettleDelay(80ms);
        cardtest::Toasts toasts(c.card.get());
        // Drops the first load from the log, so the request list and the GET count below cover
        // only what the mount causes.
        c.f.engine->clearLog();
        auto *mount = c.card->volumeRows().first()->findChild<ActionButton *>("mountButton");
        mount->click();
        // The key is disk number, colon, partition number: "4:2" matches the disk 4 and partition
        // 2 in the request below. It is checked straight after the click, so the state must be set
        // before the engine answers.
        QVERIFY(c.card->mounting().contains("4:2"));
        QVERIFY(mount->busy());
        QCOMPARE(mount->shownLabel(), QStringLiteral("Mounting…"));
        QTRY_COMPARE(toasts.messages(),
                     QStringList{"Windows is asking for your permission to mount this drive."});
        QCOMPARE(cardtest::requests(*c.f.engine),
                 QStringList{"POST /speed/drives/mount {\"disk_number\":4,\"partition_number\":2}"});
        // Still mounting through the reload after the settle delay.
        QVERIFY(c.card->mounting().contains("4:2"));
        QTRY_VERIFY(c.card->mounting().isEmpty());
        // One GET since the log was cleared: the reload that follows the settle delay. The
        // mounting state is released only once that reload has moved Old Backup from the volumes
        // to the drives.
        QCOMPARE(c.f.engine->count("GET", "/speed/drives"), 1);
        QCOMPARE(c.card->volumeRows().size(), 1);
        QCOMPARE(cardtest::texts(c.card.get(), "driveName"),
                 (QStringList{"Macintosh HD", "Media", "Old Backup"}));

        // A failed mount says why and leaves the mounting state.
        c.f.engine->setHook("POST", "/speed/drives/mount",
                            {0, standin::Reply::error(403, "Not allowed."), 1});
        // The reload changed the volume rows, so the button is looked up afresh; the earlier
        // pointer belonged to the row of a volume that is now a drive.
        mount = c.card->volumeRows().first()->findChild<ActionButton *>("mountButton");
        mount->click();
        QTRY_COMPARE(toasts.messages().size(), 2);
        QCOMPARE(toasts.messages().last(), QStringLiteral("Not allowed. (403)"));
        QTRY_VERIFY(c.card->mounting().isEmpty());
        QVERIFY(!mount->busy());
    }

    void refreshButtonBusyWhileLoading()
    {
        Fixture<DrivesCard> c;
        c.make();
        QTRY_VERIFY(c.card->drives().has_value());
        QCOMPARE(c.card->refreshButton()->toolTip(),
                 QStringLiteral("Check again, for a drive just plugged in"));
        // Holds the next answer back for 150 ms without replacing it, so the busy state lasts long
        // enough to be checked.
        c.f.engine->setHook("GET", "/speed/drives", {150, std::nullopt, 1});
        // The spy must exist before the click, or the signal could be missed.
        QSignalSpy loaded(c.card.get(), &DrivesCard::loaded);
        c.card->refreshButton()->click();
        QVERIFY(c.card->refreshButton()->busy());
        QVERIFY(loaded.wait(3000));
        QVERIFY(!c.card->refreshButton()->busy());
    }

    void powerRows_data()
    {
        QTest::addColumn<QJsonObject>("doc");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("descriptionStart");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("ink");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("notes");

        const QString high = PowerCard::kHighPerformance;
        const QString saver = PowerCard::kPowerSaver;
        // The list lacks High performance and this is a laptop, yet no row is added, because the
        // mac flag rules it out. Low Power being active turns the status to Warning.
        QTest::newRow("mac never gets the extra row")
            << QJsonObject{{"supported", true},
                           {"mac", true},
                           {"laptop", true},
                           {"plans", QJsonArray{plan("auto", "Automatic", false),
                                                plan("low-power", "Low Power", true)}}}
            << "Power mode"
            << "Automatic runs at full speed"
            << "Using Low Power" << int(Ink::Warning) << QStringList{"Automatic", "Low Power"}
            << QStringList{};
        // Two plans go in and three rows come out: the card appends High performance, and only
        // that row carries a note. The laptop flag also selects the description.
        QTest::newRow("windows laptop gets High performance")
            << QJsonObject{{"supported", true},
                           {"laptop", true},
                           {"plans",
                            QJsonArray{plan("b", "Balanced", true), plan(saver, "Power saver", false)}}}
            << "Power plan"
            << "Balanced is best for most laptops."
            << "Using Balanced" << int(Ink::Success)
            << QStringList{"Balanced", "Power saver", "High performance"}
            << QStringList{"Hidden by Windows; Vantel adds it"};
        // Without a laptop flag the desktop description is used. High performance is already in
        // the list, so it is neither added twice nor given a note.
        QTest::newRow("windows desktop with High performance, saver active")
            << QJsonObject{{"supported", true},
                           {"plans", QJsonArray{plan(high, "High performance", false),
                                                plan(saver, "Power saver", true)}}}
            << "Power plan"
            << "High performance keeps the processor"
            << "Using Power saver" << int(Ink::Warning) << QStringList{"High performance", "Power saver"}
            << QStringList{};
        // supported = false decides the status before the lack of an active plan does; otherwise
        // this row would read "Using an unknown plan".
        QTest::newRow("unsupported lists its plans, no extra")
            << QJsonObject{{"supported", false}, {"plans", QJsonArray{plan("b", "Balanced", false)}}}
            << "Power plan"
            << "High performance keeps the processor"
            << "Power plans aren't available on this PC" << int(Ink::Success) << QStringList{"Balanced"}
            << QStringList{};
        // A supported list in which nothing is active is not treated as a problem: the ink stays
        // Success.
        QTest::newRow("no active plan")
            << QJsonObject{{"supported", true}, {"mac", true}, {"plans", QJsonArray{plan("a", "A", false)}}}
            << "Power mode"
            << "Automatic"
            << "Using an unknown plan" << int(Ink::Success) << QStringList{"A"} << QStringList{};
    }
    void powerRows()
    {
        QFETCH(QJsonObject, doc);
        Fixture<PowerCard> c;
        c.f.engine->setHook("GET", "/speed/power", {0, standin::Reply::json(doc)});
        c.make();
        QCOMPARE(c.card->statusText(), QStringLiteral("Reading your power plan…"));
        QTRY_VERIFY(c.card->document().has_value());
        QTEST(c.card->title(), "title");
        QFETCH(QString, descriptionStart);
        // Only the opening words are compared, so the rest of the description can be reworded
        // freely. A failure prints the whole text.
        QVERIFY2(c.card->description().startsWith(descriptionStart), qPrintable(c.card->description()));
        QTEST(c.card->statusText(), "status");
        QTEST(int(c.card->statusInk()), "ink");
        QStringList names;
        for (PlanRow *row : c.card->rows())
            names << row->name();
        QTEST(names, "names");
        QTEST(cardtest::texts(c.card.get(), "planNote"), "notes");
        QVERIFY(cardtest::allPlain(c.card.get()));
    }

    void tapSwitchesPlan()
    {
        Fixture<PowerCard> c;
        c.make();
        QTRY_VERIFY(c.card->document().has_value());
        cardtest::Toasts toasts(c.card.get());
        c.f.engine->clearLog();
        // The active row does nothing.
        c.card->rows().first()->click();
        // There is no signal to wait for when nothing should happen, so this gives an unwanted
        // request time to reach the engine's log.
        QTest::qWait(50);
        QVERIFY(cardtest::requests(*c.f.engine).isEmpty());
        QSignalSpy loaded(c.card.get(), &PowerCard::loaded);
        c.card->rows().at(1)->click();
        QVERIFY(loaded.wait(3000));
        // The reload has also fetched the plans by now, yet only the POST is expected: requests()
        // doesn't list the GET.
        QCOMPARE(cardtest::requests(*c.f.engine), QStringList{"POST /speed/power {\"guid\":\"low-power\"}"});
        QCOMPARE(toasts.messages(), QStringList{"Switched to Low Power."});
        QCOMPARE(c.card->statusText(), QStringLiteral("Using Low Power"));
        QCOMPARE(c.card->statusInk(), Ink::Warning);

        c.f.engine->setHook("POST", "/speed/power",
                            {0, standin::Reply::error(403, "Needs your password."), 1});
        // Low Power is active after the switch above, so the first row is no longer the inert one
        // and a tap on it posts again.
        c.card->rows().first()->click();
        QTRY_COMPARE(toasts.messages().size(), 2);
        QCOMPARE(toasts.messages().last(), QStringLiteral("Needs your password. (403)"));
    }

    void powerFirstLoadFailsThenRetries()
    {
        Fixture<PowerCard> c;
        c.f.engine->setHook("GET", "/speed/power", {0, standin::Reply::error(500, "No power service."), 2});
        // Built by hand instead of through make(), so that the short retry delay is set before the
        // card is shown and the first failure comes in.
        c.card = std::make_unique<PowerCard>(c.f.client.get());
        c.card->setRetryDelay(60ms);
        c.card->show();
        QTRY_COMPARE(c.card->statusText(), QStringLiteral("No power service. (500) Trying again…"));
        QCOMPARE(c.card->statusInk(), Ink::Warning);
        QTRY_VERIFY(c.card->document().has_value());
        QCOMPARE(c.card->statusText(), QStringLiteral("Using Automatic"));
        // Two failed loads and the one that succeeded.
        QCOMPARE(c.f.engine->count("GET", "/speed/power"), 3);

        // A failed reload after a switch keeps the plans.
        c.f.engine->setHook("GET", "/speed/power", {0, standin::Reply::error(500, "Gone."), 1});
        // The hook fails a single GET, so a wrongly started retry would succeed and show up in the
        // count below.
        QSignalSpy failed(c.card.get(), &PowerCard::loadFailed);
        c.card->rows().at(1)->click();
        QVERIFY(failed.wait(3000));
        // The switch itself went through, but the reload that would show it failed, so the card
        // still displays the last document it read.
        QCOMPARE(c.card->statusText(), QStringLiteral("Using Automatic"));
        // More than twice the 60 ms retry delay. The count then stands at 3 + 1 = 4; a retry would
        // have made it 5.
        QTest::qWait(150);
        QCOMPARE(c.f.engine->count("GET", "/speed/power"), 4);
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The moc file has to be
// included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDrivesPower)
#include "tst_drives_power.moc"
