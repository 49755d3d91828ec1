#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>

class QPainter;

namespace vantel::paint {

// How many blurs this process has worked out so far, and the mark each blur routine leaves (tests count them).
quint64 blurRuns();
void noteBlurRun();

// A Gaussian blur of an image's pixels (all four channels) with the given sigma in the image's own pixels.
// The image is converted to premultiplied ARGB; the result has the same size (what spreads beyond the edge is lost,
// so leave a margin of about 3 sigma).
QImage gaussianBlur(const QImage &image, double sigma);

// Fills a path with a colour, softened by a normal blur of the given sigma (logical px), under the painter's
// current transform, like a blurred mask filter. The blur is drawn at the device's pixel density.
void fillBlurred(QPainter &painter, const QPainterPath &path, const QColor &color, double sigma);

} // namespace vantel::paint
