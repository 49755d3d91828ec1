// The startup apps and quiet mode cards against the stand-in engine over loopback HTTP: the status line and
// gauges at their thresholds, the rows, the startup toggle's body, quiet mode put back on a failed save, and
// closing a heavy app.

#include "../dashboard/card_test_kit.h"
#include "features/performance/speed_cards.h"
#include "kit/widgets/feature_card.h"
#include "kit/widgets/vantel_switch.h"

#include <QJsonArray>
#include <QSignalSpy>

using namespace vantel;
using cards::ActionButton;
using cards::Ink;
using namespace std::chrono_literals;

namespace {

// Optional fields are left out when their argument is empty, so the card meets a missing key and
// not an empty string. The label is the name in capitals, which lets a test tell which of the two
// a row shows: "a" has to appear as "A".
QJsonObject entry(const QString &name, bool enabled, const QString &impact = {}, const QString &kind = {},
                  const QString &scope = {})
{
    QJsonObject e{{"name", name}, {"label", name.toUpper()}, {"enabled", enabled}};
    if (!impact.isEmpty())
        e.insert("impact", impact);
    if (!kind.isEmpty())
        e.insert("kind", kind);
    if (!scope.isEmpty())
        e.insert("scope", scope);
    return e;
}

// The first ones are on and the rest off: entries(8, 9) gives app0 to app7 on and app8 off.
QJsonArray entries(int enabled, int total)
{
    QJsonArray list;
    for (int i = 0; i < total; ++i)
        list.append(entry(QStringLiteral("app%1").arg(i), i < enabled));
    return list;
}

// closable has three states: true, false and not sent at all. QJsonValue::Undefined stands for the
// last, since false has to reach the card as a real value. The memory is 300 × 1048576 bytes,
// shown as "300 MB".
QJsonObject heavy(const QString &name, const QJsonValue &count,
                  const QJsonValue &closable = QJsonValue::Undefined)
{
    QJsonObject h{{"name", name}, {"count", count}, {"memory", 1048576 * 300}};
    if (!closable.isUndefined())
        h.insert("closable", closable);
    return h;
}

// Fixed figures with known readings: 268435456 bytes is 256 MB and a system_cpu of 12.6 shows as
// 13%. Tests vary just the memory in use, the heavy apps, the reason and the quiet flag.
QJsonObject overview(double memoryUsed, const QJsonArray &heavyApps = {},
                     const QJsonValue &reason = QJsonValue::Null, bool quiet = false)
{
    return {{"quiet_mode", quiet},
            {"quiet_reason", reason},
            {"footprint",
             QJsonObject{{"memory", 268435456}, {"system_memory_used", memoryUsed}, {"system_cpu", 12.6}}},
            {"heavy", heavyApps}};
}

struct Cards
{
    testing::EngineFixture f;
    std::unique_ptr<SpeedCards> cards;
    void makeAndLoad()
    {
        cards = std::make_unique<SpeedCards>(f.client.get());
        // Shortens the wait between attempts so that a first load that fails still ends well
        // inside the five seconds below.
        cards->setRetryDelay(60ms);
        cards->resize(760, 1200);
        cards->show();
        QTRY_VERIFY_WITH_TIMEOUT(!cards->loadingShown(), 5000);
    }
    // The value's type picks the Reply::json overload. Anything that isn't an array is sent as an
    // object, so a plain number or string would go out as an empty one.
    void answer(const QString &path, const QJsonValue &value)
    {
        f.engine->setHook("GET", path,
                          {0, value.isArray() ? standin::Reply::json(value.toArray())
                                              : standin::Reply::json(value.toObject())});
    }
    // Collects visible texts only and skips rows that have none, so the result can be shorter than
    // rows and its indexes need not match them. isVisibleTo asks whether the text would show if
    // the cards were shown, so it doesn't depend on the window.
    QStringList rowTexts(const QList<QWidget *> &rows, const QString &name) const
    {
        QStringList out;
        for (QWidget *row : rows)
            if (auto *t = row->findChild<cards::Text *>(name); t && t->isVisibleTo(cards.get()))
                out << t->text();
        return out;
    }
};

} // namespace

class TestSpeedCards : public QObject
{
    Q_OBJECT

private slots:
    // The rows sit on both limits: 8 enabled apps are still fine and 9 give the warning ink; 7
    // rows fit without a button, while 9 apps show 7 rows and a button. An empty more means the
    // button has to be hidden.
    void startupStatusAndRows_data()
    {
        QTest::addColumn<QJsonArray>("list");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("ink");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("more");

        QTest::newRow("8 on") << entries(8, 9) << "8 of 9 apps start with macOS" << int(Ink::Success) << 7
                              << "Show all 9";
        QTest::newRow("9 on") << entries(9, 9) << "9 of 9 apps start with macOS" << int(Ink::Warning) << 7
                              << "Show all 9";
        QTest::newRow("exactly 7") << entries(3, 7) << "3 of 7 apps start with macOS" << int(Ink::Success)
                                   << 7 << QString();
    }
    void startupStatusAndRows()
    {
        QFETCH(QJsonArray, list);
        Cards c;
        c.answer("/speed/startup", list);
        c.makeAndLoad();
        QTEST(c.cards->startupStatus(), "status");
        QTEST(int(c.cards->startupInk()), "ink");
        QTEST(int(c.cards->startupRows().size()), "rows");
        QFETCH(QString, more);
        QCOMPARE(c.cards->startupMore()->isVisibleTo(c.cards.get()), !more.isEmpty());
        if (!more.isEmpty()) {
            QCOMPARE(c.cards->startupMore()->label(), more);
            c.cards->startupMore()->click();
            QCOMPARE(c.cards->startupRows().size(), list.size());
            QCOMPARE(c.cards->startupMore()->label(), QStringLiteral("Show fewer"));
        }
    }

    // Shows which field wins. An enabled app of high impact slows startup; b is high too but off,
    // so its kind decides. "protection" beats the kind in c, the kind beats the scope in e, and f
    // and g have no kind, so the scope decides, with "For you" when that is missing.
    void startupSubtitles()
    {
        Cards c;
        c.answer("/speed/startup",
                 QJsonArray{entry("a", true, "high", "login"), entry("b", false, "high", "agent"),
                            entry("c", true, "protection", "login"), entry("d", true, "", "login"),
                            entry("e", true, "", "agent", "all"), entry("f", true, "", "", "all"),
                            entry("g", true)});
        c.makeAndLoad();
        QCOMPARE(c.rowTexts(c.cards->startupRows(), "startupSubtitle"),
                 (QStringList{"Slows startup · you can turn it off", "Runs in the background",
                              "Keeps you protected from the moment macOS starts", "Login item",
                              "Runs in the background", "For every user", "For you"}));
        QCOMPARE(c.cards->startupRows().first()->findChild<cards::Text *>("startupSubtitle")->ink(),
                 Ink::Warning);
        QCOMPARE(c.rowTexts(c.cards->startupRows(), "startupName").first(), QStringLiteral("A"));
        QVERIFY(cardtest::allPlain(c.cards.get()));
    }

    // The ink follows the exact figure and the text the rounded one: 70.4 reads "70%" like 70.0,
    // yet is already over the limit and gets Warning. In the same way 85.0 is still Warning, while
    // 85.5 reads "86%", gets Danger and brings up the memory warning.
    void gaugesAtTheirThresholds_data()
    {
        QTest::addColumn<double>("used");
        QTest::addColumn<int>("ink");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("value");
        QTest::newRow("70") << 70.0 << int(Ink::Success) << false << "70%";
        QTest::newRow("70.4") << 70.4 << int(Ink::Warning) << false << "70%";
        QTest::newRow("85") << 85.0 << int(Ink::Warning) << false << "85%";
        QTest::newRow("85.5") << 85.5 << int(Ink::Danger) << true << "86%";
    }
    void gaugesAtTheirThresholds()
    {
        QFETCH(double, used);
        Cards c;
        c.answer("/speed/overview", overview(used));
        c.makeAndLoad();
        const QList<SpeedGauge *> gauges = c.cards->gauges();
        QCOMPARE(gauges.at(0)->label(), QStringLiteral("VANTEL USES"));
        QCOMPARE(gauges.at(0)->value(), QStringLiteral("256 MB"));
        // 256 MB fills a quarter, as on a scale that ends at 1024 MB.
        QCOMPARE(gauges.at(0)->fraction(), 0.25);
        QCOMPARE(gauges.at(0)->ink(), Ink::Success);
        QCOMPARE(gauges.at(1)->label(), QStringLiteral("MEMORY IN USE"));
        QTEST(gauges.at(1)->value(), "value");
        QTEST(int(gauges.at(1)->ink()), "ink");
        QCOMPARE(gauges.at(2)->value(), QStringLiteral("13%"));
        QCOMPARE(gauges.at(2)->ink(), Ink::Accent);
        QTEST(c.cards->memoryWarningShown(), "warning");
    }

    void heavyRows()
    {
        Cards c;
        c.answer("/speed/overview",
                 overview(50, QJsonArray{heavy("One", 1), heavy("Many", 3), heavy("Locked", 2, false),
                                         heavy("Four", 1), heavy("Five", 1), heavy("Six", 1)}));
        c.makeAndLoad();
        QCOMPARE(c.rowTexts(c.cards->heavyRows(), "heavyName"),
                 (QStringList{"One", "Many", "Locked", "Four", "Five", "Six"}));
        // Apps with a count of 1 show no count text, so two texts come back for six rows.
        QCOMPARE(c.rowTexts(c.cards->heavyRows(), "heavyCount"), (QStringList{"  ×3", "  ×2"}));
        QCOMPARE(c.rowTexts(c.cards->heavyRows(), "heavyMemory").first(), QStringLiteral("300 MB"));
        QList<bool> closable;
        for (QWidget *row : c.cards->heavyRows())
            closable << row->findChild<ActionButton *>("closeButton")->isVisibleTo(c.cards.get());
        // Only an explicit false hides the button; rows whose entry has no closable keep it.
        QCOMPARE(closable, (QList<bool>{true, true, false, true, true, true}));
        QVERIFY(!c.cards->heavyMore()->isVisibleTo(c.cards.get())); // exactly 6: no button
        QCOMPARE(c.cards->heavyRows().first()->findChild<ActionButton *>("closeButton")->toolTip(),
                 cards::plainTip(QStringLiteral("Close One")));
    }

    void sevenHeavyAppsFold()
    {
        Cards c;
        QJsonArray list;
        for (int i = 0; i < 7; ++i)
            list.append(heavy(QString::number(i), 1));
        c.answer("/speed/overview", overview(50, list));
        c.makeAndLoad();
        QCOMPARE(c.cards->heavyRows().size(), 6);
        QCOMPARE(c.cards->heavyMore()->label(), QStringLiteral("Show all 7 apps"));
        c.cards->heavyMore()->click();
        QCOMPARE(c.cards->heavyRows().size(), 7);
        QCOMPARE(c.cards->heavyMore()->label(), QStringLiteral("Show fewer"));
    }

    // A reason takes over the line whatever the quiet flag says: the last row has the flag off and
    // still reads "Quiet now". Off and ready share the Success ink, so the text alone tells them
    // apart.
    void quietStatusLine_data()
    {
        QTest::addColumn<QJsonObject>("doc");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("ink");
        QTest::newRow("off") << overview(50) << "Quiet mode is off" << int(Ink::Success);
        QTest::newRow("on") << overview(50, {}, QJsonValue::Null, true) << "Quiet mode is ready"
                            << int(Ink::Success);
        QTest::newRow("reason wins") << overview(50, {}, "a game is running", false)
                                     << "Quiet now: a game is running" << int(Ink::Accent);
    }
    void quietStatusLine()
    {
        QFETCH(QJsonObject, doc);
        Cards c;
        c.answer("/speed/overview", doc);
        c.makeAndLoad();
        QTEST(c.cards->quietStatus(), "status");
        QTEST(int(c.cards->quietInk()), "ink");
    }

    void toggleSendsTheWholeEntry()
    {
        Cards c;
        c.makeAndLoad();
        cardtest::Toasts toasts(c.cards.get());
        // Drops the requests of the first load, so the exact lists and counts below cover just
        // what the clicks cause.
        c.f.engine->clearLog();
        // The stand-in's second entry: Spotify, on, slows start-up.
        auto *toggle = c.cards->startupRows().at(1)->findChild<VantelSwitch *>("startupSwitch");
        QVERIFY(toggle->value());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->value()); // it moves once the engine has done it
        QTRY_COMPARE(toasts.messages(),
                     QStringList{"Spotify won't start with macOS. Your Mac will start faster."});
        // The entry goes back whole with only enabled changed. QJsonObject keeps its keys sorted,
        // so the expected body lists them alphabetically.
        QCOMPARE(
            cardtest::requests(*c.f.engine),
            QStringList{
                "POST /speed/startup {\"enabled\":false,\"impact\":\"high\",\"kind\":\"login\","
                "\"label\":\"Spotify\",\"name\":\"com.spotify.client.startuphelper\",\"scope\":\"user\"}"});
        QVERIFY(!toggle->value());
        // Count and subtitle follow from the changed entry: one app fewer is on, and with enabled
        // false the high impact no longer decides the subtitle, which leaves "Login item" from the
        // kind.
        QCOMPARE(c.cards->startupStatus(), QStringLiteral("6 of 9 apps start with macOS"));
        QCOMPARE(c.rowTexts(c.cards->startupRows(), "startupSubtitle").at(1), QStringLiteral("Login item"));
        QCOMPARE(c.f.engine->count("GET", "/speed/startup"), 0); // not read again

        QTest::mouseClick(toggle, Qt::LeftButton);
        QTRY_COMPARE(toasts.messages().size(), 2);
        QCOMPARE(toasts.messages().last(), QStringLiteral("Spotify will start with macOS again."));

        // A failed toggle leaves the switch where it was.
        c.f.engine->setHook("POST", "/speed/startup", {0, standin::Reply::error(403, "Not allowed."), 1});
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTRY_COMPARE(toasts.messages().size(), 3);
        QCOMPARE(toasts.messages().last(), QStringLiteral("Not allowed. (403)"));
        QVERIFY(toggle->value());
    }

    // Unlike the startup switch, this one moves on the click itself, before the engine has
    // answered, and the status line moves with it in both directions.
    void quietSaveFailurePutsTheSwitchBack()
    {
        Cards c;
        c.makeAndLoad();
        cardtest::Toasts toasts(c.cards.get());
        c.f.engine->clearLog();
        QTest::mouseClick(c.cards->quietSwitch(), Qt::LeftButton);
        QVERIFY(c.cards->quietSwitch()->value()); // at once
        QCOMPARE(c.cards->quietStatus(), QStringLiteral("Quiet mode is ready"));
        // A save that worked is followed by a new read of the overview. requests lists the PUT but
        // not this GET, so the read is counted separately.
        QTRY_COMPARE(c.f.engine->count("GET", "/speed/overview"), 1);
        QCOMPARE(cardtest::requests(*c.f.engine), QStringList{"PUT /settings {\"quiet_mode\":true}"});
        QVERIFY(c.cards->quietSwitch()->value()); // the engine's overview agrees
        QVERIFY(toasts.log().isEmpty());

        c.f.engine->setHook("PUT", "/settings", {0, standin::Reply::error(500, "Settings are locked."), 1});
        // The switch is on here, so the click turns it off at once; the refused save then turns it
        // on again, and the status line with it.
        QTest::mouseClick(c.cards->quietSwitch(), Qt::LeftButton);
        QVERIFY(!c.cards->quietSwitch()->value());
        QTRY_COMPARE(toasts.messages(), QStringList{"Settings are locked. (500)"});
        QVERIFY(c.cards->quietSwitch()->value());
        QCOMPARE(c.cards->quietStatus(), QStringLiteral("Quiet mode is ready"));
    }

    void closeAsksFirst()
    {
        Cards c;
        c.makeAndLoad();
        cardtest::Toasts toasts(c.cards.get());
        c.f.engine->clearLog();
        auto *close = c.cards->heavyRows().first()->findChild<ActionButton *>("closeButton");
        close->click();
        cards::ConfirmDialog *dialog = cardtest::openDialog(c.cards.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Close Google Chrome?"));
        QCOMPARE(dialog->text(), QStringLiteral("Anything you haven't saved in it will be lost."));
        QCOMPARE(dialog->actionButton()->label(), QStringLiteral("Close it"));
        dialog->cancelButton()->click();
        // Gives a request sent by mistake time to arrive; without the wait the empty log would
        // prove nothing.
        QTest::qWait(100);
        QVERIFY(cardtest::requests(*c.f.engine).isEmpty());

        close->click();
        dialog = cardtest::openDialog(c.cards.get());
        QVERIFY(dialog);
        dialog->actionButton()->click();
        QTRY_COMPARE(toasts.messages(), QStringList{"Google Chrome is closed."});
        QCOMPARE(cardtest::requests(*c.f.engine),
                 QStringList{"POST /speed/close {\"name\":\"Google Chrome\"}"});
        // Closing an app makes the cards read both documents again. Those reads follow the answer,
        // so they are awaited.
        QTRY_COMPARE(c.f.engine->count("GET", "/speed/startup"), 1);
        QTRY_COMPARE(c.f.engine->count("GET", "/speed/overview"), 1);
    }

    // One attempt reads both documents, so startup, which has no failing hook here, is read 3
    // times as well: two rounds end in the 503 and the third succeeds.
    void firstLoadRetriesSilently()
    {
        Cards c;
        c.f.engine->setHook("GET", "/speed/overview", {0, standin::Reply::error(503, "Starting up."), 2});
        c.makeAndLoad();
        QCOMPARE(c.f.engine->count("GET", "/speed/overview"), 3);
        QCOMPARE(c.f.engine->count("GET", "/speed/startup"), 3);
    }
};

QTEST_MAIN(TestSpeedCards)
#include "tst_speed_cards.moc"
