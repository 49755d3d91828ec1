#pragma once
// The brand's marks: the mark picture, the two-line word mark, the lockup of the title bar and the breathing tile
// of the about dialog. All drawn in code.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include <memory>

namespace vantel {

namespace kit {
class Tween;
}
class PacedLoop;

// The shield outline in a 100 x 100 box, built once for the whole process.
const QPainterPath &shieldCrest();

// Paints the brand mark into a square.
void paintVantelMark(QPainter &painter, const QRectF &square);

// The brand mark picture at a given size.
class VantelMark : public QWidget
{
    Q_OBJECT
public:
    explicit VantelMark(qreal size, QWidget *parent = nullptr);
    qreal markSize() const { return m_size; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal m_size;
};

// The product name in two lines: "VANTEL" over a gradient "ANTIVIRUS".
class Wordmark : public QWidget
{
    Q_OBJECT
public:
    explicit Wordmark(qreal scale, QWidget *parent = nullptr);
    qreal scale() const { return m_scale; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *event) override;

private:
    struct Lines;
    Lines lines() const;
    qreal m_scale;
};

// Mark, state-coloured glow and word mark in one row. The glow reaches glowMargin() beyond the mark on every
// side; the control keeps that room inside its own bounds so nothing is clipped.
class BrandLockup : public QWidget
{
    Q_OBJECT
public:
    BrandLockup(QColor color, qreal scale = 1.18, QWidget *parent = nullptr);
    ~BrandLockup() override;

    static constexpr qreal glowMargin() { return 20; }
    // The glow's colour runs from the old to the new colour over 800 ms.
    void setColor(const QColor &color);
    QColor color() const { return m_to; }
    QColor shownColor() const;
    // The factor the user's text size applies to a font of size 1 (1 unless told).
    void setTextScale(qreal factor);
    qreal markSide() const;
    Wordmark *wordmark() const { return m_wordmark; }
    QSize sizeHint() const override;

signals:
    // The word mark's size changed (its weights differ between the themes): whoever places the lockup places it
    // again.
    void sizeHintChanged();

protected:
    void paintEvent(QPaintEvent *) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void place();
    QColor m_from, m_to;
    qreal m_scale;
    qreal m_textScale = 1;
    Wordmark *m_wordmark;
    kit::Tween *m_run;
};

// A rounded tile holding the mark with a slowly breathing glow (4 s up, 4 s down). The control's square is
// large enough to hold the glow.
class BrandTile : public QWidget
{
    Q_OBJECT
public:
    explicit BrandTile(qreal size = 72, QWidget *parent = nullptr);
    ~BrandTile() override;

    qreal tileSize() const { return m_size; }
    // The breathing value e (0.5 while the platform asks for reduced motion).
    double breath() const;
    bool breathing() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void pace();
    qreal m_size;
    double m_breath = 0;
    QImage m_tile;
    bool m_tileDark = false;
    std::unique_ptr<PacedLoop> m_pace;
};

} // namespace vantel
