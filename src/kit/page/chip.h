#pragma once
// A small fully rounded label: an optional icon and a text in one ink, on that ink at a low opacity. Pills,
// tags and chips of the cards. The text is plain text.

#include "kit/page/card_kit.h"

#include <QWidget>

namespace vantel::cards {

struct ChipLook
{
    qreal textSize = 12;
    int weight = 600;
    int padX = 10;
    int padY = 4;
    qreal iconSize = 14;
    double fill = 0.12; // opacity of the ink behind the text
};

class Chip : public QWidget
{
    Q_OBJECT
public:
    Chip(const QString &text, Ink ink, const QString &icon = {}, ChipLook look = {}, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QString icon() const { return m_icon; }
    Ink ink() const { return m_ink; }
    void setText(const QString &text);
    void setInk(Ink ink);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    Ink m_ink;
    QString m_icon;
    ChipLook m_look;
};

} // namespace vantel::cards
