// The animated scenes at fixed moments: the patrol strip, the mascot icons, the shield guard and the backdrop.

#include "screen_registry.h"

#include "kit/theme/shield_colors.h"
#include "kit/widgets/frame_ticker.h"
#include "kit/scenes/mongoose_painter.h"
#include "kit/scenes/mongoose_patrol.h"
#include "kit/scenes/pattern_background.h"
#include "kit/scenes/shield_guard.h"
#include "kit/widgets/state_shield.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

using namespace vantel;

namespace {

UniformSource constant(double value)
{
    return UniformSource(std::function<double()>([value] { return value; }));
}

// A strip over a slice of the backdrop, walked for the given time (1/64 s frames) from a start.
QWidget *patrolAt(double seconds, bool dark, ProtectionState state)
{
    auto *background = new PatternBackground;
    background->setFixedSize(760, 150);
    background->setTint((dark ? ShieldColors::dark() : ShieldColors::light()).forState(state));
    auto *patrol = new MongoosePatrol(background, constant(0.35));
    patrol->setGeometry(0, 150 - MongoosePatrol::kHeight, 760, MongoosePatrol::kHeight);
    patrol->setDescription(true, {}, QStringLiteral("Vantel is working…"));
    qint64 t = 1000;
    patrol->tickAt(t);
    // A negative time: walk until the figure has turned at the right end, then that many seconds more.
    while (seconds < 0 && patrol->model().direction() > 0)
        patrol->tickAt(t += 15625);
    for (int i = 0; i < int(std::lround(std::abs(seconds) * 64)); ++i)
        patrol->tickAt(t += 15625);
    return background;
}

// The hero-like panel of the dashboard with the guard scene at a still moment.
QWidget *guardAt(qreal size, qreal inner, qreal outer, bool withHits)
{
    auto *panel = new QWidget;
    const int side = int(std::ceil(2 * outer + 60));
    panel->setFixedSize(side, side);
    auto *shield = new StateShield(ProtectionState::Protected, size, false);
    // Active, but the frame ticker is muted while the pictures are taken: the scene holds the moment set below.
    auto *guard = new ShieldGuard(shield, size, inner, outer, GuardSides::Around, true, panel, UniformSource(17));
    guard->move((side - guard->width()) / 2, (side - guard->height()) / 2);
    GuardModel &model = guard->modelForStill();
    const struct
    {
        ThreatKind kind;
        double angle;
        double progress;
    } flights[] = {
        {ThreatKind::Virus, -2.6, 0.55},
        {ThreatKind::Snake, -0.5, 0.62},
        {ThreatKind::Worm, 0.9, 0.4},
        {ThreatKind::Bug, 2.4, 0.75},
    };
    for (const auto &flight : flights) {
        GuardThreat threat;
        threat.kind = flight.kind;
        threat.angle = flight.angle;
        threat.wobble = 0.08;
        threat.rate = 1.8;
        threat.progress = flight.progress;
        model.addThreat(threat);
    }
    if (withHits) {
        GuardThreat hit;
        hit.kind = ThreatKind::Virus;
        hit.angle = std::numbers::pi * 0.55;
        model.burst(hit, inner);
        for (int i = 0; i < 6; ++i) // 0.12 s after the burst, between spawns
            model.step(GuardSides::Around, 0.02, inner);
    }
    guard->tickAt(0); // shows the model as set (a frame of no time)
    return panel;
}

QWidget *icons()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setSpacing(28);
    for (qreal size : {24.0, 64.0}) {
        layout->addWidget(new MongooseIcon(size, false, true));
        layout->addWidget(new MongooseIcon(size, true, false));
    }
    layout->addStretch();
    return row;
}

} // namespace

VANTEL_SCREENS(scenes)
{
    // Still moments: nothing may tick while a picture settles.
    FrameTicker::instance().setMuted(true);
    for (bool dark : {false, true}) {
        const QString theme = screens::themeName(dark);
        const struct
        {
            const char *name;
            double seconds;
        } moments[] = {
            {"entering", 0.7},     // fading in from the left edge
            {"walking", 2.2},      // mid-stride, facing right
            {"sniffing", 3.15},    // the nose down
            {"looking_up", 4.8},   // standing, the ring out
            {"walking_left", -1.5} // after the turn at the right end
        };
        for (const auto &moment : moments)
            ctx.shoot(ctx.stage(patrolAt(moment.seconds, dark, ProtectionState::Checking), dark, {760, 150}, 0),
                      QStringLiteral("scenes_patrol_%1_%2").arg(QLatin1String(moment.name), theme));
        ctx.shoot(ctx.stage(icons(), dark, {360, 80}), QStringLiteral("scenes_mongoose_icons_") + theme);
        ctx.shoot(ctx.stage(guardAt(210, 0.44 * 210, 0.72 * 210, true), dark, {362, 362}, 0),
                  QStringLiteral("scenes_guard_dashboard_") + theme);
        ctx.shoot(ctx.stage(guardAt(120, 52, 86, false), dark, {232, 232}, 0),
                  QStringLiteral("scenes_guard_threats_page_") + theme);
        for (const auto &[state, word] : screens::allStates()) {
            if (state != ProtectionState::Protected && state != ProtectionState::Threat)
                continue;
            auto *background = new PatternBackground;
            background->setTint((dark ? ShieldColors::dark() : ShieldColors::light()).forState(state));
            ctx.shoot(ctx.stage(background, dark, {1240, 800}, 0),
                      QStringLiteral("scenes_background_%1_%2").arg(word, theme));
        }
    }
    FrameTicker::instance().setMuted(false);
}
