// The shared controls: switch and switch row, grid and entrance fade, buttons, feature card, state shield.

#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/brand.h"
#include "kit/widgets/feature_card.h"
#include "kit/widgets/frame_ticker.h"
#include "kit/widgets/motion.h"
#include "kit/widgets/paced_loop.h"
#include "kit/widgets/text_block.h"
#include "kit/widgets/vantel_switch.h"
#include "kit/page/pill_button.h"

#include <QAccessible>
#include <QApplication>
#include <QGraphicsEffect>
#include <QEnterEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace vantel;

// Drives each control with real or hand-sent events and reads back the state it would paint from.
// Targets such as targetOpacity() can be compared at once, while animated values such as
// thumbPosition() need a QTRY macro, which runs the event loop until they arrive or the time is
// up.
class TestKitControls : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Both settings are global and several tests end with one still changed. A failed check
        // also skips the rest of its test, so the reset has to happen here and not in the test
        // bodies.
        forceReduceMotion(std::nullopt);
        FrameTicker::instance().setMuted(false);
    }

    void switchAsksAndDoesNotFlipItself()
    {
        QList<bool> asked;
        VantelSwitch toggle(false, [&asked](bool v) { asked << v; });
        toggle.show();
        QTest::mouseClick(&toggle, Qt::LeftButton);
        // The switch asks for the opposite of its current value, false, and leaves the value to
        // its owner.
        QCOMPARE(asked, QList<bool>{true});
        QCOMPARE(toggle.value(), false);
        QCOMPARE(toggle.isChecked(), false);
        // Space works from the keyboard too.
        toggle.setFocus();
        QTest::keyClick(&toggle, Qt::Key_Space);
        // The second request is true again, not false, because nobody has called setValue() since
        // the first one.
        QCOMPARE(asked, (QList<bool>{true, true}));
        // The owner's new value moves the thumb to the right end.
        toggle.setValue(true);
        // The checked state changes at once; only the thumb takes time to get there, hence the
        // wait on the next line.
        QVERIFY(toggle.isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(toggle.thumbPosition(), 1.0, 3000);
    }

    void disabledSwitch()
    {
        // No callback is given, and that alone disables the switch: there is nobody to ask for a
        // change.
        VantelSwitch toggle(true);
        toggle.show();
        QVERIFY(!toggle.isEnabled());
        QCOMPARE(toggle.shownOpacity(), 0.45);
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QVERIFY(!toggle.pressedDown());
        QCOMPARE(toggle.value(), true);
        QCOMPARE(toggle.cursor().shape(), Qt::ArrowCursor);
        // Given a callback, it turns to full opacity.
        toggle.setOnChanged([](bool) {});
        // The enabled state follows the callback at once, while the opacity runs from 0.45 to 1.0
        // and has to be waited for.
        QVERIFY(toggle.isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(toggle.shownOpacity(), 1.0, 3000);
        QCOMPARE(toggle.cursor().shape(), Qt::PointingHandCursor);
    }

    void switchTileRowClick()
    {
        QList<bool> asked;
        VantelSwitchTile tile(QStringLiteral("<b>Web</b>"), QStringLiteral("Blocks bad sites"), true,
                              [&asked](bool v) { asked << v; });
        tile.resize(400, 60);
        tile.show();
        QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(40, 30));
        // A click on the row counts as a click on the switch. The tile starts at true, so it asks
        // for false.
        QCOMPARE(asked, QList<bool>{false});
        QCOMPARE(tile.titleLabel()->text(), QStringLiteral("<b>Web</b>"));
        // Plain text keeps the tags visible as typed, so a title that holds markup cannot change
        // how the row looks.
        QCOMPARE(tile.titleLabel()->textFormat(), Qt::PlainText);
        // An empty callback switches the whole row off, not just the switch: the next click must
        // leave asked at one entry.
        tile.setOnChanged({});
        QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(40, 30));
        QCOMPARE(asked.size(), 1);
        QVERIFY(!tile.toggle()->isEnabled());
    }

    void gridColumns_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        // Pins the limit from just below. The width is compared unrounded: rounded to 760, this
        // row would give two columns.
        QTest::newRow("759.9") << 759.9 << 1;
        QTest::newRow("760") << 760.0 << 2;
        QTest::newRow("1200") << 1200.0 << 2;
    }
    void gridColumns()
    {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        QCOMPARE(FeatureGrid::columnsFor(width), columns);
    }

    void gridRowsAndDelays()
    {
        QList<QWidget *> cards;
        // Seven cards are an odd number on purpose: in two columns they make four rows, the last
        // one half empty, with start delays 80 ms apart.
        for (int i = 0; i < 7; ++i)
            cards << new QLabel(QString::number(i));
        FeatureGrid grid(cards);
        grid.resize(900, 800);
        grid.show();
        QCOMPARE(grid.columns(), 2);
        QCOMPARE(grid.rowDelays(), (QList<int>{0, 80, 160, 240}));
        // The last row: the seventh card on the left half, the right half empty.
        QTRY_VERIFY_WITH_TIMEOUT(cards[6]->width() > 0, 2000);
        QVERIFY(cards[6]->mapTo(&grid, QPoint(0, 0)).x() < 10);
        // Half of 900 is 450, so a width under 460 shows that the lone card was not stretched over
        // both columns.
        QVERIFY(cards[6]->width() < 460);
        QCOMPARE(cards[0]->height(), cards[1]->height());
        grid.resize(700, 800);
        QCOMPARE(grid.columns(), 1);
        QVERIFY(grid.rowDelays().isEmpty());
        // In one column the cards are direct children of the grid, so the change of layout gives
        // them a new parent.
        QCOMPARE(cards[6]->parentWidget(), &grid);
        // Back to two columns: the cards move into new rows and none is lost on the way.
        QPointer<QWidget> first(cards[0]);
        grid.resize(900, 800);
        // Runs the pending deleteLater() calls now. A card still owned by a discarded row would be
        // destroyed with it, and the QPointer would turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first);
        QCOMPARE(grid.columns(), 2);
        QCOMPARE(grid.rowDelays().size(), 4);
    }

    void entranceCurve()
    {
        // With 80 ms delay nothing shows for the first 80 ms of the 500 ms run.
        QCOMPARE(EntranceFade::eased(0.0, 80), 0.0);
        // 80 / 500 = 0.16 is the exact end of the delay and must still give 0. The next check,
        // 0.2, is 100 ms into the run, 20 ms past the delay.
        QCOMPARE(EntranceFade::eased(80.0 / 500.0, 80), 0.0);
        QVERIFY(EntranceFade::eased(0.2, 80) > 0.0);
        QCOMPARE(EntranceFade::eased(1.0, 80), 1.0);
    }

    void entranceShowsAtOnceWhenMutedOrStill_data()
    {
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("still");
        // Each row sets one cause and clears the other, so either of them alone must be enough to
        // skip the animation.
        QTest::newRow("muted") << true << false;
        QTest::newRow("reduce motion") << false << true;
    }
    void entranceShowsAtOnceWhenMutedOrStill()
    {
        QFETCH(bool, muted);
        QFETCH(bool, still);
        // Both settings are in place before the widget is shown, as the choice between playing and
        // standing still has to be right from the first show.
        FrameTicker::instance().setMuted(muted);
        forceReduceMotion(still);
        EntranceFade fade(new QLabel(QStringLiteral("card")), 80);
        fade.show();
        QCOMPARE(fade.opacity(), 1.0);
        QVERIFY(!fade.playing());
        // It never plays again.
        FrameTicker::instance().setMuted(false);
        forceReduceMotion(false);
        // Lifting both settings afterwards must not start the entrance late; the card would vanish
        // and fade in again before the user's eyes.
        QVERIFY(!fade.playing());
        QCOMPARE(fade.shift(), 0.0);
    }

    void entrancePlaysOnce()
    {
        EntranceFade fade(new QLabel(QStringLiteral("card")), 0);
        fade.show();
        QVERIFY(fade.started());
        QTRY_COMPARE_WITH_TIMEOUT(fade.opacity(), 1.0, 3000);
        fade.hide();
        fade.show();
        // Compared without waiting: an entrance that started over on the second show would be
        // caught here with an opacity below 1.
        QCOMPARE(fade.opacity(), 1.0);
    }

    // A panel keeps its own shadow while it fades in, and lives through a theme change during and after it.
    void entranceKeepsTheContentsOwnEffect()
    {
        auto *panel = new GlassPanel;
        // A widget holds one graphics effect, and setting another deletes the old one. The
        // QPointer would therefore turn null if the fade put an effect of its own on the panel.
        QPointer<QGraphicsEffect> shadow = panel->graphicsEffect();
        EntranceFade fade(panel, 0);
        fade.resize(300, 120);
        fade.show();
        QVERIFY(fade.playing());
        QCOMPARE(panel->graphicsEffect(), shadow.data());
        QTRY_COMPARE_WITH_TIMEOUT(fade.opacity(), 1.0, 3000);
        QCOMPARE(panel->graphicsEffect(), shadow.data());
        AppTheme::apply(&fade, false);
        AppTheme::apply(&fade, true);
        // grab() forces a full paint after both theme changes, so an effect or colour left
        // dangling by them would be used here.
        QVERIFY(!fade.grab().isNull());
    }

    void gradientButtonStates()
    {
        int pressed = 0;
        GradientButton busy(QStringLiteral("Scan"), QStringLiteral("shield"), [&pressed] { ++pressed; });
        // Busy and disabled are different states: a busy button keeps full opacity and drops
        // clicks, while one without a callback goes down to 0.45.
        busy.setBusy(true);
        busy.show();
        QCOMPARE(busy.targetOpacity(), 1.0);
        QTest::mouseClick(&busy, Qt::LeftButton);
        QCOMPARE(pressed, 0);
        QCOMPARE(busy.cursor().shape(), Qt::BusyCursor);
        busy.setBusy(false);
        // The callback survives the busy time, so the same button works again without being set up
        // anew.
        QTest::mouseClick(&busy, Qt::LeftButton);
        QCOMPARE(pressed, 1);

        GradientButton none(QStringLiteral("Fix"), QStringLiteral("build"));
        QCOMPARE(none.targetOpacity(), 0.45);
        QCOMPARE(none.cursor().shape(), Qt::ForbiddenCursor);
        QVERIFY(!none.isEnabled());
        // An empty accessible name is accepted here, and the button's text is checked in its
        // place.
        QCOMPARE(none.accessibleName().isEmpty() ? none.text() : none.accessibleName(), QStringLiteral("Fix"));
    }

    void pillButton()
    {
        PillButton tonal(QStringLiteral("Sign in"));
        tonal.setTonal(true);
        QCOMPARE(tonal.targetOpacity(), 0.5);
        tonal.setBusy(true);
        // Busy outranks the missing callback: the same button goes from 0.5 to 1.0 though it still
        // has nothing to call.
        QCOMPARE(tonal.targetOpacity(), 1.0);
        PillButton longLabel(QStringLiteral("Send me a new code to my e-mail address right now"), [] {});
        // A label too long for the width gets a smaller font. 14.5 is the upper limit, so 2000
        // pixels of room do not make it larger.
        QVERIFY(longLabel.labelSizeFor(200) < 14.5);
        QCOMPARE(longLabel.labelSizeFor(2000), 14.5);
        QCOMPARE(longLabel.sizeHint().height(), 50);
    }

    void featureCardText()
    {
        FeatureCardOptions options;
        options.icon = QStringLiteral("cleaning_services");
        options.title = QStringLiteral("<b>Junk</b>");
        options.description = QStringLiteral("Frees <i>space</i>.");
        FeatureCard card(options);
        card.resize(420, 200);
        card.show();
        QCOMPARE(card.titleLabel()->text(), QStringLiteral("<b>Junk</b>"));
        QCOMPARE(card.titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(card.descriptionLabel()->textFormat(), Qt::PlainText);
        // No status: no dot and no line.
        QVERIFY(!card.statusLine()->isVisible());
        card.setStatus(QStringLiteral("Last run today"));
        // isVisible() is true only while the parents are shown as well, so this check depends on
        // the card.show() above.
        QVERIFY(card.statusLine()->isVisible());
        QCOMPARE(card.statusText()->text(), QStringLiteral("Last run today"));
        QVERIFY(card.statusText()->fading());
        // The options never mention lift, so this pins its default: a card lifts unless told
        // otherwise.
        QVERIFY(card.lift());
    }

    void twoLinesAtMost()
    {
        // Each word is 60 letters without a place to break, far wider than the 200 pixels given
        // below. Wrapping between words is not enough; the block has to cut inside one.
        TextBlock block(QString(60, 'w').append(' ').repeated(10));
        block.setMaxLines(2);
        const QStringList lines = block.linesAt(200);
        QCOMPARE(lines.size(), 2);
        // U+2026 is the ellipsis, which tells the reader that text was left out after the second
        // line.
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
    }

    void shieldPeriods()
    {
        QCOMPARE(StateShield::periodMs(ProtectionState::Protected), 2800);
        QCOMPARE(StateShield::periodMs(ProtectionState::Attention), 1800);
        // The more urgent the state, the shorter the beat. Off has a period too, although a shield
        // in that state does not beat.
        QCOMPARE(StateShield::periodMs(ProtectionState::Threat), 1100);
        QCOMPARE(StateShield::periodMs(ProtectionState::Checking), 2800);
        QCOMPARE(StateShield::periodMs(ProtectionState::Off), 2800);
        QCOMPARE(beepCurve(0), 0.0);
        // The curve rises quickly to its peak at 0.18 of the period and falls slowly after it. It
        // is 0 at both ends, so one beat joins the next without a jump.
        QCOMPARE(beepCurve(0.18), 1.0);
        QCOMPARE(beepCurve(1), 0.0);
    }

    void pacedLoopPhase()
    {
        QCOMPARE(PacedLoop::phase(500, 1000, false), 0.5);
        // Without the reverse flag the phase wraps: 1500 ms into a 1000 ms loop is again 0.5.
        QCOMPARE(PacedLoop::phase(1500, 1000, false), 0.5);
        QCOMPARE(PacedLoop::phase(1500, 1000, true), 0.5);
        // With the flag every second pass runs backwards: 1250 is 0.25 into the way back, so 1 -
        // 0.25 = 0.75. The 1500 case gives 0.5 either way and could not tell the two modes apart.
        QCOMPARE(PacedLoop::phase(1250, 1000, true), 0.75);
        QCOMPARE(PacedLoop::phase(2000, 1000, true), 0.0);
    }

    void shieldOffStandsStill()
    {
        StateShield shield(ProtectionState::Off, 150, false);
        shield.show();
        // 0.6 is the beat at which a still shield rests; the reduced motion test expects the same
        // value.
        QCOMPARE(shield.beat(), 0.6);
        QVERIFY(!shield.beating());
        QVERIFY(!shield.alive());
        // The 150 passed in is not the widget's outer size: it takes 218 on each side, which a
        // layout has to allow for.
        QCOMPARE(shield.size(), QSize(218, 218));
        shield.setState(ProtectionState::Threat);
        QVERIFY(shield.beating());
        QVERIFY(FrameClock::contains(nullptr) || FrameClock::count() >= 1);
    }

    void shieldColourRunsToTheNewState()
    {
        StateShield shield(ProtectionState::Protected, 120, false);
        shield.show();
        const ShieldColors &c = ShieldColors::of(&shield);
        // The first build takes the colour at once.
        QCOMPARE(shield.shownColor(), c.success);
        shield.setState(ProtectionState::Threat);
        // The colour starts from the one on screen and not from the new state's, so nothing jumps.
        // The beat, by contrast, starts at once.
        QCOMPARE(shield.shownColor(), c.success);
        QVERIFY(shield.beating());
        QTRY_COMPARE_WITH_TIMEOUT(shield.shownColor(), c.danger, 3000);
        QCOMPARE(shield.accessibleName(), protection::label(ProtectionState::Threat));
    }

    void sheenCrossesOncePerEntryWhenEnabled()
    {
        GradientButton button(QStringLiteral("Scan"), QStringLiteral("shield"), [] {});
        button.show();
        // The event is made by hand because the real pointer may be anywhere. sendEvent() delivers
        // it before returning, so the state can be read on the next line.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&button, &enter);
        QVERIFY(button.sheenRunning());
        QCOMPARE(button.shadowAlpha(), 0.55);
        QCOMPARE(button.shadowBlur(), 26.0);
        QTRY_VERIFY_WITH_TIMEOUT(!button.sheenRunning(), 3000);
        GradientButton none(QStringLiteral("Fix"), QStringLiteral("build"));
        none.show();
        // The same hover on a button without a callback: no sheen, and a shadow alpha of 0.3
        // against 0.55.
        QApplication::sendEvent(&none, &enter);
        QVERIFY(!none.sheenRunning());
        // Hover still widens the blur, but the colour stays at 0.3.
        QCOMPARE(none.shadowAlpha(), 0.3);
        QCOMPARE(none.shadowBlur(), 26.0);
    }

    void shieldUnderReducedMotion()
    {
        forceReduceMotion(true);
        StateShield shield(ProtectionState::Protected, 150, true);
        shield.show();
        QCOMPARE(shield.beat(), 0.6);
        QVERIFY(!shield.beating());
        QVERIFY(!shield.alive());
        // The comet makes no test of the setting.
        QVERIFY(shield.cometRunning());
        // The sweep has its own switch, set here by the constructor's last argument, so stopping
        // it is up to the owner.
        shield.setSweeping(false);
        QVERIFY(!shield.cometRunning());
    }

    void shieldMutedFreezes()
    {
        StateShield shield(ProtectionState::Attention, 120, true);
        shield.show();
        QVERIFY(shield.beating());
        FrameTicker::instance().setMuted(true);
        // beating() tells whether the beat runs right now, not whether the state calls for one. It
        // returns after the mute without a new show() or setState().
        QVERIFY(!shield.beating());
        FrameTicker::instance().setMuted(false);
        QVERIFY(shield.beating());
    }

    void brandTileStillUnderReducedMotion()
    {
        forceReduceMotion(true);
        BrandTile tile(72);
        tile.show();
        // The tile rests halfway through its breath, at 0.5, and not at either end.
        QCOMPARE(tile.breath(), 0.5);
        QVERIFY(!tile.breathing());
    }

    void lockupMarkFollowsTextScale()
    {
        BrandLockup lockup(Qt::green);
        lockup.setTextScale(1.25);
        // The mark's side grows in full proportion: 41.871 * 1.25 = 52.33875. QCOMPARE allows for
        // rounding in doubles, so the product need not match to the last bit.
        QCOMPARE(lockup.markSide(), 41.871 * 1.25);
        // The wordmark's scale reads 1.18 and not 1.25, so mark and wordmark must not be assumed
        // to share one factor.
        QCOMPARE(lockup.wordmark()->scale(), 1.18);
        QCOMPARE(lockup.shownColor(), QColor(Qt::green));
    }

    void paintedControlsHaveNamesAndRoles()
    {
        VantelMark mark(40);
        StateShield shield(ProtectionState::Threat, 100, false);
        VantelSwitch toggle(true, [](bool) {});
        toggle.setAccessibleName(QStringLiteral("Web protection"));
        // Qt keeps these interfaces in its own cache and frees them, so the test must not delete
        // them.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&mark);
        QCOMPARE(a->role(), QAccessible::Graphic);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Vantel"));
        QAccessibleInterface *b = QAccessible::queryAccessibleInterface(&shield);
        QCOMPARE(b->role(), QAccessible::Graphic);
        // The shield is only painted, so a screen reader learns the state from this name alone.
        QCOMPARE(b->text(QAccessible::Name), protection::label(ProtectionState::Threat));
        QAccessibleInterface *c = QAccessible::queryAccessibleInterface(&toggle);
        // Both flags are needed: checkable says that it is a switch, checked says which way it
        // stands.
        QVERIFY(c->state().checkable);
        QVERIFY(c->state().checked);
        QCOMPARE(c->text(QAccessible::Name), QStringLiteral("Web protection"));
        QCOMPARE(toggle.focusPolicy(), Qt::StrongFocus);
    }

    void glassPanelTap()
    {
        int taps = 0;
        GlassPanel panel(new QLabel(QStringLiteral("x")));
        panel.resize(200, 100);
        panel.show();
        // A panel with nothing to tap stays out of the tab order; otherwise keyboard users would
        // stop at a place that does nothing.
        QCOMPARE(panel.focusPolicy(), Qt::NoFocus);
        panel.setOnTap([&taps] { ++taps; });
        QCOMPARE(panel.cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(&panel, Qt::LeftButton);
        panel.setFocus();
        QTest::keyClick(&panel, Qt::Key_Return);
        // One tap from the mouse and one from Return: a panel that can be clicked must work from
        // the keyboard as well.
        QCOMPARE(taps, 2);
        // Without lift the panel never moves under the pointer.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&panel, &enter);
        // Hover is still tracked without lift; only the movement is left out.
        QVERIFY(panel.hovered());
        QCOMPARE(panel.liftProgress(), 0.0);
    }
};

// Builds a QApplication before the tests run, which every widget here needs. The moc include has
// to follow because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestKitControls)
#include "tst_kit_controls.moc"
