#pragma once
// Small pieces the smart home screens share: a rounded panel in a theme colour, and the pill-shaped chips and
// badges that mark a row.

#include "kit/page/card_kit.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace vantel::smarthome {

// A rounded panel filled with a colour taken from the theme at each paint.
class FillPanel : public QWidget
{
    Q_OBJECT
public:
    using Fill = std::function<QColor(const QWidget *)>;
    FillPanel(qreal radius, Fill fill, QWidget *parent = nullptr);
    // The glass role colour.
    static Fill glass();
    // An ink at an opacity.
    static Fill tint(cards::Ink ink, double opacity);
    void setFill(Fill fill);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal m_radius;
    Fill m_fill;
};

// A text on a fully rounded pill of its own colour at a low opacity.
class Pill : public QWidget
{
    Q_OBJECT
public:
    Pill(const QString &text, cards::Ink ink, qreal pixelSize, int weight, qreal letterSpacing, double fillOpacity,
         QWidget *parent = nullptr);
    // The smart home page's chip: extra-bold 10.5 px, 0.6 letter spacing, 15 % fill.
    static Pill *chip(const QString &text, cards::Ink ink);
    // The network picker's badge: semi-bold 11.5 px, 14 % fill.
    static Pill *badge(const QString &text, cards::Ink ink);
    QString text() const { return m_text; }
    cards::Ink ink() const { return m_ink; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QFont font() const;
    QString m_text;
    cards::Ink m_ink;
    qreal m_size;
    int m_weight;
    qreal m_spacing;
    double m_fill;
};

} // namespace vantel::smarthome
