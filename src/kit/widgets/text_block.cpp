/*
 * Breaks a label's text into lines, measures them and paints them itself instead of leaving that
 * to QLabel. Size queries and painting both go through linesAt(), which first has shownText()
 * check that the kept layouts still belong to the current text and font, and calls layOut() only
 * for a width it does not hold. Setters that change where lines break or end must clear those
 * layouts, while colour and line height leave them valid. lineStep() gives the distance between
 * lines to both measuring and painting, so the two must keep using it together.
 */
#include "kit/widgets/text_block.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace vantel {

TextBlock::TextBlock(const QString &text, QWidget *parent) : QLabel(parent)
{
    // QLabel's default format guesses from the content, so text containing tags could be taken for
    // markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextBlock::setColor(const QColor &color)
{
    m_color = color;
    m_hasColor = true;
    update();
}

// Line height moves the lines apart but does not change where they break, so the kept layouts
// stay.
void TextBlock::setLineHeight(double factor)
{
    m_lineHeight = factor;
    updateGeometry();
    update();
}

void TextBlock::setMaxLines(int lines)
{
    m_maxLines = std::max(0, lines);
    m_laid.clear(); // the widest line stays: it depends on the text and the font only
    updateGeometry();
    update();
}

void TextBlock::setWrap(bool wrap)
{
    m_wrap = wrap;
    m_laid.clear();
    setWordWrap(wrap);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
}

// A font set in points has a pixelSize() of -1 and is converted at 96 dpi: 12 pt gives 12 * 96 /
// 72 = 16 px. The step never drops below the font's height, so a small factor cannot make lines
// overlap.
qreal TextBlock::lineStep() const
{
    const QFontMetricsF m(font());
    if (m_lineHeight <= 0)
        return m.lineSpacing();
    const qreal size = font().pixelSize() > 0 ? font().pixelSize() : font().pointSizeF() * 96.0 / 72.0;
    return std::max(m.height(), size * m_lineHeight);
}

void TextBlock::forgetLayouts()
{
    m_laid.clear();
    m_widest = -1;
}

// QLabel::setText is not virtual, so a new text is noticed here, at the next read, rather than
// when it is set.
const QString &TextBlock::shownText() const
{
    const QString current = text();
    // An unchanged text normally still shares its buffer with m_source, so the pointer test spares
    // comparing a long string on each call.
    const bool same = current.size() == m_source.size() && (current.constData() == m_source.constData() || current == m_source);
    if (!same || m_laidFont != font()) {
        m_source = current;
        m_laidFont = font();
        m_shown = current.size() > kMaxShown ? current.left(kMaxShown) + QChar(0x2026) : current;
        m_laid.clear();
        m_widest = -1;
    }
    return m_shown;
}

// Moves a width that is found to the front and drops the last of more than eight, so the widths
// asked for most recently survive.
QStringList TextBlock::linesAt(int width) const
{
    shownText(); // drops what was kept for another text or font
    for (qsizetype i = 0; i < m_laid.size(); ++i) {
        if (m_laid.at(i).width == width) {
            if (i > 0)
                m_laid.move(i, 0);
            return m_laid.first().lines;
        }
    }
    QStringList lines = layOut(width);
    m_laid.prepend(Laid{width, lines});
    if (m_laid.size() > 8)
        m_laid.removeLast();
    return lines;
}

QStringList TextBlock::layOut(int width) const
{
    QStringList out;
    const QString &all = shownText();
    const QFontMetricsF m(font());
    const QStringList paragraphs = all.split(QLatin1Char('\n'));
    for (qsizetype pi = 0; pi < paragraphs.size(); ++pi) {
        const QString &para = paragraphs[pi];
        if (!m_wrap) {
            out << para;
            continue;
        }
        QTextLayout layout(para, font());
        QTextOption option;
        // A word longer than the line is broken inside rather than running past the edge.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // Subtracting margins can leave a width of zero or less, hence the floor of 1.
            line.setLineWidth(std::max(1, width));
            out << para.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        if (para.isEmpty() && out.isEmpty())
            out << QString();
    }
    if (m_maxLines > 0 && out.size() > m_maxLines) {
        QString last = out[m_maxLines - 1].trimmed();
        // Everything after the last shown line is cut; the line ends with an ellipsis that fits.
        QString rest = last + QStringLiteral(" ") + out.mid(m_maxLines).join(QLatin1Char(' '));
        out = out.mid(0, m_maxLines);
        out.last() = m.elidedText(rest, Qt::ElideRight, std::max(1, width));
        // The joined rest can fit without being cut: "a\nb" limited to one line gives "a b", which
        // would hide that a line is missing. The last line then gets its own ellipsis and becomes
        // "a…".
        if (!out.last().endsWith(QChar(0x2026)))
            out.last() = m.elidedText(last + QChar(0x2026), Qt::ElideRight, std::max(1, width));
    } else if (!m_wrap && m_maxLines == 1 && !out.isEmpty()) {
        out = {m.elidedText(out.join(QLatin1Char(' ')), Qt::ElideRight, std::max(1, width))};
    }
    return out;
}

int TextBlock::heightForWidth(int width) const
{
    const int lines = int(linesAt(width - contentsMargins().left() - contentsMargins().right()).size());
    return int(std::ceil(std::max(1, lines) * lineStep())) + contentsMargins().top() + contentsMargins().bottom();
}

QSize TextBlock::sizeHint() const
{
    const QString &shown = shownText();
    if (m_widest < 0) {
        const QFontMetricsF m(font());
        m_widest = 0;
        for (const QString &para : shown.split(QLatin1Char('\n')))
            m_widest = std::max(m_widest, m.horizontalAdvance(para));
    }
    // Rounding up plus one spare pixel keeps the widest paragraph from wrapping because of a
    // fraction.
    int w = int(std::ceil(m_widest)) + 1;
    if (m_wrap)
        w = std::min(w, 420);
    return QSize(w, m_wrap ? heightForWidth(w) : int(std::ceil(lineStep())));
}

QSize TextBlock::minimumSizeHint() const
{
    if (m_wrap)
        return QSize(40, int(std::ceil(lineStep())));
    return QSize(m_maxLines == 1 ? 40 : sizeHint().width(), int(std::ceil(lineStep())));
}

void TextBlock::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        forgetLayouts();
        updateGeometry();
    }
    QLabel::changeEvent(event);
}

void TextBlock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(m_hasColor ? m_color : palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const QStringList lines = linesAt(area.width());
    const qreal step = lineStep();
    const QFontMetricsF m(font());
    // Splits the extra height evenly above and below the glyphs: a step of 21 with a font height
    // of 18 starts the text 1.5 px lower.
    const qreal lead = (step - m.height()) / 2;
    qreal y = area.top();
    const bool right = alignment() & Qt::AlignRight;
    const bool centre = alignment() & Qt::AlignHCenter;
    for (const QString &line : lines) {
        // A wrapped line keeps the space it broke at, which would push right-aligned or centred
        // text to the left.
        const QString shown = line.endsWith(QLatin1Char(' ')) ? line.trimmed() : line;
        qreal x = area.left();
        const qreal w = m.horizontalAdvance(shown);
        if (right)
            x = area.right() + 1 - w;
        else if (centre)
            x = area.left() + (area.width() - w) / 2;
        p.drawText(QPointF(x, y + lead + m.ascent()), shown);
        y += step;
    }
}

} // namespace vantel
