#pragma once

#include "kit/scenes/pattern_mesh.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

namespace vantel {

// The backdrop of the whole window content: the background colour, two large soft glows and a faint mesh of
// irregular triangles whose tint drifts from the brand colour at the top left to `tint` at the bottom right. A new
// tint redraws the mesh at once and fades the lower-right glow to it over 900 ms. The mesh is drawn once per size
// and colours and reused; while the window is being resized the old picture is stretched and a fresh one drawn
// 200 ms after the size settles. When nothing moves, every paint is one cached picture.
class PatternBackground : public QWidget
{
    Q_OBJECT
public:
    explicit PatternBackground(QWidget *parent = nullptr);
    ~PatternBackground() override;

    void setTint(const QColor &tint);
    QColor tint() const { return m_fade.target(); }
    // The lower-right glow's colour as the fade shows it now.
    QColor glowTint() const;
    bool fading() const { return m_tickerId != 0; }

    // The content shown above the background, filling it.
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    const MeshImage &meshCache() const { return m_mesh; }
    void setSettleInterval(int ms) { m_mesh.setSettleInterval(ms); }
    // Runs one frame of the colour fade at the given elapsed time since the fade began (tests and still renders).
    void fadeTickAt(qint64 elapsedMs);

    // Paints the whole backdrop (without the cache) into a box: what the widget shows once the fade is over.
    static void paintBackdrop(QPainter &painter, QSizeF box, const QColor &background, const QColor &brand,
                              const QColor &glowTint, const QColor &meshTint, bool dark);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void stopTicker();

    MeshImage m_mesh;
    ColorFade m_fade;
    qint64 m_fadeNowMs = 0;
    bool m_tintSet = false;
    int m_tickerId = 0;
    QPointer<QWidget> m_child;

    // The whole composed frame, reused while neither size nor colours change and no fade runs.
    struct Frame
    {
        QImage image;
        QSize size;
        QColor glow;
        MeshImage::Key key;
        qint64 meshDraw = -1;
        QColor background;
    } m_frame;

    // The background colour with the brand glow, which the colour fade does not touch.
    struct Base
    {
        QImage image;
        QSize size;
        QColor brand;
        QColor background;
        bool dark = true;
        qreal ratio = 1;
    } m_base;
    const QImage &base(const QColor &background, const QColor &brand, bool dark, qreal ratio);
};

} // namespace vantel
