// The scene widgets: their frame tickers (started, stopped, muted with the window), the patrol strip's menu and
// pointer handling, the shield guard's stage and motion rules, and the backdrop's fade and cache.
#include "kit/widgets/frame_ticker.h"
#include "kit/scenes/mongoose_painter.h"
#include "kit/scenes/mongoose_patrol.h"
#include "kit/widgets/motion.h"
#include "kit/scenes/pattern_background.h"
#include "kit/scenes/shield_guard.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace vantel;

namespace {

UniformSource constant(double value)
{
    return UniformSource(std::function<double()>([value] { return value; }));
}

// Walks a patrol strip for `frames` frames of 1/64 s from `t` (µs); returns the new time.
qint64 walk(MongoosePatrol &patrol, qint64 t, int frames)
{
    for (int i = 0; i < frames; ++i) {
        t += 15625;
        patrol.tickAt(t);
    }
    return t;
}

} // namespace

class ScenesWidgets : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        forceReduceMotion(false);
        FrameTicker::instance().setMuted(false);
    }

    void cleanup()
    {
        forceReduceMotion(std::nullopt);
        FrameTicker::instance().setMuted(false);
    }

    void iconRepaintsOnlyOnChange()
    {
        MongooseIcon icon(24, true, false);
        QCOMPARE(icon.size(), QSize(24, 24));
        const QImage striding = icon.grab().toImage();
        icon.setStriding(false);
        icon.setSniffRings(true);
        QVERIFY(icon.grab().toImage() != striding);
    }

    void patrolTickerLivesWhileTheFigureShows()
    {
        const int before = FrameTicker::instance().count();
        MongoosePatrol patrol(nullptr, constant(0.5));
        patrol.resize(700, MongoosePatrol::kHeight);
        QVERIFY(!patrol.tickerRunning());
        QVERIFY(patrol.figureRect().isEmpty());

        patrol.setDescription(true, {}, QStringLiteral("Vantel is working…"));
        QVERIFY(patrol.tickerRunning());
        QCOMPARE(FrameTicker::instance().count(), before + 1);
        qint64 t = walk(patrol, 1000, 40);
        QCOMPARE(patrol.model().opacity(), 1.0);
        QCOMPARE(patrol.figureRect().size(), QSizeF(64, 44.8));
        QCOMPARE(patrol.figureRect().bottom(), 64.0 - 6.0);

        // Work ends: the figure fades out and the ticker stops; the strip draws nothing any more.
        patrol.setDescription(false, {}, QString());
        QVERIFY(patrol.tickerRunning());
        walk(patrol, t, 30);
        QVERIFY(!patrol.tickerRunning());
        QCOMPARE(FrameTicker::instance().count(), before);
        QVERIFY(patrol.figureRect().isEmpty());
        QVERIFY(patrol.testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void hideFromTheMenu()
    {
        MongoosePatrol patrol(nullptr, constant(0.5));
        patrol.resize(700, MongoosePatrol::kHeight);
        int hidden = 0;
        patrol.setDescription(true, [&] { ++hidden; }, QStringLiteral("Scanning your computer…"));
        walk(patrol, 1000, 80);
        QCOMPARE(patrol.figureToolTip(), QStringLiteral("Scanning your computer…"));

        // A right click beside the figure opens nothing; on the figure it opens the one-item menu.
        const QPointF figure = patrol.figureRect().center();
        QContextMenuEvent beside(QContextMenuEvent::Mouse, QPoint(int(figure.x()) + 200, 30),
                                 patrol.mapToGlobal(QPoint(int(figure.x()) + 200, 30)));
        QApplication::sendEvent(&patrol, &beside);
        QVERIFY(!patrol.menu());
        QContextMenuEvent on(QContextMenuEvent::Mouse, figure.toPoint(), patrol.mapToGlobal(figure.toPoint()));
        QApplication::sendEvent(&patrol, &on);
        QMenu *menu = patrol.menu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QAction *hide = menu->actions().first();
        QCOMPARE(hide->text(), QStringLiteral("Hide the mongoose"));
        QVERIFY(hide->isEnabled());
        hide->trigger();
        QCOMPARE(hidden, 1);
        // The strip fades only when the next description says so.
        QVERIFY(patrol.walking());
        menu->close();
    }

    void pointerPassesBesideTheFigure()
    {
        QWidget page;
        page.resize(800, 300);
        auto *button = new QPushButton(QStringLiteral("Below"), &page);
        button->setGeometry(0, 236, 800, 64);
        auto *patrol = new MongoosePatrol(&page, constant(0.5));
        patrol->setGeometry(0, 236, 800, MongoosePatrol::kHeight);
        // Hidden: the whole strip lets the pointer through.
        QCOMPARE(page.childAt(400, 260), button);
        patrol->setDescription(true, {}, QString());
        walk(*patrol, 1000, 100);
        const QPoint figure = patrol->mapTo(&page, patrol->figureRect().center().toPoint());
        QCOMPARE(page.childAt(figure), patrol);
        QCOMPARE(page.childAt(figure.x() + 300, figure.y()), button);
    }

    void guardRunsOnlyWhileActive()
    {
        const int before = FrameTicker::instance().count();
        auto *shield = new QWidget;
        ShieldGuard guard(shield, 120, 52, 86, GuardSides::Around, true, nullptr, UniformSource(4));
        QVERIFY(guard.tickerRunning());
        QCOMPARE(FrameTicker::instance().count(), before + 1);
        qint64 t = 0;
        for (int i = 0; i < 150; ++i)
            guard.tickAt(t += 16);
        QVERIFY(!guard.model().empty());

        // Switching it off clears the scene at once and puts the shield back in place.
        guard.setActive(false);
        QVERIFY(!guard.tickerRunning());
        QVERIFY(guard.model().empty());
        QCOMPARE(FrameTicker::instance().count(), before);
        const int counter = guard.model().threatCounter();
        guard.setActive(true);
        QVERIFY(guard.tickerRunning());
        QCOMPARE(guard.model().threatCounter(), counter); // the cycle goes on where it stopped
    }

    // Reduce motion switched on while the guard runs: the next frame stops it and clears the scene.
    void guardStopsWhenMotionIsReducedWhileRunning()
    {
        const int before = FrameTicker::instance().count();
        ShieldGuard guard(new QWidget, 120, 52, 86, GuardSides::Around, true, nullptr, UniformSource(4));
        qint64 t = 0;
        for (int i = 0; i < 150; ++i)
            guard.tickAt(t += 16);
        QVERIFY(!guard.model().empty());
        forceReduceMotion(true);
        guard.tickAt(t += 16);
        QVERIFY(!guard.tickerRunning());
        QVERIFY(guard.model().empty());
        QCOMPARE(FrameTicker::instance().count(), before);
    }

    void guardWithReducedMotionShowsTheShieldAlone()
    {
        forceReduceMotion(true);
        const int before = FrameTicker::instance().count();
        ShieldGuard guard(new QWidget, 120, 52, 86, GuardSides::Around, true);
        QVERIFY(!guard.tickerRunning());
        QCOMPARE(FrameTicker::instance().count(), before);
        QVERIFY(guard.model().empty());
    }

    void guardStageReachesBeyondTheSquare()
    {
        QWidget hero;
        hero.resize(640, 400);
        auto *shield = new QWidget;
        shield->setFixedSize(304, 304);
        auto *guard = new ShieldGuard(shield, 210, 0.44 * 210, 0.72 * 210, GuardSides::Around, false, &hero);
        guard->move(100, 90);
        hero.show();
        QCOMPARE(guard->size(), QSize(210, 210));
        QWidget *stage = guard->stage();
        QCOMPARE(stage->parentWidget(), &hero);
        QCOMPARE(QRectF(stage->geometry()).center(), QRectF(guard->geometry()).center());
        QVERIFY(stage->width() >= 2 * 0.72 * 210);
        QCOMPARE(shield->parentWidget(), stage);
        QCOMPARE(stage->mapTo(&hero, QRectF(shield->geometry()).center().toPoint()),
                 QRectF(guard->geometry()).center().toPoint());
        QVERIFY(stage->testAttribute(Qt::WA_TransparentForMouseEvents));
        guard->hide();
        QVERIFY(!stage->isVisibleTo(&hero));
    }

    void guardStageLeavesATightBox()
    {
        // The dashboard puts the square in a box of its own size; the stage goes to the card around it and follows
        // the box when the card's layout moves it.
        QWidget card;
        card.resize(700, 420);
        auto *box = new QWidget(&card);
        box->setGeometry(60, 80, 210, 210);
        auto *guard = new ShieldGuard(new QWidget, 210, 0.44 * 210, 0.72 * 210, GuardSides::Both, false, box);
        card.show();
        QWidget *stage = guard->stage();
        QCOMPARE(stage->parentWidget(), &card);
        QCOMPARE(QRectF(stage->geometry()).center(), QRectF(box->geometry()).center());
        box->move(300, 100);
        QCOMPARE(QRectF(stage->geometry()).center(), QRectF(box->geometry()).center());
        box->hide();
        QVERIFY(!stage->isVisibleTo(&card));
        box->show();
        QVERIFY(stage->isVisibleTo(&card));
    }

    void guardShowsTheShieldsChanges()
    {
        // A shield that paints one flat colour.
        class Flat : public QWidget
        {
        public:
            QColor colour = Qt::red;
            QSize sizeHint() const override { return {100, 100}; }

        protected:
            void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), colour); }
        };
        QWidget panel;
        panel.resize(300, 300);
        auto *shield = new Flat;
        auto *guard = new ShieldGuard(shield, 100, 44, 72, GuardSides::Around, false, &panel);
        guard->move(100, 100);
        panel.show();
        const QPoint middle(150, 150);
        QCOMPARE(panel.grab().toImage().pixelColor(middle), QColor(Qt::red));
        // The guard keeps the shield's picture between the shield's own frames, but never shows an old one for long.
        shield->colour = Qt::blue;
        shield->update();
        QTRY_COMPARE(panel.grab().toImage().pixelColor(middle), QColor(Qt::blue));
    }

    void mutedScenesDoNotTick()
    {
        MongoosePatrol patrol(nullptr, constant(0.5));
        patrol.setDescription(true, {}, QString());
        ShieldGuard guard(new QWidget, 120, 52, 86, GuardSides::Around, true, nullptr, UniformSource(8));
        PatternBackground background;
        background.setTint(QColor(0xFF2BD49A));
        background.setTint(QColor(0xFFFF5C6C));
        QVERIFY(background.fading());
        QVERIFY(FrameTicker::instance().isTicking());

        // The pause rule mutes animations while the window is hidden or minimised: no timer runs at all.
        FrameTicker::instance().setMuted(true);
        QVERIFY(!FrameTicker::instance().isTicking());
        const double spawn = guard.model().spawnCountdown();
        const double opacity = patrol.model().opacity();
        const QColor glow = background.glowTint();
        QTest::qWait(120);
        QCOMPARE(guard.model().spawnCountdown(), spawn);
        QCOMPARE(patrol.model().opacity(), opacity);
        QCOMPARE(background.glowTint(), glow);

        // Unmuted, they move again.
        FrameTicker::instance().setMuted(false);
        QVERIFY(FrameTicker::instance().isTicking());
        QTRY_VERIFY(guard.model().spawnCountdown() < spawn);
    }

    void backgroundFadesTheGlowAndDrawsTheMeshOnce()
    {
        PatternBackground background;
        background.setSettleInterval(40);
        background.resize(400, 260);
        background.setTint(QColor(0xFF2BD49A));
        QVERIFY(!background.fading()); // the first tint shows at once
        QCOMPARE(background.glowTint(), QColor(0xFF2BD49A));
        background.grab();
        QCOMPARE(background.meshCache().draws(), 1);
        background.grab();
        QCOMPARE(background.meshCache().draws(), 1);

        background.setTint(QColor(0xFFFF5C6C));
        QVERIFY(background.fading());
        background.grab(); // the mesh takes the new tint at once
        QCOMPARE(background.meshCache().draws(), 2);
        background.fadeTickAt(450);
        const QColor half = background.glowTint();
        QVERIFY(half != QColor(0xFF2BD49A) && half != QColor(0xFFFF5C6C));
        background.grab();
        QCOMPARE(background.meshCache().draws(), 2); // not redrawn on the fade's frames
        background.fadeTickAt(900);
        QCOMPARE(background.glowTint(), QColor(0xFFFF5C6C));
        QVERIFY(!background.fading());

        // A resize stretches the old mesh and draws a fresh one once the size has settled.
        background.resize(500, 300);
        background.grab();
        QCOMPARE(background.meshCache().draws(), 2);
        QVERIFY(background.meshCache().rebuildPending());
        QTRY_VERIFY(!background.meshCache().hasImage());
        background.grab();
        QCOMPARE(background.meshCache().draws(), 3);
        QCOMPARE(background.meshCache().size(), QSizeF(500, 300));
    }

    void backgroundHoldsItsChild()
    {
        PatternBackground background;
        background.resize(300, 200);
        background.show();
        auto *content = new QWidget;
        background.setChild(content);
        QCOMPARE(content->parentWidget(), &background);
        QCOMPARE(content->geometry(), background.rect());
        background.resize(320, 240);
        QCOMPARE(content->geometry(), background.rect());
    }
};

QTEST_MAIN(ScenesWidgets)
#include "tst_scenes_widgets.moc"
