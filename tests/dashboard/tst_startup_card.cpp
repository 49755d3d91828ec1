// The startup-item card against the stand-in engine over loopback HTTP.

#include "card_test_kit.h"
#include "core/engine/status_controller.h"
#include "features/dashboard/startup_card.h"

#include <QJsonArray>
#include <QSignalSpy>

using namespace vantel;
using cards::ActionButton;
using cards::Ink;

namespace {

// Checks the card that lists programs newly set to start with the computer, and the decisions sent
// from it. Showing the card sends the first request for the list, so an answer hook has to be in
// place before that. Card then offers two ways in: built but still hidden, or shown and loaded.
// The tests compare the answer with the labels and inks on show, click Keep or Remove and follow
// the request log and toasts, and count requests to see when polling runs.
QJsonObject report(const QString &type, const QString &verdict, const QString &id, const QString &name,
                   const QString &kind, const QString &program)
{
    return {{"type", type},
            {"verdict", verdict},
            {"item", QJsonObject{{"id", id}, {"name", name}, {"kind", kind}, {"program", program}}}};
}

// The order of the members matters: the controller needs the fixture's client and the card needs
// the controller, so they are built in this order and destroyed in reverse.
struct Card
{
    testing::EngineFixture f;
    StatusController controller{f.client.get()};
    std::unique_ptr<StartupCard> card;
    // Leaves the card hidden, so that a test can change the poll interval before the first request
    // goes out.
    void make()
    {
        card = std::make_unique<StartupCard>(&controller);
        card->resize(700, 400);
    }
    // Returns with the list in place. The spy is set up before show(), since that is what starts
    // the load. A failed wait leaves only this helper, not the calling test.
    void makeAndLoad()
    {
        make();
        QSignalSpy loaded(card.get(), &StartupCard::loaded);
        card->show();
        QVERIFY(loaded.wait(5000));
    }
    // The id must be on the list at the time of the call, as the row is used without a check.
    // Looking the button up anew each time avoids holding a pointer to a row that a reload may
    // have replaced.
    ActionButton *button(const QString &id, const QString &which) const
    {
        return card->rowOf(id)->findChild<ActionButton *>(which);
    }
};

} // namespace

class TestStartupCard : public QObject
{
    Q_OBJECT

private slots:
    void answerToCard_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        // For rows with false here the columns after it are only fillers: the test returns before
        // it reads them.
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("title");
        // Warning for new items as such, Danger as soon as one of them is malicious, even if the
        // others aren't.
        QTest::addColumn<int>("tileInk");
        QTest::addColumn<QStringList>("names");
        // A malicious item is tagged MALWARE whatever its type, otherwise startup.changed gives
        // CHANGED, and the rest show their kind in capitals, so "login item" becomes LOGIN ITEM.
        QTest::addColumn<QStringList>("tags");
        // Can be shorter than names: of the three items below, the one with an empty program adds
        // no entry.
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<QList<int>>("icons");

        const QStringList none;
        // A missing key must act like an empty list: no card and no error.
        QTest::newRow("no recent key")
            << QJsonObject{} << false << QString() << 0 << none << none << none << QList<int>{};
        QTest::newRow("empty list") << QJsonObject{{"recent", QJsonArray{}}} << false << QString() << 0
                                    << none << none << none << QList<int>{};
        // A single item gets a title without a number; three get "3 new things ...".
        QTest::newRow("one new item")
            << QJsonObject{{"recent", QJsonArray{report("startup.new", "clean", "a", "Dropbox", "agent",
                                                        "/Applications/Dropbox.app/Contents/MacOS/Dropbox")}}}
            << true << "Something new starts with your Mac" << int(Ink::Warning) << QStringList{"Dropbox"}
            << QStringList{"AGENT"} << QStringList{"/Applications/Dropbox.app/Contents/MacOS/Dropbox"}
            << QList<int>{int(Ink::Success)};
        // Malware wins over "changed"; an unknown verdict is muted; an empty program shows no line; names and
        // programs are shown as plain text.
        QTest::newRow("three, one malicious")
            << QJsonObject{{"recent", QJsonArray{report("startup.changed", "malicious", "b", "<b>Helper</b>",
                                                        "daemon", "/Users/Shared/.h/<i>run</i>"),
                                                 report("startup.changed", "", "c", "Sync", "agent", ""),
                                                 report("startup.new", "weird", "d", "Tool", "login item",
                                                        "/opt/tool")}}}
            << true << "3 new things start with your Mac" << int(Ink::Danger)
            << QStringList{"<b>Helper</b>", "Sync", "Tool"} << QStringList{"MALWARE", "CHANGED", "LOGIN ITEM"}
            << QStringList{"/Users/Shared/.h/<i>run</i>", "/opt/tool"}
            << QList<int>{int(Ink::Danger), int(Ink::Muted), int(Ink::Muted)};
    }
    void answerToCard()
    {
        QFETCH(QJsonObject, answer);
        Card c;
        // The hook has no limit on its uses, so a poll during the test gets the same answer as the
        // first load.
        c.f.engine->setHook("GET", "/guard/startup", {0, standin::Reply::json(answer)});
        c.makeAndLoad();
        QFETCH(bool, present);
        QCOMPARE(c.card->present(), present);
        QCOMPARE(c.card->findChild<GlassPanel *>()->isVisibleTo(c.card.get()), present);
        if (!present) {
            // A card with nothing to say must ask for no height, or it would leave a gap in the
            // page.
            QCOMPARE(c.card->sizeHint().height(), 0);
            return;
        }
        QFETCH(QString, title);
        QFETCH(int, tileInk);
        QCOMPARE(cardtest::texts(c.card.get(), "startupTitle"), QStringList{title});
        QCOMPARE(int(c.card->headingTile()->ink()), tileInk);
        QTEST(cardtest::texts(c.card.get(), "itemName"), "names");
        QTEST(cardtest::texts(c.card.get(), "itemTag"), "tags");
        QTEST(cardtest::texts(c.card.get(), "itemProgram"), "programs");
        QList<int> icons;
        // findChildren() returns hidden icons too, so those not on show are left out before the
        // comparison.
        for (const auto *g : c.card->findChildren<cards::Glyph *>("verdictIcon"))
            if (g->isVisibleTo(c.card.get()))
                icons << int(g->ink());
        QTEST(icons, "icons");
        QVERIFY(cardtest::allPlain(c.card.get()));
        // Every row offers Keep and Remove.
        QCOMPARE(cardtest::buttonLabels(c.card.get()).count("Keep"), c.card->recent().size());
        QCOMPARE(cardtest::buttonLabels(c.card.get()).count("Remove"), c.card->recent().size());
    }

    void removeAndKeepRequestsAndToasts()
    {
        Card c;
        c.makeAndLoad();
        cardtest::Toasts toasts(c.card.get());
        c.f.engine->clearLog();
        // The stand-in reports Dropbox (clean) and Update Helper (malicious).
        QCOMPARE(c.card->recent().size(), 2);

        // While one row waits for the engine it shows a spinner; the other keeps its buttons.
        c.f.engine->setHook("POST", "/guard/startup/remove", {300, std::nullopt, 1});
        QSignalSpy loaded(c.card.get(), &StartupCard::loaded);
        c.button("com.update.helper", "removeButton")->click();
        // Checked straight after the click with no wait: the row has to be marked before the
        // engine answers, so that its buttons can't send a second decision.
        QVERIFY(c.card->deciding().contains("com.update.helper"));
        QVERIFY(!c.card->rowOf("com.update.helper")
                     ->findChild<ActionButton *>("keepButton")
                     ->isVisibleTo(c.card.get()));
        QVERIFY(c.card->rowOf("com.update.helper")->findChild<cards::Spinner *>()->isVisibleTo(c.card.get()));
        QVERIFY(c.button("com.dropbox.launch", "keepButton")->isVisibleTo(c.card.get()));
        QTRY_VERIFY(c.card->deciding().isEmpty());
        QCOMPARE(toasts.log().size(), 1);
        QCOMPARE(toasts.log().first().kind, ToastKind::Success);
        QCOMPARE(toasts.log().first().message, "Update Helper won't start with your Mac any more. Its entry "
                                               "is in Quarantine if you need it back.");
        // No wait here either, so the id has to stay in deciding() until the shortened list has
        // been loaded. Were it released right after the POST, the removed row would briefly offer
        // its buttons again.
        QCOMPARE(c.card->recent().size(), 1);

        c.button("com.dropbox.launch", "keepButton")->click();
        QTRY_VERIFY(c.card->deciding().isEmpty());
        QCOMPARE(toasts.log().size(), 1); // keeping says nothing
        QVERIFY(!c.card->present());
        // Each successful decision is a POST with the item's id, followed by a reload of the list,
        // and the card changes by that reload.
        QCOMPARE(
            cardtest::requests(*c.f.engine, true),
            (QStringList{"POST /guard/startup/remove {\"id\":\"com.update.helper\"}", "GET /guard/startup",
                         "POST /guard/startup/keep {\"id\":\"com.dropbox.launch\"}", "GET /guard/startup"}));
    }

    void failedDecisionShowsTheMessageAndGivesTheButtonsBack()
    {
        Card c;
        c.makeAndLoad();
        cardtest::Toasts toasts(c.card.get());
        c.f.engine->clearLog();
        // Fails once only. The toast is expected to show the engine's own message with the status
        // code added in brackets.
        c.f.engine->setHook("POST", "/guard/startup/keep",
                            {0, standin::Reply::error(500, "The item is locked."), 1});
        c.button("com.dropbox.launch", "keepButton")->click();
        QTRY_VERIFY(c.card->deciding().isEmpty());
        QCOMPARE(toasts.log().size(), 1);
        QCOMPARE(toasts.log().first().kind, ToastKind::Error);
        QCOMPARE(toasts.log().first().message, "The item is locked. (500)");
        QVERIFY(c.button("com.dropbox.launch", "keepButton")->isVisibleTo(c.card.get()));
        // No reload after a failed decision.
        QCOMPARE(cardtest::requests(*c.f.engine, true),
                 QStringList{"POST /guard/startup/keep {\"id\":\"com.dropbox.launch\"}"});
    }

    void pollRunsWhileShownAndSkipsWhileALoadIsOut()
    {
        Card c;
        // The first answer takes a while; ticks meanwhile send nothing.
        c.f.engine->setHook("GET", "/guard/startup", {400, std::nullopt, 1});
        c.make();
        // Has to come before show(), which starts the polling.
        c.card->setPollInterval(std::chrono::milliseconds(20));
        QSignalSpy loaded(c.card.get(), &StartupCard::loaded);
        c.card->show();
        QVERIFY(c.card->polling());
        // 200 ms covers about ten ticks of 20 ms while the first answer is held for 400 ms, so one
        // request in the log means the ticks in between were skipped.
        QTest::qWait(200);
        QCOMPARE(c.f.engine->count("GET", "/guard/startup"), 1);
        QVERIFY(loaded.wait(5000));
        QTRY_VERIFY(c.f.engine->count("GET", "/guard/startup") >= 3);
        // An engine error keeps the list on show.
        c.f.engine->setHook("GET", "/guard/startup", {0, standin::Reply::error(500, "busy")});
        const int before = c.f.engine->count("GET", "/guard/startup");
        // A tick sends nothing while a load is out, so the second request from here can go out
        // only after the first has been answered. By then at least one error has been handled, and
        // the list checked next has lived through it.
        QTRY_VERIFY(c.f.engine->count("GET", "/guard/startup") >= before + 2);
        QCOMPARE(c.card->recent().size(), 2);
        // Hidden, it stops asking.
        c.card->hide();
        QVERIFY(!c.card->polling());
        // A request already on its way when the card was hidden may still arrive; it is let in
        // before the number is taken. The 150 ms after that would hold about seven ticks if
        // polling went on.
        QTest::qWait(50);
        const int hidden = c.f.engine->count("GET", "/guard/startup");
        QTest::qWait(150);
        QCOMPARE(c.f.engine->count("GET", "/guard/startup"), hidden);
    }
};

QTEST_MAIN(TestStartupCard)
#include "tst_startup_card.moc"
