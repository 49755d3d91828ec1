/*
 * Builds and paints the feature cards and the grid that arranges them. A card lays out its parts
 * once in the constructor; colours left unset stay unset in its options, so that restyle can take
 * them from the theme again after a palette change. Its status line pairs a dot, which draws
 * cached frames picked by a paced loop, with a text that cross-fades from the old string to the
 * new one. The grid rebuilds its rows when the column count changes, and moves the cards out of
 * the old rows first because deleting a row would delete the cards inside it.
 */
#include "kit/widgets/feature_card.h"

#include "kit/page/card_kit.h"

#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/entrance_fade.h"
#include "kit/widgets/frame_ticker.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/paced_loop.h"
#include "kit/widgets/text_block.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantel {

// ---- PulseDot

PulseDot::PulseDot(QColor color, QWidget *parent) : QWidget(parent), m_color(color)
{
    setFixedSize(20, 20);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A slow swell: it moves on the shared 83 ms clock of the breathing glows, not on every display frame.
    connect(&FrameTicker::instance(), &FrameTicker::mutedChanged, this, [this] { pace(); });
}

// The loop's callback captures this and writes m_pulse, so the loop is stopped before the members
// are destroyed.
PulseDot::~PulseDot()
{
    if (m_loop)
        m_loop->stop();
}

void PulseDot::setColor(const QColor &color)
{
    m_color = color;
    update();
}

double PulseDot::pulse() const
{
    return m_pulse;
}

bool PulseDot::pulsing() const
{
    return m_loop && m_loop->running();
}

// Brings the loop in line with visibility and the muted state, creating it on first use. It is
// called on show and whenever the muted state changes, so a dot that is hidden at that moment does
// not start pulsing.
void PulseDot::pace()
{
    if (!m_loop)
        m_loop = std::make_unique<PacedLoop>([] { return kPulseMs; },
                                             [this](double v) {
                                                 m_pulse = v;
                                                 update();
                                             },
                                             true);
    // The dot keeps pulsing when the platform asks for less motion; only muted animations stop it.
    m_loop->run(isVisible() && !FrameTicker::instance().muted());
}

void PulseDot::showEvent(QShowEvent *)
{
    pace();
}

// A hidden dot needs no frames. The loop object is kept, and showEvent starts it again through
// pace.
void PulseDot::hideEvent(QHideEvent *)
{
    if (m_loop)
        m_loop->stop();
}

namespace {

// One frame of the dot in a square of `side` logical px: the glow (the colour with alpha 0.25 + 0.35 v, spread
// 0.5 + v around the dot, blurred 3 + 5 v), then the dot.
void paintPulseFrame(QPainter &p, qreal side, const QColor &color, double v)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(side / 2, side / 2);
    // The dot's radius is 4. At v = 0 the glow has radius 4.5, alpha 0.25 and blur 3; at v = 1 it
    // has radius 5.5, alpha 0.6 and blur 8. In the 20 px square that leaves 4.5 px around the
    // largest glow for the blur to run out.
    const qreal spread = 4 + 0.5 + v;
    kit::drawBlurred(p, QRectF(c.x() - spread, c.y() - spread, 2 * spread, 2 * spread), kit::sigmaOfBlur(3 + 5 * v),
                     [&](QPainter &q) {
                         q.setPen(Qt::NoPen);
                         q.setBrush(kit::faded(color, 0.25 + 0.35 * v));
                         q.drawEllipse(c, spread, spread);
                     });
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(c, 4, 4);
}

// The dot's frames, shared by every dot of the process: the pulse in 128 steps (a step moves the glow's alpha by
// less than half a level), per colour, size and pixel density. A few hundred kilobytes at most.
constexpr int kPulseSteps = 128;

// Returns the cached frame for the step nearest to v and paints it on first request. The reference
// points into a static vector that a later call may grow or clear, so it must be used before the
// next call. The cache has no lock and relies on being used from the GUI thread, where widgets
// paint.
const QImage &pulseFrame(const QColor &color, int side, qreal ratio, double v)
{
    struct Key
    {
        QRgb color;
        int side;
        qreal ratio;
        int step;
        bool operator==(const Key &) const = default;
    };
    struct Entry
    {
        Key key;
        QImage image;
    };
    static std::vector<Entry> frames;
    // For example, v = 0.3 gives 38.4 and so step 38, which is painted as 38 / 128 = 0.297.
    const int step = int(std::lround(std::clamp(v, 0.0, 1.0) * kPulseSteps));
    const Key key{color.rgba(), side, ratio, step};
    for (const Entry &e : frames)
        if (e.key == key)
            return e.image;
    // Steps 0 to 128 make 129 frames, so the cache holds up to four full sets, 516 frames, before
    // it starts afresh. This bounds the memory when colours or pixel densities keep changing.
    if (frames.size() >= 4 * (kPulseSteps + 1))
        frames.clear();
    QImage image = kit::blankPicture(QSizeF(side, side), ratio);
    {
        // The inner scope ends the painter before the image is copied into the cache; copying an
        // image that is still being painted on would force a deep copy.
        QPainter p(&image);
        // Painted from the rounded step, not from v, so that the picture depends on nothing but
        // its key.
        paintPulseFrame(p, side, color, double(step) / kPulseSteps);
    }
    frames.push_back({key, image});
    return frames.back().image;
}

} // namespace

void PulseDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(QPointF(0, 0), pulseFrame(m_color, width(), devicePixelRatioF(), pulse()));
}

// ---- StatusText

StatusText::StatusText(QWidget *parent)
    : QWidget(parent), m_measure(new TextBlock), m_fade(new kit::Tween(250, this))
{
    // This block is not shown: it breaks the text into lines and answers the size questions. The
    // parent is set so that it is deleted with this widget.
    m_measure->setParent(this);
    m_measure->hide();
    m_measure->setMaxLines(2);
    m_measure->setFont(AppTheme::body(13, 500));
    // Starts out finished, so that the widget does not count as fading before it has a text.
    m_fade->finish();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(m_fade, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
}

// Setting the same text again returns early, so repeated status updates do not restart the fade. A
// text that arrives during a fade makes the current one the old one at once, and the older one is
// dropped. The size follows the new text immediately, not at the end of the fade.
void StatusText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_old = m_text;
    m_text = text;
    m_measure->setText(text);
    setAccessibleName(text);
    m_fade->start();
    updateGeometry();
}

bool StatusText::fading() const
{
    return m_fade->running();
}

int StatusText::heightForWidth(int width) const
{
    return m_measure->heightForWidth(width);
}

QSize StatusText::sizeHint() const
{
    return m_measure->sizeHint();
}

QSize StatusText::minimumSizeHint() const
{
    return m_measure->minimumSizeHint();
}

void StatusText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = AppTheme::body(13, 500);
    p.setFont(font);
    const QFontMetricsF m(font);
    const QColor colour = kit::faded(AppTheme::of(this).onSurface, 0.82);
    // Draws one of the two texts, borrowing m_measure to break it at the current width. An empty
    // text is skipped, so the first status fades in with nothing beneath it.
    auto draw = [&](const QString &text, double opacity) {
        if (opacity <= 0 || text.isEmpty())
            return;
        m_measure->setText(text);
        const QStringList lines = m_measure->linesAt(width());
        p.setPen(kit::faded(colour, opacity));
        qreal y = m.ascent();
        for (const QString &line : lines) {
            p.drawText(QPointF(0, y), line);
            y += m.lineSpacing();
        }
    };
    // The two opacities add up to 1: at t = 0.25 the old text is drawn at 0.75 and the new one at
    // 0.25.
    const double t = m_fade->progress();
    draw(m_old, 1 - t);
    draw(m_text, t);
    // Size hints are read from m_measure, so it must end up holding the current text. At t = 0 the
    // second draw returns early and would leave the old text in it.
    m_measure->setText(m_text);
}

// ---- FeatureCard

namespace {

// The rounded icon tile of a card, filled with the accent or, without one, the brand gradient. The
// fill is looked up at each paint, but the shadow's colour is stored in the effect, so restyle has
// to run after a theme change.
class IconTile : public QWidget
{
public:
    IconTile(QString glyph, QWidget *parent) : QWidget(parent), m_glyph(std::move(glyph))
    {
        setFixedSize(44, 44);
        m_shadow = new kit::ShapeShadowEffect(
            [this] {
                // The same rounded rectangle as in paintEvent; the two must change together, or
                // the shadow no longer fits the tile.
                QPainterPath path;
                path.addRoundedRect(QRectF(rect()), 14, 14);
                return path;
            },
            this);
        setGraphicsEffect(m_shadow);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setAccent(std::optional<QColor> accent)
    {
        m_accent = accent;
        restyle();
    }
    void restyle()
    {
        const ShieldColors &c = ShieldColors::of(this);
        m_shadow->setShadows({{kit::faded(m_accent.value_or(c.brand), 0.3), QPointF(0, 5), 14}});
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ShieldColors &c = ShieldColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 14, 14);
        if (m_accent) {
            QLinearGradient g(0, 0, width(), 0);
            g.setColorAt(0, *m_accent);
            g.setColorAt(1, kit::mix(*m_accent, Qt::white, 0.25));
            p.fillPath(path, g);
        } else {
            p.fillPath(path, c.brandGradient(QRectF(rect())));
        }
        p.setFont(AppTheme::iconFont(23));
        p.setPen(Qt::white);
        p.drawText(QRectF(rect()), Qt::AlignCenter, AppTheme::iconGlyph(m_glyph));
    }

private:
    QString m_glyph;
    std::optional<QColor> m_accent;
    kit::ShapeShadowEffect *m_shadow;
};

} // namespace

// Builds the content in a plain widget and gives it to the panel at the end. The trailing control,
// the body and the actions come from the caller; adding them to the layouts makes them children of
// the card's widgets, so they are deleted along with those.
FeatureCard::FeatureCard(const FeatureCardOptions &options, QWidget *parent)
    : GlassPanel(nullptr, QMargins(0, 0, 0, 0), parent), m_options(options)
{
    setLift(true);
    // The insets sit inside the content, so the shadows of the buttons below have room before anything clips them.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    auto *tile = new IconTile(options.icon, content);
    tile->setAccent(options.accent);
    m_tile = tile;
    header->addWidget(tile, 0, Qt::AlignVCenter);
    header->addSpacing(14);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = new QLabel(options.title, content);
    // Keeps QLabel from reading a title that looks like markup as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    titles->addWidget(m_title);
    m_statusLine = new QWidget(content);
    auto *statusRow = new QHBoxLayout(m_statusLine);
    statusRow->setContentsMargins(0, 4, 0, 0);
    statusRow->setSpacing(2);
    m_dot = new PulseDot(options.dotColor.value_or(ShieldColors::of(this).success), m_statusLine);
    m_statusText = new StatusText(m_statusLine);
    statusRow->addWidget(m_dot, 0, Qt::AlignTop);
    statusRow->addWidget(m_statusText, 1);
    titles->addWidget(m_statusLine);
    header->addLayout(titles, 1);
    if (options.trailing) {
        header->addSpacing(12);
        header->addWidget(options.trailing, 0, Qt::AlignVCenter);
    }
    column->addLayout(header);

    column->addSpacing(12);
    m_description = new TextBlock(options.description, content);
    m_description->setLineHeight(1.45);
    m_description->setFont(AppTheme::body(13.5));
    column->addWidget(m_description);

    if (options.body) {
        column->addSpacing(14);
        column->addWidget(options.body);
    }
    if (!options.actions.isEmpty()) {
        // The gap above and the inset below belong to the row of actions, so their shadows have room.
        column->setContentsMargins(20, 18, 20, 0);
        auto *actions = new QWidget(content);
        auto *flow = new cards::FlowLayout(actions, 10, 10);
        flow->setCentred(true);
        // The 18 below replaces the bottom inset just removed from the column, so the distance to
        // the card's edge is the same with and without actions.
        flow->setContentsMargins(0, 14, 0, 18);
        for (QWidget *action : options.actions)
            flow->addWidget(action);
        column->addWidget(actions);
    }
    // Takes up spare height, so that a card stretched to match a taller neighbour keeps its
    // content at the top.
    column->addStretch(1);
    setChild(content);
    // These two come last because they use the widgets created above. restyle also gives the title
    // its font and colour, which have not been set until now.
    setStatus(options.status);
    restyle();
}

void FeatureCard::setTitle(const QString &title)
{
    m_title->setText(title);
}

void FeatureCard::setDescription(const QString &description)
{
    m_description->setText(description);
}

// Without a status the whole line, dot included, is hidden but the text keeps its last value.
// Showing the same status again later therefore brings it back without a fade.
void FeatureCard::setStatus(const std::optional<QString> &status)
{
    m_options.status = status;
    m_statusLine->setVisible(status.has_value());
    if (status)
        m_statusText->setText(*status);
}

void FeatureCard::setDotColor(const std::optional<QColor> &color)
{
    // Stored as given, so that none keeps following the theme's success colour instead of freezing
    // today's value.
    m_options.dotColor = color;
    restyle();
}

void FeatureCard::setAccent(const std::optional<QColor> &accent)
{
    m_options.accent = accent;
    // The header knows the tile only as a QWidget, since its class is local to this source file.
    // The cast holds because the constructor makes it an IconTile.
    static_cast<IconTile *>(m_tile)->setAccent(accent);
}

void FeatureCard::changeEvent(QEvent *event)
{
    // The label, the description, the dot and the tile's shadow hold copies of theme colours,
    // which must be fetched again. The palette that restyle sets goes to the title label, not to
    // the card, so this does not call itself again.
    if (event->type() == QEvent::PaletteChange)
        restyle();
    GlassPanel::changeEvent(event);
}

void FeatureCard::restyle()
{
    const ShieldColors &c = ShieldColors::of(this);
    QFont title = AppTheme::brand(17, 650, -0.2);
    m_title->setFont(title);
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, AppTheme::of(this).onSurface);
    m_title->setPalette(pal);
    m_description->setColor(c.muted);
    m_dot->setColor(m_options.dotColor.value_or(c.success));
    static_cast<IconTile *>(m_tile)->restyle();
}

// ---- FeatureGrid

FeatureGrid::FeatureGrid(const QList<QWidget *> &children, QWidget *parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setChildren(children);
}

// Replaces the cards. Those missing from the new list are deleted once control returns to the
// event loop, while those in both lists are kept and moved, so a caller must not hold on to a card
// it leaves out.
void FeatureGrid::setChildren(const QList<QWidget *> &children)
{
    for (QWidget *card : m_cards)
        if (!children.contains(card))
            card->deleteLater();
    m_cards = children;
    for (QWidget *card : m_cards)
        card->setParent(this);
    // No width gives 0 columns, so this forces rebuild past its early return even when the column
    // count stays the same.
    m_columns = 0;
    rebuild(columnsFor(width()));
}

QList<int> FeatureGrid::rowDelays() const
{
    QList<int> delays;
    for (QWidget *row : m_rows)
        if (auto *fade = qobject_cast<EntranceFade *>(row))
            delays << fade->delayMs();
    return delays;
}

// Most resizes end at rebuild's early return; work is done when the width crosses 760. Going back
// to two columns creates new rows, so their entrance plays again.
void FeatureGrid::resizeEvent(QResizeEvent *)
{
    rebuild(columnsFor(width()));
}

void FeatureGrid::rebuild(int columns)
{
    if (columns == m_columns)
        return;
    m_columns = columns;
    // Take the cards out of the old rows before the rows go.
    for (QWidget *card : m_cards)
        card->setParent(this);
    // takeAt hands over the layout item, and deleting that item leaves its widget alive. The row
    // widgets are therefore deleted separately below.
    while (QLayoutItem *item = m_layout->takeAt(0))
        delete item;
    for (QWidget *row : m_rows)
        row->deleteLater();
    m_rows.clear();
    if (columns == 2) {
        for (qsizetype i = 0; i < m_cards.size(); i += 2) {
            auto *pair = new QWidget;
            auto *h = new QHBoxLayout(pair);
            // The gap under the row belongs to the row, so the cards' shadows fall inside it.
            h->setContentsMargins(0, 0, 0, 16);
            h->setSpacing(16);
            h->addWidget(m_cards[i], 1);
            // With an odd number of cards an empty widget with the same stretch holds the right
            // half, or the last card would span the row.
            if (i + 1 < m_cards.size())
                h->addWidget(m_cards[i + 1], 1);
            else
                h->addWidget(new QWidget(pair), 1); // an empty right half
            // The index counts cards and moves by two, so five cards give three rows with delays
            // of 0, 80 and 160 ms.
            auto *row = new EntranceFade(pair, int(i) * 40, this);
            m_rows << row;
            m_layout->addWidget(row);
        }
    } else {
        for (QWidget *card : m_cards) {
            m_layout->addWidget(card);
            m_layout->addSpacing(16);
        }
    }
    // Rows keep their own height; room left over stays below them.
    m_layout->addStretch(1);
    // Qt hides a widget when its parent changes, so the moved cards have to be shown again.
    for (QWidget *card : m_cards)
        card->show();
}

} // namespace vantel
