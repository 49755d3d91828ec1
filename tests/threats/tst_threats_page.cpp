// The Threats page against the stand-in engine: bulk and single actions, their questions and toasts, checking
// again, exclusions, the lower sections and what a failed load leaves on screen.

#include "threat_test_kit.h"

#include "core/engine/status_controller.h"
#include "features/threats/threats_page.h"
#include "kit/widgets/focus_visible.h"

#include <QAction>
#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>

using namespace vantel;
using namespace kit_test;

namespace {

struct Rig
{
    testing::EngineFixture f;
    StatusController status{f.client.get()};
    std::unique_ptr<ThreatsPage> page;
    std::unique_ptr<ToastLog> toasts;

    // Lets the last answers of the page's background work arrive before the engine and its client go.
    ~Rig()
    {
        // Members are destroyed only after this body, so f and status are still alive while the
        // wait runs the event loop for 30 ms.
        page.reset();
        QTest::qWait(30);
    }
    explicit Rig(const QJsonObject &lists = {})
    {
        if (!lists.isEmpty())
            seed(f.url(), lists);
        page = std::make_unique<ThreatsPage>(&status);
        page->resize(900, 700);
        // The log holds only toasts shown after it was connected, so it is made before a test can
        // act on the page.
        toasts = std::make_unique<ToastLog>(page.get());
        page->show();
        QSignalSpy loaded(page.get(), &ThreatsPage::loaded);
        // A timeout only warns. The test goes on with a page that has not loaded, and its own
        // checks then fail.
        if (!loaded.wait(5000))
            qWarning("the page did not load");
    }
    // Tests note this number before an action and wait for it to grow by one. The page asks for
    // /status once after the requests of a run, which makes it a sign that those requests are
    // done.
    int statusPolls() const { return f.engine->count("GET", QStringLiteral("/status")); }
    // Gives the paths in the order of the log and still percent-encoded, which
    // anIdGoesIntoThePathAsOneSegment() depends on.
    QStringList posts(const QString &prefix) const
    {
        QStringList out;
        for (const auto &r : f.engine->requestLog())
            if (r.verb == "POST" && r.rawPath.startsWith(prefix))
                out << r.rawPath;
        return out;
    }
};

// A threat without an id adds an empty string, so the result is as long as the input.
QStringList idsOf(const QList<QJsonObject> &threats)
{
    QStringList out;
    for (const QJsonObject &t : threats)
        out << t.value(QStringLiteral("id")).toString();
    return out;
}

// The rows follow this order, so rows().at(2) is t3. The first two are malicious and share a
// folder; t3 is only suspicious and lies in another.
QJsonObject three()
{
    return QJsonObject{
        {QStringLiteral("threats"),
         QJsonArray{threat(QStringLiteral("t1"), QStringLiteral("/Users/sam/Downloads/a.exe")),
                    threat(QStringLiteral("t2"), QStringLiteral("/Users/sam/Downloads/b.exe")),
                    threat(QStringLiteral("t3"), QStringLiteral("/Users/sam/Desktop/c.exe"), false)}}};
}

} // namespace

// The tests that need a page build a fresh one, so lists and choices do not pass from one to the
// next. They do so through Rig, except failedFirstLoadOffersTryAgain(), which has to set its hook
// before the page begins to load.
class TestThreatsPage : public QObject
{
    Q_OBJECT

private slots:
    // A failure in the middle must not stop the run: t3 is still sent after t2 is refused. Of
    // three targets two succeed and share one toast, the refused one gets an error toast, and t2
    // is the only row left.
    void fixAllWithTheSecondFailing()
    {
        Rig rig(three());
        // The last value of a Hook bounds how many requests it answers. With 1, as in
        // failedFirstLoadOffersTryAgain(), a single request fails and the retry gets through; with
        // -1 it goes on answering.
        rig.f.engine->setHook(
            "POST", QStringLiteral("/threats/t2/quarantine"),
            standin::Hook{0, standin::Reply::error(409, QStringLiteral("The file is in use.")), -1});
        ThreatsPage &page = *rig.page;
        page.allTick()->click();
        QCOMPARE(page.allTick()->checkState(), Qt::Checked);
        QCOMPARE(page.fixAllButton()->label(), QStringLiteral("Fix 3"));
        const int polls = rig.statusPolls();
        rig.f.engine->clearLog();

        page.fixAllButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.statusPolls(), polls + 1, 5000);
        QCOMPARE(
            rig.posts(QStringLiteral("/threats/")),
            (QStringList{QStringLiteral("/threats/t1/quarantine"), QStringLiteral("/threats/t2/quarantine"),
                         QStringLiteral("/threats/t3/quarantine")}));
        // The toasts can come a little later than the /status request, hence a wait of their own.
        // The success toast comes before the error.
        QTRY_COMPARE(rig.toasts->toasts.size(), 2);
        QCOMPARE(rig.toasts->toasts.at(0).title, QStringLiteral("Fixed"));
        QCOMPARE(rig.toasts->toasts.at(0).message,
                 QStringLiteral("2 threats are locked away in Quarantine. You can restore from there."));
        QCOMPARE(rig.toasts->toasts.at(1).kind, ToastKind::Error);
        // The page appends the HTTP status in brackets to the engine's own text.
        QCOMPARE(rig.toasts->toasts.at(1).message, QStringLiteral("The file is in use. (409)"));
        // The choice is emptied even though t2 failed, so the button goes back from "Fix 3" to
        // "Fix all" while t2 is still listed.
        QVERIFY(page.chosen().isEmpty());
        QCOMPARE(idsOf(*page.openThreats()), QStringList{QStringLiteral("t2")});
        QCOMPARE(page.rows().size(), 1);
        QCOMPARE(page.headerTitle(), QStringLiteral("1 threat needs your decision"));
        QCOMPARE(page.fixAllButton()->label(), QStringLiteral("Fix all"));
        QVERIFY(!page.busy());
    }

    void everyFailureGivesOnlyTheErrorToast()
    {
        Rig rig(three());
        // The star matches a POST to any path, so all three quarantine requests fail. They are
        // gathered into one error toast, and no success toast appears for zero fixed threats.
        rig.f.engine->setHook("POST", QStringLiteral("*"),
                              standin::Hook{0, standin::Reply::error(500, QStringLiteral("No.")), -1});
        // Nothing is ticked, so the button acts on all open threats.
        rig.page->fixAllButton()->click();
        QTRY_VERIFY(!rig.page->busy() && rig.toasts->toasts.size() == 1);
        QCOMPARE(rig.toasts->toasts.first().kind, ToastKind::Error);
    }

    void choosingSomeAndAll()
    {
        Rig rig(three());
        ThreatsPage &page = *rig.page;
        QCOMPARE(page.allTick()->checkState(), Qt::Unchecked);
        // One tick out of three makes the upper box partly checked. The three buttons and the
        // header line count the chosen threats, and targets() narrows from all open threats to
        // these.
        page.rows().at(1)->tickBox()->click();
        QCOMPARE(page.allTick()->checkState(), Qt::PartiallyChecked);
        QCOMPARE(page.fixAllButton()->label(), QStringLiteral("Fix 1"));
        QCOMPARE(page.ignoreAllButton()->label(), QStringLiteral("Ignore 1"));
        QCOMPARE(page.checkButton()->label(), QStringLiteral("Check 1 again"));
        QCOMPARE(page.headerLine(), QStringLiteral("1 chosen"));
        QCOMPARE(idsOf(page.targets()), QStringList{QStringLiteral("t2")});
        // A click on the partly checked box chooses everything; the next click, from fully
        // checked, empties the choice.
        page.allTick()->click();
        QCOMPARE(page.allTick()->checkState(), Qt::Checked);
        page.allTick()->click();
        QVERIFY(page.chosen().isEmpty());
        QCOMPARE(page.fixAllButton()->label(), QStringLiteral("Fix all"));

        // A chosen threat that is gone after a reload leaves the choice.
        page.rows().at(0)->tickBox()->click();
        page.rows().at(2)->tickBox()->click();
        // Index 2 is t3, so the new list has lost t1, which was chosen, and t2, which was not.
        seed(rig.f.url(),
             QJsonObject{{QStringLiteral("threats"), QJsonArray{three()[QStringLiteral("threats")][2]}}});
        testing::await(page.load());
        // The choice follows ids and not positions: t3 was the third row and is now the first, yet
        // it stays chosen.
        QCOMPARE(page.chosen(), QStringList{QStringLiteral("t3")});
        QCOMPARE(page.headerLine(), QStringLiteral("1 chosen"));
    }

    void anIdGoesIntoThePathAsOneSegment()
    {
        // Unescaped, the slash in this id would split the path and the question mark would begin a
        // query. Encoded as one segment, the slash becomes %2F, the space %20 and the question
        // mark %3F, while the dots stay as they are.
        Rig rig(QJsonObject{{QStringLiteral("threats"),
                             QJsonArray{threat(QStringLiteral("../a b?"), QStringLiteral("/x/a.exe"))}}});
        const int polls = rig.statusPolls();
        rig.page->rows().at(0)->fixButton()->click();
        QTRY_COMPARE(rig.statusPolls(), polls + 1);
        QCOMPARE(rig.posts(QStringLiteral("/threats/")),
                 QStringList{QStringLiteral("/threats/..%2Fa%20b%3F/quarantine")});
        QVERIFY(rig.page->openThreats()->isEmpty());
    }

    void keyboardReachesEveryControlInScreenOrder()
    {
        Rig rig(three());
        ThreatsPage &page = *rig.page;
        // A widget takes the keyboard focus only in the active window, so without this the focus
        // checks below would not hold.
        QApplication::setActiveWindow(&page);
        page.allTick()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), page.allTick());
        const threats::ThreatRow *first = page.rows().at(0);
        // The header's buttons come first, then the controls of the first row. The tick box of the
        // second row ends the list to show that Tab goes straight from one row to the next.
        const QList<QWidget *> expected{
            page.fixAllButton(),    page.ignoreAllButton(),      page.checkButton(),  first->tickBox(),
            first->fixButton(),     first->ignoreButton(),       first->safeButton(), first->deleteButton(),
            first->detailsButton(), page.rows().at(1)->tickBox()};
        for (QWidget *next : expected) {
            // The key goes to whatever holds the focus, so each step builds on the one before and
            // the first wrong one fails at once.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // Space ticks the focused row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // The loop ended on the tick box of the second row, hence t2.
        QCOMPARE(page.chosen(), QStringList{QStringLiteral("t2")});
    }

    // A row fixed from the keyboard leaves; focus stays in the list, on the next row (never the window's first
    // control), and a click leaves no ring where a Tab shows one.
    void focusStaysInTheListWhenAFixedRowLeaves()
    {
        // Called before any focus moves, because the first question to showsFocusRing() is about
        // the very first click.
        kit::startFollowingFocus();
        Rig rig(three());
        ThreatsPage &page = *rig.page;
        QApplication::setActiveWindow(&page);
        QTest::mouseClick(page.rows().at(0)->detailsButton(), Qt::LeftButton);
        QVERIFY(!kit::showsFocusRing(page.rows().at(0)->detailsButton()));
        // Puts the focus one step before the target, so that it is the Tab below which reaches Fix
        // and brings up its ring.
        page.rows().at(1)->tickBox()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // to the second row's Fix
        QCOMPARE(QApplication::focusWidget(), page.rows().at(1)->fixButton());
        QVERIFY(kit::showsFocusRing(page.rows().at(1)->fixButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(page.rows().size(), 2);
        QWidget *list = page.findChild<QWidget *>(QStringLiteral("threatList"));
        // The focus widget can be null for a moment while the focused button goes away, so it is
        // tested before it is handed to isAncestorOf().
        QTRY_VERIFY(QApplication::focusWidget() && list->isAncestorOf(QApplication::focusWidget()));
        // With t2 gone the rows are t1 and t3, so index 1 is now t3, the row after the one that
        // left. The focus lands on its tick box and not on its Fix button.
        QCOMPARE(QApplication::focusWidget(), page.rows().at(1)->tickBox());
    }

    // The first two rows have nothing resolved: a single remaining threat gets a sentence of its
    // own, other counts the general one. The last two have some resolved, with and without threats
    // left over, and switch between "is a threat" and "are threats".
    void recheckMessages_data()
    {
        QTest::addColumn<int>("resolved");
        QTest::addColumn<int>("still");
        QTest::addColumn<QString>("message");
        QTest::newRow("0 1") << 0 << 1 << QStringLiteral("Checked again: it is still a threat.");
        QTest::newRow("0 0") << 0 << 0 << QStringLiteral("Checked again: all 0 are still threats.");
        QTest::newRow("1 3") << 1 << 3
                             << QStringLiteral("1 no longer is a threat. 3 still need your decision.");
        // With nothing left over the second sentence is dropped but the space before it stays. The
        // comparison is exact, so the blank at the end belongs to the expected text.
        QTest::newRow("2 0") << 2 << 0 << QStringLiteral("2 no longer are threats. ");
    }
    void recheckMessages()
    {
        QFETCH(int, resolved);
        QFETCH(int, still);
        QFETCH(QString, message);
        Rig rig(three());
        // The answer is fixed by the row and need not fit the two ids that are sent: 1 and 3 make
        // four. The message is therefore built from the answer's numbers, not from the choice.
        rig.f.engine->setHook(
            "POST", QStringLiteral("/threats/recheck"),
            standin::Hook{0,
                          standin::Reply::json(QJsonObject{{QStringLiteral("resolved"), resolved},
                                                           {QStringLiteral("still_threats"), still}}),
                          -1});
        // Ticked against the order of the rows, t3 before t1, so that the check of the sent ids
        // can tell the order of choosing from the order on screen.
        rig.page->rows().at(2)->tickBox()->click();
        rig.page->rows().at(0)->tickBox()->click();
        const int polls = rig.statusPolls();
        rig.page->checkButton()->click();
        // No event loop runs between the click and these checks, so the page has to enter the
        // checking state within the click itself and not when the answer comes.
        QVERIFY(rig.page->checking());
        QCOMPARE(rig.page->checkButton()->shownLabel(), QStringLiteral("Checking…"));
        QVERIFY(rig.page->checkButton()->busy());
        QTRY_COMPARE(rig.statusPolls(), polls + 1);
        // The /status request can be seen before the page has left the checking state, so that is
        // awaited separately.
        QTRY_VERIFY(!rig.page->checking());
        QCOMPARE(rig.toasts->toasts.size(), 1);
        QCOMPARE(rig.toasts->toasts.first().message, message);
        QCOMPARE(rig.toasts->toasts.first().title, QStringLiteral("Checked"));
        QCOMPARE(rig.toasts->toasts.first().kind, ToastKind::Info);
        // The ids go in the order they were chosen.
        const auto log = rig.f.engine->requestLog();
        auto sent = std::find_if(log.cbegin(), log.cend(), [](const auto &r) {
            return r.rawPath == QLatin1String("/threats/recheck");
        });
        // QVERIFY leaves the function when nothing was found, which keeps the end iterator from
        // being dereferenced below.
        QVERIFY(sent != log.cend());
        QCOMPARE(QJsonDocument::fromJson(sent->body).object().value(QStringLiteral("ids")).toArray(),
                 (QJsonArray{QStringLiteral("t3"), QStringLiteral("t1")}));
    }

    // One target is named by its file in the question, several by their number. The danger column
    // tells whether the action button has the Danger ink, which of these actions only delete has.
    void singleActionsAskFirst_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("danger");
        QTest::addColumn<QString>("toast");
        QTest::newRow("ignore one") << QStringLiteral("ignore") << 1 << QStringLiteral("Ignore a.exe?")
                                    << false << QStringLiteral("1 ignored for now.");
        QTest::newRow("trust one") << QStringLiteral("allow") << 1 << QStringLiteral("Trust a.exe?") << false
                                   << QStringLiteral("Vantel won't warn about it again.");
        QTest::newRow("trust two") << QStringLiteral("allow") << 2 << QStringLiteral("Trust 2 threats?")
                                   << false << QStringLiteral("Vantel won't warn about them again.");
        QTest::newRow("delete one") << QStringLiteral("delete") << 1 << QStringLiteral("Delete a.exe?")
                                    << true << QStringLiteral("1 deleted.");
    }
    void singleActionsAskFirst()
    {
        QFETCH(QString, action);
        QFETCH(int, count);
        QFETCH(QString, title);
        QFETCH(bool, danger);
        QFETCH(QString, toast);
        Rig rig(three());
        ThreatsPage &page = *rig.page;
        // Takes the first open threats: t1 alone, or t1 and t2 when count is 2.
        const QList<QJsonObject> targets = page.openThreats()->mid(0, count);

        // Cancel sends nothing.
        auto first = page.apply(targets, action);
        answer(&page, Answer::Cancel);
        testing::await(std::move(first));
        QVERIFY(rig.posts(QStringLiteral("/threats/")).isEmpty());

        // Ticks t3, which is not among the targets, so that there is a choice to be emptied at the
        // end.
        page.rows().at(2)->tickBox()->click();
        const int polls = rig.statusPolls();
        auto second = page.apply(targets, action);
        bool red = false;
        const auto shown = answer(&page, Answer::Yes, &red);
        testing::await(std::move(second));
        QCOMPARE(shown.first, title);
        QCOMPARE(red, danger);
        // One request goes out for each target, so "trust two" sends two, while the run still
        // gives a single toast and a single /status request.
        QCOMPARE(rig.posts(QStringLiteral("/threats/")).size(), count);
        // Compares the whole list, so a toast from the cancelled first run would fail here too.
        QCOMPARE(rig.toasts->messages(), QStringList{toast});
        QCOMPARE(rig.statusPolls(), polls + 1);
        // Acting on one row empties the choice of the others too.
        QVERIFY(page.chosen().isEmpty());
        QCOMPARE(page.openThreats()->size(), 3 - count);
    }

    void rowButtonsAndMenu()
    {
        QJsonObject lists = three();
        QJsonArray threats = lists[QStringLiteral("threats")].toArray();
        // This one threat covers two cases: with nullopt the helper leaves the name out
        // altogether, and the file lies directly in the root.
        threats.append(threat(QStringLiteral("t4"), QStringLiteral("/root.bin"), false, std::nullopt));
        lists[QStringLiteral("threats")] = threats;
        Rig rig(lists);
        threats::ThreatRow *row = rig.page->rows().at(0);
        QStringList items;
        for (QAction *a : row->safeMenu()->actions())
            items << a->text();
        QCOMPARE(items,
                 (QStringList{QStringLiteral("Trust this exact file"), QStringLiteral("Exclude its folder"),
                              QStringLiteral("Never report \"EICAR-Test-File\"")}));

        // No name: the fall-back texts, "-" for the detection, and no "Never report"; a file in the root
        // offers no folder exclusion.
        threats::ThreatRow *bare = rig.page->rows().at(3);
        QCOMPARE(bare->explanationText(), QStringLiteral("Suspicious: unknown threat"));
        QCOMPARE(bare->safeMenu()->actions().size(), 1);
        bare->detailsButton()->click();
        QCOMPARE(bare->detailsButton()->label(), QStringLiteral("Hide details"));
        QCOMPARE(bare->shownDetails().first(), qMakePair(QStringLiteral("Detected as"), QStringLiteral("-")));
        // The found time 2026-03-07T09:05:00 is shown with the day first, without leading zeros
        // and on a twelve-hour clock. The source "realtime" becomes "real-time protection".
        QCOMPARE(bare->shownDetails().last().second, QStringLiteral("7/3 9:05 AM by real-time protection"));

        // Excluding the folder asks, then sends the folder with scope "all".
        row->safeMenu()->actions().at(1)->trigger();
        const auto shown = answer(rig.page.get(), Answer::Yes);
        QCOMPARE(shown.first, QStringLiteral("Exclude this folder?"));
        QVERIFY(shown.second.contains(QStringLiteral("/Users/sam/Downloads")));
        // Waiting for the toast ensures that the request has been sent before the log is read.
        QTRY_COMPARE(rig.toasts->messages(),
                     QStringList{QStringLiteral("Excluded. Manage exclusions in Settings.")});
        const auto log = rig.f.engine->requestLog();
        auto sent =
            std::find_if(log.cbegin(), log.cend(), [](const auto &r) { return r.rawPath == "/exclusions"; });
        QVERIFY(sent != log.cend());
        QCOMPARE(QJsonDocument::fromJson(sent->body).object(),
                 (QJsonObject{{QStringLiteral("type"), QStringLiteral("path")},
                              {QStringLiteral("value"), QStringLiteral("/Users/sam/Downloads")},
                              {QStringLiteral("scope"), QStringLiteral("all")}}));

        // While a run is busy the row's actions and the header's are off; details still work.
        rig.page->rows().at(1)->fixButton()->click();
        // Fix asks no question, so the page is already busy when click() returns.
        QVERIFY(rig.page->busy());
        QVERIFY(rig.page->rows().at(1)->fixButton()->busy());
        QCOMPARE(rig.page->rows().at(1)->fixButton()->shownLabel(), QStringLiteral("Fixing…"));
        QVERIFY(!rig.page->rows().at(0)->deleteButton()->isEnabled());
        QVERIFY(!rig.page->fixAllButton()->isEnabled());
        QVERIFY(!rig.page->clearHistoryButton()->isEnabled());
        QVERIFY(rig.page->rows().at(0)->detailsButton()->isEnabled());
        // Lets the run finish, so that the Rig is not torn down in the middle of it.
        QTRY_VERIFY(!rig.page->busy());
    }

    void markupIsShownAsText()
    {
        // The last slash stands before the first tag, so the file name is everything after it,
        // tags and ampersand included.
        const QString path = QStringLiteral("/Users/sam/<b>bold & <i>x.exe");
        QJsonObject t = threat(QStringLiteral("t1"), path, true, QStringLiteral("<b>Name</b>"));
        Rig rig(QJsonObject{{QStringLiteral("threats"), QJsonArray{t}}});
        threats::ThreatRow *row = rig.page->rows().at(0);
        QCOMPARE(row->nameText(), QStringLiteral("<b>bold & <i>x.exe"));
        QCOMPARE(row->pathText(), path);
        row->detailsButton()->click();
        // Goes through the labels of the row with its details open. Text with an angle bracket
        // must be in a plain text label, because Qt's automatic format could take it for markup.
        for (QLabel *label : row->findChildren<QLabel *>()) {
            if (label->text().contains(QLatin1Char('<')))
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        // A tool tip has no text format to set, and Qt renders text that looks like markup as rich
        // text, so the characters have to be escaped in the tool tip itself.
        QVERIFY(row->findChild<QLabel *>(QStringLiteral("threatName"))
                    ->toolTip()
                    .contains(QStringLiteral("&lt;b&gt;")));
        QCOMPARE(row->safeMenu()->actions().last()->text(), QStringLiteral("Never report \"<b>Name</b>\""));

        // The task is left waiting so that the open dialog can be looked at. The dialog has to be
        // closed before the await below, since the task ends only once its question is gone.
        auto asking = rig.page->apply({t}, QStringLiteral("delete"));
        auto *dialog = openDialog(rig.page.get());
        QVERIFY(dialog);
        auto *title = dialog->findChild<QLabel *>(QStringLiteral("confirmTitle"));
        QCOMPARE(title->text(), QStringLiteral("Delete <b>bold & <i>x.exe?"));
        QCOMPARE(title->textFormat(), Qt::PlainText);
        dialog->close();
        testing::await(std::move(asking));
    }

    void allClearAndSections()
    {
        QJsonArray history;
        // More entries than the page lists: the statistic counts all 45, while the rows stop at
        // kHistoryRows. Only the last one, number 44, has a different status, so its place among
        // the rows tells the order.
        for (int i = 0; i < 45; ++i)
            history.append(QJsonObject{{QStringLiteral("status"),
                                        i == 44 ? QStringLiteral("vanished") : QStringLiteral("quarantined")},
                                       {QStringLiteral("path"), QStringLiteral("/tmp/f%1.bin").arg(i)},
                                       {QStringLiteral("found_at"), QStringLiteral("2026-03-07T21:30:00")}});
        // Twenty characters long, so that the title for an entry without paths can show the cut:
        // the first twelve and an ellipsis.
        const QString sha = QStringLiteral("0123456789abcdef0123");
        // The three entries differ in their paths: several, one and none.
        QJsonArray trusted{
            QJsonObject{{QStringLiteral("sha256"), QStringLiteral("ff")},
                        {QStringLiteral("paths"),
                         QJsonArray{QStringLiteral("/a/one.app"), QStringLiteral("/b/one.app"),
                                    QStringLiteral("/c/one.app")}},
                        {QStringLiteral("added_at"), QStringLiteral("2026-03-07T09:05:00")}},
            QJsonObject{{QStringLiteral("sha256"), QStringLiteral("ee")},
                        {QStringLiteral("paths"), QJsonArray{QStringLiteral("/a/two.app")}},
                        {QStringLiteral("added_at"), QStringLiteral("2026-03-07T09:05:00")}},
            QJsonObject{{QStringLiteral("sha256"), sha}, {QStringLiteral("added_at"), QStringLiteral("x")}}};
        Rig rig(QJsonObject{{QStringLiteral("threats"), QJsonArray{}},
                            {QStringLiteral("history"), history},
                            {QStringLiteral("trusted"), trusted}});
        ThreatsPage &page = *rig.page;
        // History and trusted files do not stand in the way of the all-clear; only the list of
        // open threats is empty here.
        QVERIFY(page.allClearShown());
        QCOMPARE(page.statTexts(),
                 (QStringList{QStringLiteral("45 threats stopped"), QStringLiteral("3 files you trust")}));

        const auto rows = page.trustedRows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0)->title(), QStringLiteral("one.app"));
        // The first path is shown and the others are counted, so three paths give "+2 more
        // copies". With a single path, as in the next row, that part is left out.
        QCOMPARE(rows.at(0)->line(), QStringLiteral("/a/one.app · +2 more copies · trusted 7/3 9:05 AM"));
        QCOMPARE(rows.at(1)->line(), QStringLiteral("/a/two.app · trusted 7/3 9:05 AM"));
        QCOMPARE(rows.at(2)->title(), QStringLiteral("0123456789ab…"));
        // The added_at value "x" is not a date, so no time follows the word.
        QCOMPARE(rows.at(2)->line(), QStringLiteral("trusted "));

        // The stand-in sends the history newest first: the unfamiliar status leads, shown with its found
        // time.
        const auto lines = page.historyRows();
        QCOMPARE(lines.size(), ThreatsPage::kHistoryRows);
        QCOMPARE(lines.first()->note(), QStringLiteral("File no longer there · 7/3 9:30 PM"));
        QCOMPARE(lines.at(1)->note(), QStringLiteral("In quarantine · 7/3 9:30 PM"));

        // Untrusting asks; a dismissed question sends nothing.
        rows.at(1)->untrustButton()->click();
        QCOMPARE(answer(&page, Answer::Close).first, QStringLiteral("Stop trusting two.app?"));
        // A request sent by mistake would arrive only after a moment, so the loop runs for 50 ms
        // before the count is expected to be zero.
        QTest::qWait(50);
        QCOMPARE(rig.f.engine->count("DELETE", QStringLiteral("/trusted/ee")), 0);
        const int polls = rig.statusPolls();
        rows.at(1)->untrustButton()->click();
        answer(&page, Answer::Yes);
        QTRY_COMPARE(rig.statusPolls(), polls + 1);
        QCOMPARE(rig.f.engine->count("DELETE", QStringLiteral("/trusted/ee")), 1);
        QCOMPARE(rig.toasts->messages(), QStringList{QStringLiteral("two.app is no longer trusted.")});

        // Clearing the blocked entries asks nothing; clearing the history asks and reports the engine's
        // count.
        QVERIFY(page.blockedShown());
        page.clearBlockedButton()->click();
        QTRY_VERIFY(!page.blockedShown());
        QCOMPARE(rig.f.engine->count("POST", QStringLiteral("/guards/clear")), 1);
        QCOMPARE(rig.toasts->messages().last(), QStringLiteral("Cleared 3 entries."));
        page.clearHistoryButton()->click();
        QCOMPARE(answer(&page, Answer::Yes).first, QStringLiteral("Clear old threats?"));
        QTRY_VERIFY(!page.historyShown());
        QCOMPARE(rig.toasts->messages().last(), QStringLiteral("Cleared 45 old entries."));
        // Still just one more than before the untrusting: clearing the blocked entries or the
        // history does not ask for the status again.
        QCOMPARE(rig.statusPolls(), polls + 1);
    }

    void blockedEntries()
    {
        Rig rig;
        const auto lines = rig.page->blockedRows();
        // The stand-in's entries, newest first: a paused credential read, then an attack, then a staged copy.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0)->title(), QStringLiteral("helperd tried to read Chrome passwords"));
        QCOMPARE(lines.at(0)->tip(), QStringLiteral("/private/tmp/helperd"));
        // Only the beginning is compared, because the time of the entry follows it.
        QVERIFY(lines.at(0)->note().startsWith(QStringLiteral("Waiting for you · ")));
        QCOMPARE(lines.at(0)->ink(), cards::Ink::Warning);
        QCOMPARE(lines.at(1)->title(), QStringLiteral("Script downloaded and ran a program"));
        QCOMPARE(lines.at(1)->tip(),
                 QStringLiteral("osascript: fetched a file from the internet and started it"));
        QCOMPARE(lines.at(2)->title(), QStringLiteral("Copy of saved passwords deleted"));
        QCOMPARE(lines.at(2)->ink(), cards::Ink::Success);
        // Calls the helper directly with values that the three entries above do not have. An
        // unknown action reads as "Reported", and a time that cannot be parsed leaves nothing
        // after the dot.
        QCOMPARE(threats::blockedLine(
                     {QStringLiteral("attack"), QJsonObject{{QStringLiteral("action"), QStringLiteral("x")},
                                                            {QStringLiteral("at"), QStringLiteral("soon")}}}),
                 QStringLiteral("Reported · "));
    }

    void failedFirstLoadOffersTryAgain()
    {
        testing::EngineFixture f;
        f.engine->setHook(
            "GET", QStringLiteral("/threats"),
            standin::Hook{0, standin::Reply::error(503, QStringLiteral("The engine is busy.")), 1});
        StatusController status(f.client.get());
        ThreatsPage page(&status);
        QSignalSpy loaded(&page, &ThreatsPage::loaded);
        // The signal is sent after a failed load as well, so one spy serves both the failure and
        // the retry.
        QVERIFY(loaded.wait(5000));
        QCOMPARE(page.centreMessage(), QStringLiteral("The engine is busy. (503)"));
        // The page is never shown here, so isVisible() would be false for its children.
        // isVisibleTo() tells whether the button would show along with the page.
        QVERIFY(page.retryButton()->isVisibleTo(&page));
        page.retryButton()->click();
        QVERIFY(loaded.wait(5000));
        QVERIFY(page.centreMessage().isEmpty());
        QCOMPARE(page.rows().size(), 2);

        // A later failed load keeps the lists.
        f.engine->setHook(
            "GET", QStringLiteral("/threats"),
            standin::Hook{0, standin::Reply::error(503, QStringLiteral("The engine is busy.")), 1});
        // The same error as before, but now there are lists to keep: the rows stay and the error
        // does not take the centre of the page.
        testing::await(page.load());
        QCOMPARE(page.rows().size(), 2);
        QVERIFY(page.centreMessage().isEmpty());
    }

    // Both kinds of slash separate, and the last one decides: "C:\\Users\\a.exe" splits into
    // "C:\\Users" and "a.exe".
    void pathHelpers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("root");
        QTest::newRow("nested") << "/Users/sam/a.exe"
                                << "a.exe"
                                << "/Users/sam" << false;
        // Cutting at the only slash would leave an empty folder, so the slash itself is expected
        // as the root.
        QTest::newRow("in root") << "/a.exe"
                                 << "a.exe"
                                 << "/" << true;
        // Unlike the plain root, a drive loses its separator, and "C:" alone counts as a root
        // folder.
        QTest::newRow("drive root") << "C:\\a.exe"
                                    << "a.exe"
                                    << "C:" << true;
        QTest::newRow("windows") << "C:\\Users\\a.exe"
                                 << "a.exe"
                                 << "C:\\Users" << false;
        // Without a separator the whole text is the name. The empty folder counts as root too.
        QTest::newRow("bare") << "a.exe"
                              << "a.exe"
                              << "" << true;
        // Nothing follows the last separator, so the name is empty and the folder is the path
        // without its final slash.
        QTest::newRow("ends in separator") << "/Users/sam/"
                                           << ""
                                           << "/Users/sam" << false;
    }
    void pathHelpers()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QFETCH(bool, root);
        QCOMPARE(threats::fileName(path), name);
        QCOMPARE(threats::folderOf(path), folder);
        // isRootFolder() takes a folder and not a file path, so it is given the result of
        // folderOf().
        QCOMPARE(threats::isRootFolder(threats::folderOf(path)), root);
    }
};

// The page is made of widgets, which need the QApplication that this macro sets up.
QTEST_MAIN(TestThreatsPage)
#include "tst_threats_page.moc"
