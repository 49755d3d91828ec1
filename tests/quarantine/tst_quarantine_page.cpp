// The Quarantine page against the stand-in engine: counts, the empty panel, restore after a question, delete
// for good at once, failed requests and outside text shown as it stands.

#include "../threats/threat_test_kit.h"

#include "features/quarantine/quarantine_page.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>

#include <ctime>

using namespace vantel;
using namespace kit_test;

namespace {

// Builds one quarantine entry as the engine would list it. Only id, path and name vary; time and
// size are the same for each entry, so a test that needs to tell entries apart must do so by one
// of those three.
QJsonObject item(const QString &id, const QString &path, const QString &name)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("original_path"), path},
                       {QStringLiteral("threat_name"), name},
                       {QStringLiteral("quarantined_at"), QStringLiteral("2026-03-07T09:05:00Z")},
                       {QStringLiteral("size"), 2048}};
}

// Members are destroyed in reverse order, so the engine fixture, declared first, outlives the page
// that talks to it. Keep f at the top.
struct Rig
{
    testing::EngineFixture f;
    std::unique_ptr<QuarantinePage> page;
    std::unique_ptr<ToastLog> toasts;

    // Lets the last answers of the page's background work arrive before the engine and its client go.
    ~Rig()
    {
        page.reset();
        // qWait keeps the event loop running, which a plain sleep would not. The fixture is still
        // alive here, because members are destroyed only after this body ends.
        QTest::qWait(30);
    }
    explicit Rig(std::optional<QJsonArray> items = std::nullopt)
    {
        // Seeding comes before the page is built, so that its first load already sees these items.
        if (items)
            seed(f.url(), QJsonObject{{QStringLiteral("quarantine"), *items}});
        page = std::make_unique<QuarantinePage>(f.client.get());
        page->resize(800, 600);
        toasts = std::make_unique<ToastLog>(page.get());
        page->show();
        QSignalSpy reloaded(page.get(), &QuarantinePage::reloaded);
        // A timeout only prints a warning; the test goes on and its own comparisons then fail.
        if (!reloaded.wait(5000))
            qWarning("the list did not arrive");
    }
    // Finds an action by its object name, not by its visible text, so rewording the menu does not
    // break callers. The card index must exist, and findChild gives null for an unknown name.
    QAction *menuItem(int card, const QString &name) const
    {
        return page->cards().at(card)->menu()->findChild<QAction *>(name);
    }
};

} // namespace

class TestQuarantinePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A fixed zone for the local times: Central European, summer time from March to October.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        // In this notation the sign is reversed, so CET-1 is one hour ahead of UTC. tzset makes
        // the C library take up the new value before a time is formatted.
        tzset();
    }

    // Engine times are shown in local time; a text that is no time is shown as it came.
    void quarantineTimes_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("shown");
        // Winter adds one hour: 09:05 UTC becomes 10:05. The shown date has the day first and no
        // leading zeros.
        QTest::newRow("UTC, winter") << QStringLiteral("2026-03-07T09:05:00Z") << QStringLiteral("7/3/2026 10:05 AM");
        // Summer adds two hours: 23:30 on 1 July becomes 1:30 on 2 July, so the date has to move
        // along with the time.
        QTest::newRow("offset, summer, next day")
            << QStringLiteral("2026-07-01T23:30:00+00:00") << QStringLiteral("2/7/2026 1:30 AM");
        // Taken as local, 22:59 stays 10:59 PM; if it were read as UTC it would show 11:59 PM.
        QTest::newRow("no offset is local") << QStringLiteral("2026-12-31T22:59:00")
                                            << QStringLiteral("31/12/2026 10:59 PM");
        QTest::newRow("not a time") << QStringLiteral("yesterday") << QStringLiteral("yesterday");
    }
    void quarantineTimes()
    {
        QFETCH(QString, sent);
        QFETCH(QString, shown);
        QCOMPARE(QuarantineCard::quarantineTime(sent), shown);
    }

    // Zero takes the plural form like two does; one is the only singular.
    void counts_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QStringLiteral("0 items");
        QTest::newRow("one") << 1 << QStringLiteral("1 item");
        QTest::newRow("two") << 2 << QStringLiteral("2 items");
    }
    void counts()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        QJsonArray items;
        for (int i = 0; i < n; ++i)
            items.append(
                item(QStringLiteral("q%1").arg(i), QStringLiteral("/tmp/f%1").arg(i), QStringLiteral("X")));
        // For n = 0 this still passes an array, so the engine is seeded with an empty list instead
        // of keeping its two items.
        Rig rig(items);
        QCOMPARE(rig.page->countText(), text);
        QVERIFY(rig.page->refreshButton()->isVisibleTo(rig.page.get()));
        QCOMPARE(rig.page->emptyShown(), n == 0);
        QCOMPARE(rig.page->cards().size(), n);
    }

    void cardShowsTheItemAsSent()
    {
        Rig rig;
        QuarantineCard *card = rig.page->cards().at(0);
        QCOMPARE(card->title(), QStringLiteral("OSX.Trojan.Shlayer"));
        QCOMPARE(card->pathLine(), QStringLiteral("/Users/sam/Downloads/crack_tool.dmg"));
        // Compared with the formatter's own result, since quarantineTimes already pins the format.
        QCOMPARE(card->timeLine(), QuarantineCard::quarantineTime(card->item().quarantinedAt()));
        QStringList items;
        for (QAction *a : card->menu()->actions())
            items << a->text();
        QCOMPARE(items, (QStringList{QStringLiteral("Restore"), QStringLiteral("Delete for good")}));
    }

    // No dialog is answered between the trigger and the wait, so if deleting asked a question
    // first, the reload would not come and the test would fail.
    void deleteActsAtOnce()
    {
        Rig rig;
        // Created after the Rig has waited for the first load, so the signal awaited below is the
        // one that follows the delete.
        QSignalSpy reloaded(rig.page.get(), &QuarantinePage::reloaded);
        rig.menuItem(0, QStringLiteral("deleteForGood"))->trigger();
        QVERIFY(reloaded.wait(5000));
        QCOMPARE(rig.f.engine->count("DELETE", QStringLiteral("/quarantine/q1")), 1);
        QCOMPARE(rig.toasts->messages(), QStringList{QStringLiteral("Deleted for good.")});
        QCOMPARE(rig.toasts->toasts.first().title, QStringLiteral("Done"));
        QCOMPARE(rig.page->countText(), QStringLiteral("1 item"));
    }

    void restoreAsksFirst()
    {
        Rig rig;
        // Dismissed: nothing is sent.
        rig.menuItem(0, QStringLiteral("restore"))->trigger();
        const auto shown = answer(rig.page.get(), Answer::Close);
        QCOMPARE(shown.first, QStringLiteral("Restore this file?"));
        QCOMPARE(shown.second,
                 QStringLiteral("OSX.Trojan.Shlayer will go back to\n/Users/sam/Downloads/crack_tool.dmg\n\n"
                                "Only restore files you trust. Vantel will stop detecting this file."));
        // Gives a wrongly sent request time to reach the engine; checked straight away, a count of
        // zero would prove little.
        QTest::qWait(50);
        QCOMPARE(rig.f.engine->count("POST", QStringLiteral("/quarantine/q1/restore")), 0);

        // Serves both rounds below: wait() needs a new signal each time, so the first reload
        // cannot satisfy the second wait.
        QSignalSpy reloaded(rig.page.get(), &QuarantinePage::reloaded);
        rig.menuItem(1, QStringLiteral("restore"))->trigger();
        // Starts as true so that the check below fails if answer() never sets it.
        bool danger = true;
        answer(rig.page.get(), Answer::Yes, &danger);
        QVERIFY(!danger);
        QVERIFY(reloaded.wait(5000));
        QCOMPARE(rig.f.engine->count("POST", QStringLiteral("/quarantine/q2/restore")), 1);
        QCOMPARE(rig.toasts->messages(), QStringList{QStringLiteral("File restored.")});
        QCOMPARE(rig.page->countText(), QStringLiteral("1 item"));

        // Refused: the engine's message, and the list is read again all the same.
        rig.f.engine->setHook(
            "POST", QStringLiteral("/quarantine/q1/restore"),
            standin::Hook{0, standin::Reply::error(409, QStringLiteral("The folder is gone.")), -1});
        // Taken after the previous reload has finished, so the final comparison proves exactly one
        // more read of the list.
        const int lists = rig.f.engine->count("GET", QStringLiteral("/quarantine"));
        // Card 0 is still q1, because the round before restored q2.
        rig.menuItem(0, QStringLiteral("restore"))->trigger();
        answer(rig.page.get(), Answer::Yes);
        QVERIFY(reloaded.wait(5000));
        QCOMPARE(rig.toasts->toasts.last().kind, ToastKind::Error);
        QCOMPARE(rig.toasts->toasts.last().message, QStringLiteral("The folder is gone. (409)"));
        QCOMPARE(rig.f.engine->count("GET", QStringLiteral("/quarantine")), lists + 1);
    }

    void failedListKeepsAWayBack()
    {
        Rig rig;
        rig.f.engine->setHook(
            "GET", QStringLiteral("/quarantine"),
            standin::Hook{0, standin::Reply::error(500, QStringLiteral("Quarantine is locked.")), 1});
        // Awaits the reload directly, so the failed load is complete before the page is read.
        testing::await(rig.page->reload());
        QCOMPARE(rig.page->failureText(), QStringLiteral("Quarantine is locked. (500)"));
        // The earlier "2 items" must go as well, not stay beside the error.
        QVERIFY(rig.page->countText().isEmpty());
        QVERIFY(rig.page->retryButton()->isVisibleTo(rig.page.get()));
        QSignalSpy reloaded(rig.page.get(), &QuarantinePage::reloaded);
        // The hook covers one request, so this second read gets the real list.
        rig.page->retryButton()->click();
        QVERIFY(reloaded.wait(5000));
        QVERIFY(rig.page->failureText().isEmpty());
        QCOMPARE(rig.page->countText(), QStringLiteral("2 items"));
    }

    void markupIsShownAsText()
    {
        Rig rig(QJsonArray{item(QStringLiteral("q1"), QStringLiteral("/Users/sam/<b>x</b>.dmg"),
                                QStringLiteral("<b>Bad</b>"))});
        QuarantineCard *card = rig.page->cards().at(0);
        QCOMPARE(card->title(), QStringLiteral("<b>Bad</b>"));
        QCOMPARE(card->pathLine(), QStringLiteral("/Users/sam/<b>x</b>.dmg"));
        // A QLabel guesses the format by default and would render these tags as bold text, so each
        // label on the card must be set to plain text.
        for (QLabel *label : card->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        // The dialog is opened by hand instead of through answer(), because its label has to be
        // inspected while it is still open.
        rig.menuItem(0, QStringLiteral("restore"))->trigger();
        auto *dialog = openDialog(rig.page.get());
        QVERIFY(dialog);
        auto *text = dialog->findChild<QLabel *>(QStringLiteral("confirmText"));
        QVERIFY(text->text().startsWith(QStringLiteral("<b>Bad</b> will go back to")));
        QCOMPARE(text->textFormat(), Qt::PlainText);
        dialog->close();
        QTest::qWait(20);
    }
};

// The class with Q_OBJECT lives in a .cpp, so moc's output has to be included after its
// definition.
QTEST_MAIN(TestQuarantinePage)
#include "tst_quarantine_page.moc"
