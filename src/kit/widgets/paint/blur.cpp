/*
 * Blurs images with a Gaussian kernel run first along rows and then along columns, which costs two
 * short passes instead of one over a square. fillBlurred() draws its path into a transparent mask
 * at device density, sends that through gaussianBlur() and paints the result back. The run counter
 * is atomic and shared by the whole process.
 */
#include "kit/widgets/paint/blur.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace vantel::paint {

namespace {
std::atomic<quint64> g_blurRuns{0};
} // namespace

quint64 blurRuns()
{
    return g_blurRuns.load(std::memory_order_relaxed);
}

void noteBlurRun()
{
    g_blurRuns.fetch_add(1, std::memory_order_relaxed);
}

namespace {

std::vector<float> kernelOf(double sigma)
{
    // The kernel reaches three sigmas each way and at least one pixel, so sigma 2 gives radius 6
    // and 13 weights.
    const int radius = std::max(1, int(std::ceil(sigma * 3.0)));
    std::vector<float> kernel(2 * radius + 1);
    double sum = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        const double v = std::exp(-(i * i) / (2.0 * sigma * sigma));
        kernel[i + radius] = float(v);
        sum += v;
    }
    // Weights that add up to 1 keep a flat area away from the edges at its own colour.
    for (float &k : kernel)
        k = float(k / sum);
    return kernel;
}

// One separable pass over premultiplied ARGB pixels; horizontal when `across`, else vertical.
void pass(const QImage &from, QImage &to, const std::vector<float> &kernel, bool across)
{
    const int radius = int(kernel.size() / 2);
    const int w = from.width(), h = from.height();
    for (int y = 0; y < h; ++y) {
        auto *out = reinterpret_cast<QRgb *>(to.scanLine(y));
        for (int x = 0; x < w; ++x) {
            float a = 0, r = 0, g = 0, b = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int sx = across ? x + k : x;
                const int sy = across ? y : y + k;
                // Samples outside the image count as transparent and the weights are not rescaled,
                // so content touching an edge fades there.
                if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                    continue;
                const QRgb p = reinterpret_cast<const QRgb *>(from.constScanLine(sy))[sx];
                const float f = kernel[k + radius];
                a += f * qAlpha(p);
                r += f * qRed(p);
                g += f * qGreen(p);
                b += f * qBlue(p);
            }
            out[x] = qRgba(int(r + 0.5f), int(g + 0.5f), int(b + 0.5f), int(a + 0.5f));
        }
    }
}

} // namespace

QImage gaussianBlur(const QImage &image, double sigma)
{
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Zero sigma would divide by zero in the kernel's exponent; this early return is not counted
    // as a run.
    if (sigma <= 0.0 || source.isNull())
        return source;
    noteBlurRun();
    const auto kernel = kernelOf(sigma);
    QImage middle(source.size(), QImage::Format_ARGB32_Premultiplied);
    QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
    pass(source, middle, kernel, true);
    pass(middle, result, kernel, false);
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result;
}

void fillBlurred(QPainter &painter, const QPainterPath &path, const QColor &color, double sigma)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform world = painter.worldTransform();
    // Device-independent logical box of the blurred shape, with room for the blur's tails.
    const double spread = sigma * 3.0 * std::max(1.0, std::sqrt(std::abs(world.determinant())));
    const QRectF box = world.map(path).boundingRect().adjusted(-spread, -spread, spread, spread);
    const QRect pixels = QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect();
    if (pixels.isEmpty())
        return;
    QImage mask(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-pixels.topLeft());
        p.scale(ratio, ratio);
        // Combining puts world innermost: points go through the painter's transform, then the
        // pixel ratio, then the shift to the mask's corner.
        p.setTransform(world, true);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(path);
    }
    // The determinant's root is the transform's mean scale: scaling by 2 and 3 gives about 2.45,
    // so at ratio 2 a sigma of 4 becomes about 19.6 pixels.
    const double scale = std::sqrt(std::abs(world.determinant())) * ratio;
    QImage blurred = gaussianBlur(mask, sigma * scale);
    blurred.setDevicePixelRatio(ratio);
    painter.save();
    // The mask already contains the transform; leaving it on would apply it twice.
    painter.resetTransform();
    painter.drawImage(QPointF(pixels.topLeft()) / ratio, blurred);
    painter.restore();
}

} // namespace vantel::paint
