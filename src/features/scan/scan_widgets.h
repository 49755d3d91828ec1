#pragma once
// Small pieces the Scan page is made of: pills and plain labels.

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

// The progress line is the kit's.
using ProgressLine = cards::ProgressLine;

// Wraps a widget with space above it, so that hiding the wrapper hides the space too.
QWidget *spacedAbove(QWidget *content, int space, QWidget *parent = nullptr);


} // namespace scanui
} // namespace vantel
