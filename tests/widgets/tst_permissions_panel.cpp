// The permissions panel against the stand-in engine over loopback HTTP.

#include "core/crash_log.h"
#include "core/platform/open_links.h"
#include "kit/widgets/permissions_panel.h"
#include "test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace vantel;

namespace {

// canAsk is a JSON value and not a bool, so that a test can send the text "true" as well as a real
// true.
QJsonObject row(const QString &key, const QString &name, const QString &status, const QJsonValue &canAsk,
                const QString &why = QStringLiteral("Lets Vantel do its work, and more."),
                const QString &url = QStringLiteral("https://settings.example/privacy"))
{
    return {{"key", key}, {"name", name}, {"status", status}, {"why", why}, {"can_ask", canAsk}, {"settings_url", url}};
}

// With times at -1 the answer serves as many requests as come; with 1 it is used up by the first.
// delayMs holds the reply back, which lets a later request overtake it.
standin::Hook answer(const QJsonArray &rows, int times = -1, int delayMs = 0)
{
    return standin::Hook{delayMs, standin::Reply::json(rows), times};
}

// Texts of the labels a user would see, in the order findChildren() gives. Visibility is judged
// relative to the window, so a label hidden inside it is left out even though the window itself
// need not be on screen. Without a name, all labels are looked at.
QStringList labelTexts(const QWidget *w, const QString &objectName = {})
{
    QStringList out;
    for (const QLabel *l : w->findChildren<QLabel *>(objectName))
        if (!l->text().isEmpty() && l->isVisibleTo(w->window()))
            out << l->text();
    return out;
}

// Records what the link launcher was asked to start. The same index in both lists belongs to the
// same call.
struct Launched
{
    QStringList programs;
    QList<QStringList> arguments;
};

} // namespace

// Most tests set the engine's answers as hooks, build a panel and wait for loaded(), since the
// requests run through the event loop. Others call load() or turnOn() directly and await the task.
// Links go to a recorder, so no test opens a real settings page.
class TestPermissionsPanel : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_launched = std::make_shared<Launched>();
        // The launcher captures its own shared pointer instead of this, so the record lives as
        // long as either side needs it.
        auto launched = m_launched;
        setLinkLauncher([launched](QString program, QStringList arguments) -> QCoro::Task<> {
            launched->programs << program;
            launched->arguments << arguments;
            co_return;
        });
    }
    // The launcher is set through a free function and outlasts a test, so it is cleared here; this
    // also removes the throwing one that a test puts in its place.
    void cleanup() { setLinkLauncher({}); }

    void shortWhy_data()
    {
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("shown");
        // The text ends at the first separator, a comma here and a semicolon in the next row, and
        // loses the blanks around it.
        QTest::newRow("first clause") << "Lets Vantel scan mail, messages and more." << "Lets Vantel scan mail";
        QTest::newRow("trimmed") << "  Needed for Wi-Fi names ; really" << "Needed for Wi-Fi names";
        // 70 units is the longest text that is shown whole.
        QTest::newRow("exactly 70") << QString(70, 'a') << QString(70, 'a');
        // Past 70 the text is cut to 67 units and an ellipsis, so 80 become 68.
        QTest::newRow("80 without separator") << QString(80, 'b') << QString(67, 'b') + QChar(0x2026);
        // A pair whose first half would be the 67th unit is left out whole.
        const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("pair at the cut") << QString(66, 'c') + face + QString(20, 'c')
                                         << QString(66, 'c') + QChar(0x2026);
        // 65 units and the two of the pair make exactly 67, so the pair still fits before the
        // ellipsis.
        QTest::newRow("pair before the cut") << QString(65, 'd') + face + QString(20, 'd')
                                             << QString(65, 'd') + face + QChar(0x2026);
    }
    void shortWhy()
    {
        QFETCH(QString, why);
        QFETCH(QString, shown);
        QCOMPARE(PermissionsPanel::shortWhy(why), shown);
    }

    void fullFormTextsPerStatus()
    {
        testing::EngineFixture f;
        // One row for each status, and a last one with an unknown status and can_ask as text, to
        // show what the panel falls back to.
        f.engine->setHook("GET", "/permissions",
                          answer({row("a", "<b>Disk</b>", "allowed", true), row("b", "Alerts", "off", false),
                                  row("c", "Camera", "denied", false), row("d", "Place", "not_determined", true),
                                  row("e", "Keys", "weird", "true")}));
        PermissionsPanel panel(f.client.get(), std::nullopt, false);
        QSignalSpy loaded(&panel, &PermissionsPanel::loaded);
        panel.resize(640, 600);
        panel.show();
        QVERIFY(loaded.wait(5000));
        // The unknown status "weird" gets the same badge as "not_determined".
        QCOMPARE(labelTexts(&panel, "permissionBadge"),
                 (QStringList{"On", "Off for this computer", "Off", "Not set up yet", "Not set up yet"}));
        // Outside text is plain text: the markup shows as it stands.
        const QStringList names = labelTexts(&panel, "permissionName");
        QCOMPARE(names.first(), QStringLiteral("<b>Disk</b>"));
        // Checks all labels and not just the names, because reasons come from the engine too.
        for (const QLabel *l : panel.findChildren<QLabel *>())
            QCOMPARE(l->textFormat(), Qt::PlainText);
        // The hints belong to rows b, c and e. The allowed row needs none, and row d can be asked
        // directly, so it isn't sent to Settings.
        QCOMPARE(labelTexts(&panel, "permissionHint"),
                 (QStringList{"It's switched off for every app. Turn it on in Settings, then come back.",
                              "Switch Vantel Antivirus on there, then come back.",
                              "Switch Vantel Antivirus on there, then come back."}));
        QStringList buttons;
        for (const QPushButton *b : panel.buttons())
            buttons << b->text();
        // The allowed row has no button; "can_ask" counts only when it is exactly true.
        QCOMPARE(buttons, (QStringList{"Open Settings", "Open Settings", "Turn on", "Open Settings"}));
    }

    void slimFormListsOnlyWhatIsOff()
    {
        testing::EngineFixture f;
        f.engine->setHook("GET", "/permissions",
                          answer({row("a", "Disk", "allowed", true), row("b", "Alerts", "off", false),
                                  row("c", "<i>Camera</i>", "denied", true, "Sees you, when asked.")}));
        PermissionsPanel panel(f.client.get(), std::nullopt, true);
        QSignalSpy loaded(&panel, &PermissionsPanel::loaded);
        panel.resize(640, 200);
        panel.show();
        QVERIFY(loaded.wait(5000));
        // The allowed row is dropped; the other two remain.
        QCOMPARE(panel.shownRows().size(), 2);
        const QStringList lines = labelTexts(&panel).filter(" is off");
        // For "off" a fixed text stands in place of the reason. For "denied" the reason is
        // shortened as in shortWhy(): "Sees you, when asked." ends at the comma.
        QCOMPARE(lines, (QStringList{QString::fromUtf8("Alerts is off  \u00b7  switched off for every app"),
                                     QString::fromUtf8("<i>Camera</i> is off  \u00b7  Sees you")}));
        // The whole reason shows as the tooltip, escaped so it reads as it stands.
        bool tip = false;
        for (const QWidget *w : panel.findChildren<QWidget *>())
            tip = tip || w->toolTip().contains("Sees you, when asked.");
        QVERIFY(tip);
        QVERIFY(panel.sizeHint().height() > 0);
    }

    void nothingToShow_data()
    {
        QTest::addColumn<bool>("slim");
        QTest::addColumn<QJsonArray>("rows");
        QTest::newRow("slim, all allowed") << true << QJsonArray{row("a", "Disk", "allowed", true)};
        QTest::newRow("slim, key missing") << true << QJsonArray{row("a", "Disk", "off", true)};
        QTest::newRow("full, key missing") << false << QJsonArray{row("a", "Disk", "off", true)};
    }
    void nothingToShow()
    {
        QFETCH(bool, slim);
        QFETCH(QJsonArray, rows);
        testing::EngineFixture f;
        f.engine->setHook("GET", "/permissions", answer(rows));
        const bool allowed = rows.first().toObject().value("status") == "allowed";
        // A set limits the panel to the keys in it: "a" is not in {"location"}, so its row stays
        // out although it is off. nullopt sets no limit, so in the first case the list is empty
        // because of the status alone.
        PermissionsPanel panel(f.client.get(),
                               allowed ? std::nullopt : std::optional<QSet<QString>>(QSet<QString>{"location"}),
                               slim);
        QSignalSpy loaded(&panel, &PermissionsPanel::loaded);
        // Neither show() nor load() is called here: construction starts the first load.
        QVERIFY(loaded.wait(5000));
        // Height 0 lets a layout close the gap when there is nothing to list.
        QCOMPARE(panel.heightForWidth(500), 0);
        QVERIFY(panel.buttons().isEmpty());
    }

    void engineDownShowsNothing()
    {
        testing::EngineFixture f;
        f.engine->goDown();
        PermissionsPanel panel(f.client.get(), std::nullopt, true);
        QSignalSpy loaded(&panel, &PermissionsPanel::loaded);
        // The load has to end normally with the engine down; a failure must not leave the caller
        // waiting.
        testing::await(panel.load());
        // No value means that no answer came, which differs from an answer with an empty list.
        QVERIFY(!panel.rows().has_value());
        QCOMPARE(panel.heightForWidth(500), 0);
    }

    void turnOnAsksThenReloads31Times()
    {
        testing::EngineFixture f;
        f.engine->setHook("GET", "/permissions", answer({row("a/b c", "Alerts", "not_determined", true)}));
        f.engine->setHook("POST", "/permissions/a%2Fb%20c/ask", answer({}));
        PermissionsPanel panel(f.client.get(), std::nullopt, false);
        // A short interval brings all 31 reloads well inside the time limits below.
        panel.setReloadInterval(15);
        QSignalSpy loaded(&panel, &PermissionsPanel::loaded);
        QVERIFY(loaded.wait(5000));
        // Leaves the panel's first load out of the count, so that just the reloads are compared.
        const int before = f.engine->count("GET", "/permissions");
        QCOMPARE(panel.buttons().size(), 1);
        panel.buttons().first()->click();
        // The key is one encoded path segment.
        QTRY_COMPARE_WITH_TIMEOUT(f.engine->count("POST", "/permissions/a%2Fb%20c/ask"), 1, 5000);
        // reloading() is also false before the timer starts. Without waiting for a first tick, the
        // next check could pass at once.
        QTRY_VERIFY_WITH_TIMEOUT(panel.reloadTicks() > 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!panel.reloading(), 10000);
        QCOMPARE(panel.reloadTicks(), 31);
        QTRY_COMPARE_WITH_TIMEOUT(f.engine->count("GET", "/permissions") - before, 31, 5000);
        // Gives a 32nd request time to show up before the count is checked again.
        QTest::qWait(100);
        QCOMPARE(f.engine->count("GET", "/permissions") - before, 31);
        // An ask that the engine accepts must not open the settings page as well.
        QVERIFY(m_launched->programs.isEmpty());
        // The button is ready again once the action has ended.
        QVERIFY(panel.buttons().first()->isEnabled());
    }

    void secondTurnOnRestartsTheCount()
    {
        testing::EngineFixture f;
        f.engine->setHook("GET", "/permissions", answer({row("n", "Alerts", "not_determined", true)}));
        f.engine->setHook("POST", "/permissions/n/ask", answer({}));
        PermissionsPanel panel(f.client.get(), std::nullopt, false);
        // The interval is long enough that no tick falls due between the two calls and the last
        // check.
        panel.setReloadInterval(1000);
        testing::await(panel.turnOn(row("n", "Alerts", "not_determined", true)));
        QVERIFY(panel.reloading());
        testing::await(panel.turnOn(row("n", "Alerts", "not_determined", true)));
        QVERIFY(panel.reloading());
        QCOMPARE(panel.reloadTicks(), 0);
    }

    void reloadTimerEndsWithThePanel()
    {
        testing::EngineFixture f;
        f.engine->setHook("GET", "/permissions", answer({row("n", "Alerts", "not_determined", true)}));
        f.engine->setHook("POST", "/permissions/n/ask", answer({}));
        // On the heap, so that the panel can be deleted while its reload timer is still running.
        auto *panel = new PermissionsPanel(f.client.get(), std::nullopt, false);
        panel->setReloadInterval(10);
        testing::await(panel->turnOn(row("n", "Alerts", "not_determined", true)));
        QTRY_VERIFY_WITH_TIMEOUT(panel->reloadTicks() >= 2, 5000);
        delete panel;
        // Requests sent before the deletion may still arrive. They get time to be counted before
        // the baseline is taken.
        QTest::qWait(50);
        const int after = f.engine->count("GET", "/permissions");
        // Many intervals of 10 fit in here, so a timer that was still alive would move the count.
        QTest::qWait(150);
        QCOMPARE(f.engine->count("GET", "/permissions"), after);
    }

    void fallsBackToTheSettingsLink_data()
    {
        QTest::addColumn<QJsonValue>("canAsk");
        QTest::addColumn<bool>("askRefused");
        QTest::addColumn<int>("asks");
        QTest::newRow("cannot ask") << QJsonValue(false) << false << 0;
        // Text is not a JSON true, so no ask is sent and the link is used directly.
        QTest::newRow("can_ask as text") << QJsonValue("true") << false << 0;
        // The ask is sent once, and after the 409 the panel goes on to the link.
        QTest::newRow("engine refuses the ask") << QJsonValue(true) << true << 1;
    }
    void fallsBackToTheSettingsLink()
    {
        QFETCH(QJsonValue, canAsk);
        QFETCH(bool, askRefused);
        QFETCH(int, asks);
        testing::EngineFixture f;
        if (askRefused)
            f.engine->setHook("POST", "/permissions/cam/ask",
                              standin::Hook{0, standin::Reply::error(409, "Turn this on in Settings."), -1});
        PermissionsPanel panel(f.client.get(), std::nullopt, false);
        // turnOn() gets its row as an argument, so this test needs no answer for the list itself.
        testing::await(panel.turnOn(row("cam", "Camera", "denied", canAsk)));
        QCOMPARE(f.engine->count("POST", "/permissions/cam/ask"), asks);
        QCOMPARE(m_launched->programs.size(), 1);
        // The link is searched for in the joined arguments, so it doesn't matter which program is
        // started or where the link stands in the call.
        QVERIFY(m_launched->arguments.first().join(' ').contains("https://settings.example/privacy"));
        // The reload timer belongs to an accepted ask; opening Settings doesn't start it.
        QVERIFY(!panel.reloading());
    }

    void aLinkOfAnotherKindIsNotOpened()
    {
        testing::EngineFixture f;
        PermissionsPanel panel(f.client.get(), std::nullopt, false);
        // The first text would look like a command option and the second has a scheme that isn't a
        // web link. Both have to be dropped before the launcher is called.
        testing::await(panel.turnOn(row("cam", "Camera", "denied", false, "Why.", "-x; rm -rf ~")));
        testing::await(panel.turnOn(row("cam", "Camera", "denied", false, "Why.", "javascript:alert(1)")));
        QVERIFY(m_launched->programs.isEmpty());
    }

    void unexpectedFailureIsLoggedAndTheButtonComesBack()
    {
        testing::EngineFixture f;
        f.engine->setHook("GET", "/permissions", answer({row("cam", "Camera", "denied", false)}));
        // Replaces the recorder from init() for this one test.
        setLinkLauncher([](QString, QStringList) -> QCoro::Task<> {
            throw std::runtime_error("the desktop could not be reached");
            // Never reached, but it makes the lambda a coroutine: the exception then travels in
            // the task to whoever awaits it, instead of leaving the call itself.
            co_return;
        });
        PermissionsPanel panel(f.client.get(), std::nullopt, false);
        QSignalSpy loaded(&panel, &PermissionsPanel::loaded);
        QVERIFY(loaded.wait(5000));
        QPushButton *button = panel.buttons().first();
        button->click();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(CrashLog::logPath()), 5000);
        QFile log(CrashLog::logPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The entry is the panel's prefix followed by the exception's own text.
        QVERIFY(log.readAll().contains("permissions: the desktop could not be reached"));
        // A failed action has to release its button just as a finished one does, or the user
        // couldn't try again.
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 5000);
    }

    void onlyTheNewestLoadApplies()
    {
        testing::EngineFixture f;
        // Good for one request, which the panel's first load uses up.
        f.engine->setHook("GET", "/permissions", answer({row("a", "First", "off", false)}, 1));
        PermissionsPanel panel(f.client.get(), std::nullopt, false);
        QSignalSpy loaded(&panel, &PermissionsPanel::loaded);
        QVERIFY(loaded.wait(5000));
        // A slow answer, then a quick one started after it.
        f.engine->setHook("GET", "/permissions", answer({row("a", "Old", "off", false)}, 1, 300));
        // Started but not awaited yet; its reply is held back for 300 ms.
        auto slow = panel.load();
        // The slow request has reached the engine (and taken its answer) before the quick one is set up.
        QTRY_COMPARE_WITH_TIMEOUT(f.engine->count("GET", QStringLiteral("/permissions")), 2, 5000);
        f.engine->setHook("GET", "/permissions", answer({row("a", "New", "allowed", false)}, 1));
        testing::await(panel.load());
        // The old answer arrives after the new one has been applied. Awaiting it here makes sure
        // that it had its chance to overwrite the list.
        testing::await(std::move(slow));
        QCOMPARE(PermissionsPanel::field(panel.rows()->first(), "name"), QStringLiteral("New"));
    }

    void changeNotice_data()
    {
        QTest::addColumn<QJsonArray>("next");
        QTest::addColumn<int>("calls");
        // Must equal the first answer set in changeNotice(), as the rows below are measured
        // against it.
        const QJsonArray same{row("a", "A", "off", false), row("b", "B", "allowed", false)};
        QTest::newRow("same") << same << 0;
        // Name and can_ask differ here, but keys and statuses don't, so no notice is due.
        QTest::newRow("same, other names") << QJsonArray{row("a", "X", "off", true), row("b", "Y", "allowed", false)}
                                           << 0;
        QTest::newRow("status") << QJsonArray{row("a", "A", "allowed", false), row("b", "B", "allowed", false)} << 1;
        // The same rows in another order count as a change.
        QTest::newRow("order") << QJsonArray{row("b", "B", "allowed", false), row("a", "A", "off", false)} << 1;
        QTest::newRow("missing") << QJsonArray{row("a", "A", "off", false)} << 1;
    }
    void changeNotice()
    {
        QFETCH(QJsonArray, next);
        QFETCH(int, calls);
        testing::EngineFixture f;
        f.engine->setHook("GET", "/permissions",
                          answer({row("a", "A", "off", false), row("b", "B", "allowed", false)}));
        int changed = 0;
        PermissionsPanel panel(f.client.get(), std::nullopt, true, [&changed] { ++changed; });
        QSignalSpy loaded(&panel, &PermissionsPanel::loaded);
        QVERIFY(loaded.wait(5000));
        // The first load has nothing to be compared with, so it gives no notice.
        QCOMPARE(changed, 0);
        f.engine->setHook("GET", "/permissions", answer(next));
        testing::await(panel.load());
        QCOMPARE(changed, calls);
    }

    void slimBoxEntersAgainWhenItComesBack()
    {
        testing::EngineFixture f;
        f.engine->setHook("GET", "/permissions", answer({row("a", "A", "allowed", true)}));
        PermissionsPanel panel(f.client.get(), std::nullopt, true);
        QSignalSpy loaded(&panel, &PermissionsPanel::loaded);
        panel.resize(500, 100);
        panel.show();
        QVERIFY(loaded.wait(5000));
        // Loading alone doesn't start the entrance; with everything allowed the box has nothing to
        // bring in.
        QVERIFY(!panel.entering());
        QCOMPARE(panel.heightForWidth(500), 0);
        f.engine->setHook("GET", "/permissions", answer({row("a", "A", "off", true)}));
        testing::await(panel.load());
        // Going from no rows to one starts the entrance, even though the panel itself was shown
        // long before.
        QVERIFY(panel.entering());
        QVERIFY(panel.heightForWidth(500) > 14);
    }

private:
    std::shared_ptr<Launched> m_launched;
};

QTEST_MAIN(TestPermissionsPanel)
#include "tst_permissions_panel.moc"
