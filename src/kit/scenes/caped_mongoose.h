#pragma once

#include <QPainterPath>

class QPainter;

namespace vantel {

// The fifteen values that place the caped mascot's body parts for one frame. The flight scene computes them
// every frame; the defaults are a calm resting pose.
struct CapedPose
{
    double bodyTilt = 0;       // degrees, whole figure about (100, 100)
    double stretchX = 1;       // horizontal scale of the whole figure about (100, 100)
    double stretchY = 1;       // vertical scale of the whole figure about (100, 100)
    double frontArmDrop = 0;   // height of the front fist
    double backArmShift = 0;   // horizontal place of the back fist
    double frontLegAngle = -76; // degrees
    double backLegAngle = -64; // degrees
    double tailAngle = 22;     // degrees, about (150, 88)
    double headTilt = 3;       // degrees, about (80, 80)
    double capePhase = 0;      // radians: the cape's travelling wave
    double capeLift = 0;       // added to the cape's rise of 24
    double brow = 0;           // 0..1 frown
    double wind = 0.3;         // 0.3..1 streaming of fur, whiskers, tongue, mouth, cheek and ear; squint
    double clock = 0;          // wobble phase
    double blink = 0;          // 0..1 how far the eyelids are shut
};

// Draws the flying mascot (cape, emblem, gloves and boots) in its own reference frame: it faces left, the front
// fist reaching x = -8, the cape trailing to x = 252, about y = 26 to 123. The caller places, scales and mirrors
// that frame. The painter's transform and clip are left as they were found.
void paintCapedMongoose(QPainter &painter, const CapedPose &pose);

namespace caped {

// The cape's outline for a wave phase and a lift (added to its rise of 24): a closed path from the shoulders at
// x = 86 to the tip near x = 252.
QPainterPath capePath(double phase, double lift);

} // namespace caped

} // namespace vantel
