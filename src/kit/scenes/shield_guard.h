#pragma once

#include "kit/scenes/guard_model.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QPainter;

namespace vantel {

class GuardStage;
class RecoilEffect;

// Draws one frame of the guard scene around `centre`: the force field where threats hit, the threats in flight
// and the sparks. Nothing is clipped; threats start at the outer radius.
void paintGuard(QPainter &painter, QPointF centre, const GuardModel &model, double innerRadius, double outerRadius,
                const QColor &fieldColor, bool dark);

// The force field's cells that a set of hits lights: centre and opacity of each cell drawn.
struct FieldCell
{
    QPointF centre;
    double opacity = 0;
};
QList<FieldCell> fieldCells(const QList<GuardHit> &hits, double innerRadius, bool dark);

// Where a virus, worm or bug is at its progress (from the scene's centre).
QPointF threatPosition(const GuardThreat &threat, double innerRadius, double outerRadius);
// The opacity a threat is drawn at: it fades in over the first 22 % of its flight.
double threatFade(double progress);
// The points of a snake's trail behind its head, nearest first (at most 34).
QList<QPointF> snakeTrail(const GuardThreat &threat, double innerRadius, double outerRadius);

// The animated scene around a protection shield: small cartoon threats fly in and burst against an invisible
// barrier, lighting a ring of hexagon cells and knocking the shield back on a spring. The widget takes the square
// of `size` in its parent's layout; the shield and the threats are drawn on a stage centred on it that reaches
// beyond the square (threats start at the outer radius), laid over the nearest ancestor that holds it whole and
// ignoring pointer input.
class ShieldGuard : public QWidget
{
    Q_OBJECT
public:
    ShieldGuard(QWidget *shield, qreal size, qreal innerRadius, qreal outerRadius, GuardSides sides, bool active,
                QWidget *parent = nullptr, UniformSource random = UniformSource());
    ~ShieldGuard() override;

    QWidget *shield() const { return m_shield; }
    qreal sceneSize() const { return m_size; }
    qreal innerRadius() const { return m_inner; }
    qreal outerRadius() const { return m_outer; }
    GuardSides sides() const { return m_sides; }
    bool active() const { return m_active; }

    // A new description: size, radii and sides (the dashboard switches them with its width), and whether threats come.
    void configure(qreal size, qreal innerRadius, qreal outerRadius, GuardSides sides);
    void setActive(bool active);

    const GuardModel &model() const { return m_model; }
    // Whether the frame ticker runs for this scene.
    bool tickerRunning() const { return m_tickerId != 0; }
    // Runs one ticker frame at the given elapsed time (tests and still renders).
    void tickAt(qint64 elapsedMs) { tick(elapsedMs); }
    // For still renders: sets the model as it is.
    GuardModel &modelForStill() { return m_model; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The widget the scene is drawn on (tests and still renders).
    QWidget *stage() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void sync();
    void tick(qint64 elapsedMs);
    void modelChanged();
    void placeStage();
    QWidget *stageHost(int side) const;
    void stopTicker();

    QPointer<QWidget> m_shield;
    qreal m_size;
    qreal m_inner;
    qreal m_outer;
    GuardSides m_sides;
    bool m_active;
    GuardModel m_model;
    int m_tickerId = 0;
    qint64 m_previousMs = 0;
    QPointer<GuardStage> m_stage;
    QList<QPointer<QWidget>> m_watched; // the widgets between the square and the stage's host
    RecoilEffect *m_recoil = nullptr;

    friend class GuardStage;
};

} // namespace vantel
