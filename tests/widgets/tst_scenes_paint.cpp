// The small paint helpers the scenes share: the timing curves, layers at an opacity and blurred fills.
#include "kit/widgets/paint/blur.h"
#include "kit/widgets/paint/easing.h"
#include "kit/widgets/paint/layer.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

using namespace vantel;

// Checks the paint helpers by numbers and by pixels. The curve test compares computed values with
// a table of expected ones. The others paint into a transparent premultiplied image and read alpha
// values back, so no widget is involved. Their painter and any layer live in an inner block, which
// destroys both, the layer first, before a pixel is read.
class ScenesPaint : public QObject
{
    Q_OBJECT

private slots:
    void curves_data()
    {
        QTest::addColumn<int>("curve");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("expected");
        // Values of the standard curves, solved independently (x(s) = t, then y(s)).
        QTest::newRow("ease-in start") << 0 << 0.0 << 0.0;
        QTest::newRow("ease-in end") << 0 << 1.0 << 1.0;
        QTest::newRow("ease-in middle") << 0 << 0.5 << 0.3153568;
        // Ease-out mirrors ease-in, so the two middle values add up to 1: 0.3153568 + 0.6846432.
        QTest::newRow("ease-out middle") << 1 << 0.5 << 0.6846432;
        QTest::newRow("ease-in-out middle") << 2 << 0.5 << 0.5;
        QTest::newRow("ease-out-back overshoots") << 3 << 0.7 << 1.0830883;
        QTest::newRow("clamped below") << 0 << -0.3 << 0.0;
        // Clamping applies to t, not to the result: t = 0.7 may give more than 1, while t = 1.4
        // counts as 1 and ends at 1.0.
        QTest::newRow("clamped above") << 3 << 1.4 << 1.0;
    }

    void curves()
    {
        QFETCH(int, curve);
        QFETCH(double, t);
        QFETCH(double, expected);
        // The "curve" column indexes this array, so its order must match the rows.
        const paint::CubicBezier curves[] = {paint::easeIn, paint::easeOut, paint::easeInOut, paint::easeOutBack};
        QVERIFY2(std::abs(curves[curve](t) - expected) < 1e-3, qPrintable(QString::number(curves[curve](t), 'f', 7)));
    }

    void layerBlendsTheGroupOnce()
    {
        QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            paint::OpacityLayer layer(p, QRectF(0, 0, 40, 20), 0.5);
            // The shapes share columns 15 to 24. Blended one by one at 0.5 they would reach 0.75
            // there, about alpha 191; as a group they stay at 0.5 × 255, about 128.
            layer.painter().fillRect(QRectF(0, 0, 25, 20), Qt::black);
            layer.painter().fillRect(QRectF(15, 0, 25, 20), Qt::black);
        }
        // The overlap is no darker than either shape alone.
        QCOMPARE(qAlpha(image.pixel(5, 10)), qAlpha(image.pixel(20, 10)));
        QVERIFY(std::abs(qAlpha(image.pixel(20, 10)) - 128) <= 1);
    }

    void layerFollowsTheTransform()
    {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            // A point u lands on pixel 20 + 2u: the layer covers 10 to 29 and the fill 20 to 29,
            // so pixel 15 is inside the layer but unpainted.
            p.translate(20, 20);
            p.scale(2, 2);
            paint::OpacityLayer layer(p, QRectF(-5, -5, 10, 10), 0.5);
            layer.painter().fillRect(QRectF(0, 0, 5, 5), Qt::black);
        }
        QVERIFY(qAlpha(image.pixel(25, 25)) > 100); // inside (0..5) × 2 from the centre
        QCOMPARE(qAlpha(image.pixel(15, 15)), 0);
    }

    void invisibleLayerDrawsNothing()
    {
        QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            paint::OpacityLayer layer(p, QRectF(0, 0, 10, 10), 0.0);
            // Drawing into a layer at opacity 0 must still be possible.
            layer.painter().fillRect(QRectF(0, 0, 10, 10), Qt::black);
        }
        QCOMPARE(qAlpha(image.pixel(5, 5)), 0);
    }

    void blurSoftensTheEdge()
    {
        QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            QPainterPath square;
            square.addRect(20, 20, 20, 20);
            paint::fillBlurred(p, square, Qt::black, 2);
        }
        QVERIFY(qAlpha(image.pixel(30, 30)) > 240);   // the middle stays solid
        QVERIFY(qAlpha(image.pixel(18, 30)) > 10);    // the blur spreads beyond the edge
        QVERIFY(qAlpha(image.pixel(21, 30)) < 230);   // and softens just inside it
        QCOMPARE(qAlpha(image.pixel(5, 30)), 0);      // but not far
    }
};

QTEST_MAIN(ScenesPaint)
#include "tst_scenes_paint.moc"
