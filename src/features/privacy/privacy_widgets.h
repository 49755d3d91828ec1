#pragma once
// Small pieces the privacy cards share: the ink of a role, a bulleted line and a rounded tinted box.

#include "core/shield_role.h"
#include "kit/page/card_kit.h"

#include <QWidget>

class QVBoxLayout;

namespace vantel::privacy {

cards::Ink inkOf(ShieldRole role);

// A 5 px round dot and the text beside it, line height 1.45.
class Bullet : public QWidget
{
    Q_OBJECT
public:
    Bullet(const QString &text, cards::Ink ink, QWidget *parent = nullptr);
    QString text() const { return m_text->text(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    cards::Text *m_text;
    cards::Ink m_ink;
};

// A rounded box filled with an ink at an opacity, holding a column.
class TintBox : public QWidget
{
    Q_OBJECT
public:
    TintBox(cards::Ink ink, double opacity, int radius, int padding, QWidget *parent = nullptr);
    QVBoxLayout *column() const { return m_column; }
    void setInk(cards::Ink ink);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    cards::Ink m_ink;
    double m_opacity;
    int m_radius;
    QVBoxLayout *m_column;
};

// Removes and deletes every item of a layout (widgets and nested layouts).
void clearLayout(QLayout *layout);

} // namespace vantel::privacy
