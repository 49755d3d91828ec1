#pragma once
// A choice among a few values as a wrap of pills: the pill of the current value is filled with the brand
// gradient (its label bold and white) and does nothing when pressed; every other pill sits on the subtle role
// and a press hands its value to the owner. The owner sets the current value; a press changes nothing by itself.

#include <QAbstractButton>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace vantel::kit {
class Tween;
}

namespace vantel::cards {

class ChoicePill : public QAbstractButton
{
    Q_OBJECT
public:
    ChoicePill(const QString &label, QWidget *parent = nullptr);
    ~ChoicePill() override;
    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_selected = false;
    bool m_keyboardFocus = false;
    double m_from = 0;
    double m_to = 0;
    kit::Tween *m_fade;
};

class ChoicePills : public QWidget
{
    Q_OBJECT
public:
    using Options = QList<QPair<QVariant, QString>>;
    ChoicePills(Options options, std::function<void(const QVariant &)> onChanged, QWidget *parent = nullptr);

    // A value that matches no option highlights no pill.
    void setValue(const QVariant &value);
    QVariant value() const { return m_value; }
    QList<ChoicePill *> pills() const { return m_pills; }
    // The label of the highlighted pill, empty when none is.
    QString selectedLabel() const;

private:
    Options m_options;
    std::function<void(const QVariant &)> m_onChanged;
    QVariant m_value;
    QList<ChoicePill *> m_pills;
};

} // namespace vantel::cards
