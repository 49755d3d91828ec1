#pragma once

#include "kit/page/page_metrics.h"
#include "kit/scenes/patrol_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>

#include <QMenu>

namespace vantel {

// The strip along the bottom of the page area in which the mascot walks to and fro while the system is busy. It
// fades the figure in when work starts and out when it ends; between times the figure walks, turns at both ends and
// stops now and then to sniff the ground and look up. A right click on the figure offers "Hide the mongoose".
// Only the figure (with its shadow and sniff ring) takes pointer input; the rest of the strip lets it through to
// what lies below.
class MongoosePatrol : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = kMascotStripHeight;

    explicit MongoosePatrol(QWidget *parent = nullptr, UniformSource random = UniformSource());
    ~MongoosePatrol() override;

    // A new description from the shell: whether the mascot should walk, what hiding it does, the figure's tooltip.
    void setDescription(bool walking, std::function<void()> onHide, const QString &tooltip);
    bool walking() const { return m_model.walking(); }
    QString figureToolTip() const { return m_tooltip; }

    const PatrolModel &model() const { return m_model; }
    bool tickerRunning() const { return m_tickerId != 0; }
    // The figure box within the strip (empty while the mascot is hidden).
    QRectF figureRect() const;
    // Runs one ticker frame at the given elapsed time (tests and still renders).
    void tickAt(qint64 elapsedUs);

    // Opens the figure's menu at a global position (what a right click on the figure does).
    void openMenu(const QPoint &globalPos);
    QMenu *menu() const { return m_menu; }

    QSize sizeHint() const override { return {800, kHeight}; }

    // Paints the figure box (shadow, sniff ring, figure) for one frame into a box of 64 × 44.8.
    static void paintFigure(QPainter &painter, const PatrolModel::Frame &frame, const QColor &ringColor);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    void startTicker();
    void stopTicker();
    void frameChanged();
    QRect paintedRect() const;

    PatrolModel m_model;
    std::function<void()> m_onHide;
    QString m_tooltip;
    int m_tickerId = 0;
    QRect m_lastPainted;
    QPointer<QMenu> m_menu;
};

} // namespace vantel
