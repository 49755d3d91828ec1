#pragma once

#include <QLabel>

namespace vantel {

// Plain text (never read as markup) that wraps at word boundaries with a chosen line height and, optionally, at
// most a number of lines with an ellipsis at the end of the last one. A QLabel underneath, so screen readers and
// tests read its text as usual.
//
// Laying out is done once per text, font and width and kept: a layout asks for the height at many widths, and
// laying a long text out again for each would freeze the window. Beyond kMaxShown characters a text is shown cut
// with an ellipsis.
class TextBlock : public QLabel
{
    Q_OBJECT
public:
    static constexpr qsizetype kMaxShown = 4000;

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
    // The text as shown: cut at kMaxShown characters. Drops the kept layouts when the text or font changed.
    const QString &shownText() const;
    QStringList layOut(int width) const;
    void forgetLayouts();

    struct Laid
    {
        int width;
        QStringList lines;
    };
    mutable QString m_source;  // the text() the kept layouts belong to
    mutable QString m_shown;
    mutable QFont m_laidFont;
    mutable QList<Laid> m_laid; // the most recent widths first
    mutable qreal m_widest = -1;
    QColor m_color;
    bool m_hasColor = false;
    double m_lineHeight = 0;
    int m_maxLines = 0;
    bool m_wrap = true;
};

} // namespace vantel
