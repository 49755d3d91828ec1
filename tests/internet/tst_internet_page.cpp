// The Internet Security page against the stand-in engine over loopback HTTP: the start-up line, the five
// loads taken together, the counts, the link and password checks, protective DNS, web protection.

#include "internet_test_kit.h"

#include "features/internet/firewall_panels.h"
#include "features/internet/internet_panels.h"
#include "kit/page/card_kit.h"
#include "kit/widgets/vantel_switch.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QProgressBar>

using namespace vantel;
using namespace vantel::internet;
using cards::ActionButton;
using cards::Ink;
using nettest::PageFixture;

namespace {

// Overlays the given keys on the "web" part of a status document and leaves the rest as it was;
// passing only domains, for example, keeps the other web values. toObject returns a copy, so the
// changed object must be inserted back into the result. Without a "web" entry it starts from an
// empty object.
QJsonObject statusWith(const QJsonObject &status, const QJsonObject &web)
{
    QJsonObject out = status;
    QJsonObject w = out.value("web").toObject();
    for (auto it = web.begin(); it != web.end(); ++it)
        w.insert(it.key(), it.value());
    out.insert("web", w);
    return out;
}

} // namespace

// Each test builds its own PageFixture, so hooks, status changes and logged requests do not carry
// over from one to the next. Hooks meant for the first load have to be set before makeAndLoad, and
// the request log is cleared after it where a test compares requests, so that the list holds just
// what the test itself causes.
class TestInternetPage : public QObject
{
    Q_OBJECT

private slots:
    void beforeTheFirstStatus()
    {
        PageFixture p;
        p.make(false);
        p.page->show();
        QCOMPARE(p.page->centreText(), "Starting protection...");
        QVERIFY(!p.page->panelsShown());
        QVERIFY(p.page->panels().isEmpty());

        // An error of the controller shows instead; a document brings the panels.
        p.f.engine->setHook("GET", "/status", {0, standin::Reply::error(503, "Updating."), 1});
        testing::await(p.controller.refresh());
        QCOMPARE(p.page->centreText(), "Updating. (503)");
        testing::await(p.controller.refresh());
        QVERIFY(p.page->panelsShown());
        QCOMPARE(p.page->panels().size(), 7);
        QVERIFY(p.page->centreText().isEmpty());

        // Losing the document removes the panels; they come back anew, empty.
        p.page->linkPanel()->field()->setText("typed");
        p.f.engine->setHook("GET", "/status", {0, standin::Reply::error(503, "Down."), 1});
        testing::await(p.controller.refresh());
        QVERIFY(!p.page->panelsShown());
        testing::await(p.controller.refresh());
        QVERIFY(p.page->panelsShown());
        // The typed text serves as a marker: if the panels had merely been hidden and shown again,
        // the field would still hold it.
        QCOMPARE(p.page->linkPanel()->field()->text(), QString());
    }

    void beforeTheFirstLoad()
    {
        PageFixture p;
        for (const char *path : {"/network/firewall", "/network/wifi", "/network/connections"})
            p.f.engine->setHook("GET", path, {400, std::nullopt, 1});
        p.make();
        p.page->show();
        // The profile firewall's "Checking..." stands in the slot; Wi-Fi checks; the monitor shows progress.
        QVERIFY(p.page->firewallPanel());
        QVERIFY(!p.page->macFirewallPanel());
        QCOMPARE(p.page->firewallPanel()->header()->ink(), Ink::Neutral);
        QCOMPARE(p.page->wifiPanel()->lineText()->text(), "Checking...");
        // isVisibleTo asks whether the widget would show if the page did, so the check depends on
        // the panel's own state and not on the window being on screen.
        QVERIFY(p.page->connectionsPanel()->progress()->isVisibleTo(p.page.get()));
        QVERIFY(!p.page->refreshButton()->isEnabled());
        // The spy is in place before wait starts the event loop, so the end of the load is caught
        // there; the checks after it then see the slot changed over to the macOS panel.
        QSignalSpy loaded(p.page.get(), &InternetSecurityPage::loaded);
        QVERIFY(loaded.wait(5000));
        QVERIFY(p.page->macFirewallPanel());
        QVERIFY(!p.page->firewallPanel());
        QVERIFY(!p.page->connectionsPanel()->progress()->isVisibleTo(p.page.get()));
        QVERIFY(p.page->refreshButton()->isEnabled());
        QCOMPARE(p.page->wifiPanel()->titleText()->text(), "SamsHome-5G");
        QVERIFY(nettest::allPlain(p.page.get()));
    }

    void oneFailedLoadKeepsEverything_data()
    {
        QTest::addColumn<QString>("failing");
        for (const char *path : {"/network/firewall", "/network/firewall/vantel/rules", "/network/wifi",
                                 "/network/connections", "/web/events"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }
    // The five reads count as one: if one of them fails, the page takes none of the other answers.
    // The test runs once for each row and checks that the page's data, its firewall panel and its
    // single message are the same whichever read fails.
    void oneFailedLoadKeepsEverything()
    {
        QFETCH(QString, failing);
        PageFixture p;
        p.makeAndLoad();
        nettest::Toasts toasts(p.page.get());
        const auto firewall = p.page->firewall();
        const auto wifi = p.page->wifi();
        const auto apps = p.page->connections();
        const auto events = p.page->webEvents();
        const auto rules = p.page->rules();
        // New answers everywhere, one failure.
        p.f.engine->setHook("GET", "/network/firewall",
                            {0, standin::Reply::json(QJsonObject{{"mac", false}}), 1});
        p.f.engine->setHook("GET", "/network/firewall/vantel/rules",
                            {0, standin::Reply::json(QJsonArray{}), 1});
        p.f.engine->setHook("GET", "/network/wifi",
                            {0, standin::Reply::json(QJsonObject{{"supported", false}}), 1});
        p.f.engine->setHook("GET", "/network/connections", {0, standin::Reply::json(QJsonArray{}), 1});
        p.f.engine->setHook("GET", "/web/events", {0, standin::Reply::json(QJsonArray{}), 1});
        // Set last, because the same path already has a good answer from the lines above and the
        // failure has to win over it.
        p.f.engine->setHook("GET", failing, {0, standin::Reply::error(500, "The engine is busy."), 1});
        p.page->refreshButton()->click();
        QTRY_COMPARE(toasts.messages(), QStringList{"The engine is busy. (500)"});
        QTRY_VERIFY(!p.page->loading());
        QCOMPARE(toasts.log().first().kind, ToastKind::Error);
        QCOMPARE(p.page->firewall(), firewall);
        QCOMPARE(p.page->wifi(), wifi);
        QCOMPARE(p.page->connections(), apps);
        QCOMPARE(p.page->webEvents(), events);
        QCOMPARE(p.page->rules(), rules);
        // The new firewall answer said mac false, so taking it in spite of the failure would have
        // swapped this panel for the other one.
        QVERIFY(p.page->macFirewallPanel());
        // The next good load takes all five.
        p.f.engine->clearHooks();
        p.reload();
        QCOMPARE(toasts.log().size(), 1);
    }

    void counts()
    {
        PageFixture p;
        p.f.engine->status() =
            statusWith(p.f.engine->status(), {{"domains", 1200}, {"urls", 34}, {"blocked_today", 1500}});
        p.makeAndLoad();
        QCOMPARE(p.page->blockedTodayText(), "1500 dangerous sites blocked today");
        QCOMPARE(p.page->webPanel()->lineText(),
                 "1,234 dangerous sites on the blocklist. 1500 blocked today.");
        // Not seen: the warning colour and the invitation; seen an hour ago: connected, success.
        QCOMPARE(p.page->webPanel()->headerInk(), Ink::Warning);
        QCOMPARE(p.page->webPanel()->extensionText(), "Add the Vantel extension to your browser");
        p.f.engine->status() = statusWith(
            p.f.engine->status(),
            {{"extension_seen", QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODate)}});
        // Refreshing the controller is enough here, with no reload of the page: the web panel
        // follows the new status document by itself.
        testing::await(p.controller.refresh());
        QCOMPARE(p.page->webPanel()->headerInk(), Ink::Success);
        QCOMPARE(p.page->webPanel()->extensionText(), "Browser extension connected");
        // The apps online and their botnet line.
        ConnectionsPanel *monitor = p.page->connectionsPanel();
        QCOMPARE(monitor->countText(), "4 apps online");
        // One of the four apps talks to a known botnet address, and that alone turns the panel's
        // header to the danger colour. In the rows, the subtitle of that app names the bad
        // address, where Safari's lists its remote addresses.
        QCOMPARE(monitor->lineText(), "1 app(s) are talking to known botnet servers. Scan your Mac now.");
        QCOMPARE(monitor->header()->ink(), Ink::Danger);
        QCOMPARE(monitor->names(), (QStringList{"Safari", "updaterd", "Mail", "Spotify"}));
        QStringList subtitles;
        for (const cards::Text *t : monitor->findChildren<cards::Text *>("appRemotes"))
            subtitles << t->text();
        QCOMPARE(subtitles.at(0), "17.253.144.10   151.101.1.69   142.250.74.206");
        QCOMPARE(subtitles.at(1), "Botnet server 203.0.113.66");
        // Recently blocked: grouped by host, the first four.
        QCOMPARE(p.page->blockedPanel()->lines(),
                 (QStringList{"login-verify-account.example  ×3", "ads.tracker.example",
                              "free-prizes.example", "cdn-drop.example"}));
    }

    void twelveApps()
    {
        PageFixture p;
        QJsonArray apps;
        for (int i = 0; i < 12; ++i)
            apps.append(QJsonObject{{"name", QString("<b>app %1</b>").arg(i)},
                                    {"connections", i},
                                    {"remotes", QJsonArray{"1.1.1.1"}},
                                    {"malicious", QJsonArray{}}});
        p.f.engine->setHook("GET", "/network/connections", {0, standin::Reply::json(apps)});
        p.makeAndLoad();
        QCOMPARE(p.page->connectionsPanel()->names().size(), 10);
        // Twelve apps exceed the list's limit of ten rows, but the count text still speaks of all
        // twelve. The names carry tags, which have to come back as they were sent and not as
        // formatting.
        QCOMPARE(p.page->connectionsPanel()->names().first(), "<b>app 0</b>");
        QCOMPARE(p.page->connectionsPanel()->countText(), "12 apps online");
        QCOMPARE(p.page->connectionsPanel()->lineText(),
                 "Apps connected to the internet right now. None talk to known botnet servers.");
        QVERIFY(nettest::allPlain(p.page.get()));
    }

    void linkVerdicts_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("ink");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("trustOffered");
        QTest::newRow("malicious") << "http://login-verify-account.example/x"
                                   << "Dangerous: do not open  ·  login-verify-account.example"
                                   << int(Ink::Danger) << "gpp_bad" << true;
        QTest::newRow("suspicious") << "paypa1-secure.example"
                                    << "Looks like a fake site  ·  paypa1-secure.example" << int(Ink::Warning)
                                    << "gpp_bad" << true;
        QTest::newRow("safe") << "https://example.com"
                              << "No known danger  ·  example.com" << int(Ink::Success) << "verified"
                              << false;
        // A verdict outside the three above gets a mixture: its text and colour are those of a
        // safe site, while the icon and the offer to trust the site are those of a bad one. The
        // row pins this mix down.
        QTest::newRow("unknown verdict")
            << "brand-new-shop.example"
            << "No known danger  ·  brand-new-shop.example" << int(Ink::Success) << "gpp_bad" << true;
    }
    void linkVerdicts()
    {
        QFETCH(QString, link);
        PageFixture p;
        p.makeAndLoad();
        LinkCheckerPanel *panel = p.page->linkPanel();
        // The added spaces check that trimming happens on the way to the engine: the body carries
        // the bare link, while the field is left as the user typed it. Return in the field starts
        // the check without the button.
        panel->field()->setText("   " + link + " ");
        p.f.engine->clearLog();
        QTest::keyClick(panel->field(), Qt::Key_Return);
        QTRY_VERIFY(panel->verdict().has_value());
        QTEST(panel->verdictText(), "line");
        QTEST(int(panel->verdictInk()), "ink");
        QTEST(panel->verdictIcon(), "icon");
        QTEST(panel->trustButton()->isVisibleTo(panel), "trustOffered");
        QCOMPARE(nettest::requests(*p.f.engine), QStringList{"POST /web/check {\"url\":\"" + link + "\"}"});
        QCOMPARE(panel->field()->text(), "   " + link + " "); // the field keeps its text
    }

    void linkProblemsAndVerdictsWithoutHost()
    {
        PageFixture p;
        p.makeAndLoad();
        LinkCheckerPanel *panel = p.page->linkPanel();
        panel->field()->setText("login-verify-account.example");
        testing::await(panel->check());
        // A verdict has to exist first, so that the next check can show that an input turned down
        // also removes the old one; a stale result must not stand beside an error.
        QVERIFY(panel->verdict());
        // Spaces only: the problem under the field, the verdict gone, nothing sent.
        p.f.engine->clearLog();
        panel->field()->setText("   ");
        testing::await(panel->check());
        QCOMPARE(panel->error(), std::optional<QString>("Paste or type a link to check."));
        QVERIFY(!panel->verdict());
        QVERIFY(nettest::requests(*p.f.engine).isEmpty());
        // Typing clears the problem.
        QTest::keyClick(panel->field(), Qt::Key_A);
        // The field already holds spaces, and the added letter is an edit like any other: the
        // problem goes at the first change, before a new check runs.
        QVERIFY(!panel->error());

        // A verdict without a host: the line ends after the dot, and there is nothing to trust.
        p.f.engine->setHook(
            "POST", "/web/check",
            {0, standin::Reply::json(QJsonObject{{"verdict", "malicious"}, {"reason", "Bad."}}), 1});
        panel->field()->setText("evil.example");
        testing::await(panel->check());
        // Trusting a site sends its host, so without one the button has to stay hidden even though
        // the verdict is bad.
        QCOMPARE(panel->verdictText(), "Dangerous: do not open  ·  ");
        QVERIFY(!panel->trustButton()->isVisibleTo(panel));

        // An engine failure: a toast, the field keeps its text, the check can run again.
        nettest::Toasts toasts(p.page.get());
        p.f.engine->setHook("POST", "/web/check", {0, standin::Reply::error(500, "Lookup failed."), 1});
        testing::await(panel->check());
        QCOMPARE(toasts.messages(), QStringList{"Lookup failed. (500)"});
        QCOMPARE(panel->field()->text(), "evil.example");
        QVERIFY(panel->checkButton()->isEnabled());
    }

    void checkButtonIsDisabledWhileItRuns()
    {
        PageFixture p;
        p.makeAndLoad();
        LinkCheckerPanel *panel = p.page->linkPanel();
        p.f.engine->setHook("POST", "/web/check", {300, std::nullopt, 1});
        panel->field()->setText("example.com");
        panel->checkButton()->click();
        QVERIFY(panel->checking());
        QVERIFY(!panel->checkButton()->isEnabled());
        panel->checkButton()->click();
        // Return does not go through the button, so disabling the button would not be enough: the
        // check itself has to turn down a second run. Of the three attempts, one request must
        // reach the engine.
        QTest::keyClick(panel->field(), Qt::Key_Return);
        QTRY_VERIFY(!panel->checking());
        QCOMPARE(p.f.engine->count("POST", "/web/check"), 1);
    }

    void trustingASiteAsksFirst()
    {
        PageFixture p;
        p.makeAndLoad();
        LinkCheckerPanel *panel = p.page->linkPanel();
        panel->field()->setText("login-verify-account.example");
        testing::await(panel->check());
        p.f.engine->clearLog();

        // Cancel sends nothing.
        panel->trustButton()->click();
        auto *dialog = nettest::openDialog<cards::ConfirmDialog>(p.page.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), "Trust this site?");
        QCOMPARE(dialog->actionButton()->label(), "Trust site");
        QCOMPARE(dialog->cancelButton()->label(), "Cancel");
        dialog->cancelButton()->click();
        QTRY_VERIFY(panel->trustButton()->isEnabled());
        QVERIFY(nettest::requests(*p.f.engine).isEmpty());
        QVERIFY(panel->verdict());

        // "Trust site" allows the host, clears the verdict and reloads the page.
        QSignalSpy loaded(p.page.get(), &InternetSecurityPage::loaded);
        panel->trustButton()->click();
        dialog = nettest::openDialog<cards::ConfirmDialog>(p.page.get());
        QVERIFY(dialog);
        dialog->actionButton()->click();
        QTRY_VERIFY(!panel->verdict());
        QCOMPARE(nettest::requests(*p.f.engine),
                 QStringList{"POST /web/allow {\"domain\":\"login-verify-account.example\"}"});
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 5000);
        testing::await(panel->check());
        QCOMPARE(panel->verdictText(), "No known danger  ·  login-verify-account.example");
    }

    void passwordCheck()
    {
        PageFixture p;
        p.makeAndLoad();
        nettest::Toasts toasts(p.page.get());
        PasswordPanel *panel = p.page->passwordPanel();
        QCOMPARE(panel->field()->echoMode(), QLineEdit::Password);

        // Nothing typed: the problem, nothing sent.
        p.f.engine->clearLog();
        testing::await(panel->check());
        QCOMPARE(panel->error(), std::optional<QString>("Type a password to check."));
        QVERIFY(nettest::requests(*p.f.engine).isEmpty());

        // Leaked: the count grouped, the field emptied; spaces count as a password.
        QTest::keyClicks(panel->field(), "sunshine1");
        QVERIFY(!panel->error());
        QTest::keyClick(panel->field(), Qt::Key_Return);
        QTRY_VERIFY(panel->timesSeen().has_value());
        QCOMPARE(*panel->timesSeen(), 1234);
        QCOMPARE(panel->resultText(), "Leaked 1,234 times. Change it everywhere you use it.");
        QCOMPARE(panel->field()->text(), QString());
        QVERIFY(!panel->field()->isUndoAvailable()); // nothing to bring the password back
        QCOMPARE(nettest::requests(*p.f.engine),
                 QStringList{"POST /privacy/password-check {\"password\":\"sunshine1\"}"});
        panel->field()->setText("hunter2");
        testing::await(panel->check());
        QCOMPARE(panel->resultText(), "Leaked 1 times. Change it everywhere you use it.");
        panel->field()->setText("  ");
        testing::await(panel->check());
        QCOMPARE(panel->resultText(), "Not found in any known leak.");
        p.f.engine->setHook("POST", "/privacy/password-check",
                            {0, standin::Reply::json(QJsonObject{{"times_seen", 2500000}}), 1});
        panel->field()->setText("x");
        testing::await(panel->check());
        QCOMPARE(panel->resultText(), "Leaked 2,500,000 times. Change it everywhere you use it.");

        // A failure: the field is emptied too, and the password shows in no message.
        p.f.engine->setHook("POST", "/privacy/password-check",
                            {0, standin::Reply::error(400, "Bad password s3cret-Pass"), 1});
        panel->field()->setText("s3cret-Pass");
        testing::await(panel->check());
        QCOMPARE(panel->field()->text(), QString());
        QCOMPARE(toasts.messages().size(), 1);
        // The engine's message in this case repeats the password. Elsewhere a toast shows the
        // engine's text with the status code, so here the text cannot simply be passed on. The
        // field has to be emptied on failure just as on success.
        QVERIFY(!toasts.messages().first().contains("s3cret-Pass"));
        QVERIFY(!panel->checking());
        QVERIFY(panel->checkButton()->isEnabled());
    }

    void protectiveDns()
    {
        PageFixture p;
        p.makeAndLoad();
        nettest::Toasts toasts(p.page.get());
        DnsPanel *dns = p.page->dnsPanel();
        // The DNS state comes from a read of its own, outside the five that the page takes
        // together, so it is waited for separately.
        QTRY_VERIFY(dns->dns().has_value());
        QCOMPARE(dns->bodyText(), "Off: only the browser is protected");
        QCOMPARE(dns->header()->ink(), Ink::Brand);
        QVERIFY(dns->toggle()->isVisibleTo(dns) && dns->toggle()->hasAction());

        // The engine takes 2 s: the spinner stands in for the switch, then the toast.
        p.f.engine->setHook("POST", "/network/dns", {2000, std::nullopt, 1});
        p.f.engine->clearLog();
        QTest::mouseClick(dns->toggle(), Qt::LeftButton);
        QVERIFY(dns->switching());
        QVERIFY(dns->spinner()->isVisibleTo(dns));
        QVERIFY(!dns->toggle()->isVisibleTo(dns));
        // The reply takes 2 s, so the wait is given 5 s explicitly. The toast is compared right
        // afterwards without waiting, which requires it to be out by the time switching ends.
        QTRY_VERIFY_WITH_TIMEOUT(!dns->switching(), 5000);
        QCOMPARE(toasts.messages(),
                 QStringList{"Protective DNS is on. Every app on this computer now avoids known "
                             "dangerous sites."});
        QCOMPARE(nettest::requests(*p.f.engine), QStringList{"POST /network/dns {\"on\":true}"});
        QCOMPARE(dns->bodyText(), "On: every app avoids dangerous sites");
        QCOMPARE(dns->header()->ink(), Ink::Success);

        // A refused switch: the message, and the switch shows the state before.
        p.f.engine->setHook("POST", "/network/dns", {0, standin::Reply::error(403, "Permission denied."), 1});
        // DNS is on at this point, from the step above. The engine refuses to turn it off, so the
        // switch must go on showing on and not the state that was asked for.
        testing::await(dns->set(false));
        QCOMPARE(toasts.messages().last(), "Permission denied. (403)");
        QVERIFY(dns->toggle()->value());
    }

    void dnsLoadFailureCanBeTriedAgain()
    {
        PageFixture p;
        // The hook has to be there before the page loads, and it serves one read, so the retry
        // further down gets the usual answer.
        p.f.engine->setHook("GET", "/network/dns", {0, standin::Reply::error(500, "No resolver."), 1});
        p.makeAndLoad();
        nettest::Toasts toasts(p.page.get());
        DnsPanel *dns = p.page->dnsPanel();
        QTRY_VERIFY(dns->loadError().has_value());
        // A failed read is told inside the panel, with a retry button in place of the switch,
        // because no state is known that a switch could show.
        QCOMPARE(dns->bodyText(), "No resolver. (500)");
        QVERIFY(dns->retryButton()->isVisibleTo(dns));
        QVERIFY(!dns->toggle()->isVisibleTo(dns));
        QSignalSpy loaded(dns, &DnsPanel::loaded);
        dns->retryButton()->click();
        QVERIFY(loaded.wait(5000));
        QCOMPARE(dns->bodyText(), "Off: only the browser is protected");
        QVERIFY(!dns->retryButton()->isVisibleTo(dns));
        QVERIFY(toasts.messages().isEmpty());

        // Unsupported: no switch, the brand colour.
        p.f.engine->setHook("GET", "/network/dns",
                            {0, standin::Reply::json(QJsonObject{{"on", true}, {"supported", false}}), 1});
        testing::await(dns->load());
        QCOMPARE(dns->bodyText(), "Not available on this computer.");
        QVERIFY(!dns->toggle()->isVisibleTo(dns));
        // Support decides the text and whether there is a switch, but not the colour: this answer
        // has on set to true although it is unsupported, and the header is expected in the success
        // colour.
        QCOMPARE(dns->header()->ink(), Ink::Success);
    }

    void webProtectionSwitch()
    {
        PageFixture p;
        p.makeAndLoad();
        nettest::Toasts toasts(p.page.get());
        // The pointer is kept for the whole test, across the request and the reload after it, so
        // the web panel and its switch must not be rebuilt when the setting changes.
        VantelSwitch *toggle = p.page->webPanel()->toggle();
        QVERIFY(toggle->value());
        p.f.engine->clearLog();
        p.f.engine->setHook("PUT", "/settings", {300, std::nullopt, 1});
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(p.page->busy("web"));
        // Disabled while its request runs: a second click sends nothing.
        QVERIFY(!toggle->hasAction());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTRY_VERIFY(!p.page->busy("web"));
        QTRY_COMPARE(toasts.messages(), QStringList{"Web protection off."});
        QTRY_VERIFY(!toggle->value());
        QVERIFY(toggle->hasAction());
        QCOMPARE(nettest::requests(*p.f.engine), QStringList{"PUT /settings {\"web_protection\":false}"});
        QCOMPARE(p.page->webPanel()->lineText(), "Phishing and malware sites are not blocked.");
        // The status first, then the five reads.
        QTRY_VERIFY(p.f.engine->count("GET", "/network/firewall") == 1);
        QCOMPARE(p.f.engine->count("GET", "/status"), 1);
        // The second argument puts the reads into the list as well. The counts above have shown
        // that both entries exist, which matters because indexOf gives -1 for a missing one, and
        // the comparison could then pass with no status read at all.
        const QStringList all = nettest::requests(*p.f.engine, true);
        QVERIFY(all.indexOf("GET /status") < all.indexOf("GET /network/firewall"));
    }
};

QTEST_MAIN(TestInternetPage)
#include "tst_internet_page.moc"
