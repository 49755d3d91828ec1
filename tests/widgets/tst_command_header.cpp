/*
 * Runs the title bar against a fake window manager and real theme settings in a temporary setup.
 * Mouse input goes into the header's buttons and drag region, and the calls it makes come out in
 * the fake's journal. The way back is separate: a test reports an event, the header's listener
 * hears it, and only then may the buttons change. Other tests follow errors into the log file,
 * theme changes into the settings file, and engine status into the header's state and version. The
 * fixture must set the fake's window state before it builds the header, which takes its first look
 * from there.
 */
#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/engine/status_controller.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/theme_controller.h"
#include "kit/widgets/brand_marks.h"
#include "kit/widgets/command_header.h"
#include "fake_windows.h"
#include "test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace vantel;
using Event = host::WindowManager::Event;

namespace {

struct Bar
{
    testing::DataHome home;
    fakes::Windows windows;
    // Members are initialised in the order they are declared, so the data home exists before
    // dataDir() is asked for this path.
    ThemeController theme{EngineClient::dataDir() + QStringLiteral("/ui.json"), ThemeMode::Dark, true};
    // Declared after the window manager and the theme, so it is destroyed before them. The header
    // is its child and still needs the window manager to remove its listener.
    QWidget root;
    CommandHeader *header = nullptr;

    explicit Bar(bool maximised = false, bool dark = true)
    {
        // Set before the header is created, because no event announces the starting state. Setting
        // it later would leave the header showing "Maximise".
        windows.maximized = maximised;
        AppTheme::apply(&root, dark);
        header = new CommandHeader(&windows, &theme, &root);
        header->resize(1240, header->height());
        root.resize(1240, header->height());
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
    }
};

// Returns an empty string when the log cannot be opened, so a missing file fails the caller's text
// check in the ordinary way.
QString errorLog()
{
    QFile f(EngineClient::dataDir() + QStringLiteral("/app-errors.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestCommandHeader : public QObject
{
    Q_OBJECT

private slots:
    // The themes draw the word mark at different weights: after every switch, however often, its box holds the
    // whole text and the lockup and the title bar make room for it.
    void wordmarkFitsAfterEveryThemeSwitch()
    {
        Bar bar(false, true);
        BrandLockup *brand = bar.header->brand();
        // The list holds switches in both directions and also repeats a theme, so a size that
        // grows or goes stale with each application would show.
        for (const bool dark : {false, true, false, false, true, false}) {
            AppTheme::apply(&bar.root, dark);
            // No event loop runs in this test, so layout requests posted by the switch have to be
            // delivered by hand before sizes are read.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents();
            Wordmark *word = brand->wordmark();
            QCOMPARE(word->size(), word->sizeHint());
            QVERIFY(brand->rect().contains(word->geometry()));
            QCOMPARE(brand->size(), brand->sizeHint());
        }
    }

    void doubleClickRestoresAndTheButtonFollowsTheEvents()
    {
        Bar bar(true);
        CommandHeader *h = bar.header;
        QVERIFY(h->maximised());
        QCOMPARE(h->maximiseButton()->toolTip(), QStringLiteral("Restore"));
        QTest::mouseDClick(h->dragRegion(), Qt::LeftButton, {}, QPoint(400, 30));
        // The fake only notes this call. It neither clears its state nor sends an event, which is
        // why the tooltip below must still read "Restore".
        QCOMPARE(bar.windows.journal, QStringList{QStringLiteral("unmaximize")});
        // The button changes only when the window manager reports the change.
        QCOMPARE(h->maximiseButton()->toolTip(), QStringLiteral("Restore"));
        bar.windows.report(Event::Unmaximize);
        QVERIFY(!h->maximised());
        QCOMPARE(h->maximiseButton()->toolTip(), QStringLiteral("Maximise"));
        QCOMPARE(h->maximiseButton()->iconName(), QStringLiteral("crop_square"));
        bar.windows.report(Event::Maximize);
        QCOMPARE(h->maximiseButton()->iconName(), QStringLiteral("filter_none"));
    }

    void captionButtonsAndDragRunTheWindowCalls()
    {
        Bar bar;
        CommandHeader *h = bar.header;
        QTest::mouseClick(h->minimiseButton(), Qt::LeftButton);
        QTest::mouseClick(h->maximiseButton(), Qt::LeftButton);
        QTest::mouseClick(h->closeButton(), Qt::LeftButton);
        QWidget *drag = h->dragRegion();
        QTest::mousePress(drag, Qt::LeftButton, {}, QPoint(300, 30));
        // The event carries the left button as held, and its position is 40 px right and 4 px down
        // from the press. That makes it a drag, where a bare press and release is a click.
        QMouseEvent move(QEvent::MouseMove, QPointF(340, 34), drag->mapToGlobal(QPointF(340, 34)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(drag, &move);
        QTest::mouseRelease(drag, Qt::LeftButton, {}, QPoint(340, 34));
        QCOMPARE(bar.windows.journal, (QStringList{QStringLiteral("minimize"), QStringLiteral("maximize"),
                                                   QStringLiteral("close"), QStringLiteral("drag")}));
        // A press without a move drags nothing.
        QTest::mouseClick(drag, Qt::LeftButton, {}, QPoint(300, 30));
        // Still the four entries from above: the click on the drag region added none.
        QCOMPARE(bar.windows.journal.size(), 4);
        QCOMPARE(h->minimiseButton()->toolTip(), QStringLiteral("Minimise"));
        QCOMPARE(h->closeButton()->toolTip(), QStringLiteral("Close"));
    }

    void aRefusedWindowCallGoesToTheErrorLog()
    {
        Bar bar;
        CrashLog::forgetLast();
        // The match is by prefix, so this refuses "minimize" but would let "minimum 800x600"
        // through. The fake throws before it writes to the journal.
        bar.windows.refuse = QStringLiteral("minimize");
        QTest::mouseClick(bar.header->minimiseButton(), Qt::LeftButton);
        // The text is compared from " background:" onward, so whatever the log writes ahead of it
        // on the line does not matter. The newline shows that the message ends there.
        QVERIFY(errorLog().contains(QStringLiteral(" background: the window refused: minimize\n")));
    }

    void theThemeButtonCyclesAndFollowsTheMode()
    {
        Bar bar;
        auto *button = bar.header->themeButton();
        QCOMPARE(button->toolTip(), QStringLiteral("Theme: dark"));
        // The fixture starts in dark mode, so three clicks go through follow, light and back to
        // dark. The lists hold what is expected after each click, not before it.
        const QStringList tips = {QStringLiteral("Theme: follow macOS"), QStringLiteral("Theme: light"),
                                  QStringLiteral("Theme: dark")};
        const QStringList icons = {QStringLiteral("brightness_auto"), QStringLiteral("light_mode"),
                                   QStringLiteral("dark_mode")};
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(button, Qt::LeftButton);
            QTRY_COMPARE(button->toolTip(), tips[i]);
            QCOMPARE(button->iconName(), icons[i]);
        }
        QFile file(bar.theme.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte for byte, so key order, spacing and the lack of a final newline all count.
        // The value is dark again because the cycle has come full circle.
        QCOMPARE(file.readAll(), QByteArray(R"({"theme":"dark","mascot":true})"));
    }

    void helpAndAboutCallTheirHooks()
    {
        Bar bar;
        int help = 0;
        // The hook receives an optional so that a version not yet known differs from an empty one:
        // the first click passes nullopt, the second the version set in between.
        QList<std::optional<QString>> about;
        bar.header->setHelpAction([&] { ++help; });
        bar.header->setAboutAction([&](const std::optional<QString> &v) { about << v; });
        QTest::mouseClick(bar.header->helpButton(), Qt::LeftButton);
        QTest::mouseClick(bar.header->aboutButton(), Qt::LeftButton);
        bar.header->setEngineVersion(QStringLiteral("2.7.1"));
        QTest::mouseClick(bar.header->aboutButton(), Qt::LeftButton);
        QCOMPARE(help, 1);
        QCOMPARE(about, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("2.7.1")}));
        QCOMPARE(bar.header->helpButton()->accessibleName(), QStringLiteral("Help"));
        QCOMPARE(bar.header->aboutButton()->accessibleName(), QStringLiteral("About"));
    }

    void hoveringCloseTurnsItRed_data()
    {
        QTest::addColumn<bool>("close");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("close") << true << QColor::fromRgba(0xFFE5484D);
        // On-surface (FFECEDF8) at 8 % over the dark glass.
        QTest::newRow("minimise") << false << QColor();
    }

    void hoveringCloseTurnsItRed()
    {
        QFETCH(bool, close);
        QFETCH(QColor, fill);
        Bar bar;
        titlebar::CaptionButton *button = close ? bar.header->closeButton() : bar.header->minimiseButton();
        // The same pixel is read before and after the hover, so the two values differ only by the
        // fill.
        const QColor before = button->grab().toImage().pixelColor(6, 17);
        QTest::mouseMove(button, QPoint(20, 17));
        // The hover value is animated. Grabbing the button before it reaches 1.0 would catch a
        // colour partway through the fade.
        QTRY_COMPARE(button->hover(), 1.0);
        const QImage image = button->grab().toImage();
        const QColor after = image.pixelColor(6, 17);
        if (fill.isValid()) {
            QCOMPARE(after.rgb(), fill.rgb());
        } else {
            // A faint fill: a little lighter than at rest, far from red.
            QVERIFY(after.lightness() > before.lightness());
            QVERIFY(after.lightness() - before.lightness() < 30);
        }
    }

    void theBusyBarRunsOnlyWhileBusy()
    {
        Bar bar;
        titlebar::BusyBar *busy = bar.header->busyBar();
        QVERIFY(!busy->animating());
        bar.header->setBusy(true);
        // The bar counts as animating at once, while its opacity still has to climb to 1.0 and is
        // therefore waited for.
        QVERIFY(busy->animating());
        QTRY_COMPARE(busy->opacity(), 1.0);
        bar.header->setBusy(false);
        QVERIFY(busy->animating()); // fading out
        QTRY_VERIFY(!busy->animating());
        QCOMPARE(busy->opacity(), 0.0);
    }

    void showsTitleAndStateColour()
    {
        Bar bar(false, false);
        bar.header->setTitle(QStringLiteral("Threats"), QStringLiteral("What was found and what was done"));
        bar.header->setState(ProtectionState::Threat);
        QCOMPARE(bar.header->titleBlock()->accessibleName(), QStringLiteral("Threats"));
        QCOMPARE(bar.header->titleBlock()->accessibleDescription(), QStringLiteral("What was found and what was done"));
        QCOMPARE(bar.header->brand()->color(), ShieldColors::light().danger);
        bar.header->setState(ProtectionState::Protected);
        QCOMPARE(bar.header->brand()->color(), ShieldColors::light().success);
        // A theme switch recolours the lockup with the other set.
        AppTheme::apply(&bar.root, true);
        // The state is not set again. The header has to keep Protected and look up its colour in
        // the dark set.
        QCOMPARE(bar.header->brand()->color(), ShieldColors::dark().success);
    }

    void showsTheStatusControllersStateAndVersion()
    {
        Bar bar;
        testing::EngineFixture engine; // its data folder, with the engine's key, is the one in force
        StatusController status(engine.client.get());
        bar.header->showStatus(status);
        // Nothing has been fetched yet, so the state is Checking and there is no version.
        QCOMPARE(bar.header->state(), ProtectionState::Checking);
        QCOMPARE(bar.header->engineVersion(), std::nullopt);
        testing::await(status.refresh());
        QVERIFY(status.status());
        // The header is handed the controller again after the refresh, so the test does not depend
        // on it following later changes by itself.
        bar.header->showStatus(status);
        QCOMPARE(bar.header->state(), status.state());
        // Compared with what the controller holds and not with fixed text, since the version comes
        // from the engine fixture.
        QCOMPARE(bar.header->engineVersion(), std::optional<QString>(status.status()->version()));
        QVERIFY(!bar.header->engineVersion()->isEmpty());
    }

    void stopsListeningWhenGone()
    {
        Bar bar;
        QCOMPARE(bar.windows.listeners.size(), size_t(1));
        // Deleting a child also takes it out of its parent, so root does not delete the header a
        // second time at the end of the test.
        delete bar.header;
        QVERIFY(bar.windows.listeners.empty());
    }
};

QTEST_MAIN(TestCommandHeader)
#include "tst_command_header.moc"
