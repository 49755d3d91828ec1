#pragma once
// Small pieces the Scan page is made of: icon glyphs and tiles, pills, the page's plain buttons, a progress line
// and a flow of counters that wraps left-aligned.

#include "kit/page/progress_line.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace vantel {

namespace kit {
class Tween;
}

namespace scanui {

// Sets a label's text colour (its own palette; callers set it again when the theme changes).
void setTextColor(QWidget *label, const QColor &color);

// A label that shows text as plain text, never as markup.
QLabel *plainLabel(const QString &text, const QFont &font, QWidget *parent = nullptr);

// A rounded square holding a glyph: filled with the brand gradient (white glyph) or with a colour at an opacity
// (glyph in that colour).
class IconTile : public QWidget
{
    Q_OBJECT
public:
    IconTile(const QString &icon, int side, qreal radius, qreal glyphSize, QWidget *parent = nullptr);
    void setIcon(const QString &icon);
    QString icon() const { return m_icon; }
    // Gradient fill (brand to accent) with a white glyph; with glow, a soft brand shadow under it.
    void setGradient(bool glow);
    // A fill of colour at fillOpacity with the glyph in colour (or in glyphColor when given).
    void setTinted(const QColor &color, double fillOpacity, const QColor &glyphColor = QColor());
    QSize sizeHint() const override { return {m_side, m_side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_icon;
    int m_side;
    qreal m_radius;
    qreal m_glyphSize;
    bool m_gradient = true;
    bool m_glow = false;
    QColor m_color;
    QColor m_glyphColor;
    double m_fillOpacity = 1;
};

// A fully rounded pill of text on a tinted fill. The text is plain text.
class Pill : public QLabel
{
    Q_OBJECT
public:
    explicit Pill(QWidget *parent = nullptr);
    void setPill(const QString &text, const QColor &textColor, const QColor &fill, int weight);
    QColor textColor() const { return m_text; }
    QColor fillColor() const { return m_fill; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_text;
    QColor m_fill;
};

// The page's secondary buttons: outlined, tonal (tinted fill) or text only, with an icon glyph in front that a
// spinner replaces while busy. Busy buttons keep full opacity and take no clicks.
class PageButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Look { Outlined, Tonal, Text };
    PageButton(const QString &label, const QString &icon, Look look, QWidget *parent = nullptr);
    ~PageButton() override;
    void setLabel(const QString &label);
    QString label() const { return text(); }
    void setIconName(const QString &icon);
    QString iconName() const { return m_icon; }
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    void setIconSize(qreal size) { m_iconSize = size; updateGeometry(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    QString m_icon;
    Look m_look;
    bool m_busy = false;
    bool m_hover = false;
    qreal m_iconSize = 18;
    kit::Tween *m_spin;
};

// The progress line is the kit's.
using ProgressLine = cards::ProgressLine;

// Wraps a widget with space above it, so that hiding the wrapper hides the space too.
QWidget *spacedAbove(QWidget *content, int space, QWidget *parent = nullptr);

// Whole numbers with their digits grouped in threes by ",": 1234567 gives "1,234,567".
QString groupedDigits(qint64 value);

} // namespace scanui
} // namespace vantel
