// The weekly report card against the stand-in engine over loopback HTTP.

#include "card_test_kit.h"
#include "core/engine/status_controller.h"
#include "features/dashboard/weekly_report_card.h"

#include <QJsonArray>
#include <QSignalSpy>

using namespace vantel;
using cards::ActionButton;
using cards::Ink;

namespace {

QJsonObject todo(const QJsonValue &text, const QJsonValue &page = QJsonValue::Undefined)
{
    QJsonObject item{{"text", text}};
    if (!page.isUndefined())
        item.insert("page", page);
    return item;
}

// Members are destroyed in reverse order, so the card goes before the list its callback writes to,
// the controller it points at and the engine fixture. The callback holds this, so the struct must
// stay where it was built.
struct Card
{
    testing::EngineFixture f;
    StatusController controller{f.client.get()};
    QList<int> opened;
    std::unique_ptr<WeeklyReportCard> card;
    // QVERIFY returns from this helper only: after a timeout the test is marked failed, but the
    // calling test carries on.
    void makeAndLoad(int width = 700)
    {
        card = std::make_unique<WeeklyReportCard>(&controller, [this](int page) { opened << page; });
        // Shortened before the card is shown, so that a failed first load is repeated well within
        // the five seconds waited below.
        card->setRetryInterval(std::chrono::milliseconds(20));
        card->resize(width, 420);
        // Connected before show(), and waited on straight after it, because wait() reports only a
        // signal emitted while it runs.
        QSignalSpy loaded(card.get(), &WeeklyReportCard::loaded);
        card->show();
        QVERIFY(loaded.wait(5000));
    }
};

} // namespace

class TestWeeklyReportCard : public QObject
{
    Q_OBJECT

private slots:
    void answerToCard_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        // The ink travels as an int, so the enum needs no metatype of its own to be a column.
        QTest::addColumn<int>("ringInk");
        QTest::addColumn<QStringList>("counters");
        QTest::addColumn<QStringList>("todos");
        QTest::addColumn<int>("fixes");

        // 59 is the last score on the Danger side; the next row has 60 and Warning. Counts lose
        // their fraction instead of being rounded (1234567.9 gives 1,234,567), and the missing
        // scans count shows as 0.
        QTest::newRow("59 with a to-do")
            << QJsonObject{{"score", 59},
                           {"todo", QJsonArray{todo("Clean up junk.", "cleanup")}},
                           {"threats_stopped", 4},
                           {"sites_blocked", 17},
                           {"files_checked", 1234567.9}}
            << int(Ink::Danger) << QStringList{"4", "17", "0", "1,234,567"} << QStringList{"Clean up junk."}
            << 1;
        // Without a page the to-do has no fix button, and its markup must come out as typed.
        QTest::newRow("60 with a to-do without a page")
            << QJsonObject{{"score", 60},
                           {"todo", QJsonArray{todo("Turn on the <b>firewall</b>.")}},
                           {"scans", 1000}}
            << int(Ink::Warning) << QStringList{"0", "0", "1,000", "0"}
            << QStringList{"Turn on the <b>firewall</b>."} << 0;
        // The empty list outranks the score: even 10 gives Success, and one line of praise takes
        // the place of the to-dos.
        QTest::newRow("10 with nothing to do")
            << QJsonObject{{"score", 10}, {"todo", QJsonArray{}}, {"threats_stopped", 999}}
            << int(Ink::Success) << QStringList{"999", "0", "0", "0"}
            << QStringList{"Nothing to fix. Nice work."} << 0;
        // Three of the four to-dos shown name a page, yet two buttons are expected, so a page key
        // alone does not earn one. The number 3 is shown as text.
        QTest::newRow("six to-dos, first four shown")
            << QJsonObject{{"score", 80},
                           {"todo", QJsonArray{todo("One", "cleanup"), todo("Two", "settings"), todo(3),
                                               todo("Four", "internet"), todo("Five", "privacy"),
                                               todo("Six", "performance")}}}
            << int(Ink::Warning) << QStringList{"0", "0", "0", "0"} << QStringList{"One", "Two", "3", "Four"}
            << 2;
    }
    void answerToCard()
    {
        QFETCH(QJsonObject, answer);
        Card c;
        // The reply has to be in place before makeAndLoad(), which shows the card and waits for
        // its first report.
        c.f.engine->setHook("GET", "/reports/weekly", {0, standin::Reply::json(answer)});
        c.makeAndLoad();
        QVERIFY(c.card->present());
        QTEST(int(c.card->ringInk()), "ringInk");
        QCOMPARE(int(c.card->ring()->ink()), int(c.card->ringInk()));
        QCOMPARE(c.card->ring()->scoreText(), QString::number(answer.value("score").toInt()));
        QCOMPARE(c.card->ring()->target(), answer.value("score").toInt() / 100.0);
        QTEST(cardtest::texts(c.card.get(), "counterValue"), "counters");
        QCOMPARE(cardtest::texts(c.card.get(), "counterLabel"),
                 (QStringList{"threats found", "dangerous sites blocked", "scans", "files checked"}));
        QTEST(cardtest::texts(c.card.get(), "todoText"), "todos");
        // QTEST needs the same type as the column, hence the cast from the list's size type.
        QTEST(int(cardtest::buttonLabels(c.card.get(), "todoFix").size()), "fixes");
        QVERIFY(cardtest::allPlain(c.card.get()));
    }

    // Pins the page number behind each key: protection 0, smart_home 4, cleanup 5, performance 6.
    // The comparison is by order, so it also relies on findChildren() returning the buttons in
    // to-do order.
    void fixOpensThePageOfItsKey()
    {
        Card c;
        c.f.engine->setHook("GET", "/reports/weekly",
                            {0, standin::Reply::json(QJsonObject{
                                    {"score", 70},
                                    {"todo", QJsonArray{todo("a", "protection"), todo("b", "smart_home"),
                                                        todo("c", "cleanup"), todo("d", "performance")}}})});
        c.makeAndLoad();
        for (ActionButton *fix : c.card->findChildren<ActionButton *>("todoFix"))
            fix->click();
        QCOMPARE(c.opened, (QList<int>{0, 4, 5, 6}));
    }

    void firstLoadRetriesUntilAReportIsUnderstood()
    {
        Card c;
        // Two unusable answers, an error reply and a report whose score is a text, stand before
        // the good one, so the first load takes three requests.
        c.f.engine->setHook("GET", "/reports/weekly", {0, standin::Reply::error(503, "Starting up."), 1});
        c.f.engine->setHook(
            "*", "/reports/weekly",
            {0, standin::Reply::json(QJsonObject{{"score", "high"}, {"todo", QJsonArray{}}}), 1});
        c.makeAndLoad();
        QCOMPARE(c.f.engine->count("GET", "/reports/weekly"), 3);
        // A copy, so that the later comparisons are against the report as it was now and not
        // against whatever the card holds by then.
        const QJsonObject shown = *c.card->answer();
        // Answers without a whole-number score or a list of to-dos are failed loads: the report on show stays
        // and, as there is one, nothing is retried.
        for (const QJsonObject &bad :
             {QJsonObject{{"score", 50.5}, {"todo", QJsonArray{}}},
              QJsonObject{{"score", 50}, {"todo", "none"}}, QJsonObject{{"score", 50}}}) {
            const int before = c.f.engine->count("GET", "/reports/weekly");
            c.f.engine->setHook("GET", "/reports/weekly", {0, standin::Reply::json(bad)});
            c.card->findChild<ActionButton *>("weeklyRefresh")->click();
            QTRY_COMPARE(c.f.engine->count("GET", "/reports/weekly"), before + 1);
            // Three times the 20 ms retry interval, long enough for a wrongly scheduled retry to
            // reach the engine and be counted.
            QTest::qWait(60);
            QCOMPARE(c.f.engine->count("GET", "/reports/weekly"), before + 1);
            QCOMPARE(*c.card->answer(), shown);
        }
    }

    void ringRunsOnFromWhereItStands()
    {
        Card c;
        c.f.engine->setHook("GET", "/reports/weekly",
                            {0, standin::Reply::json(QJsonObject{{"score", 100}, {"todo", QJsonArray{}}})});
        c.makeAndLoad();
        // Ends the animation, so the second report starts from exactly 1.0 however much time has
        // passed.
        c.card->ring()->finish();
        QCOMPARE(c.card->ring()->progress(), 1.0);
        c.f.engine->setHook(
            "GET", "/reports/weekly",
            {0, standin::Reply::json(QJsonObject{{"score", 40}, {"todo", QJsonArray{todo("x")}}})});
        QSignalSpy loaded(c.card.get(), &WeeklyReportCard::loaded);
        c.card->reload();
        QVERIFY(loaded.wait(5000));
        QCOMPARE(c.card->ring()->target(), 0.4);
        // Has to come right after the load, while the ring is still running down from 1.0 to 0.4.
        // A ring that started again from 0 would be below 0.4 here.
        QVERIFY(c.card->ring()->progress() > 0.4);
        c.card->ring()->finish();
        QCOMPARE(c.card->ring()->progress(), 0.4);
        QCOMPARE(int(c.card->ring()->ink()), int(Ink::Danger));
    }

    // The two widths lie on either side of the limit with room to spare, so the exact switching
    // point is not pinned. No reply is set, as the layout does not depend on the report's
    // contents.
    void wideFromSevenHundredSixtyPixelsOfContent()
    {
        Card c;
        c.makeAndLoad(820);
        QVERIFY(c.card->wide());
        c.card->resize(700, 420);
        QVERIFY(!c.card->wide());
    }
};

QTEST_MAIN(TestWeeklyReportCard)
#include "tst_weekly_report_card.moc"
