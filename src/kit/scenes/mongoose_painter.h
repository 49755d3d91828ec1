#pragma once

#include <QWidget>

class QPainter;

namespace vantel {

// The walking mascot, drawn in a frame 200 units wide and 130 high (x right, y down), facing left. The pose values:
// nearStride and farStride are the step values (0..1) of the two pairs of legs, stand blends towards the upright
// pose (0..1), swing is the gait's amplitude, bob how far the body rises at nearStride 1, headTilt the head's extra
// rotation in degrees (negative lowers the nose). Angles are degrees, clockwise on screen.
struct MongoosePose
{
    double farFrontLeg = 0;
    double farBackLeg = 0;
    double nearFrontLeg = 0;
    double nearBackLeg = 0;
    double farLegLength = 0;
    double nearLegLength = 0;
    double scaleX = 1;
    double scaleY = 1;
    double lift = 0; // how far the body is raised, in units
    double tail = 0;
    double head = 0;

    static MongoosePose of(double nearStride, double farStride, double stand, double swing, double bob = 9,
                           double headTilt = 0);
};

// Draws the mascot under the painter's current transform; the painter's state is left as it was.
void paintMongoose(QPainter &painter, double nearStride, double farStride, double stand, double swing, double bob = 9,
                   double headTilt = 0);

// A still icon of the mascot facing right: the striding or the standing pose, with or without two sniff rings in
// front of the nose. Its colours are the mascot's own and do not follow the theme.
class MongooseIcon : public QWidget
{
    Q_OBJECT
public:
    explicit MongooseIcon(qreal size = 24, bool striding = false, bool sniffRings = false, QWidget *parent = nullptr);

    bool striding() const { return m_striding; }
    bool sniffRings() const { return m_sniffRings; }
    void setStriding(bool striding);
    void setSniffRings(bool sniffRings);

    QSize sizeHint() const override;

    // Paints the icon into a box of w × h.
    static void paintIcon(QPainter &painter, QSizeF box, bool striding, bool sniffRings);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_size;
    bool m_striding;
    bool m_sniffRings;
};

} // namespace vantel
