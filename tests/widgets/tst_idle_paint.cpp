// What a small animation costs around it: a still panel's shadow is blurred once and not painted again while a
// sibling animates, and the shadows sit on a layer under the panel instead of an effect that redraws the panel.

#include "kit/widgets/feature_card.h"
#include "kit/widgets/frame_ticker.h"
#include "kit/widgets/glass_panel.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/state_shield.h"

#include <QEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <vector>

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

// The blur worked out the plain way: three box passes, every sum divided, every pixel visited.
QImage plainBlur(QImage image, double sigma)
{
    const int r = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    const int w = image.width(), h = image.height(), window = 2 * r + 1;
    auto line = [&](auto get, auto put, int count) {
        for (int i = 0; i < count; ++i) {
            int sums[4] = {0, 0, 0, 0};
            for (int k = i - r; k <= i + r; ++k) {
                if (k < 0 || k >= count)
                    continue;
                const quint32 p = get(k);
                sums[0] += int(p >> 24);
                sums[1] += int((p >> 16) & 0xff);
                sums[2] += int((p >> 8) & 0xff);
                sums[3] += int(p & 0xff);
            }
            put(i, (quint32(sums[0] / window) << 24) | (quint32(sums[1] / window) << 16) |
                       (quint32(sums[2] / window) << 8) | quint32(sums[3] / window));
        }
    };
    std::vector<quint32> tmp(size_t(w) * h);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
            line([&](int k) { return row[k]; }, [&](int i, quint32 v) { tmp[size_t(y) * w + i] = v; }, w);
        }
        for (int x = 0; x < w; ++x)
            line([&](int k) { return tmp[size_t(k) * w + x]; },
                 [&](int i, quint32 v) { reinterpret_cast<quint32 *>(image.scanLine(i))[x] = v; }, h);
    }
    return image;
}

kit::ShapeShadowEffect *shadowOf(QWidget *panel)
{
    return qobject_cast<kit::ShapeShadowEffect *>(panel->graphicsEffect());
}

} // namespace

class TestIdlePaint : public QObject
{
    Q_OBJECT

private slots:
    // The blur skips what is empty and divides by multiplying; what it gives must not change by a single level.
    void blurMatchesThePlainBoxBlur_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("sigma");
        QTest::addColumn<QString>("content");
        QTest::newRow("noise") << QSize(61, 47) << 2.5 << "noise";
        QTest::newRow("thin outline, wide empty middle") << QSize(140, 120) << 3.5 << "outline";
        QTest::newRow("outline, wide blur") << QSize(90, 90) << 14.0 << "outline";
        QTest::newRow("one opaque pixel at the edge") << QSize(33, 9) << 2.0 << "corner";
        QTest::newRow("shorter than the window") << QSize(5, 4) << 6.0 << "noise";
        QTest::newRow("all empty") << QSize(40, 30) << 3.0 << "empty";
        QTest::newRow("sparse dots") << QSize(120, 80) << 1.5 << "dots";
    }
    void blurMatchesThePlainBoxBlur()
    {
        QFETCH(QSize, size);
        QFETCH(double, sigma);
        QFETCH(QString, content);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QRandomGenerator random(7);
        if (content == QLatin1String("noise") || content == QLatin1String("dots")) {
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    if (content == QLatin1String("dots") && random.bounded(40) != 0)
                        continue;
                    const int a = random.bounded(256);
                    image.setPixel(x, y, qRgba(random.bounded(a + 1), random.bounded(a + 1), random.bounded(a + 1), a));
                }
        } else if (content == QLatin1String("outline")) {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(40, 200, 150, 180), 3));
            p.drawRoundedRect(QRectF(image.rect()).adjusted(12, 12, -12, -12), 20, 20);
        } else if (content == QLatin1String("corner")) {
            image.setPixel(size.width() - 1, 0, qRgba(255, 255, 255, 255));
        }
        const QImage expected = plainBlur(image, sigma);
        kit::blurImage(image, sigma);
        QCOMPARE(image, expected);
    }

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

    // The pulse dot swells on the shared slow clock, stops with its window's animations, and a frame it has
    // shown before is drawn from its picture, not blurred again.
    void pulseDotPacesOnTheSlowClockAndKeepsItsFrames()
    {
        QWidget window;
        window.resize(120, 60);
        auto *dot = new PulseDot(QColor(40, 190, 120), &window);
        dot->move(20, 20);
        const int clocks = FrameClock::count();
        const int frameTickers = FrameTicker::instance().count();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(dot->pulsing());
        QCOMPARE(FrameClock::count(), clocks + 1);
        QCOMPARE(FrameTicker::instance().count(), frameTickers); // not on every display frame

        FrameClock::tickNow();
        dot->repaint();
        const quint64 blurs = kit::blurRuns();
        for (int i = 0; i < 5; ++i)
            dot->repaint(); // the same pulse: the same picture
        QCOMPARE(kit::blurRuns(), blurs);

        FrameTicker::instance().setMuted(true);
        QVERIFY(!dot->pulsing());
        FrameTicker::instance().setMuted(false);
        QVERIFY(dot->pulsing());
        dot->hide();
        QVERIFY(!dot->pulsing());
        QCOMPARE(FrameClock::count(), clocks);
    }

    // A beat changes the rim's strength, not its shape: the rim is blurred once, whatever the beat. The ripple's
    // ring takes a fixed set of sizes: each is blurred the first time it shows, and later beats only copy them.
    void shieldBeatsDoNotBlurAgain()
    {
        QWidget window;
        window.resize(360, 360);
        auto *off = new StateShield(ProtectionState::Off, 160, false, &window);
        off->move(10, 10);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        off->repaint();
        quint64 blurs = kit::blurRuns();
        for (double beat : {0.0, 0.1, 0.35, 0.7, 1.0}) {
            off->setBeat(beat);
            off->repaint();
        }
        QCOMPARE(kit::blurRuns(), blurs);
        delete off;

        auto *live = new StateShield(ProtectionState::Threat, 160, false, &window);
        live->show();
        QVERIFY(live->alive());
        const int beats = 4 * StateShield::kRippleSteps;
        live->setBeat(0);
        live->repaint(); // the rim, the glow and the first ring
        blurs = kit::blurRuns();
        for (int i = 1; i < beats; ++i) {
            live->setBeat(double(i) / beats);
            live->repaint();
        }
        const quint64 firstBeat = kit::blurRuns() - blurs;
        QVERIFY(firstBeat > 0);
        QVERIFY(firstBeat < quint64(StateShield::kRippleSteps)); // one ring per size, not one per frame
        blurs = kit::blurRuns();
        for (int i = 0; i < beats; ++i) { // the next beat
            live->setBeat(double(i) / beats);
            live->repaint();
        }
        QCOMPARE(kit::blurRuns(), blurs);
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
