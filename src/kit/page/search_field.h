#pragma once
// A search field of the cards: a rounded glass box with a search icon in front of a one-line text field.

#include <QWidget>

class QLineEdit;

namespace vantel::cards {

class Glyph;

class SearchField : public QWidget
{
    Q_OBJECT
public:
    explicit SearchField(const QString &hint, QWidget *parent = nullptr);
    QLineEdit *edit() const { return m_edit; }
    QString text() const;
    void setText(const QString &text);
    QSize sizeHint() const override { return {240, 38}; }
    QSize minimumSizeHint() const override { return {120, 38}; }

signals:
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyInk();
    QLineEdit *m_edit;
    Glyph *m_icon;
};

} // namespace vantel::cards
