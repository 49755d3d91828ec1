// The Scan page against the stand-in engine: the custom path check, the drive list and its poll, the recent
// scans, the progress panel's texts, and what the page shows while idle, while a scan runs and when it is done.

#include "core/engine/scan_record.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/text_block.h"
#include "kit/widgets/gradient_button.h"
#include "kit/widgets/vantel_toast.h"
#include "features/scan/recent_scans.h"
#include "features/scan/scan_controller.h"
#include "features/scan/scan_page.h"
#include "kit/page/card_kit.h"
#include "features/scan/scan_progress_panel.h"
#include "features/scan/scan_widgets.h"
#include "test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vantel;
using namespace std::chrono_literals;

namespace {

struct Fixture
{
    // `drivePoll` is the time between two loads of the drive list. Tests about polling shorten it
    // to 5 ms; the eject test stretches it to an hour so that no timed load can blur its counts.
    explicit Fixture(std::chrono::milliseconds drivePoll = 3000ms)
    {
        f.engine->setPace(0); // scans move only when the test steps them
        controller = std::make_unique<ScanController>(f.client.get());
        // Short against the five seconds a QTRY macro waits by default, so a stepped scan shows up
        // on the page long before a check gives up.
        controller->setPollInterval(20ms);
        page = std::make_unique<ScanPage>(controller.get(), ScanPage::Options{drivePoll});
        page->resize(996, 716);
        // The page must be on screen, because the tests below send it keys, read its focus and
        // wait for its window to become active.
        page->show();
    }
    ~Fixture()
    {
        // The page holds a raw pointer to the controller, so it goes first. The order of the
        // members would give the same result; spelling it out keeps it so if they are rearranged.
        page.reset();
        controller.reset();
    }
    // Picks the start requests out of the engine's log, oldest first. The path must match exactly,
    // so a cancel, which posts to a longer path under "/scans/", is not counted, and neither is a
    // GET.
    QList<standin::LoggedRequest> scanStarts() const
    {
        QList<standin::LoggedRequest> out;
        for (const auto &r : f.engine->requestLog())
            if (r.verb == "POST" && r.rawPath == QLatin1String("/scans"))
                out << r;
        return out;
    }
    // Makes the engine answer one verb and path with this list. A second call for the same pair
    // replaces the first list, which is how a test changes what the next load finds.
    void answer(const QByteArray &verb, const QString &path, const QJsonArray &list)
    {
        f.engine->setHook(verb, path, standin::Hook{0, standin::Reply::json(list), -1});
    }
    // Declared first and so destroyed last: the controller uses this fixture's client until it is
    // gone itself.
    testing::EngineFixture f;
    std::unique_ptr<ScanController> controller;
    std::unique_ptr<ScanPage> page;
};

// Builds one entry of the engine's scan list. The start time is passed as text, so a caller can
// also hand in one that can't be parsed. The `threats` array stays empty even when the count is
// not zero; the recent list is expected to show the count.
QJsonObject scan(const QString &id, const QString &kind, const QString &status, const QString &startedAt,
                 qint64 files, int threats)
{
    return QJsonObject{{QStringLiteral("id"), id},           {QStringLiteral("kind"), kind},
                       {QStringLiteral("status"), status},   {QStringLiteral("files_scanned"), files},
                       {QStringLiteral("threats_found"), threats}, {QStringLiteral("started_at"), startedAt},
                       {QStringLiteral("threats"), QJsonArray{}}};
}

// Completes a partial JSON object so that a data row states just the fields it is about. Percent,
// times and estimates get no default, because their absence is itself what several rows check.
ScanRecord record(QJsonObject json)
{
    // Unlike the fields below, the id is overwritten even if the caller gave one.
    json.insert(QStringLiteral("id"), QStringLiteral("1"));
    if (!json.contains(QStringLiteral("kind")))
        json.insert(QStringLiteral("kind"), QStringLiteral("quick"));
    if (!json.contains(QStringLiteral("files_scanned")))
        json.insert(QStringLiteral("files_scanned"), 0);
    if (!json.contains(QStringLiteral("threats_found")))
        json.insert(QStringLiteral("threats_found"), 0);
    if (!json.contains(QStringLiteral("threats")))
        json.insert(QStringLiteral("threats"), QJsonArray{});
    return ScanRecord::fromJson(json);
}

// Qt::ISODate writes whole seconds and drops the fraction. Two times taken from the same `now`
// lose the same fraction, so the difference between them stays exact.
QString iso(const QDateTime &t)
{
    return t.toString(Qt::ISODate);
}

} // namespace

// A test that needs a page builds its own Fixture, so no scan, hook or toast carries over to the
// next. What the tests do share is the home folder and the HOME variable that points to it.
class TestScanPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pathCases_data();
    void pathCases();
    void pathFieldEditClearsTheMessage();
    void driveTitlesAndRawWarning();
    void ejectReportsAndReloads();
    void drivePollNeverOverlaps();
    void typedPathSurvivesPollUpdates();
    void recentListShowsTheSixNewest();
    void recentListFirstFailureShowsEmptyText();
    void progressTexts_data();
    void progressTexts();
    void idleRunningFinished();
    void followsTheTheme();

private:
    // Created with the test object and deleted with it, so the folder HOME names exists for as
    // long as any test runs.
    QTemporaryDir m_home;
};

// Qt Test calls this once before the first test and its data function, so the folders are there
// when the path rows are built and used.
void TestScanPage::initTestCase()
{
    // "~" is this folder for the whole run.
    qputenv("HOME", m_home.path().toLocal8Bit());
    // Creates both levels: the quoted and relative rows need "Documents", the tilde row needs
    // "Invoices" inside it. Without them those rows would get the can't-find message instead of a
    // scan.
    QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("Documents/Invoices")));
}

// In each row either `sent` or `message` is filled, not both: a typed path ends in one request or
// in one message under the field.
void TestScanPage::pathCases_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");    // empty: nothing starts
    QTest::addColumn<QString>("message"); // empty: none

    const QString home = QDir(m_home.path()).canonicalPath().isEmpty() ? m_home.path() : m_home.path();
    // cleanPath gives the form the page is expected to send, with no "..", doubled separator or
    // trailing slash.
    const QString docs = QDir::cleanPath(home + QStringLiteral("/Documents"));
    const QString empty = QStringLiteral("Choose a folder or file with Browse, or type its path.");
    const QString missing = QStringLiteral("Vantel can't find that folder or file. Check the path, or use Browse.");
    QTest::newRow("empty") << QString() << QString() << empty;
    // Spaces alone count as nothing typed, so the message asks for a path instead of saying that
    // one can't be found.
    QTest::newRow("blank") << QStringLiteral("   ") << QString() << empty;
    // The surrounding quotes, as they come with a path copied from elsewhere, are taken off before
    // the check.
    QTest::newRow("quoted") << QLatin1Char('"') + docs + QLatin1Char('"') << docs << QString();
    QTest::newRow("missing") << home + QStringLiteral("/Nowhere") << QString() << missing;
    // Two changes at once: "~" becomes the home folder and the trailing slash goes, so
    // "~/Documents/Invoices/" is sent as "<home>/Documents/Invoices".
    QTest::newRow("tilde") << QStringLiteral("~/Documents/Invoices/") << docs + QStringLiteral("/Invoices") << QString();
    QTest::newRow("tilde alone") << QStringLiteral("~") << QDir::cleanPath(home) << QString();
    // A relative path is resolved against the home folder, not the folder the test runs in, and
    // the ".." is folded away: the result is "<home>/Documents".
    QTest::newRow("relative") << QStringLiteral("Documents/../Documents") << docs << QString();
}

// Types one row's text, runs the custom scan to the end of its request and then compares the
// page's message, the engine's log and the controller's record.
void TestScanPage::pathCases()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QFETCH(QString, message);
    Fixture x;
    x.page->pathField()->setText(typed);
    testing::await(x.page->scanCustom());
    QCOMPARE(x.page->pathError().value_or(QString()), message);
    const auto starts = x.scanStarts();
    if (sent.isEmpty()) {
        QVERIFY(starts.isEmpty());
        QVERIFY(!x.controller->record());
        // isHidden reads the label's own flag, so the answer does not depend on whether its
        // parents are on screen, as isVisible would.
        QCOMPARE(x.page->findChild<QWidget *>(QStringLiteral("customPathError"))->isHidden(), message.isEmpty());
    } else {
        // Exactly one request: a start sent twice would fail here even if both bodies were right.
        QCOMPARE(starts.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(starts.first().body).object();
        QCOMPARE(body.value(QStringLiteral("kind")).toString(), QStringLiteral("custom"));
        QCOMPARE(body.value(QStringLiteral("paths")).toArray(), QJsonArray{sent});
        QVERIFY(x.controller->running());
    }
}

// Covers the two ways the field's text changes other than by the test setting it: typing, which
// must take the message away, and Browse, which must not start anything.
void TestScanPage::pathFieldEditClearsTheMessage()
{
    Fixture x;
    // The field is still empty, so this brings up the message without a request.
    testing::await(x.page->scanCustom());
    QVERIFY(x.page->pathError());
    // Real key events, so the line edit reports a user's edit; setText would not emit textEdited.
    QTest::keyClicks(x.page->pathField(), QStringLiteral("/"));
    QVERIFY(!x.page->pathError());
    QVERIFY(x.page->findChild<QWidget *>(QStringLiteral("customPathError"))->isHidden());

    // A chosen folder replaces the whole text; the dialog is asked with its confirm text.
    QString confirm;
    // Stands in for the file dialog, which would block the test. It answers a folder request with
    // the home folder and a file request with nullopt, the same as a cancelled dialog, and keeps
    // the confirm text it was given.
    x.page->setPathChooser([&](QWidget *, bool folder, const QString &text) -> std::optional<QString> {
        confirm = text;
        return folder ? std::optional<QString>(m_home.path()) : std::nullopt;
    });
    x.page->browseFolder();
    QCOMPARE(confirm, QStringLiteral("Scan this folder"));
    // The "/" typed above is gone: the chosen path is not appended to what was there.
    QCOMPARE(x.page->pathField()->text(), m_home.path());
    x.page->browseFile(); // cancelled: nothing changes
    QCOMPARE(confirm, QStringLiteral("Scan this file"));
    QCOMPARE(x.page->pathField()->text(), m_home.path());
    // Neither Browse started a scan; choosing only fills the field.
    QVERIFY(x.scanStarts().isEmpty());
}

// Loads three drives that differ in what is known about them: an unreadable RAW one, one with
// markup in its name and both sizes, and one with nothing but a drive and a label.
void TestScanPage::driveTitlesAndRawWarning()
{
    Fixture x;
    x.answer("GET", QStringLiteral("/devices/external"),
             QJsonArray{QJsonObject{{QStringLiteral("drive"), QStringLiteral("E:\\")},
                                    {QStringLiteral("label"), QStringLiteral("USB")},
                                    {QStringLiteral("kind"), QStringLiteral("usb")},
                                    {QStringLiteral("fs"), QStringLiteral("RAW")},
                                    {QStringLiteral("size"), 1024.0 * 1024 * 1024}},
                        QJsonObject{{QStringLiteral("drive"), QStringLiteral("/Volumes/<b>Photos</b>")},
                                    {QStringLiteral("label"), QStringLiteral("<b>Photos</b>")},
                                    {QStringLiteral("kind"), QStringLiteral("disk")},
                                    {QStringLiteral("fs"), QStringLiteral("APFS")},
                                    {QStringLiteral("size"), 4.0 * 1024 * 1024 * 1024},
                                    {QStringLiteral("free"), 1.0 * 1024 * 1024 * 1024}},
                        QJsonObject{{QStringLiteral("drive"), QStringLiteral("F:")},
                                    {QStringLiteral("label"), QStringLiteral("Stick")}}});
    testing::await(x.page->loadDrives());
    const auto tiles = x.page->driveTiles();
    QCOMPARE(tiles.size(), 3);
    QVERIFY(x.page->drivesShown());

    // The drive letter is added to the label without its backslash: "USB" and "E:\" give "USB
    // (E:)". A mount path, as in the next tile, is left out of the title.
    QCOMPARE(tiles[0]->title(), QStringLiteral("USB (E:)"));
    // The warning takes the place of the size text, although this drive reports a size. Scanning
    // is switched off with it, while ejecting stays possible.
    QCOMPARE(tiles[0]->detail(), ScanPage::rawWarning());
    QVERIFY(tiles[0]->warningShown());
    QVERIFY(!tiles[0]->scanButton()->hasAction());
    QVERIFY(tiles[0]->ejectButton()->button()->isEnabled());

    QCOMPARE(tiles[1]->title(), QStringLiteral("<b>Photos</b>"));
    // Used space is size minus free: 4 GB less 1 GB, with a GB counted as 1024 * 1024 * 1024
    // bytes.
    QCOMPARE(tiles[1]->detail(), QStringLiteral("3.0 GB used of 4.0 GB"));
    QVERIFY(tiles[1]->scanButton()->hasAction());
    // QLabel's default format guesses, and would draw "<b>Photos</b>" as bold text without the
    // tags. The whole tile is checked, since drive names come from outside the program.
    for (QLabel *label : tiles[1]->findChildren<QLabel *>())
        QCOMPARE(label->textFormat(), Qt::PlainText);

    QCOMPARE(tiles[2]->title(), QStringLiteral("Stick (F:)"));
    // Without a size there is nothing to work out, so the detail is empty and not a zero.
    QCOMPARE(tiles[2]->detail(), QString());

    // Scan on a drive starts a drive scan of its name.
    tiles[1]->scanButton()->click();
    // A click returns before the request is answered, so the test waits for the controller and
    // only then reads the log.
    QTRY_VERIFY(x.controller->running());
    const QJsonObject body = QJsonDocument::fromJson(x.scanStarts().first().body).object();
    // The scan kind is "usb" for a drive scan even though this drive's own kind is "disk"; the
    // path is the drive's name, unchanged.
    QCOMPARE(body.value(QStringLiteral("kind")).toString(), QStringLiteral("usb"));
    QCOMPARE(body.value(QStringLiteral("paths")).toArray(), QJsonArray{QStringLiteral("/Volumes/<b>Photos</b>")});
    QVERIFY(!x.page->drivesShown());
}

// Follows one eject that works and one that is refused. Success must show a toast and reload the
// list; refusal must show the engine's reason and leave the list as it is.
void TestScanPage::ejectReportsAndReloads()
{
    Fixture x(std::chrono::hours(1)); // only the loads the ejects cause, however slow the machine

    QTRY_COMPARE(x.page->driveTiles().size(), 2); // the stand-in's SANDISK and Backup
    // Used only until the list reloads, since a reload can replace the tiles and their buttons.
    EjectButton *eject = x.page->driveTiles().first()->ejectButton();
    eject->button()->click();
    // Checked before the event loop runs again, so the answer can't have been handled yet: the
    // button has to turn busy within the click itself.
    QVERIFY(eject->busy());
    QCOMPARE(eject->button()->shownLabel(), QStringLiteral("Ejecting…"));
    // With the timed poll an hour away, the count can drop only because the eject caused a reload.
    QTRY_COMPARE(x.page->driveTiles().size(), 1);
    QCOMPARE(x.page->driveTiles().first()->title(), QStringLiteral("Backup"));
    // Read without waiting, so the toast must be up by the time the shorter list is shown.
    ToastCard *toast = ToastHost::of(x.page.get())->current();
    QVERIFY(toast);
    QCOMPARE(toast->title(), QStringLiteral("SANDISK is safe to remove"));
    QCOMPARE(toast->message(), QStringLiteral("You can now unplug it."));
    QCOMPARE(toast->kind(), ToastKind::Success);

    // A refused eject reports the engine's message and keeps the list.
    const int gets = x.f.engine->count("GET", QStringLiteral("/devices/external"));
    testing::await(x.page->eject(QJsonObject{{QStringLiteral("drive"), QStringLiteral("/Volumes/Gone")},
                                             {QStringLiteral("label"), QStringLiteral("Gone")}}));
    // The earlier success toast may still be the current one, so the wait is for the error kind.
    // The null check comes first because there may be no toast at that moment.
    QTRY_VERIFY(ToastHost::of(x.page.get())->current() &&
                ToastHost::of(x.page.get())->current()->kind() == ToastKind::Error);
    QVERIFY(ToastHost::of(x.page.get())->current()->message().startsWith(
        QStringLiteral("That drive is no longer connected.")));
    QCOMPARE(x.f.engine->count("GET", QStringLiteral("/devices/external")), gets);
    QCOMPARE(x.page->driveTiles().size(), 1);
}

// Runs a poll that ticks far faster than the engine answers and compares requests sent with
// answers received.
void TestScanPage::drivePollNeverOverlaps()
{
    Fixture x(5ms);
    // Every answer is slow; ticks that come while one is outstanding are skipped.
    x.f.engine->setHook("GET", QStringLiteral("/devices/external"), standin::Hook{150, std::nullopt, -1});
    QSignalSpy loaded(x.page.get(), &ScanPage::drivesLoaded);
    QTRY_VERIFY(loaded.size() >= 3);
    // One request may be out beyond those already answered. At 150 ms an answer and 5 ms a tick,
    // three answers span about ninety ticks, yet may cost at most four requests.
    QVERIFY(x.f.engine->count("GET", QStringLiteral("/devices/external")) <= loaded.size() + 1);
}

// Guards someone typing while the drive list refreshes: the field must keep its text, cursor and
// focus through the rebuilds around it.
void TestScanPage::typedPathSurvivesPollUpdates()
{
    Fixture x(5ms);
    QLineEdit *field = x.page->pathField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("~/Documents/Inv"));
    // The cursor is moved away from the end, because putting the same text back would move it to
    // the end and so give itself away.
    field->setCursorPosition(5);

    // Every answer differs from the one before, so every poll rebuilds the drive tiles.
    const QJsonArray one{QJsonObject{{QStringLiteral("drive"), QStringLiteral("/Volumes/A")},
                                     {QStringLiteral("label"), QStringLiteral("A")}}};
    const QJsonArray two{QJsonObject{{QStringLiteral("drive"), QStringLiteral("/Volumes/B")},
                                     {QStringLiteral("label"), QStringLiteral("B")}}};
    int answers = 0;
    // Each load sets up the answer for the next: the first puts in A, the second B, the third A
    // again, so two loads in a row do not bring the same list.
    connect(x.page.get(), &ScanPage::drivesLoaded, this, [&] {
        ++answers;
        x.answer("GET", QStringLiteral("/devices/external"), answers % 2 ? one : two);
    });
    QTRY_VERIFY(answers >= 11);
    // The same object, not a new field with the text copied over.
    QCOMPARE(x.page->pathField(), field);
    QCOMPARE(field->text(), QStringLiteral("~/Documents/Inv"));
    QCOMPARE(field->cursorPosition(), 5);
    // Qt gives focus to no widget in an inactive window, so where the test window can't be
    // activated this check is let pass.
    QVERIFY(field->hasFocus() || !x.page->isActiveWindow());
    // One tile after so many loads: a new list replaces the old tiles instead of adding to them.
    QCOMPARE(x.page->driveTiles().size(), 1);
}

// Nine scans go in and six come out, newest first, which shows that the list sorts by start time
// before it cuts: the entries 7, 8 and 9 hours old are dropped.
void TestScanPage::recentListShowsTheSixNewest()
{
    Fixture x;
    const QDateTime now = QDateTime::currentDateTime();
    QJsonArray nine;
    // Listed out of order; the ages run from 1 to 9 hours.
    const QList<std::tuple<int, QString, QString, qint64, int>> rows{
        {5, QStringLiteral("full"), QStringLiteral("completed"), 412733, 0},
        {1, QStringLiteral("smart"), QStringLiteral("completed"), 1234567, 1},
        {9, QStringLiteral("quick"), QStringLiteral("completed"), 10, 0},
        {3, QStringLiteral("usb"), QStringLiteral("cancelled"), 800, 0},
        {2, QStringLiteral("quick"), QStringLiteral("running"), 99, 0},
        {8, QStringLiteral("full"), QStringLiteral("completed"), 20, 0},
        {4, QStringLiteral("custom"), QStringLiteral("failed"), 12, 0},
        {7, QStringLiteral("quick"), QStringLiteral("completed"), 30, 0},
        {6, QStringLiteral("other"), QStringLiteral("completed"), 1000, 3},
    };
    // The age in hours also serves as the id. An entry of 5 hours starts 18,000 seconds before
    // `now`.
    for (const auto &[hours, kind, status, files, threats] : rows)
        nine.append(scan(QString::number(hours), kind, status, iso(now.addSecs(-3600 * hours)), files, threats));
    x.answer("GET", QStringLiteral("/scans"), nine);
    RecentScans *recent = x.page->recentScans();
    testing::await(recent->load());

    // Each row is kind, age with file count, and outcome. "smart" and "quick" share one name, the
    // unknown kind "other" falls back to "Custom scan", and counts are grouped in thousands.
    const QList<QStringList> expected{
        {QStringLiteral("Smart Scan"), QStringLiteral("1 h ago  ·  1,234,567 files checked"), QStringLiteral("1 threat")},
        {QStringLiteral("Smart Scan"), QStringLiteral("2 h ago  ·  99 files checked"), QStringLiteral("Running")},
        {QStringLiteral("USB drive"), QStringLiteral("3 h ago  ·  800 files checked"), QStringLiteral("Stopped")},
        {QStringLiteral("Custom scan"), QStringLiteral("4 h ago  ·  12 files checked"), QStringLiteral("Clean")},
        {QStringLiteral("Full scan"), QStringLiteral("5 h ago  ·  412,733 files checked"), QStringLiteral("Clean")},
        {QStringLiteral("Custom scan"), QStringLiteral("6 h ago  ·  1,000 files checked"), QStringLiteral("3 threats")},
    };
    QCOMPARE(recent->rows(), expected);

    // A start time that can't be read leaves the age empty.
    x.answer("GET", QStringLiteral("/scans"),
             QJsonArray{scan(QStringLiteral("1"), QStringLiteral("full"), QStringLiteral("completed"),
                             QStringLiteral("yesterday"), 5, 0)});
    testing::await(recent->load());
    // The separator stays in front of the file count even though no age precedes it.
    QCOMPARE(recent->rows().first().at(1), QStringLiteral("  ·  5 files checked"));
}

// Uses the list without a page, so that the failing answer is in place before the very first load.
// Then it checks the text for a refusal and for an engine that is down, and last that a list once
// loaded outlives a failure.
void TestScanPage::recentListFirstFailureShowsEmptyText()
{
    testing::EngineFixture f;
    f.engine->setHook("GET", QStringLiteral("/scans"),
                      standin::Hook{0, standin::Reply::error(500, QStringLiteral("Database locked")), -1});
    // Creating the list starts a load by itself; the test calls none and simply waits for
    // `loaded`.
    RecentScans recent(f.client.get(), QStringLiteral("none"));
    // An unset value means that nothing is known yet, which differs from a known, empty list.
    QVERIFY(!recent.scans());
    QSignalSpy loaded(&recent, &RecentScans::loaded);
    QVERIFY(loaded.wait());
    // Not "no scans yet": that is not known.
    QCOMPARE(recent.emptyText(), QStringLiteral("Recent scans can't be shown right now. Database locked (500)"));

    // The engine is down: the list says so.
    f.engine->goDown();
    // A changed key is what makes the list load again, so each step below passes one not used
    // before.
    recent.setReloadKey(QStringLiteral("100:running"));
    QVERIFY(loaded.wait());
    QCOMPARE(recent.emptyText(),
             QStringLiteral("Recent scans can't be shown right now. ") + engine_messages::notRunning);
    // The engine returns on its old port, the one the client already talks to.
    QCOMPARE(f.engine->start(f.engine->port()), f.engine->port());

    // A later failure keeps a list on show.
    f.engine->clearHooks();
    recent.setReloadKey(QStringLiteral("101:completed"));
    QVERIFY(loaded.wait());
    QCOMPARE(recent.rows().size(), 3);
    f.engine->setHook("GET", QStringLiteral("/scans"),
                      standin::Hook{0, standin::Reply::error(500, QStringLiteral("Database locked")), -1});
    recent.setReloadKey(QStringLiteral("102:completed"));
    QVERIFY(loaded.wait());
    QCOMPARE(recent.rows().size(), 3);
}

// Each row gives part of a scan record and the exact texts the panel should show. Joining the
// counters into one string also checks their order and that no extra one appears.
void TestScanPage::progressTexts_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("counters"); // label=value pairs joined by "|"

    const QDateTime now = QDateTime::currentDateTime();
    // 125 seconds ago, which a running scan shows as 02:05.
    const QString started = iso(now.addSecs(-125));
    // 750 seconds left is 12.5 minutes, which rounds to the five-minute step above: "About 15
    // min". The known percent adds the Progress counter.
    QTest::newRow("running, estimate")
        << QJsonObject{{QStringLiteral("status"), QStringLiteral("running")},
                       {QStringLiteral("started_at"), started},
                       {QStringLiteral("files_scanned"), 1200},
                       {QStringLiteral("percent"), 40},
                       {QStringLiteral("seconds_left"), 750}}
        << QStringLiteral("Scanning your computer") << int(ProtectionState::Protected)
        << QStringLiteral("Files checked=1200|Threats=0|Time=02:05|Time left=About 15 min|Progress=40%");
    // With no estimate of the time left, the usual time takes its place: 3900 seconds is 65
    // minutes, so "About 1 h 5 min".
    QTest::newRow("running, usual time, no percent")
        << QJsonObject{{QStringLiteral("status"), QStringLiteral("running")},
                       {QStringLiteral("started_at"), started},
                       {QStringLiteral("usual_seconds"), 3900}}
        << QStringLiteral("Scanning your computer") << int(ProtectionState::Protected)
        << QStringLiteral("Files checked=0|Threats=0|Time=02:05|Usually takes=About 1 h 5 min");
    // A start time that can't be read removes the Time counter altogether instead of showing
    // 00:00.
    QTest::newRow("running, nothing known")
        << QJsonObject{{QStringLiteral("status"), QStringLiteral("running")},
                       {QStringLiteral("started_at"), QStringLiteral("not a time")}}
        << QStringLiteral("Scanning your computer") << int(ProtectionState::Protected)
        << QStringLiteral("Files checked=0|Threats=0|Time left=Estimating…");
    // From 4600 to 100 seconds ago is 4500 seconds, shown as 75:00: minutes run past 59 and no
    // hour part appears.
    QTest::newRow("one threat")
        << QJsonObject{{QStringLiteral("status"), QStringLiteral("completed")},
                       {QStringLiteral("threats_found"), 1},
                       {QStringLiteral("started_at"), iso(now.addSecs(-4600))},
                       {QStringLiteral("finished_at"), iso(now.addSecs(-100))}}
        << QStringLiteral("1 threats found") << int(ProtectionState::Threat)
        << QStringLiteral("Files checked=0|Threats=1|Time=75:00");
    // A finish 30 seconds before the start would give a negative time; it is held at zero.
    QTest::newRow("clean, finish before start")
        << QJsonObject{{QStringLiteral("status"), QStringLiteral("completed")},
                       {QStringLiteral("started_at"), iso(now)},
                       {QStringLiteral("finished_at"), iso(now.addSecs(-30))}}
        << QStringLiteral("No threats found") << int(ProtectionState::Protected)
        << QStringLiteral("Files checked=0|Threats=0|Time=00:00");
    // Once a scan has ended, its time needs a finish time. Without one the counter is left out;
    // counting on to the present would make a stopped scan seem to go on.
    QTest::newRow("stopped, no finish time")
        << QJsonObject{{QStringLiteral("status"), QStringLiteral("cancelled")}, {QStringLiteral("started_at"), started}}
        << QStringLiteral("Scan stopped") << int(ProtectionState::Attention)
        << QStringLiteral("Files checked=0|Threats=0");
    // Measured to the finish, not to now: 125 less 5 is 120 seconds, or 02:00.
    QTest::newRow("failed")
        << QJsonObject{{QStringLiteral("status"), QStringLiteral("failed")},
                       {QStringLiteral("started_at"), started},
                       {QStringLiteral("finished_at"), iso(now.addSecs(-5))}}
        << QStringLiteral("The scan could not finish") << int(ProtectionState::Attention)
        << QStringLiteral("Files checked=0|Threats=0|Time=02:00");
}

// Puts one record on a bare panel and compares all it shows. For a running scan it then walks the
// same panel through stopping, two kinds of engine error and back, so a state left behind by one
// setScan shows up in the next.
void TestScanPage::progressTexts()
{
    QFETCH(QJsonObject, json);
    QFETCH(QString, headline);
    QFETCH(int, state);
    QFETCH(QString, counters);
    const ScanRecord r = record(json);
    ScanProgressPanel panel;
    // A running scan gets a stop action and a finished one a new-scan action, the other being
    // null. The lambdas are wrapped because a bare lambda and nullptr have no common type for the
    // ?: operator.
    panel.setScan(r, r.running() ? std::function<void()>([] {}) : nullptr,
               r.running() ? nullptr : std::function<void()>([] {}), false);
    QCOMPARE(panel.headline(), headline);
    QCOMPARE(int(panel.shieldState()), state);
    QCOMPARE(panel.sweeping(), r.running());
    QStringList shown;
    for (const auto &[label, value] : panel.counters())
        shown << label + QLatin1Char('=') + value;
    QCOMPARE(shown.join(QLatin1Char('|')), counters);
    QCOMPARE(panel.progressShown(), r.running());
    // Without a percent the progress bar is still shown while running, but has no value.
    QCOMPARE(panel.progressValue().has_value(), r.percent().has_value());
    QCOMPARE(panel.stopButton()->isHidden(), !r.running());
    QCOMPARE(panel.newScanButton()->isHidden(), r.running());
    if (r.running()) {
        panel.setScan(r, [] {}, nullptr, true); // a cancel request is outstanding
        QCOMPARE(panel.stopButton()->shownLabel(), QStringLiteral("Stopping…"));
        QVERIFY(panel.stopButton()->busy());

        // The engine cannot be reached: the scan is shown neither as going on nor with a green shield.
        panel.setScan(r, [] {}, nullptr, false, engine_messages::notRunning);
        QCOMPARE(panel.headline(), QStringLiteral("The Vantel engine cannot be reached"));
        QCOMPARE(panel.shieldState(), ProtectionState::Attention);
        QVERIFY(!panel.sweeping());
        // An answer that can't be understood gets its own headline, since the engine was reached.
        panel.setScan(r, [] {}, nullptr, false, engine_messages::notUnderstood);
        QCOMPARE(panel.headline(), QStringLiteral("The scan's progress can't be read right now"));
        // Leaving the error out clears it: headline and sweep return from the record alone.
        panel.setScan(r, [] {}, nullptr, false);
        QCOMPARE(panel.headline(), headline);
        QVERIFY(panel.sweeping());
    }

    // The rough durations of the time-left counter.
    const QList<std::pair<int, QString>> rough{
        {59, QStringLiteral("Under a minute")}, {89, QStringLiteral("About 1 min")},
        {90, QStringLiteral("About 2 min")},    {569, QStringLiteral("About 9 min")},
        {570, QStringLiteral("About 10 min")},  {749, QStringLiteral("About 10 min")},
        {750, QStringLiteral("About 15 min")},  {3540, QStringLiteral("About 1 h")},
        {3900, QStringLiteral("About 1 h 5 min")}, {5400, QStringLiteral("About 1 h 30 min")}};
    // Below a minute no number is given. Then minutes are rounded to the nearest: 89 seconds is 1,
    // 90 is 2. From 570 seconds, 9.5 minutes, the steps are five minutes: 749 seconds gives 10,
    // 750 gives 15, and 3540, 59 minutes, becomes "About 1 h".
    for (const auto &[seconds, text] : rough)
        QCOMPARE(roughDuration(seconds), text);
}

// Takes one page through a whole cycle: idle, running, finished, idle again, and then a refused
// start. The order matters, as later counts build on the scan made earlier.
void TestScanPage::idleRunningFinished()
{
    Fixture x;
    // Idle: the chooser, the stand-in's two drives and the recent scans, nothing else.
    QTRY_COMPARE(x.page->driveTiles().size(), 2);
    // Drives and recent scans load separately, so both are waited for before the plain checks that
    // follow.
    QTRY_VERIFY(x.page->recentScans()->scans());
    QVERIFY(x.page->chooserShown());
    QCOMPARE(x.page->chooser()->cards().size(), 3);
    QCOMPARE(x.page->chooser()->columns(), 3);
    QVERIFY(x.page->drivesShown());
    QVERIFY(x.page->recentShown());
    QVERIFY(!x.page->progressPanel());
    QVERIFY(!x.page->threatsShown());
    QCOMPARE(x.page->errorText(), QString());
    QCOMPARE(x.page->recentScans()->rows().size(), 3);

    // Tab walks the controls in reading order.
    x.page->activateWindow();
    // Keyboard focus exists only in an active window; without this focusWidget() could be null in
    // the loop below.
    QVERIFY(QTest::qWaitForWindowActive(x.page.get()));
    x.page->chooser()->cards().first()->button()->setFocus();
    QStringList walk;
    for (int i = 0; i < 5; ++i) {
        // The key goes to whichever widget has the focus now, as it moves on with each Tab.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walk << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(walk, QStringList({QStringLiteral("startFull"), QStringLiteral("customPath"), QStringLiteral("browse"),
                                QStringLiteral("startCustom"), QStringLiteral("ejectButton")}));

    // Running: the progress panel alone, with the file being checked.
    x.page->chooser()->cards().first()->button()->click();
    QTRY_VERIFY(x.page->progressPanel());
    // Kept until New scan is clicked: the page updates this panel from running to finished and
    // does not put another in its place.
    ScanProgressPanel *panel = x.page->progressPanel();
    QCOMPARE(panel->kindText(), QStringLiteral("SMART SCAN"));
    QCOMPARE(panel->headline(), QStringLiteral("Scanning your computer"));
    QVERIFY(!x.page->chooserShown());
    QVERIFY(!x.page->drivesShown());
    QVERIFY(!x.page->recentShown());
    QVERIFY(!panel->stopButton()->isHidden());
    QVERIFY(panel->newScanButton()->isHidden());
    x.f.engine->step(6); // halfway: the test file is found
    // The threat tile has to appear while the scan is still running, not just with its outcome.
    QTRY_COMPARE(x.page->threatTiles().size(), 1);
    QVERIFY(x.page->threatsShown());
    QCOMPARE(x.page->threatTiles().first()->threat().threatName(), QStringLiteral("EICAR-Test-File"));
    QCOMPARE(x.page->threatTiles().first()->pillText(), QStringLiteral("malicious"));
    QVERIFY(panel->currentFile().value_or(QString()).endsWith(QStringLiteral(".dat")));
    QCOMPARE(panel->progressValue(), std::optional<double>(0.5));

    // Finished: outcome, New scan, and the recent list again with the new scan at its top.
    x.f.engine->step(6);
    // Twelve steps complete this scan: the first six gave 0.5, these six end it.
    QTRY_COMPARE(panel->headline(), QStringLiteral("1 threats found"));
    QCOMPARE(panel->shieldState(), ProtectionState::Threat);
    QVERIFY(panel->stopButton()->isHidden());
    QVERIFY(!panel->newScanButton()->isHidden());
    QVERIFY(!panel->currentFile());
    QVERIFY(x.page->recentShown());
    // The list reloads after the scan ends, so this waits. value() returns an empty entry where
    // operator[] would fail on a row that is not there yet.
    QTRY_COMPARE(x.page->recentScans()->rows().value(0).value(2), QStringLiteral("1 threat"));
    QCOMPARE(x.page->recentScans()->rows().size(), 4);
    // A finished scan keeps the chooser away until New scan is clicked.
    QVERIFY(!x.page->chooserShown());

    // New scan: back to the chooser.
    panel->newScanButton()->click();
    // Checked at once after the click: clearing the record needs no answer from the engine.
    QVERIFY(!x.page->progressPanel());
    QVERIFY(x.page->chooserShown());
    QVERIFY(x.page->drivesShown());
    QVERIFY(!x.page->threatsShown());
    QCOMPARE(x.page->recentScans()->reloadKey(), QStringLiteral("none"));

    // A start the engine refuses: the chooser stays, the engine's sentence shows under it.
    x.f.engine->setHook("POST", QStringLiteral("/scans"),
                        standin::Hook{0, standin::Reply::error(409, QStringLiteral("Another scan is starting.")), 1});
    x.page->chooser()->cards().at(1)->button()->click();
    // Only the engine's sentence is compared, so whatever text follows it does not matter here.
    QTRY_VERIFY(x.page->errorText().startsWith(QStringLiteral("Another scan is starting.")));
    QVERIFY(x.page->chooserShown());
    QVERIFY(!x.page->progressPanel());
}

// Switches the theme on a page that is already built and checks that texts in different parts of
// it take the new colours.
void TestScanPage::followsTheTheme()
{
    Fixture x;
    // The drive texts looked up below exist only once there are tiles, and findChild would return
    // null before that.
    QTRY_COMPARE(x.page->driveTiles().size(), 2);
    // Dark, light, dark: whichever theme the page began with, this includes a change in both
    // directions.
    for (bool dark : {true, false, true}) {
        AppTheme::apply(x.page.get(), dark);
        const ShieldColors &c = dark ? ShieldColors::dark() : ShieldColors::light();
        // Looked up afresh in each round, because a drive poll may have replaced the tiles in
        // between.
        QCOMPARE(x.page->findChild<TextBlock *>(QStringLiteral("scanError"))->color(), c.danger);
        QCOMPARE(x.page->findChild<TextBlock *>(QStringLiteral("driveTitle"))->color(), AppTheme::data(dark).onSurface);
        QCOMPARE(x.page->findChild<TextBlock *>(QStringLiteral("driveDetail"))->color(), c.muted);
        QCOMPARE(x.page->findChild<TextBlock *>(QStringLiteral("scanTypeDescription"))->color(), c.muted);
    }
}

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestScanPage)
#include "tst_scan_page.moc"
