// What a small animation costs around it: a still panel's shadow is blurred once and not painted again while a
// sibling animates, and the shadows sit on a layer under the panel instead of an effect that redraws the panel.

#include "kit/widgets/glass_panel.h"
#include "kit/widgets/kit_paint.h"

#include <QEvent>
#include <QPainter>
#include <QTest>

using namespace vantel;

namespace {

// A small child that changes every frame, like a pulsing dot.
class Ticker : public QWidget
{
public:
    explicit Ticker(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(20, 20); }
    int frame = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromHsv((frame * 7) % 360, 200, 200));
    }
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *watched) : QObject(watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

kit::ShapeShadowEffect *shadowOf(QWidget *panel)
{
    return qobject_cast<kit::ShapeShadowEffect *>(panel->graphicsEffect());
}

} // namespace

class TestIdlePaint : public QObject
{
    Q_OBJECT

private slots:
    void stillShadowIsNotWorkedOutAgainWhileASiblingAnimates()
    {
        QWidget window;
        window.resize(640, 280);
        auto *still = new GlassPanel(nullptr, QMargins(20, 20, 20, 20), &window);
        still->setGeometry(30, 30, 260, 200);
        auto *ticker = new Ticker;
        auto *moving = new GlassPanel(ticker, QMargins(20, 20, 20, 20), &window);
        moving->setGeometry(340, 30, 260, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.repaint();

        QWidget *stillLayer = shadowOf(still)->layer();
        QVERIFY(stillLayer);
        QVERIFY(stillLayer->isVisible());
        // The shadows are on the layer; the effect, which would draw the whole panel again, stays off.
        QVERIFY(!shadowOf(still)->isEnabled());
        QVERIFY(!shadowOf(moving)->isEnabled());

        auto *stillLayerPaints = new PaintCounter(stillLayer);
        auto *stillPaints = new PaintCounter(still);
        auto *movingPaints = new PaintCounter(moving);
        const quint64 blursBefore = kit::blurRuns();
        const int frames = 12;
        for (int i = 0; i < frames; ++i) {
            ++ticker->frame;
            ticker->repaint();
        }
        QCOMPARE(kit::blurRuns(), blursBefore);
        QCOMPARE(stillLayerPaints->paints, 0);
        QCOMPARE(stillPaints->paints, 0);
        // The animated panel paints only under its child, once a frame.
        QCOMPARE(movingPaints->paints, frames);

        // Painting everything again reuses the blurred shadows too.
        window.repaint();
        QVERIFY(stillLayerPaints->paints > 0);
        QCOMPARE(kit::blurRuns(), blursBefore);
    }

    void aNewSizeOrThemeBlursAgain()
    {
        QWidget window;
        window.resize(400, 300);
        auto *panel = new GlassPanel(nullptr, QMargins(20, 20, 20, 20), &window);
        panel->setGeometry(30, 30, 200, 150);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.repaint();
        const quint64 before = kit::blurRuns();
        panel->resize(220, 150);
        window.repaint();
        QVERIFY(kit::blurRuns() > before);
        const quint64 resized = kit::blurRuns();
        window.repaint();
        QCOMPARE(kit::blurRuns(), resized);
        shadowOf(panel)->setShadows({{QColor(10, 20, 30, 90), QPointF(0, 8), 24}});
        window.repaint();
        QVERIFY(kit::blurRuns() > resized);
    }

    void theLayerFollowsItsWidget()
    {
        QWidget window;
        window.resize(500, 400);
        auto *panel = new GlassPanel(nullptr, QMargins(20, 20, 20, 20), &window);
        panel->setGeometry(40, 40, 200, 150);
        auto *above = new QWidget(&window);
        above->setGeometry(0, 0, 10, 10);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        kit::ShapeShadowEffect *shadow = shadowOf(panel);
        QWidget *layer = shadow->layer();
        QVERIFY(layer);
        const QRect around = shadow->boundingRectFor(QRectF(panel->rect())).toAlignedRect();
        QCOMPARE(layer->geometry(), around.translated(panel->pos()));
        QVERIFY(layer->testAttribute(Qt::WA_TransparentForMouseEvents));

        // Right under its widget in the stacking order, also after the widget is raised.
        auto stackedUnder = [&] {
            const QObjectList kids = window.children();
            return kids.indexOf(layer) + 1 == kids.indexOf(panel);
        };
        QVERIFY(stackedUnder());
        panel->raise();
        QVERIFY(stackedUnder());

        panel->move(120, 90);
        QCOMPARE(layer->geometry(), around.translated(panel->pos()));
        panel->hide();
        QVERIFY(layer->isHidden());
        panel->show();
        QVERIFY(!layer->isHidden());

        // While the widget fades, the effect draws widget and shadows at once.
        shadow->setOpacity(0.5);
        QVERIFY(shadow->isEnabled());
        QVERIFY(layer->isHidden());
        shadow->setOpacity(1);
        QVERIFY(!shadow->isEnabled());
        QVERIFY(!layer->isHidden());

        // A new parent takes the layer along; the widget's end takes it away.
        QWidget other(&window);
        other.setGeometry(0, 0, 500, 400);
        panel->setParent(&other);
        panel->show();
        QVERIFY(shadow->layer());
        QCOMPARE(shadow->layer()->parentWidget(), &other);
        QPointer<QWidget> last = shadow->layer();
        delete panel;
        QVERIFY(!last);
    }
};

QTEST_MAIN(TestIdlePaint)
#include "tst_idle_paint.moc"
