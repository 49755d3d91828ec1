#pragma once
// A rounded chip that is one tap target, for filters: the chosen one has a brand tint and a bold label in the
// brand colour, the others the glass fill and a medium label. The owner decides what is chosen.

#include <QAbstractButton>

namespace vantel::cards {

class TagPill : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TagPill(const QString &label, QWidget *parent = nullptr);
    void setLabel(const QString &label);
    void setChosen(bool chosen);
    bool chosen() const { return m_chosen; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    bool m_chosen = false;
    bool m_hover = false;
};

} // namespace vantel::cards
