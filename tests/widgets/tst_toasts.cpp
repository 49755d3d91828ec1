// Toasts: where they stand, their titles, the queue of the window's host and the close button.

#include "core/engine/engine_exception.h"
#include "kit/widgets/text_block.h"
#include "kit/widgets/vantel_toast.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace vantel;

// Drives toasts the way a window does: showToast() hands a message to the window's ToastHost, and
// the tests read the host's current card, its queue and its signals. Showing and leaving run
// partly from the event loop, so states that come later are awaited with QTRY macros, while plain
// comparisons check what must hold at once. Host timings are static and outlive a window, so they
// are set again before each test. Tests that count visible cards show their window first, since a
// child of a hidden window is never visible.
class TestToasts : public QObject
{
    Q_OBJECT

    static int visibleCards(QWidget *window)
    {
        int n = 0;
        // The search covers all descendants and includes hidden cards that still exist, so
        // visibility has to be asked card by card.
        for (const ToastCard *card : window->findChildren<ToastCard *>())
            n += card->isVisible() ? 1 : 0;
        return n;
    }

private slots:
    // Runs before every test function and every data row, which also undoes the short times of
    // displayTimeRunsOut(). The 4000 is longer than the 3000 ms waits below, so a card that goes
    // within such a wait did not simply run out of time.
    void init() { ToastHost::setTimings(4000, 20); }

    void placement_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("width");
        QTest::newRow("narrow 300") << 300 << 16 << 260;
        QTest::newRow("428") << 428 << 16 << 388;
        // The layout changes between 428 and 429. Up to 428 the card fills the width less 16 on
        // the left and 24 on the right: 428 - 40 = 388. From 429 it is 380 wide and keeps the
        // right margin: 429 - 24 - 380 = 25.
        QTest::newRow("429") << 429 << 25 << 380;
        QTest::newRow("wide 1240") << 1240 << 836 << 380;
    }
    void placement()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, left);
        QFETCH(int, width);
        const QRect r = ToastHost::placeFor(QSize(windowWidth, 700), 90);
        // The top follows from the height passed in: 700 - 24 - 90 = 586.
        QCOMPARE(r, QRect(left, 700 - 24 - 90, width, 90));

        QWidget window;
        window.resize(windowWidth, 700);
        window.show();
        VantelToast::showToast(&window, QStringLiteral("Saved."));
        ToastCard *card = ToastHost::of(&window)->current();
        QVERIFY(card);
        QCOMPARE(card->width(), width);
        // Once the entry has slid in, the card stands at its place.
        QTRY_COMPARE_WITH_TIMEOUT(card->x(), left, 3000);
        // QRect::bottom() is top + height - 1, hence the + 1. The card's real height need not be
        // the 90 used above; its lower edge is fixed either way.
        QCOMPARE(card->geometry().bottom() + 1, 700 - 24);
    }

    void titles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        // The kind travels as an int and is cast back in titles(). Each title is the one a card
        // gets when the caller gives none.
        QTest::newRow("success") << int(ToastKind::Success) << "Done";
        QTest::newRow("error") << int(ToastKind::Error) << "Something went wrong";
        QTest::newRow("info") << int(ToastKind::Info) << "Vantel Antivirus";
    }
    void titles()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QWidget window;
        window.resize(800, 600);
        VantelToast::showToast(&window, QStringLiteral("Body"), ToastKind(kind));
        // The window is never shown here, yet the card is current as soon as showToast() returns.
        ToastCard *card = ToastHost::of(&window)->current();
        QCOMPARE(card->title(), title);
        QCOMPARE(card->kind(), ToastKind(kind));
    }

    void ownTitleAndPlainText()
    {
        QWidget window;
        window.resize(800, 600);
        VantelToast::showToast(&window, QStringLiteral("File <b>a.txt</b> moved"), QStringLiteral("<i>Moved</i>"));
        ToastCard *card = ToastHost::of(&window)->current();
        QCOMPARE(card->title(), QStringLiteral("<i>Moved</i>"));
        // Both labels must be set to plain text: a QLabel left on its automatic format would
        // render these tags instead of showing them.
        QCOMPARE(card->titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(card->messageLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(card->message(), QStringLiteral("File <b>a.txt</b> moved"));
    }

    void emptyEngineMessage()
    {
        QWidget window;
        window.resize(800, 600);
        const EngineException e(QString{});
        VantelToast::showToast(&window, e.message(), ToastKind::Error);
        ToastCard *card = ToastHost::of(&window)->current();
        QCOMPARE(card->title(), QStringLiteral("Something went wrong"));
        // A failure without a message still gives a card, with the default error title and an
        // empty body. QString compares null and empty as equal, so either passes.
        QCOMPARE(card->message(), QString());
    }

    void longMessageGrowsDownwards()
    {
        QWidget window;
        window.resize(900, 700);
        window.show();
        VantelToast::showToast(&window, QStringLiteral("Short."));
        // Kept as a number, because the second toast replaces this card.
        const int shortHeight = ToastHost::of(&window)->current()->height();
        // 12 × 41 = 492 characters, with spaces to wrap at. The wait looks for more than 100 of
        // them to tell this card from "Short.", and checks for null because there may be no
        // current card between the two.
        VantelToast::showToast(&window, QString(40, 'x').append(' ').repeated(12));
        QTRY_VERIFY_WITH_TIMEOUT(ToastHost::of(&window)->current() &&
                                     ToastHost::of(&window)->current()->message().size() > 100,
                                 3000);
        ToastCard *card = ToastHost::of(&window)->current();
        QCOMPARE(card->width(), 380);
        QVERIFY(card->height() > shortHeight + 40);
        // The lower edge stays 24 above the window's bottom, so the extra height moves the top
        // edge up.
        QCOMPARE(card->geometry().bottom() + 1, 700 - 24);
    }

    void oneAtATime()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        ToastHost *host = ToastHost::of(&window);
        int most = 0;
        // Samples the count at each shown signal, so an overlap that is over before the final
        // check is still caught. Ending at exactly 1 also proves that the signal came.
        connect(host, &ToastHost::shown, this, [&] { most = std::max(most, visibleCards(&window)); });
        VantelToast::showToast(&window, QStringLiteral("First"));
        VantelToast::showToast(&window, QStringLiteral("Second"));
        // The first is hidden at once; the second shows once it has gone.
        QCOMPARE(visibleCards(&window), 0);
        QTRY_VERIFY_WITH_TIMEOUT(host->current() && host->current()->message() == QStringLiteral("Second"), 3000);
        QCOMPARE(visibleCards(&window), 1);
        QCOMPARE(most, 1);
    }

    void dismissShowsTheNext()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        ToastHost *host = ToastHost::of(&window);
        VantelToast::showToast(&window, QStringLiteral("One"));
        ToastCard *card = host->current();
        QCOMPARE(card->closeButton()->toolTip(), QStringLiteral("Dismiss"));
        QSignalSpy hidden(host, &ToastHost::hidden);
        card->closeButton()->click();
        // The signal comes during the click itself; the host lets go of the card only later, hence
        // the wait that follows.
        QCOMPARE(hidden.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!host->current(), 3000);
        // A dismissed toast with another queued behind it.
        VantelToast::showToast(&window, QStringLiteral("Two"));
        QTRY_VERIFY_WITH_TIMEOUT(host->current() && host->current()->message() == QStringLiteral("Two"), 3000);
        // Passing a card straight to the host queues it behind "Two", whereas showToast() would
        // hide "Two" to make room.
        host->show(new ToastCard(QStringLiteral("Three"), ToastKind::Info, std::nullopt, &window));
        QCOMPARE(host->queued(), 1);
        host->current()->closeButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(host->current() && host->current()->message() == QStringLiteral("Three"), 3000);
    }

    void displayTimeRunsOut()
    {
        // Replaces the 4000 from init(), with which the card would outlast the 3000 ms wait below.
        ToastHost::setTimings(150, 10);
        QWidget window;
        window.resize(800, 600);
        window.show();
        VantelToast::showToast(&window, QStringLiteral("Brief"));
        ToastHost *host = ToastHost::of(&window);
        QVERIFY(host->current());
        QTRY_VERIFY_WITH_TIMEOUT(!host->current(), 3000);
        QCOMPARE(visibleCards(&window), 0);
    }
};

QTEST_MAIN(TestToasts)
#include "tst_toasts.moc"
