// The security advisor card against the stand-in engine over loopback HTTP.

#include "card_test_kit.h"
#include "core/engine/status_controller.h"
#include "features/dashboard/advisor_card.h"

#include <QJsonArray>
#include <QSignalSpy>

using namespace vantel;
using cards::ActionButton;
using cards::Ink;

namespace {

QJsonObject check(const QString &key, const QJsonValue &ok, const QString &severity, const QJsonValue &fix,
                  bool admin = false)
{
    return {{"key", key},    {"title", "Title " + key}, {"detail", "Detail " + key},
            {"ok", ok},      {"severity", severity},    {"fix", fix},
            {"admin", admin}};
}

// The order of the members matters: they are destroyed from last to first, so the card goes before
// the controller it points to, and the controller before the client in the fixture.
struct Card
{
    testing::EngineFixture f;
    StatusController controller{f.client.get()};
    std::unique_ptr<AdvisorCard> card;
    void makeAndLoad()
    {
        card = std::make_unique<AdvisorCard>(&controller);
        // Short settle and retry times keep the reload after a fix, and the retries of a failed
        // first load, within a few milliseconds.
        card->setFixSettle(std::chrono::milliseconds(20));
        card->setRetryInterval(std::chrono::milliseconds(20));
        card->resize(700, 500);
        // The spy is in place before show(), so a load that ends early cannot be missed.
        QSignalSpy loaded(card.get(), &AdvisorCard::loaded);
        card->show();
        QVERIFY(loaded.wait(5000));
    }
    // Takes the icons of rows on show and leaves out hidden ones. The colours become ints so that
    // they can stand in a test column and be printed when a comparison fails.
    QList<int> rowInks() const
    {
        QList<int> out;
        for (const auto *g : card->findChildren<cards::Glyph *>("checkIcon"))
            if (g->isVisibleTo(card.get()))
                out << int(g->ink());
        return out;
    }
};

} // namespace

class TestAdvisorCard : public QObject
{
    Q_OBJECT

private slots:
    void answerToCard_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<int>("headerInk");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<int>>("inks");
        QTest::addColumn<QStringList>("buttons");

        // The remaining columns are placeholders: the test returns early once it has seen that the
        // card is absent.
        QTest::newRow("not supported") << QJsonObject{{"supported", false}} << false << QString() << 0
                                       << QStringList{} << QList<int>{} << QStringList{};
        // An answer without "supported" counts as supported; just an explicit false hides the
        // card.
        QTest::newRow("no checks") << QJsonObject{{"checks", QJsonArray{}}} << true
                                   << "Your macOS settings are secure." << int(Ink::Success) << QStringList{}
                                   << QList<int>{} << QStringList{};
        // Check "a" passes, so its severity of danger has no effect. The one failing check colours
        // its own row Accent for "info", but the header still shows Warning. The passing check
        // appears only in the count on the last button.
        QTest::newRow("one info failing, one fine")
            << QJsonObject{{"checks", QJsonArray{check("a", true, "danger", QJsonValue::Null),
                                                 check("b", false, "info", "Turn on")}}}
            << true << "1 macOS setting leaves your Mac open." << int(Ink::Warning) << QStringList{"Title b"}
            << QList<int>{int(Ink::Accent)} << QStringList{"Turn on", "1 setting is fine"};
        // "e" fails because its "ok" is the text "yes" and not true; its empty severity is shown
        // as Warning. "b" has no fix and so no button, but its danger colours the header although
        // it stands second. Rows keep the engine's order. "d" passes, so its "Fix" is not offered
        // and it counts among the two fine ones.
        QTest::newRow("danger leads, no fix, two fine")
            << QJsonObject{{"supported", true},
                           {"checks",
                            QJsonArray{check("a", false, "medium", "Open settings"),
                                       check("b", false, "danger", QJsonValue::Null),
                                       check("c", true, "info", QJsonValue::Null),
                                       check("d", true, "low", "Fix"), check("e", "yes", "", "Go")}}}
            << true << "3 macOS settings leave your Mac open." << int(Ink::Danger)
            << QStringList{"Title a", "Title b", "Title e"}
            << QList<int>{int(Ink::Warning), int(Ink::Danger), int(Ink::Warning)}
            << QStringList{"Open settings", "Go", "2 settings are fine"};
    }
    void answerToCard()
    {
        QFETCH(QJsonObject, answer);
        Card c;
        c.f.engine->setHook("GET", "/advisor", {0, standin::Reply::json(answer)});
        c.makeAndLoad();
        QTEST(c.card->present(), "present");
        QCOMPARE(c.card->findChild<GlassPanel *>()->isVisibleTo(c.card.get()), c.card->present());
        if (!c.card->present())
            return;
        QCOMPARE(cardtest::texts(c.card.get(), "advisorHeadline"), QStringList{c.card->headline()});
        QTEST(c.card->headline(), "headline");
        QTEST(int(c.card->headerInk()), "headerInk");
        QCOMPARE(int(c.card->headerTile()->ink()), int(c.card->headerInk()));
        QTEST(cardtest::texts(c.card.get(), "checkTitle"), "titles");
        QTEST(c.rowInks(), "inks");
        QStringList buttons = cardtest::buttonLabels(c.card.get(), "fixButton");
        // There is no such button when no check passes, so the pointer has to be tested first. Its
        // label goes last, as the rows of the table expect.
        if (c.card->fineButton())
            buttons << c.card->fineButton()->shownLabel();
        QTEST(buttons, "buttons");
        QVERIFY(cardtest::allPlain(c.card.get()));
    }

    void unfoldingShowsThePassingChecksAfterTheFailingOnes()
    {
        Card c;
        c.makeAndLoad(); // the stand-in: firewall and sharing fail, updates pass
        QCOMPARE(c.card->fineButton()->shownLabel(), "1 setting is fine");
        c.card->fineButton()->click();
        QCOMPARE(c.card->fineButton()->shownLabel(), "Hide what's fine");
        QTRY_COMPARE(
            cardtest::texts(c.card.get(), "checkTitle"),
            (QStringList{"Firewall is off", "Screen sharing is on", "System updates are installed"}));
        QCOMPARE(c.rowInks().last(), int(Ink::Success));
        c.card->fineButton()->click();
        // Folding again leaves the two failing checks, which stay on show in either state.
        QTRY_COMPARE(cardtest::texts(c.card.get(), "checkTitle").size(), 2);
    }

    void fixMessages_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QJsonObject>("checked");
        QTest::addColumn<QString>("message");
        // The rows follow the order in which the message is chosen. This check also needs an
        // administrator, yet the restart text wins. Without a restart the admin text comes next,
        // then the one for a fix labelled "Open settings", and a bare "Done." is what remains.
        QTest::newRow("restart") << QJsonObject{{"restart", true}} << check("k", false, "", "Turn on", true)
                                 << "Done. Restart your Mac to finish.";
        QTest::newRow("admin") << QJsonObject{{"restart", false}} << check("k", false, "", "Turn on", true)
                               << "Done once you said yes to macOS.";
        QTest::newRow("settings") << QJsonObject{} << check("k", false, "", "Open settings")
                                  << "System Settings is open on the right page. Come back when you're done.";
        QTest::newRow("plain") << QJsonObject{} << check("k", false, "", "Turn off") << "Done.";
    }
    void fixMessages()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QJsonObject, checked);
        Card c;
        c.f.engine->setHook("GET", "/advisor",
                            {0, standin::Reply::json(QJsonObject{{"checks", QJsonArray{checked}}})});
        c.f.engine->setHook("POST", "/advisor/k/fix", {0, standin::Reply::json(answer)});
        c.makeAndLoad();
        cardtest::Toasts toasts(c.card.get());
        c.f.engine->clearLog();
        c.card->fixButtonOf("k")->click();
        // The label and the busy state change within click() itself, before the request has been
        // answered, so they are compared without a wait.
        QCOMPARE(c.card->fixButtonOf("k")->shownLabel(), "Fixing…");
        QVERIFY(c.card->fixButtonOf("k")->busy());
        QTRY_VERIFY(c.card->fixing().isEmpty());
        QCOMPARE(toasts.log().size(), 1);
        QCOMPARE(toasts.log().first().title, "Fixed");
        QTEST(toasts.log().first().message, "message");
        // The spinner stays until the reload after the fix has come back.
        QCOMPARE(cardtest::requests(*c.f.engine, true),
                 (QStringList{"POST /advisor/k/fix {}", "GET /advisor"}));
    }

    void fixesRunTogetherAndAFailedFixDoesNotReload()
    {
        Card c;
        c.makeAndLoad();
        cardtest::Toasts toasts(c.card.get());
        c.f.engine->clearLog();
        // The firewall's answer comes 200 ms late and the refusal for sharing at once. That fixes
        // the order of the toasts, error first, although the firewall was clicked first.
        c.f.engine->setHook("POST", "/advisor/firewall/fix", {200, std::nullopt, 1});
        c.f.engine->setHook("POST", "/advisor/sharing/fix",
                            {0, standin::Reply::error(403, "Not allowed here."), 1});
        c.card->fixButtonOf("firewall")->click();
        c.card->fixButtonOf("sharing")->click();
        QCOMPARE(c.card->fixing(), (QSet<QString>{"firewall", "sharing"}));
        QTRY_VERIFY(c.card->fixing().isEmpty());
        QCOMPARE(toasts.messages(),
                 (QStringList{"Not allowed here. (403)", "Done once you said yes to macOS."}));
        QCOMPARE(toasts.log().first().kind, ToastKind::Error);
        // One reload for two fixes: the successful one asks for the list again, the refused one
        // does not.
        QCOMPARE(c.f.engine->count("GET", "/advisor"), 1);
        QCOMPARE(c.card->failing().size(), 1); // the firewall is fixed now
    }

    void firstLoadRetriesUntilAnAnswerIsUnderstood()
    {
        Card c;
        // Two failures, then an answer without "checks", then the real one.
        c.f.engine->setHook("GET", "/advisor", {0, standin::Reply::error(503, "Starting up."), 2});
        // "*" stands for any verb. This hook comes into play once the two uses of the one above
        // are spent, so the requests run 503, 503, no "checks", real answer: four in all.
        c.f.engine->setHook("*", "/advisor", {0, standin::Reply::json(QJsonObject{{"supported", true}}), 1});
        c.makeAndLoad();
        QCOMPARE(c.f.engine->count("GET", "/advisor"), 4);
        QVERIFY(c.card->present());
        // A failed refresh keeps the answer on show and does not try again.
        c.f.engine->setHook("GET", "/advisor", {0, standin::Reply::json(QJsonObject{{"checks", 3}})});
        c.card->findChild<ActionButton *>("advisorRefresh")->click();
        QTRY_COMPARE(c.f.engine->count("GET", "/advisor"), 5);
        // Time for seven retries at 20 ms, if a failed refresh led to any.
        QTest::qWait(150);
        QCOMPARE(c.f.engine->count("GET", "/advisor"), 5);
        QCOMPARE(c.card->failing().size(), 2);
    }
};

QTEST_MAIN(TestAdvisorCard)
#include "tst_advisor_card.moc"
