// The junk cleaner card against the stand-in engine over loopback HTTP: the scan with its busy retries, the
// categories and the choice, the clean under the progress dialog, the mode switch and late answers.

#include "core/crash_log.h"
#include "core/format/format.h"
#include "features/cleanup/junk_card.h"
#include "features/cleanup/junk_rows.h"
#include "features/cleanup/junk_scan_progress.h"
#include "features/cleanup/junk_summary.h"
#include "junk_test_kit.h"
#include "kit/page/card_kit.h"
#include "kit/page/segmented_choice.h"
#include "kit/page/tri_state_tick.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/motion.h"
#include "kit/widgets/rocket_progress.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace vantel;
using namespace junktest;
using junk::Tick;

namespace {

constexpr qint64 MB = 1048576;

// The member order matters: host is destroyed before the engine, and it deletes the card as its
// child, so the card never outlives the client it was given. The raw card pointer therefore needs
// no delete, except where a test closes the card early.
struct Card
{
    junktest::Engine e;
    QWidget host;
    JunkCard *card = nullptr;
    explicit Card(int width = 960)
    {
        // Nothing is held by default, so scan() can wait for the answer inline. A test that needs
        // a held answer changes the pace after this.
        e.setPace(0);
        card = new JunkCard(e.f.client.get(), &host);
        // Short dialog timings keep a complete clean well inside the 5 second waits of the tests.
        RocketTimings fast;
        fast.stepInterval = std::chrono::milliseconds(5);
        fast.doneDelay = std::chrono::milliseconds(5);
        card->setCleanTimings(fast);
        // The host has no layout, so resizing it does not resize the card; both get the size. The
        // width picks the arrangement that layouts() checks: 960 gives the wide one, 640 the
        // narrow one.
        host.resize(width, 1200);
        card->resize(width, 1200);
        host.show();
    }
    // The list has to be set before load() asks for it. The await returns only when the load has
    // finished, so the categories can be read on the next line.
    void scan(const QList<QJsonObject> &categories)
    {
        e.setJunk(categories);
        testing::await(card->load());
    }
    // Replays steps written as "verb:key" or "verb:key:part", in order. For example "part:app:c"
    // splits into three fields and becomes togglePart("app", "c"). The "part" verb needs its third
    // field, and an unknown verb does nothing, so a misspelt one shows up only as a wrong result
    // later.
    void apply(const QStringList &ops)
    {
        for (const QString &op : ops) {
            const QStringList p = op.split(QLatin1Char(':'));
            if (p.at(0) == "cat")
                card->toggleCategory(p.at(1));
            else if (p.at(0) == "part")
                card->togglePart(p.at(1), p.at(2));
            else if (p.at(0) == "all")
                card->selectAll(p.at(1));
            else if (p.at(0) == "none")
                card->selectNone(p.at(1));
        }
    }
    // The dialog appears some time after clean() was started in the background, so this keeps the
    // event loop running and searches the host's children until one is found. After 5 seconds it
    // gives null, which callers check before they use the result.
    RocketProgressDialog *dialog() const
    {
        RocketProgressDialog *found = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                found = host.findChild<RocketProgressDialog *>();
                return found != nullptr;
            },
            5000);
        return shown ? found : nullptr;
    }
};

// Three parts of 10, 20 and 30 MB in a category of 100 MB with 5 smaller ones unlisted.
QJsonObject appCaches()
{
    // The listed parts add up to 60 MB, so the other 40 MB belong to the 5 unlisted ones. They
    // count only while all three parts are ticked: everything gives 100 MB, but a and b alone give
    // 30 MB.
    return category("app", 100 * MB, QJsonArray{part("a", 10 * MB), part("b", 20 * MB), part("c", 30 * MB)},
                    5);
}
// A category with one free part and one that Safari holds.
QJsonObject browser()
{
    // Only f can be chosen, so a full tick here is worth 100 MB of the 300 MB, and the 3 unlisted
    // ones are not counted.
    return category("br", 300 * MB, QJsonArray{part("f", 100 * MB), part("s", 200 * MB, "Safari")}, 3);
}
// Every part held.
QJsonObject locked()
{
    // Slack holds two parts on purpose: the note has to name it once, in the order in which the
    // apps first occur.
    return category(
        "lk", 50 * MB,
        QJsonArray{part("x", 10 * MB, "Slack"), part("y", 10 * MB, "Mail"), part("z", 30 * MB, "Slack")});
}

} // namespace

class TestJunkCard : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so the reduced motion holds for the whole class.
    void initTestCase() { forceReduceMotion(true); }

    // Building and showing the card must cost no request, and the label of the scan button has to
    // follow the mode even before a first scan.
    void idleCard()
    {
        Card c;
        QCOMPARE(c.card->statusText(), QStringLiteral("Not scanned yet"));
        // isVisible() is true only when the parents are shown too, which the fixture did with
        // host.show().
        QVERIFY(c.card->scanButton()->isVisible());
        QCOMPARE(c.card->scanButton()->shownLabel(), QStringLiteral("Quick scan"));
        QVERIFY(!c.card->rescanButton()->isVisible());
        QVERIFY(!c.card->cleanButton()->isVisible());
        QVERIFY(!c.card->progressView());
        QCOMPARE(c.e.count("GET", "/speed/junk"), 0); // nothing is scanned until asked
        c.card->setMode("deep");
        QCOMPARE(c.card->scanButton()->shownLabel(), QStringLiteral("Deep scan"));
    }

    // Each row gives the steps for apply(), the category to look at, and the tick, bytes, enabled
    // state and note expected afterwards. The tick travels as an int, and ticks() casts the real
    // one to match.
    void ticks_data()
    {
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("tick");
        // QTest wants the value in a row to have exactly the column's type, so the rows write 0LL;
        // a plain 0 would be an int and fail the check.
        QTest::addColumn<qint64>("selected");
        QTest::addColumn<bool>("tickEnabled");
        QTest::addColumn<QString>("note");

        const QStringList none;
        QTest::newRow("after a scan: all parts and the unlisted ones")
            << none << "app" << int(Tick::On) << 100 * MB << true << "100 MB";
        // 10 + 20 = 30 MB: with c unticked, the 40 MB of unlisted parts drop out along with c's
        // own 30 MB.
        QTest::newRow("two of three parts: only their bytes")
            << QStringList{"part:app:c"} << "app" << int(Tick::Partly) << 30 * MB << true
            << "30 MB of 100 MB selected";
        // The first step leaves the category partly ticked. The second must go up to fully ticked,
        // not down to empty, and brings the unlisted 40 MB back.
        QTest::newRow("ticking a partly ticked category ticks all")
            << QStringList{"part:app:c", "cat:app"} << "app" << int(Tick::On) << 100 * MB << true << "100 MB";
        QTest::newRow("ticking it again unticks all")
            << QStringList{"cat:app"} << "app" << int(Tick::Off) << 0LL << true << "100 MB";
        QTest::newRow("select none, select all")
            << QStringList{"none:app", "all:app"} << "app" << int(Tick::On) << 100 * MB << true << "100 MB";
        // The tick is full although 200 MB stay out, because it is judged by the parts that can be
        // ticked. The note keeps the plain size for the same reason: nothing that can be chosen is
        // missing.
        QTest::newRow("a part in use: free parts only, no unlisted ones")
            << none << "br" << int(Tick::On) << 100 * MB << true << "300 MB";
        // Toggling the held part must leave the selection as the scan set it, neither adding 200
        // MB nor turning the tick into a partial one.
        QTest::newRow("a part in use cannot be ticked")
            << QStringList{"part:br:s"} << "br" << int(Tick::On) << 100 * MB << true << "300 MB";
        // With nothing to choose, the tick box is disabled and the note turns into the request to
        // quit the apps.
        QTest::newRow("every part in use: the apps to quit, each once")
            << none << "lk" << int(Tick::Off) << 0LL << false << "50 MB · quit Slack, Mail to clean";
        QTest::newRow("default_on false comes up unticked")
            << none << "trash" << int(Tick::Off) << 0LL << true << "700 MB";
        QTest::newRow("no default_on comes up ticked")
            << none << "tmp" << int(Tick::On) << 40 * MB << true << "40 MB";
        QTest::newRow("a whole category toggles")
            << QStringList{"cat:trash"} << "trash" << int(Tick::On) << 700 * MB << true << "700 MB";
    }

    // The five categories are loaded for every row, so a step on one of them is also checked
    // against a total that includes the others.
    void ticks()
    {
        QFETCH(QStringList, ops);
        QFETCH(QString, key);
        QFETCH(int, tick);
        QFETCH(qint64, selected);
        QFETCH(bool, tickEnabled);
        QFETCH(QString, note);
        Card c;
        c.scan({appCaches(), browser(), locked(), category("trash", 700 * MB, {}, 0, false),
                category("tmp", 40 * MB)});
        c.apply(ops);
        // The result is dereferenced directly, so a key in the data rows has to be one of the five
        // loaded above.
        const QJsonObject cat = *std::find_if(c.card->categories()->begin(), c.card->categories()->end(),
                                              [&](const QJsonObject &o) { return junk::keyOf(o) == key; });
        QCOMPARE(int(junk::tickOf(cat, c.card->selection())), tick);
        QCOMPARE(junk::selectedOf(cat, c.card->selection()), selected);
        junk::CategoryRow *row = c.card->rowOf(key);
        QVERIFY(row);
        QCOMPARE(row->tickBox()->isEnabled(), tickEnabled);
        QCOMPARE(row->noteText(), note);
        // The status line and the clean button add the selected sizes up.
        const qint64 total = c.card->selectedBytes();
        QVERIFY(c.card->statusText().startsWith(formatBytes(double(total)) + " selected of "));
        QCOMPARE(c.card->cleanButton()->accessibleName(), "Clean " + formatBytes(double(total)));
    }

    // Opens a category in which an app holds each part, then one with unlisted parts, and checks
    // what the pane says in both cases.
    void lockedPaneAndSmallerOnes()
    {
        Card c;
        c.scan({appCaches(), locked()});
        c.card->openCategory("lk");
        junk::PartsPane *pane = c.card->pane();
        QVERIFY(pane);
        QVERIFY(!pane->selectAllButton()->isEnabled());
        for (junk::PartRow *row : pane->rows()) {
            QVERIFY(row->inUse());
            // A held part has no tick box at all, not a disabled one, so code that walks the rows
            // must allow for null.
            QVERIFY(!row->tickBox());
        }
        QCOMPARE(pane->rows().first()->secondLine(), QStringLiteral("Quit Slack to clean this"));
        c.card->openCategory("app");
        QCOMPARE(c.card->pane()->moreLine(),
                 QStringLiteral("…and 5 smaller ones, cleaned with the rest when all are ticked."));
        QCOMPARE(c.card->pane()->selectedLine(), QStringLiteral("100 MB of 100 MB"));
    }

    void partInUseStaysDimmedAfterAThemeSwitch()
    {
        // A part an app holds draws its texts and icons at 60 % of their inks; a free part at the full inks.
        // Both hold after the theme changes under them.
        QWidget host;
        // The light theme is set before the rows are built, so the later switch reaches widgets
        // that already have their colours.
        AppTheme::apply(&host, false);
        auto *column = new QVBoxLayout(&host);
        auto *held = new junk::PartRow(part("slack", 10 * MB, "Slack"), false);
        auto *open = new junk::PartRow(part("chrome", 20 * MB), false);
        column->addWidget(held);
        column->addWidget(open);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The expected colours are worked out again from the current theme on each call. A row
        // that kept a colour from the light theme would therefore fail the second call.
        const auto check = [&](bool dark) {
            const QList<cards::Text *> heldTexts = held->findChildren<cards::Text *>();
            QCOMPARE(heldTexts.size(), 3); // name, "Quit Slack to clean this", size
            for (const cards::Text *t : heldTexts)
                QCOMPARE(t->color(), withOpacity(cards::inkColor(t, t->ink()), 0.6));
            const QList<cards::Text *> freeTexts = open->findChildren<cards::Text *>();
            QVERIFY(!freeTexts.isEmpty());
            for (const cards::Text *t : freeTexts)
                QCOMPARE(t->color(), cards::inkColor(t, t->ink()));
            const QList<cards::Glyph *> marks = held->findChildren<cards::Glyph *>();
            QCOMPARE(marks.size(), 2); // the lock and the folder
            for (const cards::Glyph *g : marks)
                QCOMPARE(g->opacity(), 0.6);
            QCOMPARE(ShieldColors::isDarkPalette(held), dark);
        };
        check(false);
        // A failed QCOMPARE inside the lambda returns only from the lambda, so the test has to ask
        // for the failure and stop itself.
        if (QTest::currentTestFailed())
            return;
        // Kept to prove at the end that the switch really changed the colour of the name and that
        // the two checks did not compare the same ink twice.
        const QColor lightName = held->findChildren<cards::Text *>().first()->color();
        AppTheme::apply(&host, true);
        check(true);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(held->findChildren<cards::Text *>().first()->color() != lightName);
    }

    // The summary names six categories at most; from the seventh on, the remainder is added up in
    // one last entry.
    void summary_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<qint64>("rest");
        QTest::newRow("six: no rest") << 6 << QStringList{"C1", "C2", "C3", "C4", "C5", "C6"} << 0LL;
        QTest::newRow("seven: the rest as everything else")
            << 7 << QStringList{"C1", "C2", "C3", "C4", "C5", "C6", "Everything else"} << 1 * MB;
        // Nine categories have 9 down to 1 MB, so the remainder is 3 + 2 + 1 = 6 MB.
        QTest::newRow("nine") << 9 << QStringList{"C1", "C2", "C3", "C4", "C5", "C6", "Everything else"}
                              << 6 * MB;
    }

    void summary()
    {
        QFETCH(int, count);
        QFETCH(QStringList, names);
        QFETCH(qint64, rest);
        Card c;
        QList<QJsonObject> cats;
        for (int i = 1; i <= count; ++i) {
            // The sizes fall as i rises, so the order of the list and the order by size agree:
            // with a count of 7, c1 has 7 MB and c7 has 1 MB.
            QJsonObject o = category(QStringLiteral("c%1").arg(i), (count + 1 - i) * MB);
            o.insert("name", QStringLiteral("C%1").arg(i));
            cats << o;
        }
        c.scan(cats);
        junk::JunkSummary *s = c.card->summary();
        QStringList shown;
        for (const junk::SummaryChip *chip : s->chips())
            shown << chip->entry().name;
        QCOMPARE(shown, names);
        // The collected remainder stands for several categories and so carries no key; a last
        // entry with a key means that there was no remainder.
        QCOMPARE(s->entries().last().key.has_value(), rest == 0);
        if (rest > 0)
            QCOMPARE(s->entries().last().bytes, rest);
        QCOMPARE(s->totalText(), formatBytes(double(junk::foundTotal(cats))));
        // A chip with a key opens its category; "Everything else" does nothing.
        c.card->openCategory("c1");
        // The third chip moves the open category from c1 to c3. The last chip then either opens c6
        // or, having no key, leaves c3 open.
        s->chips().at(2)->tap();
        QCOMPARE(c.card->openKey().value_or(QString()), QStringLiteral("c3"));
        s->chips().last()->tap();
        QCOMPARE(c.card->openKey().value_or(QString()),
                 rest > 0 ? QStringLiteral("c3") : QStringLiteral("c6"));
    }

    // One byte beside 10000 MB would round to 0 of 1000 and vanish from the bar, so a share that
    // is not empty is raised to 1. The shares may then add up to slightly more than 1000, here
    // 1001.
    void tinyCategoryStillShows()
    {
        const QList<junk::SummaryEntry> entries{{"big", 10000 * MB, Qt::red, "big"},
                                                {"tiny", 1, Qt::blue, "tiny"}};
        QCOMPARE(junk::barShares(entries), (QList<int>{1000, 1}));
        // With a total of 0 there is nothing to divide by, and the result is an empty list.
        QVERIFY(junk::barShares({{"none", 0, Qt::red, "none"}}).isEmpty());
    }

    // The expected bodies are compared byte for byte, so the spacing and the order of keys and
    // parts count as well.
    void cleanBody_data()
    {
        QTest::addColumn<QJsonArray>("cats");
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("categories without parts: keys alone")
            << QJsonArray{category("w1", 60 * MB), category("w2", 50 * MB)} << QStringList{}
            << QByteArray(R"({"keys":["w1","w2"]})");
        // A parts list could name only a, b and c and would leave out the 5 unlisted ones, so a
        // fully ticked category is sent by its key alone.
        QTest::newRow("whole, with smaller ones and none in use: keys alone")
            << QJsonArray{appCaches()} << QStringList{} << QByteArray(R"({"keys":["app"]})");
        QTest::newRow("partly: keys and the ticked parts")
            << QJsonArray{appCaches(), category("w1", 60 * MB)} << QStringList{"part:app:a"}
            << QByteArray(R"({"keys":["app","w1"],"parts":{"app":["b","c"]}})");
        // The tick is full here too, yet the key alone would also cover the part that Safari
        // holds. The request therefore names f.
        QTest::newRow("whole while a part is in use: its free parts")
            << QJsonArray{browser()} << QStringList{}
            << QByteArray(R"({"keys":["br"],"parts":{"br":["f"]}})");
        QTest::newRow("unticked ones stay out") << QJsonArray{appCaches(), category("w1", 60 * MB)}
                                                << QStringList{"cat:app"} << QByteArray(R"({"keys":["w1"]})");
    }

    // Runs a complete clean, from the selection to the reload, and looks at the request the engine
    // received.
    void cleanBody()
    {
        QFETCH(QJsonArray, cats);
        QFETCH(QStringList, ops);
        QFETCH(QByteArray, body);
        Card c;
        QList<QJsonObject> list;
        for (const QJsonValue &v : cats)
            list << v.toObject();
        c.scan(list);
        c.apply(ops);
        // Made after the first scan has ended, so a count above 0 can only come from the reload.
        QSignalSpy ended(c.card, &JunkCard::scanEnded);
        // Not awaited: the reload comes only after the dialog's button has been pressed, and that
        // click is made further down in this same function.
        runInBackground(c.card->clean(), QStringLiteral("test"));
        RocketProgressDialog *dialog = c.dialog();
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isDone(), 5000);
        QCOMPARE(c.e.lastBody("POST", "/speed/clean"), body);
        QVERIFY(dialog->summaryText().startsWith("Freed "));
        // One button serves both ends of the dialog: pressed after the work is done it closes it,
        // pressed while the clean runs it cancels.
        dialog->button()->click();
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() > 0, 5000); // the reload after the clean
        // Nothing comes up ticked after a clean.
        QCOMPARE(c.card->selectedBytes(), 0);
    }

    // The dialog shows no more than five steps, but the request must still carry all seven keys.
    // Only the display is shortened.
    void sevenCategoriesFiveSteps()
    {
        Card c;
        QList<QJsonObject> cats;
        for (int i = 1; i <= 7; ++i)
            cats << category(QStringLiteral("k%1").arg(i), (10 - i) * MB);
        c.scan(cats);
        runInBackground(c.card->clean(), QStringLiteral("test"));
        RocketProgressDialog *dialog = c.dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->rowCount(), 5);
        // Read before the event loop gets to run again, so the first step still has its running
        // text. When it is done, the text changes and the name at its start gets a capital.
        QCOMPARE(dialog->row(0).text, QStringLiteral("Clearing k1…"));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isDone(), 5000);
        QCOMPARE(dialog->row(0).text, QStringLiteral("K1 cleared"));
        QCOMPARE(QJsonDocument::fromJson(c.e.lastBody("POST", "/speed/clean"))
                     .object()
                     .value("keys")
                     .toArray()
                     .size(),
                 7);
        dialog->button()->click();
    }

    // Stops the flow between the clean and the reload, where the card shows a list it has worked
    // out itself, and checks that list before the engine's own figures replace it.
    void cleanedItemsLeaveAtOnceThenTheListReloads()
    {
        Card c;
        c.scan({appCaches(), category("w1", 60 * MB)});
        c.card->togglePart("app", "a"); // b and c go; a stays
        // Set only after the scan, which would otherwise be held too. From here on both the clean
        // and the reload wait for step().
        c.e.setPace(-1);
        runInBackground(c.card->clean(), QStringLiteral("test"));
        RocketProgressDialog *dialog = c.dialog();
        QVERIFY(dialog);
        QVERIFY(c.card->cleaning());
        QVERIFY(!c.card->rescanButton()->isEnabled());
        QCOMPARE(c.card->cleanButton()->shownLabel(), QStringLiteral("Cleaning…"));
        // The request must have reached the engine before the steps are released, or there would
        // be no clean yet for them to move on.
        QTRY_VERIFY(c.e.count("POST", "/speed/clean") == 1);
        c.e.step(10);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isDone(), 5000);
        dialog->button()->click();
        // At once: the partly cleaned category with what is left, the whole one gone; then the held reload.
        QTRY_VERIFY(c.card->updating());
        QCOMPARE(c.card->categories()->size(), 1);
        const QJsonObject left = c.card->categories()->first();
        // Only part a is left, so the interim size is its 10 MB and not 100 - 50 = 50 MB. The
        // unlisted parts are dropped from the size and the count until the reload brings new
        // figures.
        QCOMPARE(junk::bytesOf(left), 10 * MB);
        QCOMPARE(junk::partsOf(left).size(), 1);
        QCOMPARE(junk::morePartsOf(left), 0);
        // 20 (b) + 30 (c) + 60 (w1) = 110 MB.
        QCOMPARE(c.card->statusText(), QStringLiteral("Freed 110 MB · updating the list…"));
        // The reload is still held at this point, so the spy is in place before the signal can
        // come.
        QSignalSpy ended(c.card, &JunkCard::scanEnded);
        c.e.step(20);
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() > 0, 5000);
        QVERIFY(!c.card->updating());
        QCOMPARE(c.card->selectedBytes(), 0);
        QCOMPARE(c.card->cleanButton()->shownLabel(), QStringLiteral("Select what to clean"));
    }

    // A cancelled clean must leave the card as it was: the same list, the same ticks and no second
    // scan.
    void cancelKeepsTheList()
    {
        Card c;
        c.scan({appCaches(), category("w1", 60 * MB)});
        // Copies of the list and the selection, so that later changes in the card cannot alter
        // what they are compared with.
        const QList<QJsonObject> before = *c.card->categories();
        const junk::Selection chosen = c.card->selection();
        c.e.setPace(-1);
        QSignalSpy cleanEnded(c.card, &JunkCard::cleanEnded);
        runInBackground(c.card->clean(), QStringLiteral("test"));
        RocketProgressDialog *dialog = c.dialog();
        QVERIFY(dialog);
        // The click has to meet a running clean. The pace of -1 keeps that clean from finishing
        // before the cancel arrives.
        QTRY_VERIFY(dialog->hasStarted());
        dialog->button()->click(); // "Cancel"
        QTRY_VERIFY_WITH_TIMEOUT(cleanEnded.count() > 0, 5000);
        QCOMPARE(c.e.count("POST", "/speed/clean/cancel"), 1);
        QCOMPARE(*c.card->categories(), before);
        QCOMPARE(c.card->selection(), chosen);
        QVERIFY(!c.card->cleaning());
        // The one request counted is the scan at the start of the test.
        QCOMPARE(c.e.count("GET", "/speed/junk"), 1); // no reload
    }

    // The sentences come in a fixed order: freed, installers, files in use, apps to quit. Each of
    // the last three appears only when it has something to say, so a skipped count of 0 and an
    // empty list of apps add nothing, and a missing freed_bytes counts as 0.
    void summarySentence_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("installers");
        QTest::addColumn<QString>("text");
        QTest::newRow("freed only") << QJsonObject{{"freed_bytes", 2 * MB}, {"skipped", 0}} << false
                                    << "Freed 2 MB.";
        QTest::newRow("missing freed") << QJsonObject{} << false << "Freed 0 KB.";
        QTest::newRow("installers")
            << QJsonObject{{"freed_bytes", 2 * MB}} << true
            << "Freed 2 MB. Installers went to the Trash, so you can still get them back.";
        QTest::newRow("one file in use") << QJsonObject{{"freed_bytes", 2 * MB}, {"skipped", 1}} << false
                                         << "Freed 2 MB. 1 files were in use and were left alone.";
        QTest::newRow("apps to quit") << QJsonObject{{"freed_bytes", 2 * MB},
                                                     {"skipped", 3},
                                                     {"blocked_by", QJsonArray{"Safari", "Slack"}}}
                                      << true
                                      << "Freed 2 MB. Installers went to the Trash, so you can still get "
                                         "them back. 3 files were in use and "
                                         "were left alone. Left for when you quit Safari, Slack.";
        QTest::newRow("empty blocked_by adds nothing")
            << QJsonObject{{"freed_bytes", 2 * MB}, {"blocked_by", QJsonArray{}}} << false << "Freed 2 MB.";
    }

    void summarySentence()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, installers);
        QFETCH(QString, text);
        QCOMPARE(junk::cleanSummary(answer, installers), text);
    }

    // A busy answer (409) is retried up to three times, so one load sends at most 1 + 3 = 4
    // requests. A busy count of 0 stands for the row that fails with a 500, where a retry must not
    // happen.
    void busyRetries_data()
    {
        QTest::addColumn<int>("busy");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("toasts");
        QTest::addColumn<bool>("listed");
        QTest::newRow("three 409s, then a list") << 3 << 4 << 0 << true;
        // The fourth 409 ends the attempts: the user gets a single message for the whole load, not
        // one for each try.
        QTest::newRow("four 409s") << 4 << 4 << 1 << false;
        QTest::newRow("another failure is not retried") << 0 << 1 << 1 << false;
    }

    void busyRetries()
    {
        QFETCH(int, busy);
        QFETCH(int, requests);
        QFETCH(int, toasts);
        QFETCH(bool, listed);
        Card c;
        Toasts shown(&c.host);
        // Only sets the list, without scan(), because the request count below has to start at
        // zero.
        c.e.setJunk({appCaches()});
        const standin::Reply reply = busy > 0 ? standin::Reply::error(409, "Vantel is busy.")
                                              : standin::Reply::error(500, "Disk unreadable.");
        // The hook answers this many requests and then steps aside for the list set above. With 3
        // the fourth request gets the list; with 4 the hook is used up exactly when the card gives
        // up.
        c.e.f.engine->setHook("GET", "/speed/junk", standin::Hook{0, reply, busy > 0 ? busy : 1});
        testing::await(c.card->load());
        QCOMPARE(c.e.count("GET", "/speed/junk"), requests);
        QCOMPARE(shown.messages().size(), toasts);
        QCOMPARE(c.card->categories().has_value(), listed);
        QVERIFY(!c.card->scanning());
        if (!listed)
            QCOMPARE(c.card->statusText(), QStringLiteral("Not scanned yet"));
    }

    // The quick scan is still out when the mode changes. Its answer belongs to the old mode, so it
    // must end the scan without filling the list.
    void modeSwitchDropsTheLateAnswer()
    {
        Card c;
        Toasts shown(&c.host);
        c.e.setPace(-1);
        runInBackground(c.card->load(), QStringLiteral("test"));
        QTRY_VERIFY(c.e.count("GET", "/speed/junk") == 1);
        QVERIFY(c.card->scanning());
        QVERIFY(c.card->progressView());
        QCOMPARE(c.card->statusText(), QStringLiteral("Measuring how much junk there is…"));
        c.card->modePicker()->segment("deep")->click();
        QCOMPARE(c.card->mode(), QStringLiteral("deep"));
        QVERIFY(!c.card->categories());
        // The status follows the new mode at once, although the request still out is the quick
        // one.
        QCOMPARE(c.card->statusText(), QStringLiteral("Doing a deep scan of your Mac…"));
        QSignalSpy ended(c.card, &JunkCard::scanEnded);
        c.e.step(30); // the quick scan's answer comes
        // scanEnded comes for a dropped answer too, which gives the test a firm moment to check
        // that nothing was kept.
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() > 0, 5000);
        QVERIFY(!c.card->categories());
        QVERIFY(!c.card->scanning());
        QVERIFY(!c.card->progressView());
        QCOMPARE(c.card->statusText(), QStringLiteral("Not scanned yet"));
        QVERIFY(shown.messages().isEmpty());
        // The same mode again changes nothing; a switch back does not bring a list back.
        c.card->setMode("deep");
        c.card->setMode("quick");
        QVERIFY(!c.card->categories());
    }

    // The card is deleted while its load still waits, once with a good answer to come and once
    // with an error. Neither may touch the deleted card or raise a message on the host, which
    // lives on.
    void answerAfterTheCardClosed()
    {
        Card c;
        Toasts shown(&c.host);
        c.e.setPace(-1);
        runInBackground(c.card->load(), QStringLiteral("test"));
        QTRY_VERIFY(c.e.count("GET", "/speed/junk") == 1);
        delete c.card;
        // The fixture's pointer is cleared because the host no longer owns a card there.
        c.card = nullptr;
        c.e.step(30);
        QTest::qWait(100);
        // A failure after it closed shows nothing either.
        c.card = new JunkCard(c.e.f.client.get(), &c.host);
        c.e.f.engine->setHook("GET", "/speed/junk",
                              standin::Hook{150, standin::Reply::error(500, "Gone."), 1});
        runInBackground(c.card->load(), QStringLiteral("test"));
        QTRY_VERIFY(c.e.count("GET", "/speed/junk") == 2);
        delete c.card;
        c.card = nullptr;
        // Longer than the hook's delay of 150 ms, so the error arrives within the wait, after the
        // card has gone.
        QTest::qWait(300);
        QVERIFY(shown.messages().isEmpty());
    }

    // Of the seven entries, the number, the text and the null are no objects, and the two sizes of
    // 0 and below have nothing to clean. Two remain, and within "mix" the same filter keeps one of
    // three parts.
    void entriesThatAreNotMapsAreDropped()
    {
        Card c;
        const QJsonArray answer{1,
                                "text",
                                QJsonValue(),
                                appCaches(),
                                category("mix", 9 * MB, QJsonArray{2, part("p", 9 * MB), "x"}),
                                category("zero", 0),
                                category("neg", -5)};
        // The hook sends the raw array, since setJunk() takes objects only and could not carry the
        // odd entries.
        c.e.f.engine->setHook("GET", "/speed/junk", standin::Hook{0, standin::Reply::json(answer), 1});
        testing::await(c.card->load());
        QVERIFY(c.card->categories());
        QCOMPARE(c.card->categories()->size(), 2);
        QCOMPARE(junk::keyOf(c.card->categories()->at(0)), QStringLiteral("app"));
        QCOMPARE(junk::partsOf(c.card->categories()->at(1)).size(), 1);
        // 100 MB from "app" and 9 MB from "mix".
        QCOMPARE(c.card->selectedBytes(), 109 * MB);
    }

    // The limit is strict: 1 GiB itself is still in the success colour, and one byte more turns to
    // the warning colour. Both sizes are written as "1.0 GB", so the colour is the only visible
    // difference.
    void statusColour_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("ink");
        QTest::newRow("exactly 1 GiB")
            << 1073741824LL << "1.0 GB selected of 1.0 GB found" << int(cards::Ink::Success);
        QTest::newRow("one byte more")
            << 1073741825LL << "1.0 GB selected of 1.0 GB found" << int(cards::Ink::Warning);
        QTest::newRow("nothing found") << 0LL << "No junk found" << int(cards::Ink::Success);
    }

    void statusColour()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, status);
        QFETCH(int, ink);
        Card c;
        // Nothing found is an empty list here, not a category of 0 bytes.
        c.scan(bytes > 0 ? QList<QJsonObject>{category("one", bytes)} : QList<QJsonObject>{});
        QCOMPARE(c.card->statusText(), status);
        QCOMPARE(c.card->statusColour(), cards::inkColor(c.card, cards::Ink(ink)));
        if (bytes == 0) {
            QVERIFY(!c.card->listShown());
            QCOMPARE(c.card->cleanButton()->shownLabel(), QStringLiteral("Select what to clean"));
            QVERIFY(!c.card->cleanButton()->isEnabled());
        }
    }

    // Tapping the open category differs by layout: in the wide one the pane stays, in the narrow
    // one the tap closes it.
    void layouts()
    {
        Card wide(960);
        wide.scan({appCaches(), category("w1", 60 * MB)});
        // The layout is awaited, because it may settle only once the event loop has handled the
        // resize.
        QTRY_VERIFY(wide.card->wideLayout());
        QVERIFY(wide.card->pane());
        // Nothing was tapped yet: the scan itself opened the first category.
        QCOMPARE(wide.card->pane()->key(), QStringLiteral("app"));
        wide.card->tapCategory("app"); // stays open in the wide layout
        QCOMPARE(wide.card->openKey().value_or(QString()), QStringLiteral("app"));
        wide.card->tapCategory("w1");
        // A category without parts still fills the pane in the wide layout, with a sentence in
        // place of rows. The narrow layout shows no pane for it.
        QCOMPARE(wide.card->pane()->emptiesLine(),
                 QStringLiteral("Ticked, this empties it completely: 60 MB."));

        Card narrow(640);
        narrow.scan({appCaches(), category("w1", 60 * MB)});
        QTRY_VERIFY(!narrow.card->wideLayout());
        QVERIFY(narrow.card->pane()); // under the open row
        narrow.card->tapCategory("app");
        QVERIFY(!narrow.card->openKey());
        QVERIFY(!narrow.card->pane());
        narrow.card->summary()->chips().first()->tap();
        QCOMPARE(narrow.card->openKey().value_or(QString()), QStringLiteral("app"));
        narrow.card->tapCategory("w1"); // a category without parts opens no pane here
        QVERIFY(!narrow.card->pane());
    }

    // Names, descriptions and app names come from the engine, so tags in them must appear as typed
    // characters.
    void engineTextsShowAsTheyStand()
    {
        Card c;
        QJsonObject odd = category("odd", 9 * MB, QJsonArray{part("p", 9 * MB, "<i>App</i>")});
        odd.insert("name", "<b>Odd</b>");
        odd.insert("description", "<a href='x'>link</a>");
        c.scan({odd});
        c.card->openCategory("odd");
        // A QLabel left at its default format guesses from the text and would render these tags,
        // so each label has to be set to plain text.
        for (const QLabel *label : c.card->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(c.card->rowOf("odd")->noteText(), QStringLiteral("9 MB · quit <i>App</i> to clean"));
        QCOMPARE(c.card->summary()->chips().first()->entry().name, QStringLiteral("<b>Odd</b>"));
    }

    // Follows the focus chain over the places where one group hands over to the next: mode picker,
    // chips, category rows, parts pane, buttons. Rows are rebuilt or added after a scan, so the
    // order of creation alone does not settle this.
    void tabFollowsTheCard()
    {
        Card c;
        c.scan({appCaches(), category("w1", 60 * MB)});
        QWidget *deep = c.card->modePicker()->segment("deep");
        QCOMPARE(deep->nextInFocusChain(), c.card->summary()->chips().first());
        QWidget *firstTick = c.card->rowOf("app")->tickBox();
        QWidget *w = c.card->summary()->chips().last()->nextInFocusChain();
        QCOMPARE(w, firstTick);
        // The buttons come last, after the parts pane.
        QCOMPARE(c.card->rescanButton()->nextInFocusChain(), c.card->cleanButton());
        QWidget *before = c.card->rescanButton()->previousInFocusChain();
        // The first category is open after the scan and its parts are free, so the last row does
        // have a tick box to compare with.
        QCOMPARE(before, c.card->pane()->rows().last()->tickBox());
    }

    // Compares the row's address before and after. A row replaced by a new widget would start its
    // display afresh, so both a toggle and a complete reload have to reuse the one that exists for
    // the key.
    void rowsGlideInsteadOfRestarting()
    {
        Card c;
        c.scan({appCaches(), category("w1", 60 * MB)});
        junk::CategoryRow *row = c.card->rowOf("app");
        c.card->togglePart("app", "a");
        QCOMPARE(c.card->rowOf("app"), row); // the same row, updated in place
        testing::await(c.card->load());
        QCOMPARE(c.card->rowOf("app"), row);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included after it.
QTEST_MAIN(TestJunkCard)
#include "tst_junk_card.moc"
