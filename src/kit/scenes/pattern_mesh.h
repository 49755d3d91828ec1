#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPolygonF>
#include <QSizeF>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>

class QPainter;

namespace vantel {

// The pieces of the window backdrop: two soft glows and a faint mesh of irregular triangles, tinted from the brand
// colour near the top left towards a tint near the bottom right.
namespace pattern {

// The 70 fixed phases (radians) that shape the mesh and vary its triangles' alpha. The same on every run.
const std::array<double, 70> &phases();

// The mesh's vertex in column c (0..9) and row r (0..6) for a box of the given logical size.
QPointF vertex(int column, int row, QSizeF box);

struct MeshTriangle
{
    QPolygonF corners; // three points
    QColor color;      // with the triangle's own alpha
    int phaseIndex = 0; // the phase that varies its alpha
};

// The 108 triangles in drawing order: row by row, column by column, two per cell.
QList<MeshTriangle> meshTriangles(QSizeF box, const QColor &brand, const QColor &tint, bool dark);

// Paints the mesh (triangles, hairlines and the bottom fade) into a box of the given logical size.
void paintMesh(QPainter &painter, QSizeF box, const QColor &brand, const QColor &tint, bool dark);
// Paints the two glows: the brand glow at the top left (A) and the tinted glow at the bottom right (B).
void paintGlows(QPainter &painter, QSizeF box, const QColor &brand, const QColor &glowTint, bool dark);
void paintGlowA(QPainter &painter, QSizeF box, const QColor &brand, bool dark);
void paintGlowB(QPainter &painter, QSizeF box, const QColor &glowTint, bool dark);

} // namespace pattern

// The cached mesh picture of the backdrop. It is drawn once for a size and key and reused; a paint at another size
// gets the old picture (stretched by the caller) and arms a one-shot timer, after which the cache is dropped and
// changed() asks for a fresh paint at the size in force.
class MeshImage : public QObject
{
    Q_OBJECT
public:
    struct Key
    {
        QColor brand;
        QColor tint;
        bool dark = true;
        qreal ratio = 1;
        bool operator==(const Key &other) const = default;
    };
    using Draw = std::function<void(QPainter &, QSizeF)>;

    static constexpr int kSettleMs = 200;

    explicit MeshImage(QObject *parent = nullptr);
    ~MeshImage() override;

    // The picture to draw for this size and key, or nullopt for an empty box.
    std::optional<QImage> of(QSizeF size, const Key &key, const Draw &draw, qreal ratio);
    // Cancels the timer and drops the picture.
    void clear();

    bool hasImage() const { return !m_image.isNull(); }
    QSizeF size() const { return m_size; }
    bool rebuildPending() const { return m_timer.isActive(); }
    // How many times the mesh has been drawn.
    int draws() const { return m_draws; }
    void setSettleInterval(int ms) { m_timer.setInterval(ms); }

signals:
    void changed();

private:
    QImage m_image;
    Key m_key;
    QSizeF m_size;
    QTimer m_timer;
    int m_draws = 0;
};

// A colour moving linearly towards a target over a fixed time, from whatever it shows when the target changes.
class ColorFade
{
public:
    static constexpr qint64 kDurationMs = 900;

    // The first target is shown at once.
    void setTarget(const QColor &target, qint64 nowMs);
    QColor valueAt(qint64 nowMs) const;
    bool runningAt(qint64 nowMs) const;
    QColor target() const { return m_to; }

private:
    QColor m_from;
    QColor m_to;
    qint64 m_startMs = 0;
    bool m_started = false;
};

} // namespace vantel
