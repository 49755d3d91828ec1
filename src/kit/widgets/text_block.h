#pragma once

#include <QFont>
#include <QStringList>

#include <QLabel>

namespace vantel {

// Plain text (never read as markup) that wraps at word boundaries with a chosen line height and, optionally, at
// most a number of lines with an ellipsis at the end of the last one. A QLabel underneath, so screen readers and
// tests read its text as usual.
class TextBlock : public QLabel
{
    Q_OBJECT
public:
    explicit TextBlock(const QString &text = {}, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    // Line height as a factor of the font's pixel size (0: the font's own).
    void setLineHeight(double factor);
    // 0: no limit.
    void setMaxLines(int lines);
    void setWrap(bool wrap);
    // The text of each line as laid out at a width (the last one with its ellipsis when cut).
    QStringList linesAt(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *) override;

private:
    qreal lineStep() const;
    QStringList breakLines(const QString &text, int width) const;
    QColor m_color;
    bool m_hasColor = false;
    double m_lineHeight = 0;
    int m_maxLines = 0;
    bool m_wrap = true;
    // The lines last worked out, for the width, text, font and limits they were worked out for: a repaint of a
    // still text (under an animation nearby) reuses them.
    struct Lines
    {
        int width = -1;
        QString text;
        QFont font;
        int maxLines = 0;
        bool wrap = true;
        QStringList lines;
    };
    mutable Lines m_lines;
};

} // namespace vantel
