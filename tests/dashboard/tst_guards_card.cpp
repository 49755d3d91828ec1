// The behaviour protection card against the stand-in engine over loopback HTTP.

#include "card_test_kit.h"
#include "core/engine/status_controller.h"
#include "kit/widgets/vantel_switch.h"
#include "features/dashboard/guards_card.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <ctime>

using namespace vantel;
using cards::ActionButton;

namespace {

// The extra fields come by value, so the three common keys are added to a private copy; a key of
// the same name in them would be replaced.
QJsonObject entry(const QString &id, const QString &action, const QString &at, QJsonObject more = {})
{
    more.insert("id", id);
    more.insert("action", action);
    more.insert("at", at);
    return more;
}

QJsonObject document(const QJsonObject &credential, const QJsonObject &attack)
{
    return {{"credential_guard", credential}, {"attack_blocker", attack}};
}

// Member order matters. The controller borrows the fixture's client and the card borrows the
// controller, and members are destroyed in reverse, so the card goes first and neither pointer
// outlives its target.
struct Card
{
    testing::EngineFixture f;
    StatusController controller{f.client.get()};
    std::unique_ptr<GuardsCard> card;
    // Builds the card without showing it, so a test can still attach spies. The one-hour interval
    // keeps the poll timer from adding requests to the counts the tests compare; tests about
    // polling shorten it later.
    void make()
    {
        card = std::make_unique<GuardsCard>(&controller);
        card->setPollInterval(std::chrono::hours(1));
        card->resize(700, 700);
    }
    void makeAndLoad()
    {
        make();
        // The spy has to exist before show(), because loading starts there and a spy misses
        // signals sent before it was made.
        QSignalSpy loaded(card.get(), &GuardsCard::loaded);
        card->show();
        QVERIFY(loaded.wait(5000));
    }
    // True when at least one of the three switches or a visible button can be used. Visibility is
    // taken relative to the card, so buttons in hidden rows don't count.
    bool anythingEnabled() const
    {
        bool any = card->autoBlockSwitch()->hasAction() || card->credentialTile()->toggle()->hasAction() ||
                   card->attackTile()->toggle()->hasAction();
        for (const ActionButton *b : card->findChildren<ActionButton *>())
            if (b->isVisibleTo(card.get()) && b->actionable())
                any = true;
        return any;
    }
};

} // namespace

// Each test builds its own Card, and with it a fresh engine fixture, so hooks and request logs
// don't carry over. Only the time zone is shared.
class TestGuardsCard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Engine times carry their own offset; the card shows them in this zone.
        qputenv("TZ", "IST-5:30");
        // POSIX zone strings count the offset westwards, so the minus sign means 5:30 ahead of
        // UTC: 08:37Z becomes 2:07 PM. tzset() makes the C library read the changed variable, so
        // it must follow qputenv.
        tzset();
    }

    void documentToCard_data()
    {
        QTest::addColumn<QJsonObject>("guards");
        QTest::addColumn<QJsonObject>("settings");
        // Credential tile first, then attack tile, the order in which the labels are found in the
        // card.
        QTest::addColumn<QStringList>("statuses");
        // Order: automatic blocking, credential guard, attack blocker.
        QTest::addColumn<QList<bool>>("switches");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("buttons");

        // A settings document without the switch keys leaves all three switches on, and an empty
        // name list gives the general wording instead of an empty list.
        QTest::newRow("settings without the switches, nothing caught")
            << document({{"running", true}, {"protecting", QJsonArray{}}, {"catches", QJsonArray{}}},
                        {{"running", true}, {"rules", 64}, {"alerts", QJsonArray{}}})
            << QJsonObject{{"theme", "dark"}}
            << QStringList{"Guarding your browsers", "Watching every new program (64 attack patterns)"}
            << QList<bool>{true, true, true} << QStringList{} << QStringList{} << QStringList{};
        // Shows that status and switch have separate sources. The credential switch is off by its
        // setting while the running guard still lists its names; the blocker reads "Off" while its
        // switch, which has no setting here, stays on. The tags around the third name must appear
        // as typed.
        QTest::newRow("three names, blocker not running, switches off")
            << document({{"running", true}, {"protecting", QJsonArray{"Chrome", "Safari", "<b>Arc</b>"}}},
                        {{"running", false}, {"rules", 12}})
            << QJsonObject{{"guard_auto_block", false}, {"credential_guard", false}}
            << QStringList{"Guarding Chrome, Safari, <b>Arc</b>", "Off"} << QList<bool>{false, false, true}
            << QStringList{} << QStringList{} << QStringList{};
        // A guard that isn't running reads "Off" even though five names were delivered.
        QTest::newRow("five names, guard not running")
            << document({{"running", false}, {"protecting", QJsonArray{"A", "B", "C", "D", "E"}}},
                        {{"running", true}, {"rules", 7}})
            << QJsonObject{} << QStringList{"Off", "Watching every new program (7 attack patterns)"}
            << QList<bool>{true, true, true} << QStringList{} << QStringList{} << QStringList{};

        // Seven entries: the five newest show, newest first; times in local time.
        const QJsonArray catches{
            entry("c1", "paused", "2026-03-05T08:37:00Z",
                  {{"kind", "read"}, {"product", "Chrome"}, {"process", "helperd"}, {"exe", "/tmp/helperd"}}),
            entry("c2", "deleted", "2026-03-05T08:30:00Z",
                  {{"kind", "staged"}, {"product", "Firefox"}, {"path", "/tmp/logins.json"}}),
            entry("c3", "reported", "2026-03-05T08:20:00Z",
                  {{"kind", "read"}, {"product", "Arc"}, {"process", "x"}}),
            entry("c4", "allowed", "2026-03-01T08:00:00Z",
                  {{"kind", "read"}, {"product", "Arc"}, {"process", "y"}})};
        // The entry whose time can't be parsed sorts first and its line simply leaves the time
        // out. The others follow by time across both lists: 08:37, 08:35, 08:30, 08:20. That makes
        // five, so c4 from 1 March and a3 from 1 February drop out.
        const QJsonArray alerts{
            entry("a1", "reported", "2026-03-05T08:35:00Z",
                  {{"title", "Backups deleted"}, {"process", "vssadmin"}, {"why", "deleted shadow copies"}}),
            entry("a2", "stopped", "not a time",
                  {{"title", "Macro ran"}, {"process", "word"}, {"why", "spawned sh"}}),
            entry("a3", "weird", "2026-02-01T00:00:00Z", {{"title", "Old"}, {"process", "p"}, {"why", "w"}})};
        QTest::newRow("seven entries")
            << document({{"running", true}, {"catches", catches}},
                        {{"running", true}, {"rules", 1}, {"alerts", alerts}})
            << QJsonObject{}
            << QStringList{"Guarding your browsers", "Watching every new program (1 attack patterns)"}
            << QList<bool>{true, true, true}
            << QStringList{"Macro ran", "helperd tried to read Chrome passwords", "Backups deleted",
                           "Copy of saved passwords deleted", "x tried to read Arc passwords"}
            << QStringList{"Stopped · word: spawned sh", "Paused, waiting for you · 2:07 PM · /tmp/helperd",
                           "Reported · 2:05 PM · vssadmin: deleted shadow copies",
                           "Deleted · 2:00 PM · Firefox: /tmp/logins.json", "Reported · 1:50 PM"}
            << QStringList{"Allow", "Remove", "Allow", "Remove"};
    }
    void documentToCard()
    {
        QFETCH(QJsonObject, guards);
        QFETCH(QJsonObject, settings);
        Card c;
        // Hooks go in before the card is shown, since its first load already reads both documents.
        c.f.engine->setHook("GET", "/guards", {0, standin::Reply::json(guards)});
        c.f.engine->setHook("GET", "/settings", {0, standin::Reply::json(settings)});
        c.makeAndLoad();
        QVERIFY(c.card->present());
        QTRY_VERIFY(c.card->findChild<GlassPanel *>()->isVisible());
        // Checks that the tiles' own accessors agree with the labels on screen; the next check
        // compares those labels with the table.
        QCOMPARE((QStringList{c.card->credentialTile()->status(), c.card->attackTile()->status()}),
                 cardtest::texts(c.card.get(), "guardStatus"));
        QTEST(cardtest::texts(c.card.get(), "guardStatus"), "statuses");
        QFETCH(QList<bool>, switches);
        QCOMPARE(c.card->autoBlockSwitch()->value(), switches.at(0));
        QCOMPARE(c.card->credentialTile()->toggle()->value(), switches.at(1));
        QCOMPARE(c.card->attackTile()->toggle()->value(), switches.at(2));
        // The dot follows the switch, not whether the guard runs.
        QCOMPARE(c.card->credentialTile()->on(), switches.at(1));
        QFETCH(QStringList, titles);
        // Retries until the rows have settled, so the checks after it can compare once without
        // waiting.
        QTRY_COMPARE(cardtest::texts(c.card.get(), "rowTitle"), titles);
        QTEST(cardtest::texts(c.card.get(), "rowLine"), "lines");
        // Collects labels from visible rows only, which keeps the card's clear button out of the
        // list. In the last data row two of the five rows offer the Allow and Remove pair.
        QStringList shown;
        for (const QWidget *row : c.card->findChildren<QWidget *>("guardRow"))
            if (row->isVisibleTo(c.card.get()))
                shown += cardtest::buttonLabels(row);
        QCOMPARE(shown.count("Allow"), shown.count("Remove"));
        QTEST(shown, "buttons");
        // The clear button is offered exactly when there is something recent to clear: hidden in
        // the first three data rows, shown in the last.
        QCOMPARE(c.card->clearButton()->isVisibleTo(c.card.get()), !c.card->recent().isEmpty());
        QVERIFY(cardtest::allPlain(c.card.get()));
    }

    // Runs four actions one after another, waiting for each to finish because the card ignores
    // clicks while one is running. The log is cleared after loading, so the totals of four below
    // mean one reload per action.
    void actionsSendTheirRequestsThenReload()
    {
        Card c;
        c.makeAndLoad();
        cardtest::Toasts toasts(c.card.get());
        c.f.engine->clearLog();

        // While an action runs every control of the card is disabled and its button shows a spinner.
        c.f.engine->setHook("POST", "/guards/credential/c1/allow", {300, std::nullopt, 1});
        ActionButton *allow = c.card->findChild<ActionButton *>("allowButton");
        allow->click();
        QCOMPARE(c.card->busyMarker(), QString("c1-allow"));
        QVERIFY(allow->busy());
        QCOMPARE(allow->shownLabel(), "Allowing…");
        QTest::mouseClick(c.card->autoBlockSwitch(), Qt::LeftButton); // ignored while busy
        QVERIFY(!c.anythingEnabled());
        QTRY_VERIFY(!c.card->busyMarker());
        QVERIFY(c.anythingEnabled());

        // The same click now works and turns the switch from on to off. The request list further
        // down holds a single PUT, which also proves that the click made while busy sent nothing.
        QTest::mouseClick(c.card->autoBlockSwitch(), Qt::LeftButton);
        QTRY_VERIFY(!c.card->busyMarker());
        QVERIFY(!c.card->autoBlockSwitch()->value());
        // Calls decide() directly instead of through a button; true as the second argument leads
        // to the remove request, as opposed to allow.
        testing::await(c.card->decide({"attack", QJsonObject{{"id", "a1"}}}, true));
        c.card->clearButton()->click();
        QTRY_VERIFY(!c.card->busyMarker());
        QTRY_VERIFY(!c.card->clearButton()->isVisibleTo(c.card.get()));

        // This list holds the writes in the order they were sent; the reads are counted separately
        // below.
        QCOMPARE(
            cardtest::requests(*c.f.engine),
            (QStringList{"POST /guards/credential/c1/allow {}", "PUT /settings {\"guard_auto_block\":false}",
                         "POST /guards/attack/a1/remove {}", "POST /guards/clear {}"}));
        // Each action reads both documents again and refreshes the status.
        QCOMPARE(c.f.engine->count("GET", "/guards"), 4);
        QCOMPARE(c.f.engine->count("GET", "/settings"), 4);
        // Retried, unlike the two counts above, because the status request may arrive after the
        // card has stopped being busy.
        QTRY_COMPARE(c.f.engine->count("GET", "/status"), 4);
        QCOMPARE(toasts.messages(),
                 (QStringList{"Allowed. Vantel won't stop it again.",
                              "Vantel only warns you; you decide every time.", "The program was stopped.",
                              "Cleared. Anything still waiting for you stays."}));
    }

    // After the failed write the card reads the settings again, and the switch shows on, as the
    // engine still reports it. The single GET counted at the end is that reload, since the log was
    // cleared after the first load.
    void aFailedActionShowsTheMessageAndReloads()
    {
        Card c;
        c.makeAndLoad();
        cardtest::Toasts toasts(c.card.get());
        c.f.engine->clearLog();
        c.f.engine->setHook("PUT", "/settings", {0, standin::Reply::error(500, "Settings are locked."), 1});
        QTest::mouseClick(c.card->credentialTile()->toggle(), Qt::LeftButton);
        QTRY_VERIFY(!c.card->busyMarker());
        QCOMPARE(toasts.log().size(), 1);
        QCOMPARE(toasts.log().first().kind, ToastKind::Error);
        // The toast text is the engine's message with the HTTP status in brackets.
        QCOMPARE(toasts.log().first().message, "Settings are locked. (500)");
        QVERIFY(c.card->credentialTile()->toggle()->value());
        QCOMPARE(c.f.engine->count("GET", "/settings"), 1);
    }

    void cardShowsUpWhenALaterPollBringsTheSettings()
    {
        Card c;
        c.f.engine->setHook("GET", "/settings", {0, standin::Reply::error(503, "Starting up."), 1});
        c.make();
        QSignalSpy shown(c.card.get(), &GuardsCard::presentChanged);
        c.card->show();
        // Gives the failing first answer time to arrive. The one-hour interval is still in force,
        // so no retry can hide the absent state checked next.
        QTest::qWait(100);
        QVERIFY(!c.card->present());
        c.card->setPollInterval(std::chrono::milliseconds(20));
        QVERIFY(shown.wait(5000));
        QVERIFY(c.card->present());
        // One failed read and one successful one: polls ask for the settings until they have
        // arrived.
        QCOMPARE(c.f.engine->count("GET", "/settings"), 2);
    }

    void pollSkipsWhileItsRequestIsOutAndStopsWhenHidden()
    {
        Card c;
        c.makeAndLoad();
        c.f.engine->setHook("GET", "/guards", {300, std::nullopt, 1});
        c.card->setPollInterval(std::chrono::milliseconds(20));
        // The first load made one request and the first short poll makes the second, which the
        // hook holds back.
        QTRY_COMPARE(c.f.engine->count("GET", "/guards"), 2);
        // Several 20 ms ticks pass here while that request is still out, and none of them may send
        // a third.
        QTest::qWait(150);
        QCOMPARE(c.f.engine->count("GET", "/guards"), 2);
        QTRY_VERIFY(c.f.engine->count("GET", "/guards") >= 4);
        // The poll reads the guard document alone.
        QCOMPARE(c.f.engine->count("GET", "/settings"), 1);
        c.card->hide();
        QVERIFY(!c.card->polling());
        // Lets requests already under way when the card was hidden reach the log before the
        // baseline is taken; after that the count must stand still.
        QTest::qWait(50);
        const int hidden = c.f.engine->count("GET", "/guards");
        QTest::qWait(150);
        QCOMPARE(c.f.engine->count("GET", "/guards"), hidden);
    }

    // The limit applies to the content, not the card. A card 780 wide leaves room for 720 after
    // its margins, while one 600 wide can't reach it. The exact edge isn't tested.
    void sideBySideFromSevenHundredTwentyPixelsOfContent()
    {
        Card c;
        c.makeAndLoad();
        c.card->resize(780, 700);
        QVERIFY(c.card->sideBySide());
        c.card->resize(600, 700);
        QVERIFY(!c.card->sideBySide());
    }
};

// Supplies main(). The class is declared in a .cpp file, so the generated moc code has to be
// included after it.
QTEST_MAIN(TestGuardsCard)
#include "tst_guards_card.moc"
