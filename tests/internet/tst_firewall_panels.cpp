// The firewall slot of the Internet Security page against the stand-in engine: the macOS firewall and the
// profile firewall with its own rule group, the rule summaries, the add-rule dialog and the body it sends.

#include "internet_test_kit.h"

#include "features/internet/firewall_panels.h"
#include "kit/page/card_kit.h"
#include "kit/widgets/vantel_switch.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryFile>

using namespace vantel;
using namespace vantel::internet;
using cards::ActionButton;
using cards::Ink;
using nettest::PageFixture;

namespace {

struct ClientWithVariant : EngineClient
{
    using EngineClient::EngineClient;
    QCoro::Task<QJsonValue> pick(QString variant)
    {
        return send("PUT", QStringLiteral("/standin/firewall"),
                    QJsonObject{{QStringLiteral("variant"), variant}});
    }
};

// Waits for the PUT to finish before returning, which also keeps the local client alive for the
// whole request. The page does not notice the change by itself: call this before makeAndLoad, or
// follow it with a reload, as the forms test does when it moves from "unsupported" to "mac".
void pickVariant(PageFixture &p, const QString &variant)
{
    ClientWithVariant client(p.f.client->base());
    testing::await(client.pick(variant));
}

// Searches the whole subtree by object name and returns the first match that livesIn accepts. Null
// means there is no such button, and several tests rely on that to show that an action is not
// offered; a caller that clicks the result straight away needs the button to be there.
ActionButton *button(QWidget *root, const QString &name)
{
    for (ActionButton *b : root->findChildren<ActionButton *>(name))
        if (internet::livesIn(b, root))
            return b;
    return nullptr;
}

// Keeps the order in which findChildren yields the rows, and the tests index into it by the order
// of ruleSummaries: with the "profiles" variant, 0 is the port 23 rule, 1 is game.exe and 2 is
// backup.exe. Ask for the rows anew after a reload, since the page may have replaced them.
QList<RuleRow *> rows(QWidget *root)
{
    QList<RuleRow *> out;
    for (RuleRow *r : root->findChildren<RuleRow *>())
        if (internet::livesIn(r, root))
            out << r;
    return out;
}

} // namespace

class TestFirewallPanels : public QObject
{
    Q_OBJECT

private slots:
    void macFirewall()
    {
        PageFixture p;
        p.makeAndLoad();
        MacFirewallPanel *panel = p.page->macFirewallPanel();
        QVERIFY(panel);
        QCOMPARE(panel->header()->ink(), Ink::Success);
        QCOMPARE(panel->lineText(),
                 "macOS's firewall is on: apps and services can't be reached from the network "
                 "unless you let them.");
        // Five apps, two of the system: three shown, "Show all 5"; then five and "Only my apps".
        QCOMPARE(panel->appNames(), (QStringList{"Spotify", "node", "zoom.us"}));
        QCOMPARE(panel->showAllButton()->label(), "Show all 5");
        panel->showAllButton()->click();
        QCOMPARE(panel->appNames().size(), 5);
        QCOMPARE(panel->showAllButton()->label(), "Only my apps");
        QVERIFY(panel->showAll());

        // Switch rows and app buttons send their requests; each ends with its toast and a reload.
        nettest::Toasts toasts(p.page.get());
        p.f.engine->clearLog();
        p.f.engine->setHook("POST", "/network/firewall/setting", {300, std::nullopt, 1});
        QTest::mouseClick(panel->tile("stealth")->toggle(), Qt::LeftButton);
        QVERIFY(p.page->busy(firewall_keys::setting("stealth")));
        // Disabled while it runs: no doubled request.
        QVERIFY(!panel->tile("stealth")->toggle()->hasAction());
        // This click has to be lost: if it got through, the request list below would hold a second
        // stealth entry and the exact comparison would fail.
        QTest::mouseClick(panel->tile("stealth")->toggle(), Qt::LeftButton);
        QTRY_COMPARE(toasts.messages(), QStringList{"Stealth mode is on."});
        QTRY_VERIFY(panel->tile("stealth")->value());
        QVERIFY(panel->showAll()); // kept while the slot keeps its variant
        QList<ActionButton *> apps = panel->appButtons();
        QCOMPARE(apps.at(1)->label(), "Allow"); // node is blocked
        apps.at(1)->click();
        QTRY_COMPARE(toasts.messages().size(), 2);
        QCOMPARE(toasts.messages().last(), "node may accept incoming connections.");
        QCOMPARE(
            nettest::requests(*p.f.engine),
            (QStringList{"POST /network/firewall/setting {\"setting\":\"stealth\",\"on\":true}",
                         "POST /network/firewall/app {\"path\":\"/usr/local/bin/node\",\"allow\":true}"}));
        // The size is tested first, so at(1) is not evaluated on a shorter list. The label turns
        // from Allow to Block once the new answer says that node is allowed.
        QTRY_VERIFY(panel->appButtons().size() == 5 && panel->appButtons().at(1)->label() == "Block");

        // Off: the other switches and the app buttons are disabled.
        QTest::mouseClick(panel->tile("enabled")->toggle(), Qt::LeftButton);
        QTRY_COMPARE(toasts.messages().size(), 3);
        QCOMPARE(toasts.messages().last(), "The firewall is off.");
        QTRY_VERIFY(!p.page->macFirewallPanel()->tile("enabled")->value());
        panel = p.page->macFirewallPanel();
        QCOMPARE(panel->header()->ink(), Ink::Danger);
        QVERIFY(!panel->tile("stealth")->toggle()->hasAction());
        // A disabled switch still shows its own setting: stealth was turned on above and stays on,
        // although the main switch is off and it takes no clicks.
        QVERIFY(panel->tile("stealth")->value());
        QVERIFY(!panel->tile("block_all")->toggle()->hasAction());
        QVERIFY(panel->tile("enabled")->toggle()->hasAction());
        for (const ActionButton *b : panel->appButtons())
            QVERIFY(!b->isEnabled());
        QVERIFY(nettest::allPlain(p.page.get()));
    }

    void macFirewallWithOnlySystemApps()
    {
        PageFixture p;
        p.f.engine->setHook(
            "GET", "/network/firewall",
            {0, standin::Reply::json(QJsonObject{
                    {"mac", true},
                    {"enabled", true},
                    {"apps",
                     QJsonArray{QJsonObject{{"name", "sharingd"}, {"path", "/x"}, {"system", true}}}}})});
        p.makeAndLoad();
        MacFirewallPanel *panel = p.page->macFirewallPanel();
        // The answer does hold an app, but a system one. It must not be listed, and it must not
        // bring up a "Show all" button either; the sentence for no apps stands there instead.
        QVERIFY(panel->appNames().isEmpty());
        QVERIFY(!panel->showAllButton());
        QVERIFY(panel->findChildren<cards::Text *>().size() > 0);
        bool noneYet = false;
        for (const cards::Text *t : panel->findChildren<cards::Text *>())
            noneYet = noneYet || t->text() ==
                                     "No apps have asked to accept connections yet. macOS asks you the "
                                     "first time one does.";
        QVERIFY(noneYet);
    }

    void profileFirewall()
    {
        PageFixture p;
        pickVariant(p, "profiles");
        p.makeAndLoad();
        FirewallPanel *panel = p.page->firewallPanel();
        QVERIFY(panel);
        QVERIFY(!p.page->macFirewallPanel());
        QCOMPARE(panel->header()->ink(), Ink::Danger);
        QCOMPARE(panel->chipTexts(), (QStringList{"Domain", "Private", "Public"}));
        // The rule summaries.
        QCOMPARE(panel->ruleSummaries(),
                 (QStringList{"Incoming · port 23/TCP", "Outgoing · game.exe · port 443/UDP",
                              "Outgoing · backup.exe"}));
        // The colour of a row does not follow its switch: the backup.exe rule has the success
        // colour and yet its switch is off.
        const QList<RuleRow *> shown = rows(panel);
        QCOMPARE(shown.at(1)->sign()->icon(), "block");
        QCOMPARE(shown.at(1)->sign()->ink(), Ink::Danger);
        QCOMPARE(shown.at(2)->sign()->ink(), Ink::Success);
        QVERIFY(!shown.at(2)->toggle()->value());

        nettest::Toasts toasts(p.page.get());
        p.f.engine->clearLog();
        button(panel, "firewallTurnOn")->click();
        QTRY_COMPARE(toasts.messages(), QStringList{"Windows Firewall is on."});
        // The toast alone does not show that the new state has reached the panel, so the colour is
        // waited for separately. The panel pointer is then fetched afresh, since the page decides
        // which panel stands in the slot.
        QTRY_COMPARE(p.page->firewallPanel()->header()->ink(), Ink::Success);
        panel = p.page->firewallPanel();
        QVERIFY(!button(panel, "firewallTurnOn"));

        button(panel, "policyVantel")->click();
        QTRY_COMPARE(toasts.messages().size(), 2);
        QCOMPARE(toasts.messages().last(), "Vantel Firewall is now your active policy.");
        QTRY_VERIFY(button(p.page->firewallPanel(), "policyVantel")->isChecked());
        // The chosen segment does nothing.
        button(p.page->firewallPanel(), "policyVantel")->click();

        panel = p.page->firewallPanel();
        QTest::mouseClick(rows(panel).at(0)->toggle(), Qt::LeftButton);
        QTRY_COMPARE(toasts.messages().size(), 3);
        QCOMPARE(toasts.messages().last(), "Block Telnet turned off.");
        panel = p.page->firewallPanel();
        rows(panel).at(2)->removeButton()->click();
        QTRY_COMPARE(toasts.messages().size(), 4);
        QCOMPARE(toasts.messages().last(), "Allow backup removed.");
        QTRY_COMPARE(p.page->firewallPanel()->ruleSummaries().size(), 2);
        // The exact list also proves that the second click on the chosen policy sent nothing:
        // there is one entry that sets it, not two. Rules are addressed by name, and the toggle
        // sends the wanted state, so switching off a rule that is on gives on false.
        QCOMPARE(nettest::requests(*p.f.engine),
                 (QStringList{
                     "POST /network/firewall/enable", "POST /network/firewall/vantel {\"on\":true}",
                     "POST /network/firewall/vantel/rules/toggle {\"name\":\"Block Telnet\",\"on\":false}",
                     "POST /network/firewall/vantel/rules/delete {\"name\":\"Allow backup\"}"}));

        // Removing the group asks first: Cancel sends nothing, Remove deletes it.
        p.f.engine->clearLog();
        panel = p.page->firewallPanel();
        button(panel, "removeVantelFirewall")->click();
        auto *dialog = nettest::openDialog<cards::ConfirmDialog>(p.page.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), "Remove the Vantel Firewall?");
        dialog->cancelButton()->click();
        QTRY_VERIFY(!dialog->isVisible());
        // A missing request cannot be waited for, so the test lets the event loop run for 50 ms to
        // give an unwanted one time to reach the log.
        QTest::qWait(50);
        QVERIFY(nettest::requests(*p.f.engine).isEmpty());
        button(p.page->firewallPanel(), "removeVantelFirewall")->click();
        dialog = nettest::openDialog<cards::ConfirmDialog>(p.page.get());
        QVERIFY(dialog);
        dialog->actionButton()->click();
        QTRY_COMPARE(toasts.messages().size(), 5);
        QCOMPARE(toasts.messages().last(), "The Vantel Firewall group and every rule in it were removed.");
        QTRY_VERIFY(button(p.page->firewallPanel(), "createVantelFirewall"));
        button(p.page->firewallPanel(), "createVantelFirewall")->click();
        QTRY_COMPARE(toasts.messages().size(), 6);
        QCOMPARE(toasts.messages().last(), "Vantel Firewall is set up.");
        QCOMPARE(nettest::requests(*p.f.engine), (QStringList{"POST /network/firewall/vantel/delete",
                                                              "POST /network/firewall/vantel/create"}));
        QVERIFY(nettest::allPlain(p.page.get()));
    }

    void profileFirewallForms()
    {
        PageFixture p;
        pickVariant(p, "unsupported");
        p.makeAndLoad();
        FirewallPanel *panel = p.page->firewallPanel();
        QVERIFY(panel->chipTexts().isEmpty());
        bool windowsOnly = false;
        for (const cards::Text *t : panel->findChildren<cards::Text *>())
            windowsOnly = windowsOnly || t->text() == "Firewall checks are available on Windows.";
        QVERIFY(windowsOnly);
        QVERIFY(!button(panel, "addRule"));

        // The variant follows the answer: mac switches the slot on the next load.
        pickVariant(p, "mac");
        p.reload();
        QVERIFY(p.page->macFirewallPanel());
        QVERIFY(!p.page->firewallPanel());
    }

    void addingARule()
    {
        PageFixture p;
        pickVariant(p, "profiles");
        p.makeAndLoad();
        nettest::Toasts toasts(p.page.get());
        QTemporaryFile program;
        // The rule needs a file that really exists. QTemporaryFile has a name only once it is
        // opened, and it deletes the file when it goes out of scope, so it must live to the end of
        // the test.
        QVERIFY(program.open());
        p.f.engine->clearLog();

        // Cancel sends nothing.
        button(p.page->firewallPanel(), "addRule")->click();
        auto *dialog = nettest::openDialog<AddRuleDialog>(p.page.get());
        QVERIFY(dialog);
        // The add button is off while its dialog is open, so a second dialog cannot be started
        // from it; closing with Cancel turns it on again.
        QVERIFY(!button(p.page->firewallPanel(), "addRule")->isEnabled());
        dialog->cancelButton()->click();
        QTRY_VERIFY(button(p.page->firewallPanel(), "addRule")->isEnabled());
        QVERIFY(nettest::requests(*p.f.engine).isEmpty());

        // A problem stays in the dialog's hint line, never as a toast; typing leaves it.
        button(p.page->firewallPanel(), "addRule")->click();
        dialog = nettest::openDialog<AddRuleDialog>(p.page.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->hintLine()->text(),
                 "Fill in a program, a port, or both — whichever the rule should match.");
        dialog->nameField()->setText("Game");
        // Port 0 is the value just below the allowed range of 1 to 65535. Add must then keep the
        // dialog open and replace the opening hint with the problem.
        dialog->portField()->setText("0");
        dialog->addButton()->click();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->hintLine()->text(), "Port must be a number from 1 to 65535.");
        QCOMPARE(dialog->hintLine()->ink(), Ink::Danger);
        QTest::keyClicks(dialog->nameField(), "x");
        QCOMPARE(dialog->hintLine()->text(), "Port must be a number from 1 to 65535.");

        // A quoted path of an existing file and port 80: the quotes go, the rule is sent in the fixed key
        // order.
        dialog->nameField()->setText("  Block <b>Game</b> ");
        dialog->portField()->setText("80");
        dialog->programField()->setText("\"" + program.fileName() + "\"");
        dialog->actionBox()->setCurrentIndex(1);    // Allow
        dialog->directionBox()->setCurrentIndex(1); // Incoming
        dialog->protocolBox()->setCurrentIndex(2);  // UDP
        dialog->addButton()->click();
        QTRY_COMPARE(toasts.messages(), QStringList{"Block <b>Game</b> added."});
        // The body is compared as text, so key order and types matter: the port goes as the string
        // 80, not as a number, and the box entry for incoming becomes Inbound. The spaces around
        // the name are dropped, while the tags inside it go through letter for letter, here and in
        // the toast.
        QCOMPARE(nettest::requests(*p.f.engine),
                 QStringList{
                     "POST /network/firewall/vantel/rules {\"name\":\"Block <b>Game</b>\",\"direction\":"
                     "\"Inbound\",\"action\":\"Allow\",\"protocol\":\"UDP\",\"port\":\"80\",\"program\":\"" +
                     program.fileName() + "\"}"});
        QTRY_COMPARE(p.page->firewallPanel()->ruleSummaries().size(), 4);
        // The new rule comes last, as the fourth after the three of the variant, and its summary
        // shortens the program to the bare file name.
        QCOMPARE(p.page->firewallPanel()->ruleSummaries().last(),
                 "Incoming · " + QFileInfo(program.fileName()).fileName() + " · port 80/UDP");
        QVERIFY(nettest::allPlain(p.page.get()));
    }

    void engineRefusalShowsAndReloads()
    {
        PageFixture p;
        pickVariant(p, "profiles");
        p.makeAndLoad();
        nettest::Toasts toasts(p.page.get());
        p.f.engine->setHook("POST", "/network/firewall/vantel/rules/toggle",
                            {0, standin::Reply::error(500, "Rule is locked."), 1});
        // The count is taken after the first load, so the wait below for one more read shows that
        // a refused change also reloads the page.
        const int reads = p.f.engine->count("GET", "/network/firewall");
        QTest::mouseClick(rows(p.page->firewallPanel()).at(0)->toggle(), Qt::LeftButton);
        QTRY_COMPARE(toasts.messages(), QStringList{"Rule is locked. (500)"});
        QTRY_COMPARE(p.f.engine->count("GET", "/network/firewall"), reads + 1);
        QTRY_VERIFY(!p.page->loading());
        QVERIFY(rows(p.page->firewallPanel()).at(0)->toggle()->value());
    }
};

QTEST_MAIN(TestFirewallPanels)
#include "tst_firewall_panels.moc"
