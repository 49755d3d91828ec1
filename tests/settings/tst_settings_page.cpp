// The Settings page against the stand-in engine: the values it shows for a document, the one-key changes it
// sends one at a time, do-not-disturb, the daily scan's time, the exclusions and a failed load; and the texts
// and choices of its rules as tables.

#include "../threats/threat_test_kit.h"

#include "app/destinations.h"
#include "core/format/format.h"
#include "app/page_factory.h"
#include "core/engine/status_controller.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_rules.h"
#include "features/settings/settings_widgets.h"
#include "kit/page/choice_pills.h"
#include "kit/page/file_chooser.h"
#include "kit/theme/theme_controller.h"
#include "kit/widgets/vantel_switch.h"
#include "kit/widgets/motion.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace vantel;
using namespace kit_test;

namespace {

// Derives from EngineClient to call send() with a path of its own. Rig builds one for a moment, on
// the fixture's URL, to seed the settings before a page exists.
struct Putter : EngineClient
{
    using EngineClient::EngineClient;
    // Goes to /standin/settings, not the /settings path the page saves to, so puts() does not
    // count the seeding as a change made by the page.
    QCoro::Task<QJsonValue> replace(QJsonObject document)
    {
        return send("PUT", QStringLiteral("/standin/settings"), document);
    }
};

// A body that is not a JSON object comes back as an empty object, so a malformed request shows up
// as a failed comparison with the expected keys.
QJsonObject bodyOf(const standin::LoggedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Saves the page has sent since the last clearLog(), in log order. Tests index into the result, so
// the order in which changes are made matters to them.
QList<standin::LoggedRequest> puts(standin::Engine &engine)
{
    QList<standin::LoggedRequest> out;
    for (const auto &r : engine.requestLog())
        if (r.verb == "PUT" && r.rawPath == QLatin1String("/settings"))
            out << r;
    return out;
}

// One page with its own engine, theme file and toast log. Members are destroyed in reverse order
// of declaration, so the engine fixture, the directory and the theme must stay above the page that
// uses them.
struct Rig
{
    testing::EngineFixture f;
    QTemporaryDir dir;
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<SettingsPage> page;
    std::unique_ptr<ToastLog> toasts;

    explicit Rig(std::optional<QJsonObject> document = std::nullopt, bool show = true)
    {
        // Awaited before the page is built, so the first load already reads the seeded values.
        if (document) {
            Putter putter(f.url());
            testing::await(putter.replace(*document));
        }
        theme = std::make_unique<ThemeController>(dir.filePath(QStringLiteral("ui.json")), ThemeMode::Dark, true);
        page = std::make_unique<SettingsPage>(f.client.get(), theme.get());
        page->resize(900, 700);
        // Attached before show(), so that toasts raised during the first load are logged as well.
        toasts = std::make_unique<ToastLog>(page.get());
        if (show) {
            page->show();
            waitLoaded();
        }
    }
    ~Rig()
    {
        // The page goes first, then the event loop runs for 30 ms while engine and theme still
        // exist, which lets work the page left behind finish against live objects.
        page.reset();
        QTest::qWait(30);
        // These overrides outlive a Rig, and the tests install lambdas that capture their locals
        // by reference. Left in place, they would reach the next test with dangling references.
        cards::setChooserForTests({});
        SettingsPage::setTimePickerForTests({});
        setScreenNowForTests({});
    }
    void waitLoaded()
    {
        // Ends on an error, or once the settings are there and the exclusions have been requested;
        // an empty exclusion list counts as loaded too. On a timeout the macro returns from this
        // function only, so the failure is recorded but the calling test runs on.
        QTRY_VERIFY_WITH_TIMEOUT(page->errorText() || (page->settingsDocument() && f.engine->count("GET", QStringLiteral("/exclusions")) > 0 && !page->exclusions().isEmpty()) || (page->settingsDocument() && f.engine->count("GET", QStringLiteral("/exclusions")) > 0), 5000);
        // The log proves that the exclusions were asked for, not that the page has handled the
        // answer, so the event loop gets a little more time.
        QTest::qWait(50);
    }
    // The switch is dereferenced unchecked: pass only keys that have a switch on the page.
    bool switchOn(const QString &key) const { return page->settingSwitch(key)->value(); }
    // Gives an empty string when no pill is highlighted, as for a stored number that matches none
    // of them.
    QString pill(const QString &key) const { return page->pills(key)->selectedLabel(); }
};

// Waits up to five seconds for a visible dialog of the given class in the widget's window. Returns
// null after a timeout, with the test already marked as failed, so callers check the pointer
// before using it.
template <class Dialog> Dialog *openDialog(QWidget *widget)
{
    Dialog *found = nullptr;
    auto look = [&] {
        // Looks through the whole window, since a dialog need not be a child of the page itself.
        // Hidden dialogs are skipped, and with several visible ones the last found wins.
        for (auto *d : widget->window()->findChildren<Dialog *>())
            if (d->isVisible())
                found = d;
        return found != nullptr;
    };
    // On failure QTRY_VERIFY runs a bare return, which would not compile in a function that
    // returns a pointer. The void lambda takes that return, and the function goes on to hand back
    // null.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(look(), 5000); }();
    return found;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. The page tests each build a fresh Rig, so no settings carry over from one to the
// next.
class TestSettingsPage : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so reduced motion is in force before any page is
    // built.
    void init() { forceReduceMotion(true); }

    // ---- The rules as tables ----

    void dnd_data()
    {
        QTest::addColumn<QJsonObject>("dnd");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("text");
        const QDateTime now(QDate(2026, 5, 4), QTime(10, 0));
        // The end time is written in UTC while the expected texts are in local time, so the rows
        // also check the conversion, whatever time zone the machine is in.
        auto until = [&](int minutes) { return now.addSecs(minutes * 60).toUTC().toString(Qt::ISODate); };
        QTest::newRow("off") << QJsonObject{{"on", false}} << "off"
                             << "Silences notifications. Emergencies like ransomware still get through.";
        QTest::newRow("always") << QJsonObject{{"on", true}, {"always", true}} << "always"
                                << "On until you turn it off. Emergencies still get through.";
        // On without an end time still has to highlight a pill: it gets the one-hour one, and the
        // text leaves the time out.
        QTest::newRow("no until") << QJsonObject{{"on", true}} << "1h" << "On. Emergencies still get through.";
        // The one-hour pill covers up to 61 minutes, so an end time slightly over the hour still
        // counts as one hour.
        QTest::newRow("61 min") << QJsonObject{{"on", true}, {"until", until(61)}} << "1h"
                                << "On until 11:01 AM. Emergencies still get through.";
        // One minute more tips the choice to "tomorrow", but the text follows the date and not the
        // pill: 10:00 plus 62 minutes is 11:02 the same day, so the word "tomorrow" is not added.
        QTest::newRow("62 min") << QJsonObject{{"on", true}, {"until", until(62)}} << "tomorrow"
                                << "On until 11:02 AM. Emergencies still get through.";
        // 10:00 plus 22 hours is 8:00 on the next day, and only now does the text name the day.
        QTest::newRow("next day") << QJsonObject{{"on", true}, {"until", until(22 * 60)}} << "tomorrow"
                                  << "On until 8:00 AM tomorrow. Emergencies still get through.";
        // An end time that cannot be parsed is treated like a missing one, and do-not-disturb
        // still counts as on.
        QTest::newRow("unreadable") << QJsonObject{{"on", true}, {"until", "soon"}} << "1h"
                                    << "On. Emergencies still get through.";
    }
    void dnd()
    {
        QFETCH(QJsonObject, dnd);
        QFETCH(QString, choice);
        QFETCH(QString, text);
        const QDateTime now(QDate(2026, 5, 4), QTime(10, 0));
        QCOMPARE(settings::dndChoice(dnd, now), choice);
        QCOMPARE(settings::dndText(dnd, now), text);
        // Does not depend on the row: with no do-not-disturb state at all the choice is "off".
        QCOMPARE(settings::dndChoice(std::nullopt, now), QStringLiteral("off"));
    }

    void pickerStart_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QTime>("start");
        QTest::newRow("stored") << "02:30" << QTime(2, 30);
        // Anything that is not a valid hour and minute falls back to 13:00. This covers an hour
        // above 23, a minute above 59, a missing minute, an empty string and letters.
        QTest::newRow("hour 25") << "25:00" << QTime(13, 0);
        QTest::newRow("no minute") << "7" << QTime(13, 0);
        QTest::newRow("empty") << "" << QTime(13, 0);
        QTest::newRow("minute 60") << "10:60" << QTime(13, 0);
        QTest::newRow("words") << "ab:cd" << QTime(13, 0);
    }
    void pickerStart()
    {
        QFETCH(QString, stored);
        QFETCH(QTime, start);
        QCOMPARE(settings::pickerStart(stored), start);
        // The way back to the stored form pads both parts to two digits, so 7:05 is saved as
        // "07:05".
        QCOMPARE(settings::storedTime(QTime(7, 5)), QStringLiteral("07:05"));
    }

    void exclusionRows_data()
    {
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // The title is the last part of the path, here just "*", so the subtitle repeats the whole
        // value on its second line.
        QTest::newRow("pattern") << QJsonObject{{"type", "path"}, {"value", "/Users/me/Projects/*"}, {"scope", "all"}}
                                 << false << "*"
                                 << "Pattern · In scans and real-time protection\n/Users/me/Projects/*";
        // The trailing slash is ignored for the title, which would otherwise be empty, but kept in
        // the path shown below it.
        QTest::newRow("folder slash") << QJsonObject{{"type", "path"}, {"value", "/Users/me/Games/"}, {"scope", "scan"}}
                                      << true << "Games" << "Folder · In scans only\n/Users/me/Games/";
        QTest::newRow("file") << QJsonObject{{"type", "path"}, {"value", "/tmp/a.bin"}, {"scope", "realtime"}} << false
                              << "a.bin" << "File · In real-time protection only\n/tmp/a.bin";
        // A scope the page does not know reads as the widest one, scans and real-time protection,
        // and so does a missing scope in the last row.
        QTest::newRow("program") << QJsonObject{{"type", "process"}, {"value", "/usr/bin/tool"}, {"scope", "x"}}
                                 << false << "tool" << "Program · In scans and real-time protection\n/usr/bin/tool";
        // The folder flag is true here on purpose: it must not matter for a rule that is not a
        // path. File types and detections have no path, so their subtitle is a single line.
        QTest::newRow("extension") << QJsonObject{{"type", "extension"}, {"value", ".iso"}, {"scope", "scan"}} << true
                                   << ".iso" << "File type · In scans only";
        QTest::newRow("threat") << QJsonObject{{"type", "threat"}, {"value", "PUP.Optional.*"}, {"scope", "all"}}
                                << false << "PUP.Optional.*" << "Detection · In scans and real-time protection";
        // Backslashes separate path parts too, whatever system the test runs on.
        QTest::newRow("windows path") << QJsonObject{{"type", "path"}, {"value", "C:\\Games\\x.exe"}} << false
                                      << "x.exe" << "File · In scans and real-time protection\nC:\\Games\\x.exe";
    }
    void exclusionRows()
    {
        QFETCH(QJsonObject, rule);
        QFETCH(bool, folder);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        const settings::ExclusionRow row = settings::exclusionRow(rule, folder);
        QCOMPARE(row.title, title);
        QCOMPARE(row.subtitle, subtitle);
    }

    // ---- The page against the stand-in ----

    void emptyDocumentShowsTheDefaults()
    {
        Rig rig(QJsonObject{});
        QVERIFY(!rig.page->errorText());
        const QStringList keys{"realtime_on_start", "startup_watch", "ransomware_shield", "ransomware_auto_kill",
                               "usb_autoscan",      "auto_quarantine", "detect_pup",      "scan_archives",
                               "web_protection",    "quiet_mode",      "auto_clean",      "scheduled_scan_time"};
        for (const QString &key : keys)
            QVERIFY2(!rig.switchOn(key), qPrintable(key));
        // The one switch that is on when its key is missing; it takes the stored text "off" to
        // turn it off.
        QVERIFY(rig.switchOn(QStringLiteral("taskbar_pet")));
        QCOMPARE(rig.pill("auto_update_hours"), QStringLiteral("Daily"));
        QCOMPARE(rig.pill("heuristic_threshold"), QStringLiteral("Balanced"));
        QCOMPARE(rig.pill("alert_level"), QStringLiteral("Everything"));
        QCOMPARE(rig.page->row(QStringLiteral("scheduled_scan_time"))->subtitle(), QStringLiteral("Off"));
        QVERIFY(!rig.page->timeChip()->isVisible());
        QCOMPARE(rig.page->row(QStringLiteral("alert_level"))->subtitle(),
                 QStringLiteral("Threats, attacks, warnings and news such as finished scans and weekly reports."));
    }

    void valuesOfADocument()
    {
        // Zero hours is a real value, "Never", and must not be mistaken for a missing one, which
        // shows "Daily".
        Rig rig(QJsonObject{{"auto_update_hours", 0},  {"heuristic_threshold", 12},
                            {"alert_level", "critical"}, {"scheduled_scan_time", "13:00"},
                            {"realtime_on_start", true}, {"taskbar_pet", "off"}});
        QCOMPARE(rig.pill("auto_update_hours"), QStringLiteral("Never"));
        QCOMPARE(rig.pill("heuristic_threshold"), QString()); // 12 is no pill
        QCOMPARE(rig.pill("alert_level"), QStringLiteral("Critical only"));
        QVERIFY(rig.switchOn(QStringLiteral("realtime_on_start")));
        QVERIFY(!rig.switchOn(QStringLiteral("taskbar_pet")));
        QCOMPARE(rig.page->row(QStringLiteral("scheduled_scan_time"))->subtitle(),
                 QStringLiteral("Every day at 1:00 PM. Postponed while you play or present."));
        QCOMPARE(rig.page->timeChip()->label(), QStringLiteral("1:00 PM"));

        // The text "4" is not taken as a number, so the default pill is highlighted. A real number
        // without a pill, like the 12 above, highlights none instead.
        Rig text(QJsonObject{{"auto_update_hours", "4"}});
        QCOMPARE(text.pill("auto_update_hours"), QStringLiteral("Daily"));
    }

    void changesSendOneKeyEach()
    {
        Rig rig;
        // Drops the requests of the first load, so the counts below start at zero.
        rig.f.engine->clearLog();
        QTest::mouseClick(rig.page->settingSwitch(QStringLiteral("usb_autoscan")), Qt::LeftButton);
        QTRY_COMPARE(puts(*rig.f.engine).size(), 1);
        // The request is logged before the page has dealt with its answer. Waiting for saving() to
        // end keeps the next click from meeting a save still under way.
        QTRY_VERIFY(!rig.page->saving());
        QTest::mouseClick(rig.page->settingSwitch(QStringLiteral("taskbar_pet")), Qt::LeftButton);
        QTRY_COMPARE(puts(*rig.f.engine).size(), 2);
        QTRY_VERIFY(!rig.page->saving());
        rig.page->pills(QStringLiteral("auto_update_hours"))->pills().at(0)->click();
        QTRY_COMPARE(puts(*rig.f.engine).size(), 3);
        QTRY_VERIFY(!rig.page->saving());
        QTest::mouseClick(rig.page->settingSwitch(QStringLiteral("scheduled_scan_time")), Qt::LeftButton);
        QTRY_COMPARE(puts(*rig.f.engine).size(), 4);
        const auto sent = puts(*rig.f.engine);
        QCOMPARE(bodyOf(sent.at(0)), (QJsonObject{{"usb_autoscan", false}}));
        QCOMPARE(bodyOf(sent.at(1)), (QJsonObject{{"taskbar_pet", "off"}}));
        QCOMPARE(bodyOf(sent.at(2)), (QJsonObject{{"auto_update_hours", 1}}));
        QCOMPARE(bodyOf(sent.at(3)), (QJsonObject{{"scheduled_scan_time", ""}}));
        QTRY_COMPARE(rig.pill("auto_update_hours"), QStringLiteral("Hourly"));

        // The pill already highlighted sends nothing.
        rig.page->pills(QStringLiteral("auto_update_hours"))->pills().at(0)->click();
        // Something that must not happen cannot be polled for, so the test waits a fixed time and
        // checks that the count is still four.
        QTest::qWait(100);
        QCOMPARE(puts(*rig.f.engine).size(), 4);
    }

    void quickTogglesEndInTheEnginesLastState()
    {
        Rig rig;
        rig.f.engine->clearLog();
        // The first answer is slow; the second change waits for it instead of overtaking it.
        rig.f.engine->setHook("PUT", QStringLiteral("/settings"), standin::Hook{400, std::nullopt, 1});
        VantelSwitch *toggle = rig.page->settingSwitch(QStringLiteral("quiet_mode"));
        QVERIFY(!toggle->value());
        // Calls save() directly, twice in a row, so the second change is made before the event
        // loop can deliver any answer to the first.
        rig.page->save(QJsonObject{{"quiet_mode", true}});
        rig.page->save(QJsonObject{{"quiet_mode", false}});
        QTRY_COMPARE(puts(*rig.f.engine).size(), 1);
        // Must stay well below the delay of 400 set in the hook; otherwise the first answer could
        // arrive and the second request would rightly be out.
        QTest::qWait(50);
        QCOMPARE(puts(*rig.f.engine).size(), 1); // one at a time: the second waits for the slow answer
        QTRY_VERIFY_WITH_TIMEOUT(!rig.page->saving(), 5000);
        // saving() covers waiting changes as well as the one on its way, so once it is false both
        // requests must have been sent.
        QCOMPARE(puts(*rig.f.engine).size(), 2);
        QCOMPARE(rig.page->settingsDocument()->value("quiet_mode"), QJsonValue(false));
        QVERIFY(!toggle->value());
    }

    void failedSaveKeepsTheValueAndToasts()
    {
        Rig rig;
        rig.f.engine->setHook("PUT", QStringLiteral("/settings"),
                              standin::Hook{0, standin::Reply::error(500, QStringLiteral("Disk full")), 1});
        const bool before = rig.switchOn(QStringLiteral("detect_pup"));
        QTest::mouseClick(rig.page->settingSwitch(QStringLiteral("detect_pup")), Qt::LeftButton);
        // The toast marks the point where the failure has been handled; comparing the switch
        // earlier could pass or fail by chance. The engine's message is shown with the status code
        // in brackets.
        QTRY_COMPARE(rig.toasts->messages(), QStringList{QStringLiteral("Disk full (500)")});
        QCOMPARE(rig.switchOn(QStringLiteral("detect_pup")), before);
    }

    void doNotDisturb()
    {
        Rig rig;
        QCOMPARE(rig.pill("dnd"), QStringLiteral("Off"));
        rig.page->pills(QStringLiteral("dnd"))->pills().at(1)->click();
        QTRY_COMPARE(rig.pill("dnd"), QStringLiteral("For 1 hour"));
        // value(0) gives an empty string while the log is still empty, where at(0) would be out of
        // range during polling.
        QTRY_COMPARE(rig.toasts->messages().value(0),
                     QStringLiteral("Do not disturb is on. Vantel keeps protecting you quietly."));
        // Only the beginning is compared, because the end time depends on when the test runs.
        QVERIFY(rig.page->row(QStringLiteral("dnd"))->subtitle().startsWith(QStringLiteral("On until ")));
        rig.page->pills(QStringLiteral("dnd"))->pills().at(0)->click();
        QTRY_COMPARE(rig.pill("dnd"), QStringLiteral("Off"));
        QTRY_COMPARE(rig.toasts->messages().value(1),
                     QStringLiteral("Do not disturb is off. You'll see notifications again."));
    }

    void timePicker()
    {
        // A stored time that cannot be read must not keep the picker from opening: it starts at
        // 13:00, the fallback checked in pickerStart().
        Rig rig(QJsonObject{{"scheduled_scan_time", "25:00"}});
        QTime started;
        // Stands in for the picker dialog and answers at once; returning no time means the user
        // cancelled.
        SettingsPage::setTimePickerForTests([&](QTime start) -> std::optional<QTime> {
            started = start;
            return QTime(7, 5);
        });
        rig.f.engine->clearLog();
        testing::await(rig.page->pickTime());
        QCOMPARE(started, QTime(13, 0));
        QTRY_COMPARE(puts(*rig.f.engine).size(), 1);
        QCOMPARE(bodyOf(puts(*rig.f.engine).at(0)), (QJsonObject{{"scheduled_scan_time", "07:05"}}));
        QTRY_COMPARE(rig.page->timeChip()->label(), QStringLiteral("7:05 AM"));

        // A cancelled picker sends nothing.
        SettingsPage::setTimePickerForTests([&](QTime start) -> std::optional<QTime> {
            started = start;
            return std::nullopt;
        });
        testing::await(rig.page->pickTime());
        // The picker now starts from the time just saved, which shows that it reads the current
        // document and not the one first loaded.
        QCOMPARE(started, QTime(7, 5));
        QTest::qWait(50);
        QCOMPARE(puts(*rig.f.engine).size(), 1);
    }

    void exclusionsListedAndRemoved()
    {
        Rig rig;
        QCOMPARE(rig.page->exclusionRows().size(), 2);
        QCOMPARE(rig.page->removeButton(0)->toolTip(), QStringLiteral("Remove exclusion"));
        rig.page->removeButton(1)->click();
        QTRY_COMPARE(rig.page->exclusionRows().size(), 1);
        const auto log = rig.f.engine->requestLog();
        QJsonObject sent;
        // Removal is a request that carries the whole rule, type, value and scope, rather than an
        // index. If there were several, the last one would be kept.
        for (const auto &r : log)
            if (r.rawPath == QLatin1String("/exclusions/remove"))
                sent = bodyOf(r);
        QCOMPARE(sent, (QJsonObject{{"type", "threat"}, {"value", "PUA.Tool.NetCat"}, {"scope", "all"}}));
        QVERIFY(rig.toasts->messages().isEmpty());
        rig.page->removeButton(0)->click();
        QTRY_COMPARE(rig.page->exclusionRows().size(), 0);
        QVERIFY(rig.page->findChild<settings::Row *>(QStringLiteral("noExclusions"))->isVisible());
    }

    // The kind names the button and the type is what gets stored: "file" and "path" both end up as
    // type "path". The spaces around the pattern must be gone in the request.
    void addFlows_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input"); // a chosen path, or typed text
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("toast");
        QTest::newRow("file") << "file" << "/tmp/game.bin" << "all" << "path"
                              << "Excluded. Vantel won't warn about it in scans and real-time protection.";
        QTest::newRow("program") << "process" << "/usr/bin/devtool" << "scan" << "process"
                                 << "Excluded. Vantel won't warn about it in scans only.";
        QTest::newRow("pattern") << "path" << "  /Users/me/Projects/*  " << "realtime" << "path"
                                 << "Excluded. Vantel won't warn about it in real-time protection only.";
        QTest::newRow("file type") << "extension" << ".iso" << "scan" << "extension"
                                   << "Excluded. Vantel won't warn about it in scans only.";
    }
    void addFlows()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, scope);
        QFETCH(QString, type);
        QFETCH(QString, toast);
        Rig rig;
        cards::ChooseOptions asked;
        // Answers in place of the system's file chooser and keeps the options it was given. Rows
        // with typed text install it too but do not reach it.
        cards::setChooserForTests([&](cards::ChooseKind, const cards::ChooseOptions &options) {
            asked = options;
            return QStringList{input};
        });
        rig.f.engine->clearLog();
        rig.page->addButton(kind)->click();
        const bool chosen = kind == QLatin1String("file") || kind == QLatin1String("process");
        // Files and programs are picked in the chooser, patterns and file types are typed in a
        // dialog. Both ways then lead to the question about the scope.
        if (chosen) {
            QTRY_COMPARE(asked.confirmLabel, QStringLiteral("Exclude"));
        } else {
            auto *ask = openDialog<settings::AskTextDialog>(rig.page.get());
            QVERIFY(ask);
            ask->field()->setText(input);
            ask->nextButton()->click();
        }
        auto *where = openDialog<settings::AskScopeDialog>(rig.page.get());
        QVERIFY(where);
        where->option(scope)->click();
        QTRY_COMPARE(rig.toasts->messages(), QStringList{toast});
        // Read only after the toast has appeared, when the request has been answered and must be
        // in the log.
        QJsonObject sent;
        for (const auto &r : rig.f.engine->requestLog())
            if (r.verb == "POST" && r.rawPath == QLatin1String("/exclusions"))
                sent = bodyOf(r);
        QCOMPARE(sent, (QJsonObject{{"type", type}, {"value", input.trimmed()}, {"scope", scope}}));
        QCOMPARE(rig.page->exclusionRows().size(), 3);
    }

    void blankOrDismissedAddsSendNothing()
    {
        Rig rig;
        rig.f.engine->clearLog();
        rig.page->addButton(QStringLiteral("extension"))->click();
        auto *ask = openDialog<settings::AskTextDialog>(rig.page.get());
        // Spaces alone count as blank once trimmed, so pressing Next must not lead on to the scope
        // question.
        ask->field()->setText(QStringLiteral("   "));
        ask->nextButton()->click();
        QTest::qWait(100);
        QVERIFY(!openDialogIfAny<settings::AskScopeDialog>(rig.page.get()));

        // An empty list is what the chooser gives when the user dismisses it.
        cards::setChooserForTests([](cards::ChooseKind, const cards::ChooseOptions &) { return QStringList{}; });
        rig.page->addButton(QStringLiteral("folder"))->click();
        QTest::qWait(100);
        QVERIFY(!openDialogIfAny<settings::AskScopeDialog>(rig.page.get()));
        QCOMPARE(rig.f.engine->count("POST", QStringLiteral("/exclusions")), 0);
    }

    void failedLoadShowsItsMessage()
    {
        // Not shown yet, so the error is in place before the page sends its first request.
        Rig rig(std::nullopt, false);
        rig.f.engine->setHook("GET", QStringLiteral("/settings"),
                              standin::Hook{0, standin::Reply::error(503, QStringLiteral("Settings are locked")), -1});
        rig.page->show();
        QTRY_VERIFY(rig.page->errorText());
        QCOMPARE(*rig.page->errorText(), QStringLiteral("Settings are locked (503)"));
        QVERIFY(!rig.page->spinnerShown());
    }

    void firstLoadWaitsForTheEngine()
    {
        Rig rig(std::nullopt, false);
        // The client keeps the address it was built with, so the engine has to come back on the
        // same port to be found again.
        const quint16 port = rig.f.engine->port();
        rig.f.engine->goDown();
        StatusController status(rig.f.client.get());
        rig.page->setStatusController(&status);
        rig.page->show();
        QTRY_VERIFY_WITH_TIMEOUT(rig.page->errorText().has_value(), 10000);
        // The engine comes up; the next status the controller reads brings the page in without the user.
        rig.f.engine->start(port);
        // Asks for the status by hand, so the test does not depend on when the controller would
        // next do so itself.
        testing::await(status.refresh());
        QTRY_VERIFY_WITH_TIMEOUT(rig.page->settingsDocument().has_value(), 5000);
        QVERIFY(!rig.page->errorText());
    }

    void themeTilesAndMascot()
    {
        Rig rig;
        const auto tiles = rig.page->themeTiles();
        QCOMPARE(tiles.size(), 3);
        QCOMPARE(tiles.at(0)->label(), QStringLiteral("Light"));
        QCOMPARE(tiles.at(2)->label(), QStringLiteral("Same as macOS"));
        // The Rig starts in dark mode, which is the middle tile.
        QVERIFY(tiles.at(1)->selected());
        QTest::mouseClick(tiles.at(0), Qt::LeftButton);
        QTRY_COMPARE(rig.theme->mode(), ThemeMode::Light);
        QTRY_VERIFY(tiles.at(0)->selected() && !tiles.at(1)->selected());
        QTest::mouseClick(rig.page->mascotSwitch(), Qt::LeftButton);
        QTRY_VERIFY(!rig.theme->mascot());
        QVERIFY(!rig.page->mascotSwitch()->value());
    }

    void everyUnknownIndexShowsSettings()
    {
        // Does without a Rig because makePage() has to build the page. The fixture and the theme
        // are declared before the page and so outlive it.
        testing::EngineFixture f;
        QTemporaryDir dir;
        ThemeController theme(dir.filePath(QStringLiteral("ui.json")), ThemeMode::Dark, true);
        PageContext context;
        context.client = f.client.get();
        context.theme = &theme;
        for (int index : {pages::kSettings, 42, -1}) {
            std::unique_ptr<QWidget> page(makePage(index, context));
            QVERIFY2(qobject_cast<SettingsPage *>(page.get()), qPrintable(QString::number(index)));
        }
    }

private:
    // Looks once and does not wait, for checks that no dialog is open. openDialog() would spend
    // its full timeout there and then fail the test.
    template <class Dialog> static Dialog *openDialogIfAny(QWidget *widget)
    {
        for (auto *d : widget->window()->findChildren<Dialog *>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
};

QTEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
