#pragma once
// A rounded panel filled with a colour taken from the theme at each paint (the glass role, or an ink at an
// opacity): the plain boxes inside cards that group a few rows.

#include "kit/page/card_kit.h"

#include <QWidget>

#include <functional>

namespace vantel::cards {

class FillPanel : public QWidget
{
    Q_OBJECT
public:
    using Fill = std::function<QColor(const QWidget *)>;
    FillPanel(qreal radius, Fill fill, QWidget *parent = nullptr);
    // The glass role colour.
    static Fill glass();
    // An ink at an opacity.
    static Fill tint(Ink ink, double opacity);
    void setFill(Fill fill);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal m_radius;
    Fill m_fill;
};

} // namespace vantel::cards
