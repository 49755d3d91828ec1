// The application's style and focus rules: focus rings from the keyboard only, focus kept in its block when its
// control goes away, slim scroll bars without arrows, menus inside the window, dialogs dressed over their window.

#include "kit/page/card_kit.h"
#include "kit/page/dialog_dress.h"
#include "kit/theme/app_theme.h"
#include "kit/widgets/focus_visible.h"
#include "kit/widgets/glass_panel.h"
#include "kit/widgets/kit_style.h"
#include "test_support.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <QtTest>

using namespace vantel;

namespace {

// A window with a title-bar button first in the tab order, then a card holding three buttons.
struct Rig
{
    // Rows go into the inner widget that the panel wraps, while Help and After stay in the
    // window's own column. That gives focus somewhere wrong to go on both sides of the card.
    Rig()
    {
        AppTheme::apply(&window, false);
        auto *column = new QVBoxLayout(&window);
        help = new QPushButton(QStringLiteral("Help"));
        column->addWidget(help);
        auto *inner = new QWidget;
        auto *row = new QHBoxLayout(inner);
        for (int i = 0; i < 3; ++i) {
            auto *b = new QPushButton(QStringLiteral("Row %1").arg(i));
            // StrongFocus accepts focus from a click as well as from Tab, and the tests below use
            // both.
            b->setFocusPolicy(Qt::StrongFocus);
            row->addWidget(b);
            rows.append(b);
        }
        card = new GlassPanel(inner);
        column->addWidget(card);
        after = new QPushButton(QStringLiteral("After"));
        column->addWidget(after);
        window.resize(600, 300);
        window.show();
        // A widget reports hasFocus() only in the active window, so the rig waits for activation
        // before a test moves focus.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
    QPushButton *help;
    GlassPanel *card;
    // Guarded pointers, because tests delete these buttons. A deleted row reads as null and keeps
    // its place, so the indexes of the others stay valid.
    QList<QPointer<QPushButton>> rows;
    QPushButton *after;
};

} // namespace

class TestAppStyle : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so the widgets below are created with the
    // style already in place.
    void initTestCase() { kit::installAppStyle(); }

    void clickLeavesNoRingWhileTabShowsOne()
    {
        Rig r;
        QTest::mouseClick(r.rows.at(0), Qt::LeftButton);
        QVERIFY(r.rows.at(0)->hasFocus());
        QVERIFY(!kit::showsFocusRing(r.rows.at(0)));
        // The click left focus on row 0, so Tab moves it on to row 1, this time with a keyboard
        // reason.
        QTest::keyClick(&r.window, Qt::Key_Tab);
        QVERIFY(r.rows.at(1)->hasFocus());
        QVERIFY(kit::showsFocusRing(r.rows.at(1)));
        // The pointer again: the ring goes.
        QTest::mouseClick(r.rows.at(2), Qt::LeftButton);
        QVERIFY(!kit::showsFocusRing(r.rows.at(2)));
    }

    // When the focused control leaves (deleted, hidden or disabled), focus goes to its neighbour in the same card.
    void focusStaysInTheBlock_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("focused");
        QTest::addColumn<int>("expected");
        // The numbers are row indexes from 0 to 2. Row 1 has a next neighbour and hands focus to
        // row 2; row 2 is the last and has to fall back to row 1.
        QTest::newRow("deleted, next") << "delete" << 1 << 2;
        QTest::newRow("deleted last, previous") << "delete" << 2 << 1;
        QTest::newRow("hidden") << "hide" << 1 << 2;
        QTest::newRow("hidden last") << "hide" << 2 << 1;
        QTest::newRow("disabled") << "disable" << 0 << 1;
    }
    void focusStaysInTheBlock()
    {
        QFETCH(QString, how);
        QFETCH(int, focused);
        QFETCH(int, expected);
        Rig r;
        r.rows.at(focused)->setFocus(Qt::TabFocusReason);
        QVERIFY(r.rows.at(focused)->hasFocus());
        if (how == "delete")
            delete r.rows.at(focused).data();
        else if (how == "hide")
            r.rows.at(focused)->hide();
        else
            r.rows.at(focused)->setEnabled(false);
        // Waits instead of checking at once, so the move may also come from a later turn of the
        // event loop.
        QTRY_VERIFY(r.rows.at(expected)->hasFocus());
        // Help is the first stop in the window's tab order, the place where focus would land if it
        // were handed out from the top of the window instead of inside the card.
        QVERIFY(!r.help->hasFocus());
    }

    // A card emptied and filled anew: its first new control.
    void focusFindsTheRefilledBlock()
    {
        Rig r;
        r.rows.at(1)->setFocus(Qt::TabFocusReason);
        // The new button is in the card before the old ones go, so the card has a control that can
        // take focus at each deletion.
        auto *fresh = new QPushButton(QStringLiteral("New"), r.rows.at(0)->parentWidget());
        fresh->setFocusPolicy(Qt::StrongFocus);
        r.rows.at(0)->parentWidget()->layout()->addWidget(fresh);
        // A hidden widget cannot take focus. Showing the button here makes it a candidate before
        // the first row is deleted.
        fresh->show();
        // Rows go in the order 0, 1, 2. Focus sits on row 1, so it may pass through row 2 before
        // only the new button is left.
        for (const QPointer<QPushButton> &row : r.rows)
            delete row.data();
        QTRY_VERIFY(fresh->hasFocus());
    }

    // A control the user moves to on purpose keeps focus.
    void userMovesAreLeftAlone()
    {
        Rig r;
        r.rows.at(1)->setFocus(Qt::TabFocusReason);
        r.help->setFocus(Qt::MouseFocusReason);
        // Gives a delayed focus move time to run; checking at once would miss one that pulls focus
        // back into the card.
        QTest::qWait(20);
        QVERIFY(r.help->hasFocus());
    }

    void scrollBarsAreSlimWithoutArrows()
    {
        QScrollBar bar(Qt::Vertical);
        bar.setRange(0, 1000);
        bar.setPageStep(100);
        bar.resize(bar.sizeHint().width(), 400);
        QCOMPARE(bar.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &bar), kit::KitStyle::kBarExtent);
        // The option is filled by hand because the scroll bar's own initStyleOption() is
        // protected. initFrom() sets only the general widget fields, so range, page and position
        // follow one by one.
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = Qt::Vertical;
        option.minimum = 0;
        option.maximum = 1000;
        option.pageStep = 100;
        // Equal to the maximum, so the slider has to touch the end of the groove. The bar covers y
        // 0 to 399 and QRect::bottom() is inclusive, hence 399 below.
        option.sliderPosition = 1000;
        option.rect = QRect(0, 0, 10, 400);
        QStyle *style = bar.style();
        QVERIFY(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, &bar).isEmpty());
        QVERIFY(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, &bar).isEmpty());
        const QRect slider = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
        QCOMPARE(slider.bottom(), 399); // at the end of its range, at the bar's end
        // A slider proportional to the page would be 400 × 100 / 1100, about 36 px, so this range
        // leaves it above the bound of 32.
        QVERIFY(slider.height() >= 32);
    }

    void menusStayInsideTheWindow_data()
    {
        QTest::addColumn<QRect>("menu");
        QTest::addColumn<QRect>("placed");
        // The window spans x 100 to 1100 and y 100 to 760. A menu of 180 by 120 can therefore
        // start no further than x = 920 (1100 − 180) and y = 640 (760 − 120), the values expected
        // below.
        const QRect window(100, 100, 1000, 660);
        QTest::newRow("fits") << QRect(200, 200, 180, 120) << QRect(200, 200, 180, 120);
        QTest::newRow("below the foot") << QRect(500, 700, 180, 120) << QRect(500, 640, 180, 120);
        QTest::newRow("past the right edge") << QRect(1000, 300, 180, 120) << QRect(920, 300, 180, 120);
        QTest::newRow("corner") << QRect(1050, 720, 180, 120) << QRect(920, 640, 180, 120);
    }
    void menusStayInsideTheWindow()
    {
        QFETCH(QRect, menu);
        QFETCH(QRect, placed);
        // The window rectangle has to match the one in the data function, since the expected
        // places are worked out from it.
        QCOMPARE(kit::menuPlaceInWindow(menu, QRect(100, 100, 1000, 660)), placed);
    }

    // The confirmation belongs to the window: no system title bar, centred over it, the window dimmed behind
    // until it is answered.
    void confirmDialogIsDressedOverTheWindow()
    {
        Rig r;
        // Away from the screen's origin, window and global coordinates differ, so a dialog centred
        // with the wrong ones would miss the middle.
        r.window.move(40, 30);
        bool answered = false;
        bool yes = false;
        // The coroutine reaches its captures through this lambda object, not through a copy in its
        // own frame. The lambda is kept in a named variable so that it outlives the suspended
        // call.
        auto asking = [&]() -> QCoro::Task<> {
            yes = co_await cards::ConfirmDialog::ask(r.rows.at(0), QStringLiteral("Delete it?"),
                                                     QStringLiteral("It cannot be undone."),
                                                     QStringLiteral("Delete"), true);
            answered = true;
        };
        auto task = asking();
        cards::ConfirmDialog *dialog = nullptr;
        // Each retry looks the dialog up again, and the assignment keeps the last result for the
        // checks that follow.
        QTRY_VERIFY((dialog = r.window.findChild<cards::ConfirmDialog *>()) && dialog->isVisible());
        QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        QWidget *shade = cards::dialogShade(&r.window);
        QVERIFY(shade && shade->isVisible());
        // The shade's geometry is measured in the window's own coordinates, so covering the window
        // means being equal to its rect().
        QCOMPARE(shade->geometry(), r.window.rect());
        const QPoint middle = r.window.mapToGlobal(r.window.rect().center());
        // Halving odd widths and heights rounds, so a centre may be off by a pixel in each
        // direction.
        QVERIFY((dialog->geometry().center() - middle).manhattanLength() <= 2);
        dialog->actionButton()->click();
        QTRY_VERIFY(answered);
        QVERIFY(yes);
        // The shade may go a little after the answer arrives, so its removal is waited for.
        QTRY_VERIFY(!cards::dialogShade(&r.window));
    }
};

QTEST_MAIN(TestAppStyle)
#include "tst_app_style.moc"
