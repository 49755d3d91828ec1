// The uninstaller card against the stand-in engine over loopback HTTP: order, status lines, "Show all", the
// uninstall and leftovers flow with its requests, the removal page, the preinstalled apps, and a failed first
// load that tries again.

#include "cleanup_test_kit.h"

#include "features/cleanup/uninstaller_card.h"
#include "kit/page/segmented_choice.h"
#include "kit/widgets/feature_card.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>

using namespace vantel;
using namespace cleanuptest;
using cards::ActionButton;
using cards::Ink;

namespace {

// One card wired to its own engine. The fixture is declared first so that it is destroyed last:
// the card works through the fixture's client and must be gone before it.
struct Rig
{
    testing::EngineFixture f;
    std::unique_ptr<UninstallerCard> card;
    std::unique_ptr<cardtest::Toasts> toasts;

    explicit Rig(const QJsonObject &state = {}, bool waitForList = true)
    {
        // The state has to be in the engine before the card exists, since the card asks for its
        // list on its own. Without a state the engine keeps its own sample programs.
        if (!state.isEmpty())
            seed(f.url(), state);
        // Cleared after seeding and before the card is built, so the log holds the card's requests
        // and not the seeding.
        f.engine->clearLog();
        card = std::make_unique<UninstallerCard>(f.client.get());
        // A short interval lets a retry happen well within the time limits of the tests.
        card->setRetryInterval(std::chrono::milliseconds(100));
        card->resize(760, 900);
        toasts = std::make_unique<cardtest::Toasts>(card.get());
        card->show();
        if (waitForList)
            if (!QTest::qWaitFor([this] { return card->loaded(); }, 5000))
                qWarning("the programs did not arrive");
    }
    // Every program as a row (the stand-in has more than the first ten).
    Rig &expanded()
    {
        // Tests that look up a program by id call this first, so that its row is there wherever
        // the sort order puts it.
        card->setExpanded(true);
        return *this;
    }
    ~Rig()
    {
        // The card goes while the client and engine still live, and the short wait lets the event
        // loop finish what the card left pending before the fixture is torn down.
        card.reset();
        QTest::qWait(30);
    }
    // The dialog appears only after the uninstall and the search for leftovers have been answered,
    // so this polls for up to five seconds. Hidden dialogs are passed over. The result is null on
    // a timeout, so callers check it before use.
    LeftoversDialog *leftoversDialog() const
    {
        LeftoversDialog *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (auto *d : card->window()->findChildren<LeftoversDialog *>())
                    if (d->isVisible())
                        found = d;
                return found != nullptr;
            },
            5000);
        return found;
    }
};

// Sizes rise by one MiB per program, from 1 MiB for p0 to 30 MiB for p29, so no two are equal. The
// shift is done in int, which holds up to n = 2047.
QJsonArray numbered(int n)
{
    QJsonArray out;
    for (int i = 0; i < n; ++i)
        out.append(program(QStringLiteral("p%1").arg(i), QStringLiteral("Program %1").arg(i), (i + 1) << 20));
    return out;
}

// Takes the object by value, so the caller's program stays as it was and one base can serve
// several rows. Calls can be nested to set several keys; a key already there is replaced.
QJsonObject with(QJsonObject p, const char *key, const QJsonValue &value)
{
    p.insert(QLatin1String(key), value);
    return p;
}

} // namespace

class TestUninstallerCard : public QObject
{
    Q_OBJECT

private slots:
    // Ten is the limit itself and needs no button; eleven is the smallest list that hides a row
    // and so the first that does.
    void showAll_data()
    {
        QTest::addColumn<int>("programs");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("button");
        QTest::newRow("ten") << 10 << 10 << false;
        QTest::newRow("eleven") << 11 << 10 << true;
        QTest::newRow("thirty") << 30 << 10 << true;
    }
    void showAll()
    {
        QFETCH(int, programs);
        QFETCH(int, rows);
        QFETCH(bool, button);
        Rig rig({{"programs", numbered(programs)}, {"bloatware", QJsonArray{}}});
        QCOMPARE(rig.card->rowNames().size(), rows);
        QCOMPARE(rig.card->moreButton()->isVisibleTo(rig.card.get()), button);
        // With ten programs nothing is hidden, so there is nothing to expand or collapse.
        if (!button)
            return;
        // The label gives the size of the whole list and not of the hidden part: 11 for eleven
        // programs, not 1.
        QCOMPARE(rig.card->moreButton()->shownLabel(), QStringLiteral("Show all %1").arg(programs));
        rig.card->moreButton()->click();
        QCOMPARE(rig.card->rowNames().size(), programs);
        QCOMPARE(rig.card->moreButton()->shownLabel(), QStringLiteral("Show fewer"));
        rig.card->moreButton()->click();
        QCOMPARE(rig.card->rowNames().size(), 10);
        // While a search text is entered every match shows and the button hides.
        QTest::keyClicks(rig.card->searchField(), QStringLiteral("program"));
        // The list was collapsed just before, so the full count comes from the search alone. Every
        // name begins with "Program", so the lower-case text also shows that case is ignored.
        QCOMPARE(rig.card->rowNames().size(), programs);
        QVERIFY(!rig.card->moreButton()->isVisibleTo(rig.card.get()));
    }

    // The rows pin down which line wins: any unwanted program outranks trials, and any trial
    // outranks the plain count and size. The count in a line covers just the kind it names.
    void statusLine_data()
    {
        QTest::addColumn<QJsonArray>("programs");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("ink");
        // Sizes of 1, 2 and 3 MiB add up to the 6 MB of the plain line.
        const QJsonObject a = program("a", "Alpha", 1 << 20);
        const QJsonObject b = program("b", "Beta", 2 << 20);
        const QJsonObject c = program("c", "Gamma", 3 << 20);
        QTest::newRow("plain") << QJsonArray{a, b, c} << "3 programs using 6 MB" << int(Ink::Muted);
        QTest::newRow("one program") << QJsonArray{a} << "1 programs using 1 MB" << int(Ink::Muted);
        QTest::newRow("one trial") << QJsonArray{with(a, "trialware", true), b}
                                   << "1 trial app the PC maker added" << int(Ink::Warning);
        QTest::newRow("two trials") << QJsonArray{with(a, "trialware", true), with(b, "trialware", true), c}
                                    << "2 trial apps the PC maker added" << int(Ink::Warning);
        // The text "yes" is not the JSON value true, so the program counts as an ordinary one and
        // the plain line stays.
        QTest::newRow("trial must be true")
            << QJsonArray{with(a, "trialware", "yes")} << "1 programs using 1 MB" << int(Ink::Muted);
        // Two trials against one unwanted program: the kind decides, not the larger number.
        QTest::newRow("one unwanted among trials")
            << QJsonArray{with(a, "trialware", true), with(b, "pup", "shows ads"), with(c, "trialware", true)}
            << "1 unwanted program found" << int(Ink::Danger);
        QTest::newRow("two unwanted") << QJsonArray{with(a, "pup", "x"), with(b, "pup", "y")}
                                      << "2 unwanted programs found" << int(Ink::Danger);
    }
    void statusLine()
    {
        QFETCH(QJsonArray, programs);
        QFETCH(QString, status);
        QFETCH(int, ink);
        Rig rig({{"programs", programs}, {"bloatware", QJsonArray{}}});
        QCOMPARE(rig.card->statusText(), status);
        // The card's own value and the label on screen are compared separately, so a status that
        // was worked out but not shown is caught.
        QCOMPARE(rig.card->card()->statusText()->text(), status);
        QCOMPARE(int(rig.card->statusInk()), ink);
        QVERIFY(!rig.card->loadingBar()->isVisibleTo(rig.card.get()));
    }

    // By size the last three are Zeta with 9 MiB, alpha with 5 and Mid with 2. Pup has one byte
    // and the oldest date, so its first place can't come from the sort key.
    void order_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("names");
        // Unwanted first, then trial, then by the chosen key; a missing date comes last.
        QTest::newRow("biggest") << "size"
                                 << "" << QStringList{"Pup", "Trial", "Zeta", "alpha", "Mid"};
        // Mid is from 2025 and Zeta from 2024; alpha has no date and would otherwise have no
        // defined place.
        QTest::newRow("newest") << "date"
                                << "" << QStringList{"Pup", "Trial", "Mid", "Zeta", "alpha"};
        // Compared without regard to case: by character code the lower-case alpha would come after
        // Zeta.
        QTest::newRow("a to z") << "name"
                                << "" << QStringList{"Pup", "Trial", "alpha", "Mid", "Zeta"};
        // "ACME" finds both "ACME" and "Acme Inc". Trial stays ahead of alpha although it is
        // smaller, so the ranking holds in a filtered list too.
        QTest::newRow("publisher, any case") << "size"
                                             << "ACME" << QStringList{"Trial", "alpha"};
        // A single program has to match the whole text. Mid matches "mid" and others match "acme",
        // but none matches both.
        QTest::newRow("name and publisher") << "size"
                                            << "mid acme" << QStringList{};
        // Here the name alpha and the publisher Acme Inc belong to the same program, so the text
        // is found across the two fields.
        QTest::newRow("both in one text") << "size"
                                          << "alpha acme" << QStringList{"alpha"};
    }
    void order()
    {
        QFETCH(QString, sort);
        QFETCH(QString, search);
        QFETCH(QStringList, names);
        // Trial carries an empty "pup" text, which must not count as unwanted. If it did, Trial
        // with 1 MiB would come before Pup with one byte in the "biggest" row. Pup is also a
        // trial, and the unwanted rank wins.
        const QJsonArray programs{
            program("m", "Mid", 2 << 20, "2025-06-01"),
            program("z", "Zeta", 9 << 20, "2024-01-01"),
            program("a", "alpha", 5 << 20, QString(), "Acme Inc"),
            with(with(program("t", "Trial", 1 << 20, "2020-01-01", "ACME"), "trialware", true), "pup", ""),
            with(with(program("p", "Pup", 1, "2019-01-01"), "pup", "shows ads"), "trialware", true),
        };
        Rig rig({{"programs", programs}, {"bloatware", QJsonArray{}}});
        rig.card->sortChoice()->segment(sort)->click();
        rig.card->searchField()->setText(search);
        QCOMPARE(rig.card->rowNames(), names);
    }

    // A program both unwanted and trial ranks as unwanted with one badge; its tile stays in the warning role.
    void rowShowsBadgesAndSubtitle()
    {
        // The tags in the name must appear as typed; a label that read them as rich text would
        // show a bold Helper instead.
        QJsonObject both =
            with(with(program("x", "<b>Helper</b>", 3 << 20, "2024-05-01", "Shady Ltd"), "pup", "shows ads"),
                 "trialware", true);
        both.insert("protected_removal",
                    QJsonObject{{"vendor", "Shady"}, {"url", "https://shady.example/rm"}});
        Rig rig({{"programs", QJsonArray{both, program("y", "Plain", 0)}}, {"bloatware", QJsonArray{}}});
        QWidget *row = rig.card->rowOf("x");
        QVERIFY(row);
        QCOMPARE(cardtest::texts(row, "programName"), QStringList{"<b>Helper</b>"});
        QCOMPARE(cardtest::texts(row, "programBadge"), QStringList{"UNWANTED"});
        // The parts keep a fixed order: the reason it is unwanted, the protection note, the
        // publisher, the date.
        QCOMPARE(cardtest::texts(row, "programSubtitle"),
                 QStringList{"Unwanted: it shows ads · Protects itself from being uninstalled · Shady Ltd · "
                             "installed 2024-05-01"});
        QCOMPARE(cardtest::texts(row, "programSize"), QStringList{"3 MB"});
        QCOMPARE(row->findChild<cards::IconTile *>("programTile")->ink(), Ink::Warning);
        // The second label uses the vendor from protected_removal, "Shady", and not the publisher
        // "Shady Ltd".
        QCOMPARE(cardtest::buttonLabels(row), (QStringList{"Uninstall", "Shady's remover"}));
        // No size, no subtitle parts, no badge.
        QWidget *plain = rig.card->rowOf("y");
        // Program y was given a size of 0, which leaves the size text out instead of showing a
        // zero.
        QVERIFY(cardtest::texts(plain, "programSubtitle").isEmpty());
        QVERIFY(cardtest::texts(plain, "programSize").isEmpty());
        QVERIFY(cardtest::texts(plain, "programBadge").isEmpty());
        QVERIFY(cardtest::allPlain(rig.card.get()));
    }

    // Uninstall after a question, then the leftovers: the dialog starts with every one ticked; the chosen
    // ones go and the program leaves the list.
    void uninstallAndLeftovers()
    {
        Rig rig;
        rig.expanded();
        // Holds back the next uninstall answer by 200 ms, once. Without the delay the busy state
        // could be over before the checks below see it.
        rig.f.engine->setHook("POST", QStringLiteral("/speed/programs/uninstall"), standin::Hook{200, {}, 1});
        rig.card->buttonOf("org.videolan.vlc", "uninstall")->click();
        cards::ConfirmDialog *question = cardtest::openDialog(rig.card.get());
        QVERIFY(question);
        QCOMPARE(question->title(), QStringLiteral("Uninstall VLC?"));
        QCOMPARE(question->text(),
                 QStringLiteral("VLC moves to the Trash, where Put Back can return it. Then Vantel "
                                "looks for the settings and data it left in your Library."));
        QCOMPARE(question->actionButton()->label(), QStringLiteral("Uninstall"));
        question->actionButton()->click();
        // While the request for it runs, the program's buttons take no presses.
        QTRY_VERIFY_WITH_TIMEOUT(rig.card->busy("org.videolan.vlc"), 2000);
        QVERIFY(!rig.card->buttonOf("org.videolan.vlc", "uninstall")->isEnabled());
        // The lock is per program: Spotify can still be uninstalled while VLC is under way.
        QVERIFY(rig.card->buttonOf("com.spotify.client", "uninstall")->isEnabled());

        LeftoversDialog *dialog = rig.leftoversDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("VLC left these behind"));
        QCOMPARE(dialog->note(), QStringLiteral("They go to the Trash, so you can get them back."));
        // Everything found starts out ticked, so removing all of it takes one press.
        QCOMPARE(dialog->chosen(), dialog->paths());
        QCOMPARE(dialog->paths().size(), 3);
        QCOMPARE(dialog->removeButton()->label(), QStringLiteral("Remove 3"));
        // Meanwhile the row offers "Find leftovers", disabled while the flow runs.
        QVERIFY(rig.card->buttonOf("org.videolan.vlc", "findLeftovers"));
        QVERIFY(!rig.card->buttonOf("org.videolan.vlc", "findLeftovers")->isEnabled());
        // Copied now because the expected request further down needs the paths after the dialog
        // has closed.
        const QStringList found = dialog->paths();
        // Unticking the middle one of three leaves a gap, so the request must carry the first and
        // third path and not simply the first two.
        dialog->setTicked(found.at(1), false);
        QCOMPARE(dialog->removeButton()->label(), QStringLiteral("Remove 2"));
        dialog->removeButton()->click();
        // The toast marks the end of the flow, so the checks after it can read the card and the
        // log without waiting.
        QTRY_COMPARE_WITH_TIMEOUT(rig.toasts->messages(), QStringList{"Moved 2 leftovers to the Trash."},
                                  3000);
        QCOMPARE(rig.toasts->log().first().title, QStringLiteral("Leftovers removed"));
        // An exact comparison, so a repeated or additional POST fails too. The GET requests are
        // left out of this list.
        QCOMPARE(cardtest::requests(*rig.f.engine),
                 (QStringList{
                     "POST /speed/programs/uninstall {\"id\":\"org.videolan.vlc\"}",
                     QStringLiteral("POST /speed/programs/leftovers {\"id\":\"org.videolan.vlc\",\"paths\":"
                                    "[\"%1\",\"%2\"]}")
                         .arg(found.at(0), found.at(2))}));
        QVERIFY(!rig.card->rowOf("org.videolan.vlc"));
        // Once its leftovers are dealt with, the program is no longer remembered as uninstalled
        // and its row is gone.
        QVERIFY(rig.card->uninstalled().isEmpty());
        // With true the GET requests are listed as well, which shows that the card asked the
        // engine for the leftovers.
        const QStringList gets = cardtest::requests(*rig.f.engine, true);
        QVERIFY(gets.contains("GET /speed/programs/leftovers"));
    }

    // "Keep them", and unticking everything, leave the program uninstalled with "Find leftovers".
    void keepThem()
    {
        Rig rig;
        rig.expanded();
        rig.card->buttonOf("org.videolan.vlc", "uninstall")->click();
        cardtest::openDialog(rig.card.get())->actionButton()->click();
        LeftoversDialog *dialog = rig.leftoversDialog();
        QVERIFY(dialog);
        for (const QString &path : dialog->paths())
            dialog->setTicked(path, false);
        // With nothing ticked there is nothing to remove, so "Keep them" is the choice left to
        // press.
        QVERIFY(!dialog->removeButton()->isEnabled());
        dialog->keepButton()->click();
        // The flow has ended only when the program is no longer busy; before that "Find leftovers"
        // would still be disabled.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.card->busy("org.videolan.vlc"), 3000);
        QVERIFY(rig.toasts->messages().isEmpty());
        QVERIFY(rig.card->uninstalled().contains("org.videolan.vlc"));
        ActionButton *find = rig.card->buttonOf("org.videolan.vlc", "findLeftovers");
        QVERIFY(find && find->isEnabled());
        QVERIFY(!rig.card->buttonOf("org.videolan.vlc", "uninstall"));
        // Keeping the leftovers is purely local: no removal request with an empty list of paths
        // goes out.
        QVERIFY(!cardtest::requests(*rig.f.engine).join(' ').contains("POST /speed/programs/leftovers"));
    }

    // No leftovers: the program leaves at once with "All clean" and no dialog.
    void removedCleanly()
    {
        // An empty list for VLC, in place of the three paths the engine has by default, leads the
        // flow past the dialog.
        Rig rig({{"leftovers", QJsonObject{{"org.videolan.vlc", QJsonArray{}}}}});
        rig.expanded();
        rig.card->buttonOf("org.videolan.vlc", "uninstall")->click();
        cardtest::openDialog(rig.card.get())->actionButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.toasts->messages(),
                                  QStringList{"VLC was removed cleanly. Nothing was left behind."}, 3000);
        QCOMPARE(rig.toasts->log().first().title, QStringLiteral("All clean"));
        QVERIFY(!rig.card->rowOf("org.videolan.vlc"));
        // Hidden dialogs would be found as well, so this is stricter than checking that none is
        // visible.
        QVERIFY(rig.card->window()->findChildren<LeftoversDialog *>().isEmpty());
    }

    // Still installed: an error toast by name; failures keep the program as it was.
    void stillInstalledAndFailures()
    {
        Rig rig;
        rig.expanded();
        // The engine does not remove it (the request is answered, the program stays installed).
        rig.f.engine->setHook("POST", QStringLiteral("/speed/programs/uninstall"),
                              standin::Hook{0, standin::Reply::json(QJsonObject{{"ok", true}}), 1});
        // The answer says ok, so the card can learn that VLC is still there only by checking after
        // the uninstall.
        rig.card->buttonOf("org.videolan.vlc", "uninstall")->click();
        cardtest::openDialog(rig.card.get())->actionButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.toasts->messages(),
                                  QStringList{"VLC is still installed. Finish its uninstaller first."}, 3000);
        QCOMPARE(rig.toasts->log().first().kind, ToastKind::Error);
        // The request itself succeeded, so the row offers "Find leftovers" as a way to carry on
        // later. The refused uninstall below keeps the "Uninstall" button instead.
        QVERIFY(rig.card->buttonOf("org.videolan.vlc", "findLeftovers"));

        // A refused uninstall: its message, the row as it was.
        rig.f.engine->setHook(
            "POST", QStringLiteral("/speed/programs/uninstall"),
            standin::Hook{0, standin::Reply::error(403, QStringLiteral("Not allowed.")), 1});
        rig.card->buttonOf("com.spotify.client", "uninstall")->click();
        cardtest::openDialog(rig.card.get())->actionButton()->click();
        // The toast about VLC is still in the log, so the refusal is the second one and last()
        // reads it.
        QTRY_COMPARE_WITH_TIMEOUT(rig.toasts->messages().size(), 2, 3000);
        // The engine's own words followed by the HTTP status in brackets.
        QCOMPARE(rig.toasts->log().last().message, QStringLiteral("Not allowed. (403)"));
        QVERIFY(rig.card->buttonOf("com.spotify.client", "uninstall"));
        QVERIFY(!rig.card->uninstalled().contains("com.spotify.client"));

        // A "no" sends nothing.
        const qsizetype sent = cardtest::requests(*rig.f.engine).size();
        rig.card->buttonOf("com.spotify.client", "uninstall")->click();
        cardtest::openDialog(rig.card.get())->cancelButton()->click();
        // Nothing signals that a request was not sent, so this gives a stray one time to arrive
        // before the counts are compared.
        QTest::qWait(50);
        QCOMPARE(cardtest::requests(*rig.f.engine).size(), sent);
    }

    // The maker's removal page: only a secure address is offered, and the question names its host.
    void removalTool_data()
    {
        // A secure scheme alone is not enough: two of the refused rows use https but have no host
        // or carry a user name before it. The question has to name a host, and a user part could
        // make an address look like a different one.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("offered");
        QTest::newRow("https") << "https://tools.vendor.example/remove?x=1" << true;
        QTest::newRow("http") << "http://tools.vendor.example/remove" << false;
        QTest::newRow("file") << "file:///Applications/Remover.app" << false;
        QTest::newRow("no host") << "https:///remove" << false;
        QTest::newRow("user in address") << "https://login@tools.vendor.example/" << false;
        QTest::newRow("not an address") << "remover" << false;
    }
    void removalTool()
    {
        QFETCH(QString, url);
        QFETCH(bool, offered);
        const QJsonObject guard = with(program("g", "Guard", 5 << 20), "protected_removal",
                                       QJsonObject{{"vendor", "Vendor Co"}, {"url", url}});
        Rig rig({{"programs", QJsonArray{guard}}, {"bloatware", QJsonArray{}}});
        ActionButton *button = rig.card->buttonOf("g", "removalTool");
        // One check for both outcomes: a refused address means no button at all, not a disabled
        // one.
        QCOMPARE(button != nullptr, offered);
        // The warning about the protection doesn't depend on the address, so it shows in the
        // refused rows too.
        QCOMPARE(cardtest::texts(rig.card->rowOf("g"), "programSubtitle").value(0),
                 QStringLiteral("Protects itself from being uninstalled"));
        if (!offered)
            return;
        QCOMPARE(button->shownLabel(), QStringLiteral("Vendor Co's remover"));
        button->click();
        cards::ConfirmDialog *question = cardtest::openDialog(rig.card.get());
        QVERIFY(question);
        QCOMPARE(question->title(), QStringLiteral("Open Vendor Co's removal tool?"));
        // Only the host appears in the text, without the path and query of the address, while the
        // request below carries the address in full.
        QCOMPARE(question->text(),
                 QStringLiteral(
                     "Guard protects itself from being uninstalled normally, so its own uninstaller may "
                     "not fully work. Vendor Co publishes a standalone tool built to remove it completely; "
                     "this opens that page on tools.vendor.example in your browser so you can download "
                     "and run it yourself."));
        QCOMPARE(question->actionButton()->label(), QStringLiteral("Open page"));
        question->actionButton()->click();
        // The card hands the address to the engine with a POST and doesn't open the page itself.
        QTRY_COMPARE_WITH_TIMEOUT(cardtest::requests(*rig.f.engine),
                                  QStringList{"POST /speed/programs/removal-tool {\"url\":\"" + url + "\"}"},
                                  3000);
        // Leaves time for a late toast, since success is meant to be silent here.
        QTest::qWait(50);
        QVERIFY(rig.toasts->messages().isEmpty());
    }

    void preinstalledApps()
    {
        Rig rig({{"sample_bloatware", true}});
        QVERIFY(rig.card->bloatPanel()->isVisibleTo(rig.card.get()));
        QCOMPARE(rig.card->bloatRemoveButton()->shownLabel(), QStringLiteral("Remove 0"));
        // Nothing is chosen at the start, and removal stays off until something is.
        QVERIFY(!rig.card->bloatRemoveButton()->isEnabled());
        const QList<QCheckBox *> chips = rig.card->bloatPanel()->findChildren<QCheckBox *>("bloatChip");
        QCOMPARE(chips.size(), 2);
        chips.at(1)->click();
        QCOMPARE(rig.card->bloatRemoveButton()->shownLabel(), QStringLiteral("Remove 1"));
        // One chip is ticked already. Choosing all must add the other and leave that one ticked,
        // giving 2 and not a swap back to 1.
        rig.card->chooseAllButton()->click();
        QCOMPARE(rig.card->bloatRemoveButton()->shownLabel(), QStringLiteral("Remove 2"));
        // The spy has to be in place before the click, or an early signal would be missed.
        QSignalSpy reloaded(rig.card.get(), &UninstallerCard::loadedChanged);
        rig.card->bloatRemoveButton()->click();
        // The reload follows the removal, so by then the toast, the request and the emptied panel
        // can all be checked.
        QVERIFY(reloaded.wait(3000));
        QCOMPARE(rig.toasts->messages(),
                 QStringList{
                     "Removed 2 preinstalled apps. You can get any of them back from the Microsoft Store."});
        QCOMPARE(cardtest::requests(*rig.f.engine),
                 QStringList{"POST /speed/bloatware {\"packages\":[\"king.com.CandyCrushSaga\","
                             "\"Microsoft.XboxGamingOverlay\"]}"});
        // A choice left behind would count packages that no longer exist; the panel hides because
        // the new list is empty.
        QVERIFY(rig.card->chosenPackages().isEmpty());
        QVERIFY(!rig.card->bloatPanel()->isVisibleTo(rig.card.get()));
    }

    // A failed first load says why and tries again until a list arrives; a failed later load keeps the list.
    void failedFirstLoadRetries()
    {
        // Built by hand instead of with Rig: the hook must be set before the card first loads, and
        // Rig would wait for a loaded list.
        testing::EngineFixture f;
        f.engine->setHook("GET", QStringLiteral("/speed/programs"),
                          standin::Hook{0, standin::Reply::error(503, QStringLiteral("Not ready.")), 2});
        UninstallerCard card(f.client.get());
        card.setRetryInterval(std::chrono::milliseconds(100));
        card.resize(700, 600);
        card.show();
        QTRY_COMPARE_WITH_TIMEOUT(card.statusText(), QStringLiteral("Not ready. (503) Trying again…"), 3000);
        QCOMPARE(card.card()->statusText()->text(), QStringLiteral("Not ready. (503) Trying again…"));
        QCOMPARE(card.statusInk(), Ink::Danger);
        // The bar hides between attempts, so the error text isn't paired with a sign of progress.
        QVERIFY(!card.loadingBar()->isVisibleTo(&card));
        QVERIFY(!card.loaded());
        QTRY_VERIFY_WITH_TIMEOUT(card.loaded(), 3000);
        // The hook fails two requests and the third gets through, hence 3.
        QCOMPARE(f.engine->count("GET", QStringLiteral("/speed/programs")), 3);
        QCOMPARE(card.statusText(), QStringLiteral("1 unwanted program found"));

        // Later failures leave the list; no retry runs once there is one.
        f.engine->setHook("GET", QStringLiteral("/speed/programs"),
                          standin::Hook{0, standin::Reply::error(503, QStringLiteral("Not ready.")), -1});
        // From here on every request for the list fails; this explicit load is the fourth.
        testing::await(card.load());
        // Three retry intervals of 100 ms pass. A retry still running would push the count beyond
        // 4.
        QTest::qWait(300);
        QCOMPARE(f.engine->count("GET", QStringLiteral("/speed/programs")), 4);
        QCOMPARE(card.statusText(), QStringLiteral("1 unwanted program found"));
        // The row is checked too, because the status line alone could survive a list that had been
        // emptied.
        QVERIFY(card.rowOf("com.mackeeper.MacKeeper"));
    }

    void loadingLook()
    {
        testing::EngineFixture f;
        // The list is held back by 400 ms, so the checks right after show() see the card before
        // any answer.
        f.engine->setHook("GET", QStringLiteral("/speed/programs"), standin::Hook{400, {}, 1});
        UninstallerCard card(f.client.get());
        card.show();
        QCOMPARE(card.statusText(), QStringLiteral("Listing your programs…"));
        QVERIFY(card.loadingBar()->isVisibleTo(&card));
        // This is the text for the time before a list has arrived; a different one replaces it
        // after the load, as the last check shows.
        QCOMPARE(card.card()->descriptionLabel()->text(),
                 QStringLiteral("Remove programs you no longer use, and everything they leave behind."));
        QTRY_VERIFY_WITH_TIMEOUT(card.loaded(), 3000);
        QVERIFY(!card.loadingBar()->isVisibleTo(&card));
        QVERIFY(card.card()->descriptionLabel()->text().startsWith(
            QStringLiteral("Remove apps you no longer use.")));
    }
};

QTEST_MAIN(TestUninstallerCard)
#include "tst_uninstaller_card.moc"
