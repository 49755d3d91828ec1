// The browser-extension set-up strip against the stand-in engine: its chips, the browser started only from an
// absolute path to an existing program (through a fake process starter), the store page otherwise, the steps
// dialog per browser and the clipboard.

#include "internet_test_kit.h"

#include "core/platform/open_links.h"
#include "features/internet/extension_setup.h"
#include "features/internet/internet_text.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QTemporaryDir>

using namespace vantel;
using namespace vantel::internet;
using nettest::PageFixture;

namespace {

// Builds one entry of the engine's browser list. Tests that only care about the program path can
// leave out the installed flag, which then counts as true.
QJsonObject browser(const QString &name, const QString &exe, bool installed = true)
{
    return {{"name", name}, {"exe", exe}, {"installed", installed}};
}

// Keeps the strip's own order, so the tests that compare this list also check the order of the
// chips.
QStringList chipNames(ExtensionSetup *setup)
{
    QStringList out;
    for (BrowserChip *c : setup->chips())
        out << c->name();
    return out;
}

// The strip of a page whose extension answer is the given one, loaded.
ExtensionSetup *loadedStrip(PageFixture &p, const std::optional<QJsonObject> &answer)
{
    if (answer)
        p.f.engine->setHook("GET", "/web/extension", {0, standin::Reply::json(*answer)});
    p.makeAndLoad();
    ExtensionSetup *setup = p.page->webPanel()->setup();
    // Waits for the strip itself on top of the page's load. A failed check also has to end with a
    // value here, because failedCheckClaimsNothing comes through this wait and tells the failure
    // apart by failed(). Callers must check for null, which means nothing arrived within 5
    // seconds.
    if (!QTest::qWaitFor([&] { return setup->browsers().has_value(); }, 5000))
        return nullptr;
    return setup;
}

} // namespace

// Two records tell how a browser was reached: the fixture's started list holds programs launched
// directly, and m_opened holds what went to the link launcher. Qt Test runs init and cleanup
// around every test function and every data row, so neither record carries over.
class TestExtensionSetup : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_opened.clear();
        // Replaces the real launcher, so no browser opens during the run. Each call is kept as one
        // string, the program and its arguments joined by spaces, and finishes at once.
        setLinkLauncher([this](QString program, QStringList arguments) -> QCoro::Task<> {
            m_opened.append(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
            co_return;
        });
    }
    // The recording lambda captures this, so it is dropped after each test and can't outlive the
    // test object.
    void cleanup() { setLinkLauncher({}); }

    void chips_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QString>("line");
        // Chrome is listed but not installed, so only two of the three entries become chips. The
        // tags in the last name must come through as literal characters. With chips to show, the
        // line stays empty.
        QTest::newRow("installed ones only, in order")
            << QJsonObject{{"available", true},
                           {"browsers", QJsonArray{browser("Chrome", "/c", false), browser("Firefox", "/f"),
                                                   browser("<b>Arc</b>", "/a")}}}
            << QStringList{"Firefox", "<b>Arc</b>"} << "";
        QTest::newRow("none installed, store pages known")
            << QJsonObject{{"available", false}, {"browsers", QJsonArray{browser("Chrome", "/c", false)}}}
            << QStringList{}
            << "Vantel works with Chrome, Edge, Brave and Firefox. None of them is installed.";
        // A null in place of the array must act like an empty list: no chips and the same sentence
        // as above, not a failed check.
        QTest::newRow("no list")
            << QJsonObject{{"available", true}, {"browsers", QJsonValue::Null}} << QStringList{}
            << "Vantel works with Chrome, Edge, Brave and Firefox. None of them is installed.";
    }
    void chips()
    {
        QFETCH(QJsonObject, answer);
        PageFixture p;
        ExtensionSetup *setup = loadedStrip(p, answer);
        QVERIFY(setup);
        QTEST(chipNames(setup), "chips");
        QTEST(setup->lineText(), "line");
        for (BrowserChip *c : setup->chips())
            QCOMPARE(c->toolTip(), cards::plainTip("Vantel Web Protection for " + c->name()));
        // Matters most for the row with tags in a browser name: a label that guessed its format
        // could render them as markup.
        QVERIFY(nettest::allPlain(setup));
    }

    void failedCheckClaimsNothing()
    {
        PageFixture p;
        // The trailing 1 limits the error to one request, so the retry further down gets the
        // engine's usual list.
        p.f.engine->setHook("GET", "/web/extension", {0, standin::Reply::error(500, "Broken."), 1});
        ExtensionSetup *setup = loadedStrip(p, std::nullopt);
        QVERIFY(setup);
        QVERIFY(setup->failed());
        QVERIFY(!setup->lineText().contains("None of them is installed"));
        QCOMPARE(setup->lineText(), "Vantel couldn't check which browsers are on this computer.");
        QVERIFY(setup->chips().isEmpty());
        // Trying again brings the chips.
        QSignalSpy loaded(setup, &ExtensionSetup::loaded);
        // The spy is connected before the click, and wait() only accepts a signal that arrives
        // while it is waiting, so the reload has to finish after click() returns.
        setup->findChild<cards::ActionButton *>("extensionRetry")->click();
        QVERIFY(loaded.wait(5000));
        QCOMPARE(chipNames(setup), (QStringList{"Chrome", "Brave", "Firefox", "Vivaldi"}));
        QVERIFY(setup->lineText().isEmpty());
    }

    void storePages()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath("chrome");
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // The execute permission is what sets this file apart from the plain one below. The script
        // itself never runs, because the fixture's starter only records the call.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString notExecutable = dir.filePath("plain");
        QFile plain(notExecutable);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();

        PageFixture p;
        // One usable path, then four that must not be started: a relative name, a missing file, a
        // file without execute permission, and a path with shell text after it, which as a whole
        // names no existing file. Two entries are called Chrome, so the chips are picked by index
        // below.
        ExtensionSetup *setup = loadedStrip(
            p, QJsonObject{{"available", true},
                           {"browsers", QJsonArray{browser("Chrome", program), browser("Brave", "brave"),
                                                   browser("Edge", dir.filePath("missing")),
                                                   browser("Firefox", notExecutable),
                                                   browser("Chrome", program + "; rm -rf ~")}}});
        QVERIFY(setup);
        nettest::Toasts toasts(p.page.get());
        // Drops the requests made while loading, so the check at the end sees only what the clicks
        // caused.
        p.f.engine->clearLog();
        const QList<BrowserChip *> chips = setup->chips();
        QCOMPARE(chips.size(), 5);

        // An absolute path to an existing program: started directly with our own store page.
        chips.at(0)->click();
        QTRY_COMPARE(toasts.messages().size(), 1);
        QCOMPARE(p.started.size(), 1);
        QCOMPARE(p.started.first().first, program);
        QCOMPARE(p.started.first().second, QStringList{storePage("Chrome")});
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(toasts.messages().last(), "Click \"Add to Chrome\" on the page that opened.");

        // Anything else opens the store page in the default browser; the toast shows either way.
        for (int i = 1; i < 5; ++i)
            chips.at(i)->click();
        // One toast from the first chip plus four from the loop makes five, while the count of
        // started programs stays at one.
        QTRY_COMPARE(toasts.messages().size(), 5);
        QCOMPARE(p.started.size(), 1);
        QCOMPARE(m_opened,
                 (QStringList{"xdg-open " + storePage("Brave"), "xdg-open " + storePage("Edge"),
                              "xdg-open " + storePage("Firefox"), "xdg-open " + storePage("Chrome")}));
        QCOMPARE(toasts.messages().at(1), "Click \"Add to Brave\" on the page that opened.");
        QCOMPARE(toasts.messages().at(2), "Click \"Get\" on the page that opened.");
        QCOMPARE(storePage("Brave"), storePage("Chrome"));

        // A browser that cannot be started: the store page in the default browser instead.
        p.startWorks = false;
        // The fake starter records the call before returning false, so the attempt still raises
        // the started count from 1 to 2.
        chips.at(0)->click();
        QTRY_COMPARE(toasts.messages().size(), 6);
        QCOMPARE(p.started.size(), 2);
        QCOMPARE(m_opened.last(), "xdg-open " + storePage("Chrome"));
        // Nothing of this went to the engine.
        QVERIFY(nettest::requests(*p.f.engine).isEmpty());
    }

    void stepsPerBrowser_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("first");
        QTest::newRow("other browser")
            << "Vivaldi" << 3 << "In the Vivaldi tab that opened, turn on Developer mode at the top right.";
    }
    void stepsPerBrowser()
    {
        QFETCH(QString, name);
        PageFixture p;
        ExtensionSetup *setup = loadedStrip(p, std::nullopt);
        QVERIFY(setup);
        // A known value beforehand proves that the path found later was put there by the click.
        QGuiApplication::clipboard()->setText("before");
        p.f.engine->clearLog();
        BrowserChip *chip = nullptr;
        for (BrowserChip *c : setup->chips())
            if (c->name() == name)
                chip = c;
        QVERIFY(chip);
        chip->click();
        // The dialog is waited for, not expected straight after the click, and openDialog gives
        // null if none becomes visible in time.
        auto *dialog = nettest::openDialog<SetupStepsDialog>(p.page.get());
        QVERIFY(dialog);
        // The folder name is the browser's name in lower case, so Vivaldi gives a path ending in
        // extension/vivaldi.
        const QString path = "/Library/Application Support/VantelAntivirus/extension/" + name.toLower();
        QCOMPARE(QGuiApplication::clipboard()->text(), path);
        QCOMPARE(dialog->windowTitle(), "Add Vantel to " + name);
        QFETCH(int, steps);
        QCOMPARE(dialog->steps().size(), steps);
        QTEST(dialog->steps().first(), "first");
        QCOMPARE(dialog->steps(), setupSteps(name));
        QCOMPARE(dialog->note(), setupNote(name));
        // While the set-up runs, its chip spins and every chip is disabled.
        QCOMPARE(setup->busyBrowser(), std::optional<QString>(name));
        QVERIFY(chip->busy());
        for (BrowserChip *c : setup->chips())
            QVERIFY(!c->isEnabled());
        // Exactly one request other than a GET is allowed, and it carries the name with its
        // capitals: {"browser":"Vivaldi"}.
        QCOMPARE(nettest::requests(*p.f.engine),
                 QStringList{"POST /web/extension/setup {\"browser\":\"" + name + "\"}"});
        // "Copy again" puts the path back; "Done" closes and frees the chips.
        QGuiApplication::clipboard()->setText("other");
        dialog->copyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), path);
        QVERIFY(dialog->isVisible());
        dialog->doneButton()->click();
        // The chips are freed some time after the dialog closes, so this polls before checking
        // that they are enabled.
        QTRY_VERIFY(!setup->busyBrowser());
        for (BrowserChip *c : setup->chips())
            QVERIFY(c->isEnabled());
    }

    // Builds the dialogs directly, without a page or engine, to cover wording that the data row
    // above doesn't reach. Firefox gets two steps and Edge three.
    void stepTexts()
    {
        SetupStepsDialog firefox(nullptr, "Firefox", "/x/manifest.json");
        QCOMPARE(firefox.steps(),
                 (QStringList{"In the Firefox tab that opened, click Load Temporary Add-on.",
                              "Paste into the file name box (the path is already copied) and click Open."}));
        QVERIFY(firefox.note().startsWith("Firefox removes add-ons loaded this way when it closes"));
        SetupStepsDialog edge(nullptr, "Edge", "/x");
        QCOMPARE(edge.steps().size(), 3);
        QCOMPARE(edge.steps().first(),
                 "In the Edge tab that opened, turn on Developer mode in the left-hand menu.");
        QVERIFY(edge.note().startsWith("This page turns green once the extension connects."));
    }

    void failedSetUp()
    {
        PageFixture p;
        ExtensionSetup *setup = loadedStrip(p, std::nullopt);
        QVERIFY(setup);
        nettest::Toasts toasts(p.page.get());
        QGuiApplication::clipboard()->setText("before");
        p.f.engine->setHook("POST", "/web/extension/setup",
                            {0, standin::Reply::error(500, "No room on disk."), 1});
        // Calls add() directly and waits for it to end, so the checks below see the final state.
        testing::await(setup->add(browser("Vivaldi", "/opt/vivaldi/vivaldi")));
        // The toast joins the engine's message and the status code in brackets.
        QCOMPARE(toasts.messages(), QStringList{"No room on disk. (500)"});
        // The path may only be copied once the engine has succeeded, so a failure leaves the
        // user's clipboard alone.
        QCOMPARE(QGuiApplication::clipboard()->text(), "before");
        // A short timeout is enough, since add() has already finished and the full wait would be
        // spent whenever no dialog appears.
        QVERIFY(!nettest::openDialog<SetupStepsDialog>(p.page.get(), 100));
        // A failure has to clear the busy browser too, as the chips are disabled while one is set.
        QVERIFY(!setup->busyBrowser());
    }

private:
    QStringList m_opened;
};

// The class is declared in this source file, so its generated moc code has to be included below.
QTEST_MAIN(TestExtensionSetup)
#include "tst_extension_setup.moc"
