// The Privacy page and its cards: their texts as tables of the engine's answers and the time, and the page
// against the stand-in engine (first load and its retry, a later failure, the switches and actions, the data
// leak check, the scam check, the shredder and the transparency report).

#include "../threats/threat_test_kit.h"

#include "core/engine/status_controller.h"
#include "features/privacy/data_leak_card.h"
#include "features/privacy/privacy_page.h"
#include "features/privacy/privacy_text.h"
#include "features/privacy/scam_shield_card.h"
#include "features/privacy/shredder_card.h"
#include "features/privacy/trust_card.h"
#include "kit/page/file_chooser.h"
#include "kit/page/chip.h"
#include "kit/widgets/motion.h"
#include "kit/widgets/vantel_switch.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace vantel;
using namespace kit_test;

namespace {

// A fixed moment in local time, so that results don't depend on the day or hour of the run. Eleven
// in the morning leaves room for an earlier time on the same day.
const QDateTime kNow(QDate(2026, 11, 11), QTime(11, 0));

// Goes through fromJson like an engine's answer, so parsing is covered too. No peers stands for a
// tool that runs with nobody connected.
RemoteTool tool(qint64 pid, const QString &name, QStringList peers = {})
{
    return RemoteTool::fromJson(QJsonObject{{"pid", pid}, {"name", name}, {"peers", QJsonArray::fromStringList(peers)}});
}

// The stop is set 60 seconds after the start, so stopped may be true only together with a started
// time: without one there is nothing to add to.
DeviceUse use(const QString &device, const QString &app, std::optional<QDateTime> started, bool stopped)
{
    QJsonObject o{{"device", device}, {"app", app}};
    if (started)
        o.insert("started", started->toUTC().toString(Qt::ISODate));
    if (stopped)
        o.insert("stopped", started->addSecs(60).toUTC().toString(Qt::ISODate));
    return DeviceUse::fromJson(o);
}

BrowserExtension extension(const QString &browser, const QString &name, const QString &risk, bool fromStore = true,
                           bool own = false)
{
    return BrowserExtension::fromJson(QJsonObject{{"browser", browser},
                                                  {"id", name.toLower()},
                                                  {"name", name},
                                                  {"risk", risk},
                                                  {"from_store", fromStore},
                                                  {"vantel", own}});
}

// Builds breaches Site0, Site1 and so on, dated from 2020 up: two breaches are Site0 of 2020 and
// Site1 of 2021. No time of the check is set, which is why the expected lines read "checked
// never".
QJsonObject leak(const QString &email, int breaches, int passwords = 0)
{
    QJsonArray list;
    for (int i = 0; i < breaches; ++i)
        list.append(QJsonObject{{"name", QStringLiteral("Site%1").arg(i)}, {"year", 2020 + i}, {"data", QJsonArray{"Passwords", "Email addresses"}}});
    return QJsonObject{{"email", email}, {"breaches", list}, {"passwords_leaked", passwords}};
}

// Each match overwrites the one before, so the newest request wins. No match gives an empty
// object, as does a body that isn't a JSON object, so comparing with a filled object also proves
// that the request was sent.
QJsonObject lastBody(standin::Engine &engine, const QByteArray &verb, const QString &path)
{
    QJsonObject body;
    for (const auto &r : engine.requestLog())
        if (r.verb == verb && r.rawPath == path)
            body = QJsonDocument::fromJson(r.body).object();
    return body;
}

// The page uses the controller, and the controller the fixture's client, so they are built in that
// order. With show = false the page stays hidden, and a test can set its hooks before it calls
// show itself.
struct PageRig
{
    testing::EngineFixture f;
    std::unique_ptr<StatusController> status;
    std::unique_ptr<PrivacyPage> page;
    std::unique_ptr<ToastLog> toasts;

    explicit PageRig(bool show = true)
    {
        // AnyDesk running alone, TeamViewer in a session.
        struct Seeder : EngineClient
        {
            using EngineClient::EngineClient;
            QCoro::Task<QJsonValue> put(QJsonObject tools) { return send("PUT", QStringLiteral("/standin/remote"), tools); }
        };
        Seeder seeder(f.url());
        // Waits for the answer, so the two tools are in place before the page exists and asks for
        // them.
        testing::await(seeder.put(QJsonObject{
            {"tools", QJsonArray{QJsonObject{{"pid", 4410}, {"name", "AnyDesk"}, {"peers", QJsonArray{}}},
                                 QJsonObject{{"pid", 5120}, {"name", "TeamViewer"}, {"peers", QJsonArray{"203.0.113.24"}}}}}}));
        status = std::make_unique<StatusController>(f.client.get());
        page = std::make_unique<PrivacyPage>(status.get());
        page->resize(1000, 800);
        toasts = std::make_unique<ToastLog>(page.get());
        if (show) {
            page->show();
            // On a timeout the macro returns; inside the lambda it leaves just the lambda, so the
            // constructor still finishes and the test goes on to its own checks.
            [&] { QTRY_VERIFY_WITH_TIMEOUT(page->settingsDocument().has_value(), 5000); }();
        }
    }
    ~PageRig()
    {
        // The page goes first, while the controller and the client it uses are still there. The
        // short wait then runs the event loop, so work still under way can end before the rest is
        // destroyed.
        page.reset();
        QTest::qWait(30);
        // The chooser and the retry delay are shared settings that outlive the rig; left alone, a
        // test's 100 ms delay or its chooser would carry over into the next test.
        cards::setChooserForTests({});
        PrivacyPage::setRetryDelayForTests(std::chrono::milliseconds(3000));
    }
};

// For cards that need nothing but a client. Unlike PageRig it doesn't wait for the first load, so
// a test that needs loaded data waits for it itself.
template <class Card> struct CardRig
{
    testing::EngineFixture f;
    std::unique_ptr<Card> card;
    std::unique_ptr<ToastLog> toasts;
    CardRig()
    {
        card = std::make_unique<Card>(f.client.get());
        card->resize(700, 600);
        toasts = std::make_unique<ToastLog>(card.get());
        card->show();
    }
    ~CardRig()
    {
        card.reset();
        QTest::qWait(30);
        cards::setChooserForTests({});
    }
};

} // namespace

class TestPrivacy : public QObject
{
    Q_OBJECT

private slots:
    void init() { forceReduceMotion(true); }

    // ---- Texts ----

    void when_data()
    {
        QTest::addColumn<qint64>("ago");
        QTest::addColumn<QString>("text");
        QTest::newRow("30 s") << qint64(30) << "just now";
        QTest::newRow("12 min") << qint64(12 * 60) << "12 min ago";
        // 3600 + 3300 seconds before 11:00 is 9:05 on the same day, so the clock time is shown.
        QTest::newRow("today 9:05") << qint64(3600 + 55 * 60) << "today 9:05 AM";
        QTest::newRow("3 days") << qint64(3 * 86400) << "3 days ago";
        // Eight days before the 11th is 3 November, and the date is written day first.
        QTest::newRow("8 days") << qint64(8 * 86400) << "3/11/2026";
    }
    void when()
    {
        QFETCH(qint64, ago);
        QFETCH(QString, text);
        QCOMPARE(privacy::whenText(kNow.addSecs(-ago), kNow), text);
        QCOMPARE(privacy::whenText(std::nullopt, kNow), QString());
        // An earlier calendar day less than 24 hours ago, and exactly one day: "1 day ago".
        const QDateTime earlyMorning(QDate(2026, 11, 11), QTime(1, 0));
        // The calendar day counts, not the hours: two hours before 1:00 is 23:00 on the day
        // before, hence "1 day ago".
        QCOMPARE(privacy::whenText(earlyMorning.addSecs(-2 * 3600), earlyMorning), QStringLiteral("1 day ago"));
        QCOMPARE(privacy::whenText(kNow.addSecs(-86400 - 60), kNow), QStringLiteral("1 day ago"));
    }

    // Takes the time as text. Whole units are rounded down, so 90 minutes is "1 h ago" and 30
    // hours is "1 day ago". Missing or unreadable text gives "never", where whenText gives an
    // empty string for no time.
    void checkedAgo_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << QString() << "never";
        QTest::newRow("garbage") << "soon" << "never";
        QTest::newRow("30 s") << kNow.addSecs(-30).toUTC().toString(Qt::ISODate) << "just now";
        QTest::newRow("90 min") << kNow.addSecs(-90 * 60).toUTC().toString(Qt::ISODate) << "1 h ago";
        QTest::newRow("30 h") << kNow.addSecs(-30 * 3600).toUTC().toString(Qt::ISODate) << "1 day ago";
        QTest::newRow("3 days") << kNow.addSecs(-3 * 86400).toUTC().toString(Qt::ISODate) << "3 days ago";
    }
    void checkedAgo()
    {
        QFETCH(QString, time);
        QFETCH(QString, text);
        QCOMPARE(privacy::checkedAgo(time, kNow), text);
    }

    // An alarm that is off hides even a running tool, a session beats tools that only run, and the
    // calm text is for an empty list. Two processes of one name are named once.
    void remoteStatus()
    {
        using privacy::remoteStatus;
        QCOMPARE(remoteStatus({tool(1, "AnyDesk")}, false).text, QStringLiteral("The alarm is off"));
        QCOMPARE(remoteStatus({tool(1, "AnyDesk"), tool(2, "AnyDesk")}, true).text,
                 QStringLiteral("AnyDesk running, no session"));
        // Both TeamViewer and Zoho have peers here; the sentence names the first one in the list.
        const auto sessions = remoteStatus({tool(1, "AnyDesk"), tool(2, "TeamViewer", {"a"}), tool(3, "Zoho", {"b"})}, true);
        QCOMPARE(sessions.text, QStringLiteral("TeamViewer is in a session with someone right now"));
        QCOMPARE(sessions.role, ShieldRole::Danger);
        QCOMPARE(remoteStatus({}, true).text, QStringLiteral("Watching: no remote-control tools are running"));
        QCOMPARE(privacy::remoteDetail(tool(2, "X", {"a", "b"})), QStringLiteral("Connected to a, b"));
        QCOMPARE(privacy::remoteDetail(tool(2, "X")), QStringLiteral("Running, nobody connected"));
    }

    void cameraStatus()
    {
        using privacy::cameraStatus;
        // Notes has a stopped time and is left out; the two still open keep their order.
        const auto active = cameraStatus({use("camera", "Zoom", kNow, false), use("microphone", "Notes", kNow, true),
                                          use("microphone", "Meet", kNow, false)},
                                         true);
        QCOMPARE(active.text, QStringLiteral("Zoom (camera), Meet (microphone) in use right now"));
        QCOMPARE(cameraStatus({}, true).text, QStringLiteral("Watching: nothing is using the camera or microphone"));
        QCOMPARE(cameraStatus({}, false).text, QStringLiteral("Alerts are off"));
    }

    void extensions()
    {
        using privacy::extensionsStatus;
        QCOMPARE(extensionsStatus({}).text, QStringLiteral("No extensions found in Chrome, Edge or Brave"));
        QCOMPARE(extensionsStatus({extension("chrome", "A", "low")}).text,
                 QStringLiteral("1 extensions in chrome: none look risky"));
        // The browsers are put in alphabetical order whatever order they came in, and a medium
        // risk still counts as not risky; in the cases below it is high that asks for attention.
        QCOMPARE(extensionsStatus({extension("chrome", "A", "low"), extension("brave", "B", "medium")}).text,
                 QStringLiteral("2 extensions in brave and chrome: none look risky"));
        QCOMPARE(extensionsStatus({extension("chrome", "A", "high")}).text,
                 QStringLiteral("1 extension needs your attention"));
        QCOMPARE(extensionsStatus({extension("chrome", "A", "high"), extension("edge", "B", "high")}).text,
                 QStringLiteral("2 extensions need your attention"));
        // Loaded from outside the store but the program's own: the detail text doesn't mention the
        // store, and the count of outside extensions below takes in only X.
        const auto own = extension("chrome", "Vantel Guard", "low", false, true);
        QVERIFY(privacy::extensionDetail(own).contains(QStringLiteral("Vantel")));
        QVERIFY(!privacy::extensionDetail(own).contains(QStringLiteral("not from the store")));
        QCOMPARE(privacy::extensionCounts({own, extension("chrome", "X", "low", false)}).outside, 1);
    }

    void leaks()
    {
        using privacy::leakStatus;
        QCOMPARE(leakStatus({}).text, QStringLiteral("Add an email address to start checking"));
        QCOMPARE(leakStatus({leak("a@x.org", 0)}).text, QStringLiteral("We currently check a@x.org"));
        QCOMPARE(leakStatus({leak("a@x.org", 0), leak("b@x.org", 0)}).text, QStringLiteral("We currently check 2 addresses"));
        // The first number counts addresses with at least one breach, not breaches: a single
        // address with 2 breaches is "1 of 1".
        QCOMPARE(leakStatus({leak("a@x.org", 1), leak("b@x.org", 0), leak("c@x.org", 0)}).text,
                 QStringLiteral("1 of 3 addresses were found in breaches"));
        QCOMPARE(leakStatus({leak("a@x.org", 2)}).text, QStringLiteral("1 of 1 address was found in breaches"));
        QCOMPARE(privacy::resultLine(leak("a@x.org", 1), kNow), QStringLiteral("Found in 1 breach · checked never"));
        // "1 with passwords" comes from the passwords_leaked count, not from the data lists, which
        // name passwords for both breaches.
        QCOMPARE(privacy::resultLine(leak("a@x.org", 2, 1), kNow),
                 QStringLiteral("Found in 2 breaches, 1 with passwords · checked never"));
        QCOMPARE(privacy::resultLine(leak("a@x.org", 0), kNow), QStringLiteral("No leaks found · checked never"));
        QVERIFY(privacy::sensitive(QStringLiteral("Credit cards")));
        QVERIFY(privacy::sensitive(QStringLiteral("Security questions and answers")));
        QVERIFY(!privacy::sensitive(QStringLiteral("Email addresses")));
        // Entries without an address are skipped; missing lists read as empty.
        QCOMPARE(privacy::leakResults({QJsonObject{{"breaches", QJsonArray{}}}, QJsonObject{{"email", "x@y.org"}}}).size(), 1);
        QCOMPARE(privacy::resultLine(QJsonObject{{"email", "x@y.org"}}, kNow), QStringLiteral("No leaks found · checked never"));
    }

    void verdictsAndShredSummaries()
    {
        QCOMPARE(privacy::verdictOf(QJsonObject{{"verdict", "scam"}}).heading, QStringLiteral("This is a scam"));
        QCOMPARE(privacy::verdictOf(QJsonObject{{"verdict", "suspicious"}}).heading, QStringLiteral("This looks suspicious"));
        QCOMPARE(privacy::verdictOf(QJsonObject{{"verdict", "odd"}}).role, ShieldRole::Success);
        QCOMPARE(privacy::shredOutcome(QJsonObject{{"shredded", 3}, {"failed", QJsonArray{}}, {"refused", QJsonArray{}}}).summary,
                 QStringLiteral("3 files shredded."));
        const auto mixed = privacy::shredOutcome(
            QJsonObject{{"shredded", 1}, {"failed", QJsonArray{"/a", "/b"}}, {"refused", QJsonArray{"/System"}}});
        QCOMPARE(mixed.summary, QStringLiteral("1 files shredded, 2 in use and left alone, 1 protected macOS or Vantel items refused."));
        QCOMPARE(mixed.leftAlone, (QStringList{"/a", "/b", "/System"}));
        // Missing keys read as nothing: zero files and no extra parts in the sentence.
        QCOMPARE(privacy::shredOutcome(QJsonObject{}).summary, QStringLiteral("0 files shredded."));
        QCOMPARE(privacy::shredQuestion(1), QStringLiteral("Shred 1 item?"));
        QCOMPARE(privacy::shredQuestion(4), QStringLiteral("Shred 4 items?"));
    }

    // ---- The page ----

    void firstLoadFailsThenAppearsByItself()
    {
        // Set before the page exists, so its first wait is already the short one; the rig's
        // destructor puts the longer delay back.
        PrivacyPage::setRetryDelayForTests(std::chrono::milliseconds(100));
        // Shown later, so that the hook is in place when the first load starts.
        PageRig rig(false);
        rig.f.engine->setHook("GET", QStringLiteral("/guard/privacy"),
                              standin::Hook{0, standin::Reply::error(503, QStringLiteral("Starting up")), 2});
        rig.page->show();
        // The loading text carries the engine's message, the status code and the news of another
        // attempt. The hook answers twice, so the third attempt ends the loading state.
        QTRY_COMPARE(rig.page->loadingText(), QStringLiteral("Starting up (503) Trying again…"));
        QVERIFY(rig.page->loadingShown());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.page->loadingShown(), 5000);
        QVERIFY(!rig.page->loadError());
        QVERIFY(rig.toasts->toasts.isEmpty());
    }

    // Only the extensions request fails, once. The page reports it in a toast and keeps what it
    // has: the device uses are still listed and the loading state doesn't come back.
    void laterFailureKeepsTheData()
    {
        PageRig rig;
        const int uses = int(rig.page->deviceUses().size());
        rig.f.engine->setHook("GET", QStringLiteral("/guard/extensions"),
                              standin::Hook{0, standin::Reply::error(500, QStringLiteral("Busy")), 1});
        rig.page->checkAgainButton()->click();
        QTRY_COMPARE(rig.toasts->messages(), QStringList{QStringLiteral("Busy (500)")});
        QCOMPARE(rig.page->deviceUses().size(), uses);
        QVERIFY(!rig.page->loadingShown());
    }

    void switchesAndActions()
    {
        PageRig rig;
        // The stand-in's settings have no alarm keys: both switches show on.
        QVERIFY(rig.page->alarmSwitch()->value());
        QVERIFY(rig.page->cameraSwitch()->value());
        QCOMPARE(rig.page->remoteCard()->statusText()->text(),
                 QStringLiteral("TeamViewer is in a session with someone right now"));
        // Removes the requests of the first load, or the /status count below could be met by one
        // of them.
        rig.f.engine->clearLog();
        QTest::mouseClick(rig.page->alarmSwitch(), Qt::LeftButton);
        QTRY_COMPARE(rig.toasts->messages().value(0), QStringLiteral("Remote access alarm off."));
        QCOMPARE(lastBody(*rig.f.engine, "PUT", QStringLiteral("/settings")),
                 (QJsonObject{{"remote_access_alarm", false}}));
        QTRY_VERIFY(rig.f.engine->count("GET", QStringLiteral("/status")) >= 1); // the status is refreshed
        // The next action has to wait for the first to finish, or its click could fall into the
        // busy time.
        QTRY_VERIFY(!rig.page->busy());

        QList<cards::ActionButton *> ends;
        // Buttons hidden by the card are left out, so there is one for each seeded tool: AnyDesk
        // first, then TeamViewer.
        for (auto *b : rig.page->remoteCard()->findChildren<cards::ActionButton *>(QStringLiteral("endTool")))
            if (!b->isHidden())
                ends << b;
        QCOMPARE(ends.size(), 2);
        QCOMPARE(ends.at(1)->label(), QStringLiteral("End session"));
        ends.at(1)->click();
        QTRY_COMPARE(rig.toasts->messages().value(1), QStringLiteral("TeamViewer ended."));
        QCOMPARE(rig.f.engine->count("POST", QStringLiteral("/guard/remote/5120/end")), 1);
        QTRY_COMPARE(rig.page->remoteTools().size(), 1);
    }

    void dataLeakCheck()
    {
        CardRig<DataLeakCard> rig;
        QTRY_COMPARE(rig.card->results().size(), 1);
        // Invalid input sends nothing.
        rig.card->field()->setText(QStringLiteral("not an address"));
        rig.card->searchButton()->click();
        QTRY_VERIFY(rig.card->problem().has_value());
        QCOMPARE(rig.f.engine->count("POST", QStringLiteral("/privacy/leaks")), 0);
        // The spaces around it are dropped before sending, as the body below shows. Changing the
        // text alone takes the earlier problem away.
        rig.card->field()->setText(QStringLiteral("  new@example.org  "));
        QVERIFY(!rig.card->problem());
        rig.card->searchButton()->click();
        QTRY_COMPARE(rig.toasts->toasts.size(), 1);
        QCOMPARE(rig.toasts->toasts.at(0).title, QStringLiteral("new@example.org"));
        QCOMPARE(rig.toasts->toasts.at(0).message, QStringLiteral("Found in 1 breach. See what leaked below."));
        // The check itself worked; the toast is an Error because a breach was found.
        QCOMPARE(rig.toasts->toasts.at(0).kind, ToastKind::Error);
        QCOMPARE(lastBody(*rig.f.engine, "POST", QStringLiteral("/privacy/leaks")), (QJsonObject{{"email", "new@example.org"}}));
        QCOMPARE(rig.card->results().size(), 2);
        QCOMPARE(rig.card->results().first().value("email").toString(), QStringLiteral("new@example.org"));
        QVERIFY(rig.card->field()->text().isEmpty());
        // Checking the older one again moves it to the top, once.
        testing::await(rig.card->check(QStringLiteral("sam@example.com")));
        QCOMPARE(rig.card->results().size(), 2);
        QCOMPARE(rig.card->results().first().value("email").toString(), QStringLiteral("sam@example.com"));
        // Stop checking.
        testing::await(rig.card->forget(QStringLiteral("sam@example.com")));
        QCOMPARE(rig.card->results().size(), 1);
    }

    void manyBreachesFoldAndUnfold()
    {
        testing::EngineFixture f;
        f.engine->setHook("GET", QStringLiteral("/privacy/leaks"),
                          standin::Hook{0, standin::Reply::json(QJsonArray{leak("a@x.org", 4, 2), QJsonObject{{"breaches", 1}}}), 1});
        DataLeakCard card(f.client.get());
        card.resize(700, 900);
        card.show();
        QTRY_COMPARE(card.results().size(), 1);
        // findChildren also finds hidden widgets, so a count of 3 means that the fourth breach
        // isn't built while folded.
        auto shown = [&] { return card.panels().first()->findChildren<QWidget *>(QStringLiteral("breach")).size(); };
        QCOMPARE(shown(), 3);
        auto *more = card.panels().first()->findChild<cards::ActionButton *>(QStringLiteral("showAllBreaches"));
        QCOMPARE(more->label(), QStringLiteral("Show all 4"));
        QVERIFY(card.panels().first()->findChild<QWidget *>(QStringLiteral("passwordAdvice")));
        more->click();
        QCOMPARE(shown(), 4);
        QCOMPARE(card.panels().first()->findChild<cards::ActionButton *>(QStringLiteral("showAllBreaches"))->label(),
                 QStringLiteral("Show fewer"));
    }

    void scamCheck()
    {
        CardRig<ScamShieldCard> rig;
        // Spaces alone count as nothing to check: the card asks for a message and sends no
        // request.
        rig.card->field()->setPlainText(QStringLiteral("   "));
        testing::await(rig.card->check());
        QCOMPARE(rig.card->problem(), std::optional<QString>(QStringLiteral("Paste or type a message to check.")));
        QCOMPARE(rig.f.engine->count("POST", QStringLiteral("/guard/scam")), 0);
        const QString message = QStringLiteral("  URGENT: claim your prize at secure-verify.example or call +91 98765 43210");
        rig.card->field()->setPlainText(message);
        QVERIFY(!rig.card->problem());
        testing::await(rig.card->check());
        // Sent as typed, with the two leading spaces, unlike the address of the leak check, which
        // is trimmed.
        QCOMPARE(lastBody(*rig.f.engine, "POST", QStringLiteral("/guard/scam")).value("text").toString(), message);
        QVERIFY(rig.card->verdictPanel());
        auto *heading = rig.card->verdictPanel()->findChild<cards::Text *>(QStringLiteral("verdictHeading"));
        QCOMPARE(heading->text(), QStringLiteral("This is a scam"));
        QCOMPARE(heading->ink(), cards::Ink::Danger);
        const auto tags = rig.card->verdictPanel()->findChildren<cards::Chip *>(QStringLiteral("verdictTag"));
        QVERIFY(tags.size() >= 2);
        QCOMPARE(tags.first()->ink(), cards::Ink::Danger);
        QCOMPARE(tags.last()->ink(), cards::Ink::Muted);
        QVERIFY(!rig.card->statusText()->isVisible() || rig.card->statusText()->text().isEmpty() ||
                !rig.card->statusLine()->isVisible());
        QVERIFY(rig.card->clearButton()->isVisible());
        rig.card->clearButton()->click();
        QVERIFY(!rig.card->answer());
        QVERIFY(rig.card->field()->toPlainText().isEmpty());
        QVERIFY(!rig.card->clearButton()->isVisible());
    }

    void shredder()
    {
        CardRig<ShredderCard> rig;
        QStringList offered{QStringLiteral("/home/sam/tax-2019.pdf"), QStringLiteral("/home/sam/in-use.db")};
        // The lambda holds offered by reference, so giving it new paths further down changes what
        // the next addFiles gets. A folder request gets a fixed path.
        cards::setChooserForTests([&](cards::ChooseKind kind, const cards::ChooseOptions &options) {
            // The chooser returns a list, but the macro leaves with a bare return on failure, so
            // it needs a lambda of its own that returns nothing.
            [&] { QCOMPARE(options.confirmLabel, QStringLiteral("Add to shredder")); }();
            return kind == cards::ChooseKind::Folder ? QStringList{QStringLiteral("/home/sam/scans")} : offered;
        });
        testing::await(rig.card->addFiles());
        // The same two files are added a second time; the paths below hold each of them once, in
        // the order they were added.
        testing::await(rig.card->addFiles());
        testing::await(rig.card->addFolder());
        QCOMPARE(rig.card->paths(), (QStringList{"/home/sam/tax-2019.pdf", "/home/sam/in-use.db", "/home/sam/scans"}));
        rig.card->removePath(QStringLiteral("/home/sam/scans"));
        QCOMPARE(rig.card->shredButton()->label(), QStringLiteral("Shred 2"));

        // Cancelled: nothing sent.
        rig.card->shredButton()->click();
        QCOMPARE(answer(rig.card.get(), Answer::Cancel).first, QStringLiteral("Shred 2 items?"));
        // Leaves time for a request sent despite Cancel to show up in the log.
        QTest::qWait(50);
        QCOMPARE(rig.f.engine->count("POST", QStringLiteral("/shred")), 0);

        // A file in use is left alone and stays listed; the toast says so as an error.
        rig.card->shredButton()->click();
        bool danger = false;
        answer(rig.card.get(), Answer::Yes, &danger);
        QVERIFY(danger);
        QTRY_COMPARE(rig.toasts->toasts.size(), 1);
        QCOMPARE(rig.toasts->toasts.at(0).kind, ToastKind::Error);
        QCOMPARE(rig.toasts->toasts.at(0).message, QStringLiteral("1 files shredded, 1 in use and left alone."));
        QVERIFY(rig.toasts->toasts.at(0).title != QStringLiteral("Shredded"));
        QCOMPARE(rig.card->paths(), QStringList{QStringLiteral("/home/sam/in-use.db")});
        QCOMPARE(rig.card->summary(), std::optional<QString>(QStringLiteral("1 files shredded, 1 in use and left alone.")));

        // All gone: a success titled "Shredded".
        offered = {QStringLiteral("/home/sam/old.txt")};
        // The file in use is still listed and would be counted again, so it is taken out first:
        // the question has to be for 1 item.
        rig.card->removePath(QStringLiteral("/home/sam/in-use.db"));
        testing::await(rig.card->addFiles());
        rig.card->shredButton()->click();
        QCOMPARE(answer(rig.card.get(), Answer::Yes).first, QStringLiteral("Shred 1 item?"));
        QTRY_COMPARE(rig.toasts->toasts.size(), 2);
        QCOMPARE(rig.toasts->toasts.at(1).title, QStringLiteral("Shredded"));
        QCOMPARE(rig.toasts->toasts.at(1).kind, ToastKind::Success);
        QVERIFY(rig.card->paths().isEmpty());
    }

    void trustReport()
    {
        testing::EngineFixture f;
        // The report has no key for connections, and the heading still appears once the details
        // are open. The hook has to be set before the card loads.
        f.engine->setHook("GET", QStringLiteral("/trust"),
                          standin::Hook{0, standin::Reply::json(QJsonObject{{"folder", "/data"},
                                                                            {"stored", QJsonArray{QJsonObject{{"what", "Logs"}, {"bytes", 5242880}}}}}),
                                        1});
        TrustCard card(f.client.get());
        card.resize(700, 700);
        card.show();
        QTRY_VERIFY(card.report().has_value());
        QCOMPARE(card.statusText()->text(), QStringLiteral("Your data stays in /data"));
        QVERIFY(card.findChild<cards::Text *>(QStringLiteral("neverHeading")));
        // findChild would also find a hidden heading, so this says the details aren't built until
        // the button is pressed.
        QVERIFY(!card.findChild<cards::Text *>(QStringLiteral("connectionsHeading")));
        card.detailsButton()->click();
        QCOMPARE(card.detailsButton()->label(), QStringLiteral("Hide the details"));
        QVERIFY(card.findChild<cards::Text *>(QStringLiteral("connectionsHeading")));
        QVERIFY(card.findChild<cards::Text *>(QStringLiteral("keptHeading")));
        // 5242880 bytes is 5 × 1024 × 1024, so the size is counted in steps of 1024.
        QCOMPARE(card.findChild<cards::Text *>(QStringLiteral("storedSize"))->text(), QStringLiteral("5 MB"));
    }
};

QTEST_MAIN(TestPrivacy)
#include "tst_privacy.moc"
