/*
 * Shows a running junk scan as a ring with a percentage, a headline and path, a bar of steps and a
 * byte count. JunkScanProgress polls the engine through a JobFollower; take() keeps answers that
 * report a running scan, and apply() hands the resulting ProgressView to the child widgets. The
 * text, icon and step setters ignore unchanged values, so repeated answers do not restart
 * animations. Movement has two sources: glides and tweens that run on a change, and one looping
 * clock whose phase drives ring and bar and which stands while the view is hidden or reduced
 * motion is asked for.
 */
#include "features/cleanup/junk_scan_progress.h"

#include "core/engine/engine_client.h"
#include "core/format/format.h"
#include "kit/page/card_kit.h"
#include "kit/page/chip.h"
#include "kit/page/glide.h"
#include "kit/page/job_follower.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/theme/system_appearance.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"

#include <QBoxLayout>
#include <QConicalGradient>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantel::junk {

using cards::Ink;

namespace {

constexpr double kPi = std::numbers::pi;

int wholeOf(const QJsonObject &map, const char *key)
{
    const QJsonValue value = map.value(QLatin1String(key));
    return value.isDouble() ? int(std::trunc(value.toDouble())) : 0;
}

QString textIn(const QJsonObject &map, const char *key)
{
    const QJsonValue value = map.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// Turns a phase of 0 to 1 into a soft wave between 0 and 1: 0.5 at phase 0, 1 at 0.25 and 0 at
// 0.75. Phase 1 gives 0.5 again, so the loop has no jump.
double pulseOf(double phase)
{
    return 0.5 + 0.5 * std::sin(2 * kPi * phase);
}

QColor trackColour(const QWidget *w)
{
    const ShieldColors &c = ShieldColors::of(w);
    return withOpacity(c.accent, ShieldColors::isDarkPalette(w) ? 0.16 : 0.13);
}

// A sweep from `from` at the clockwise screen angle a0 (radians, 0 at three o'clock) to `to` at a0 + span,
// held at `to` beyond; Qt's conical gradient runs the other way round, so its stops are mirrored.
QConicalGradient sweep(QPointF centre, double a0, double span, const QColor &from, const QColor &to)
{
    QConicalGradient g(centre, -a0 * 180 / kPi);
    // f is the share of the full circle that the sweep covers. A point at share x clockwise from
    // a0 lies at stop 1 - x, so a quarter circle has `to` at the stops 0 and 0.75 and `from` at 1.
    const double f = span / (2 * kPi);
    // A sweep of more than a full turn comes round before it reaches `to`, so its last colour is
    // the mix it has got to: at f = 1.25 that is 80 % of the way.
    if (f >= 1) {
        g.setColorAt(0, kit::mix(from, to, 1 / f));
        g.setColorAt(1, from);
    } else {
        g.setColorAt(0, to);
        g.setColorAt(1 - f, to);
        g.setColorAt(1, from);
    }
    return g;
}

} // namespace

// Keeps both ends of a long path: 35 characters, the ellipsis and 36 characters make 72, the same
// as the limit. A path of 100 characters loses 29 from its middle.
QString middle(const QString &path)
{
    if (path.size() <= 72)
        return path;
    return path.left(35) + QStringLiteral("…") + path.right(36);
}

ProgressView progressView(const QJsonObject &progress)
{
    ProgressView v;
    v.steps = wholeOf(progress, "steps");
    v.step = wholeOf(progress, "step");
    // The current step counts as half done: step 3 of 10 gives 2.5 / 10 = 0.25, and step 10 of 10
    // gives 0.95, so the ring does not read 100 % during the last step. The clamp lifts step 0
    // from -0.5 to 0, and the test for zero steps avoids a division by zero.
    v.fraction = v.steps == 0 ? 0.0 : std::clamp(v.step - 0.5, 0.0, double(v.steps)) / v.steps;
    v.pill = v.steps > 0 ? QStringLiteral("Step %1 of %2").arg(v.step).arg(v.steps)
                         : QStringLiteral("Getting ready");
    v.headline = v.steps > 0 ? QStringLiteral("Checking ") + textIn(progress, "category")
                             : QStringLiteral("Finding what to look at");
    const QString path = textIn(progress, "path");
    v.path = path.isEmpty() ? QStringLiteral(" ") : middle(path);
    v.caption = v.steps > 0 ? QStringLiteral("scanned") : QStringLiteral("starting");
    const QJsonValue found = progress.value(QStringLiteral("found"));
    v.found = found.isDouble() ? qint64(std::llround(found.toDouble())) : 0;
    v.key = textIn(progress, "key");
    return v;
}

// ---- ScanRing ----

ScanRing::ScanRing(QWidget *parent)
    : QWidget(parent), m_fraction(new cards::Glide(700, this)),
      m_iconIn(new kit::Tween(380, this, kit::easeOutBack)), m_percentFont(AppTheme::brand(34, 700)),
      m_captionFont(AppTheme::body(11.5, 500)), m_percentMetrics(m_percentFont),
      m_captionHeight(QFontMetricsF(m_captionFont).height()), m_digitCell(0)
{
    // Figures of equal width, so the number does not shake while it counts.
    for (char d = '0'; d <= '9'; ++d)
        m_digitCell = std::max(m_digitCell, m_percentMetrics.horizontalAdvance(QLatin1Char(d)));
    setFixedSize(188, 188);
    // Puts the icon animation at its end, so nothing moves until setIcon() starts it.
    m_iconIn->finish();
    // A moving fraction changes the number on screen, so each step refreshes both the picture and
    // the accessible name.
    connect(m_fraction, &cards::Glide::changed, this, [this] {
        update();
        syncName();
    });
    connect(m_iconIn, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    syncName();
}

void ScanRing::setFraction(double fraction)
{
    m_fraction->setTarget(fraction);
}

void ScanRing::setPhase(double phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    update();
}

void ScanRing::setIcon(const QString &icon)
{
    // The early return matters: apply() passes the icon on after each accepted answer, and without
    // it the icon would pop in anew each time.
    if (icon == m_icon)
        return;
    m_icon = icon;
    if (reduceMotion())
        m_iconIn->finish();
    else
        m_iconIn->start();
    update();
}

void ScanRing::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    syncName();
    update();
}

double ScanRing::targetFraction() const
{
    return m_fraction->target();
}

double ScanRing::shownFraction() const
{
    return m_fraction->value();
}

QString ScanRing::percentText() const
{
    // Uses the gliding value and not the target, so the number counts along with the arc.
    return QString::number(std::lround(m_fraction->value() * 100)) + QLatin1Char('%');
}

void ScanRing::syncName()
{
    const QString name = percentText() + QLatin1Char(' ') + m_caption;
    // Several steps of the glide can round to the same percentage; the check leaves out those
    // repeats.
    if (accessibleName() != name)
        setAccessibleName(name);
}

void ScanRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ShieldColors &colors = ShieldColors::of(this);
    const QColor brand = colors.brand;
    const QColor accent = colors.accent;
    const QColor track = trackColour(this);
    const double s = std::min(width(), height());
    const QPointF c(width() / 2.0, height() / 2.0);
    // At the fixed size of 188 the radius of the ring is 94 - 22 = 72 and that of the orbit,
    // further down, 94 - 4 = 90, which keeps the comet clear of the 9 px track.
    const double r = s / 2 - 22;
    const double w = pulseOf(m_phase);
    const double frac = m_fraction->value();

    // Glow.
    QRadialGradient glow(c, r + 8);
    glow.setColorAt(0, withOpacity(accent, 0.10 + 0.08 * w));
    glow.setColorAt(1, withOpacity(accent, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, r + 8, r + 8);

    // Track.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(track, 9));
    p.drawEllipse(c, r, r);

    // The arc of the fraction, from the top clockwise.
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // Near zero the arc is left out, as its round caps and its head would show as a dot before
    // there is any progress.
    if (frac > 0.001) {
        // The gradient starts 0.3 radians before the arc and ends 0.3 after it. The round caps
        // reach past the ends of the arc, and without this margin the first cap would cross the
        // seam where the gradient jumps from one colour to the other.
        const QConicalGradient g = sweep(c, -kPi / 2 - 0.3, 2 * kPi * frac + 0.6, brand, accent);
        const int start = 90 * 16;
        // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock, hence
        // the start at 90 * 16 and the negative span: a fraction of 0.25 gives -1440, a quarter
        // turn clockwise.
        const int span = -int(std::lround(360.0 * 16 * frac));
        // The same arc is drawn twice, first wide and faint as a halo, then at full strength. The
        // opacity must go back to 1 in between, because the painter keeps it for all that follows.
        p.setOpacity(0.16);
        p.setPen(QPen(QBrush(g), 18.9, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(box, start, span);
        p.setOpacity(1);
        p.setPen(QPen(QBrush(g), 9, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(box, start, span);
        // This angle is in screen terms, with y pointing down, so growing values run clockwise: a
        // fraction of 0.25 gives end = 0, three o'clock, where the arc stops.
        const double end = -kPi / 2 + 2 * kPi * frac;
        const QPointF head = c + QPointF(r * std::cos(end), r * std::sin(end));
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(accent, 0.25 + 0.15 * w));
        p.drawEllipse(head, 8.55, 8.55);
        p.setBrush(Qt::white);
        p.drawEllipse(head, 3.78, 3.78);
    }

    // Orbit and comet.
    const double orbit = s / 2 - 4;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(track, 1.2));
    p.drawEllipse(c, orbit, orbit);
    // The comet goes round once while the phase runs from 0 to 1, starting at the top. Its tail is
    // 1.3195 radians long, about 75.6 degrees, and fades from the accent colour to nothing.
    const double headAngle = 2 * kPi * m_phase - kPi / 2;
    const double tailAngle = headAngle - 1.3195;
    const QConicalGradient comet = sweep(c, tailAngle, 1.3195, withOpacity(accent, 0), accent);
    p.setPen(QPen(QBrush(comet), 2.6, Qt::SolidLine, Qt::RoundCap));
    const QRectF orbitBox(c.x() - orbit, c.y() - orbit, 2 * orbit, 2 * orbit);
    // The angle is negated for drawArc, and the negative span leads clockwise from the tail to the
    // head.
    p.drawArc(orbitBox, int(std::lround(-tailAngle * 180 / kPi * 16)),
              -int(std::lround(1.3195 * 180 / kPi * 16)));
    const QPointF cometHead = c + QPointF(orbit * std::cos(headAngle), orbit * std::sin(headAngle));
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(accent, 0.25));
    p.drawEllipse(cometHead, 5.5, 5.5);
    p.setBrush(accent);
    p.drawEllipse(cometHead, 2.8, 2.8);

    // Inside: the icon, the percentage and its caption.
    const double iconH = 30, percentH = m_percentMetrics.height(), captionH = m_captionHeight;
    // The three parts are centred as one block. The height of the icon counts even when there is
    // none, so the number keeps its place when an icon appears.
    double y = c.y() - (iconH + percentH + captionH) / 2;
    if (!m_icon.isEmpty()) {
        const double t = m_iconIn->value();
        p.save();
        // The icon is fully opaque at progress 0.625, while its scale follows the eased value from
        // 0.6 to 1. Moving the origin to the middle of the icon makes it grow from there, and
        // restore() undoes shift, scale and opacity for the texts below.
        p.setOpacity(std::clamp(m_iconIn->progress() * 1.6, 0.0, 1.0));
        p.translate(c.x(), y + iconH / 2);
        p.scale(0.6 + 0.4 * t, 0.6 + 0.4 * t);
        p.setFont(AppTheme::iconFont(26));
        p.setPen(accent);
        p.drawText(QRectF(-20, -iconH / 2, 40, iconH), Qt::AlignCenter, AppTheme::iconGlyph(m_icon));
        p.restore();
    }
    y += iconH;
    p.setFont(m_percentFont);
    p.setPen(cards::inkColor(this, Ink::OnSurface));
    {
        // Digits share one cell width and the percent sign keeps its own. The widths are summed
        // first to centre the row: "25%" starts left of the middle by half of two cells plus the
        // sign.
        const auto advance = [this](QChar ch) {
            return ch.isDigit() ? m_digitCell : m_percentMetrics.horizontalAdvance(ch);
        };
        const QString text = percentText();
        double total = 0;
        for (const QChar ch : text)
            total += advance(ch);
        double x = c.x() - total / 2;
        for (const QChar ch : text) {
            const double w = advance(ch);
            p.drawText(QRectF(x, y, w, percentH), Qt::AlignCenter, QString(ch));
            x += w;
        }
    }
    y += percentH;
    p.setFont(m_captionFont);
    p.setPen(colors.muted);
    p.drawText(QRectF(0, y, width(), captionH), Qt::AlignCenter, m_caption);
}

// ---- StepBar ----

StepBar::StepBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StepBar::setSteps(int step, int steps)
{
    if (step == m_step && steps == m_steps)
        return;
    m_step = step;
    m_steps = steps;
    setAccessibleName(QStringLiteral("Step %1 of %2").arg(step).arg(steps));
    update();
}

void StepBar::setPhase(double phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    // The current segment is the one that pulses. With a step outside 1 to m_steps there is none,
    // so the phase is stored without a repaint.
    if (m_step >= 1 && m_step <= m_steps)
        update();
}

QColor StepBar::segmentColour(int i, double at) const
{
    const ShieldColors &c = ShieldColors::of(this);
    // Finished segments together form one gradient from brand to accent, with `at` running from 0
    // to 1 inside a segment. With 5 steps segment 2 runs from 1/4 to 2/4 and segment 3 starts at
    // 2/4, so neighbours join in colour. The lower bound of 1 avoids dividing by zero with a
    // single step.
    const double m = std::max(m_steps - 1, 1);
    if (i < m_step)
        return kit::mix(c.brand, c.accent, std::clamp((i - 1 + at) / m, 0.0, 1.0));
    if (i == m_step)
        return withOpacity(c.accent, 0.35 + 0.65 * pulseOf(m_phase));
    return c.hairline;
}

void StepBar::paintEvent(QPaintEvent *)
{
    if (m_steps <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // From 25 steps on the gaps are halved to leave more width for the segments. On 436 px, 10
    // steps get (436 - 4 * 9) / 10 = 40 px each.
    const double gap = m_steps < 25 ? 4 : 2;
    const double w = std::max(1.0, (width() - gap * (m_steps - 1)) / m_steps);
    const double h = height();
    for (int i = 1; i <= m_steps; ++i) {
        const QRectF seg((i - 1) * (w + gap), 0, w, h);
        if (i < m_step) {
            QLinearGradient g(seg.topLeft(), seg.topRight());
            g.setColorAt(0, segmentColour(i, 0));
            g.setColorAt(1, segmentColour(i, 1));
            p.setBrush(g);
        } else {
            p.setBrush(segmentColour(i));
        }
        p.drawRoundedRect(seg, h / 2, h / 2);
    }
}

// ---- SlidingText ----

SlidingText::SlidingText(const QFont &font, QWidget *parent)
    : QWidget(parent), m_in(new kit::Tween(350, this, kit::easeOutCubic))
{
    setFont(font);
    m_in->finish();
    connect(m_in, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    // The layout ignores the width hint and minimumSizeHint() allows 0, so a long headline is cut
    // with an ellipsis instead of widening the view.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void SlidingText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    if (reduceMotion())
        m_in->finish();
    else
        m_in->start();
    updateGeometry();
    update();
}

QSize SlidingText::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height() + 2};
}

QSize SlidingText::minimumSizeHint() const
{
    return {0, fontMetrics().height() + 2};
}

void SlidingText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double t = m_in->value();
    p.setOpacity(std::clamp(m_in->progress(), 0.0, 1.0));
    p.setPen(cards::inkColor(this, Ink::OnSurface));
    p.setFont(font());
    // The text rises into place: at height 30 it begins 10.5 px low and settles as the eased value
    // t reaches 1, while the opacity follows the plain progress.
    const QRectF r = QRectF(rect()).translated(0, (1 - t) * 0.35 * height());
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
}

// ---- GradientBytes ----

GradientBytes::GradientBytes(qreal pixelSize, int weight, int glideMs, QWidget *parent)
    : QWidget(parent), m_glide(new cards::Glide(glideMs, this))
{
    setFont(AppTheme::brand(pixelSize, weight));
    // The size hint depends on the gliding value too, so the layout has to ask for it again at
    // every step.
    connect(m_glide, &cards::Glide::changed, this, [this] {
        update();
        updateGeometry();
    });
    setAccessibleName(text());
}

void GradientBytes::setBytes(qint64 bytes)
{
    m_glide->setTarget(double(bytes));
    setAccessibleName(text());
}

qint64 GradientBytes::bytes() const
{
    return qint64(m_glide->target());
}

QString GradientBytes::text() const
{
    return formatBytes(m_glide->target());
}

QSize GradientBytes::sizeHint() const
{
    // Wide enough for the value it is going to, so the row does not jump while it glides.
    const QFontMetrics fm = fontMetrics();
    // When the count falls, the text on screen can be wider than the final one, so the wider of
    // the two decides.
    return {std::max(fm.horizontalAdvance(text()), fm.horizontalAdvance(formatBytes(m_glide->value()))) + 2,
            fm.height()};
}

void GradientBytes::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const ShieldColors &c = ShieldColors::of(this);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, c.brand);
    g.setColorAt(1, c.accent);
    p.setPen(QPen(QBrush(g), 1));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignBottom, formatBytes(m_glide->value()));
}

// ---- JunkScanProgress ----

JunkScanProgress::JunkScanProgress(EngineClient *client, IconFor iconFor, QWidget *parent)
    : QWidget(parent), m_client(client), m_iconFor(std::move(iconFor)), m_clock(new kit::Tween(2400, this))
{
    setObjectName(QStringLiteral("junkScanProgress"));
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 4, 0, 4);
    m_layout->setSpacing(32);
    m_ring = new ScanRing;
    m_layout->addWidget(m_ring, 0, Qt::AlignCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(8);
    column->addStretch(1);
    m_pill = new cards::Chip(QString(), Ink::Accent);
    column->addWidget(m_pill, 0, Qt::AlignLeft);
    m_headline = new SlidingText(AppTheme::brand(21, 700));
    column->addWidget(m_headline);
    m_path = new cards::Text(QString(), 12, 400, Ink::Muted);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    m_path->setFont(mono);
    m_path->setOneLine();
    m_path->setObjectName(QStringLiteral("junkScanPath"));
    column->addWidget(m_path);
    m_barBox = new QWidget;
    auto *barRow = new QVBoxLayout(m_barBox);
    barRow->setContentsMargins(0, 6, 0, 6);
    m_bar = new StepBar;
    barRow->addWidget(m_bar);
    column->addWidget(m_barBox);
    auto *foundRow = new QHBoxLayout;
    foundRow->setSpacing(10);
    auto *foundLabel = new cards::Text(QStringLiteral("Found so far"), 13, 400, Ink::Muted);
    foundLabel->setWrap(false);
    foundRow->addWidget(foundLabel, 0, Qt::AlignBottom);
    m_found = new GradientBytes(20, 700, 600);
    foundRow->addWidget(m_found, 0, Qt::AlignBottom);
    foundRow->addStretch(1);
    column->addLayout(foundRow);
    column->addStretch(1);
    m_layout->addLayout(column, 1);

    // The clock stands while the platform asks for reduced motion, and runs again when that request ends.
    connect(&SystemAppearance::instance(), &SystemAppearance::changed, this, [this] {
        if (reduceMotion())
            m_clock->stop();
        else if (isVisible())
            m_clock->resume(kit::Tween::Repeat::Loop);
    });
    // One clock feeds both widgets, so the pulse of the ring and that of the current step stay in
    // time.
    connect(m_clock, &kit::Tween::changed, this, [this] {
        const double phase = m_clock->progress();
        m_ring->setPhase(phase);
        m_bar->setPhase(phase);
    });

    m_follower =
        new cards::JobFollower(this, std::chrono::milliseconds(250), [this]() -> QCoro::Task<QJsonObject> {
            // The client is copied into a local before the first wait. The coroutine keeps its
            // locals, whereas this view may be gone when a wait ends, so code after one must not
            // use the captured this. The QPointer becomes null if the client is destroyed.
            QPointer<EngineClient> client = m_client;
            co_await cards::needClient(client);
            co_return co_await client->speedJunkProgress();
        });
    // The view asks for as long as it is shown, whatever the answers say; failed asks are simply asked again.
    m_follower->setRunning([](const QJsonObject &) { return true; });
    m_follower->setRetryInterval(std::chrono::milliseconds(250));
    connect(m_follower, &cards::JobFollower::updated, this, &JunkScanProgress::take);
    // Fills the widgets before there is any answer, so the view does not open blank.
    apply();
    // The empty start state: the first ask goes out one interval from now.
    m_follower->take(QJsonObject());
}

JunkScanProgress::~JunkScanProgress()
{
    // Stopped first, while the child widgets that take() writes to still exist.
    m_follower->stop();
}

void JunkScanProgress::take(const QJsonObject &answer)
{
    // Just a JSON true passes. A missing field, false or an empty object leaves the last picture
    // standing, so the view does not fall back to its start state when the scan ends.
    if (answer.value(QStringLiteral("scanning")) != QJsonValue(true))
        return;
    m_progress = answer;
    apply();
    // Sent after apply(), so listeners find the widgets already up to date.
    emit progressChanged();
}

void JunkScanProgress::apply()
{
    const ProgressView v = view();
    m_pill->setText(v.pill);
    m_headline->setText(v.headline);
    m_path->setTextAndTip(v.path);
    m_barBox->setVisible(v.steps > 0);
    m_bar->setSteps(v.step, v.steps);
    m_found->setBytes(v.found);
    m_ring->setFraction(v.fraction);
    m_ring->setCaption(v.caption);
    // Without an icon function the name is empty, and the ring draws no icon.
    m_ring->setIcon(m_iconFor ? m_iconFor(v.key) : QString());
}

bool JunkScanProgress::besideLayout() const
{
    return m_layout->direction() == QBoxLayout::LeftToRight;
}

bool JunkScanProgress::clockRunning() const
{
    return m_clock->running();
}

void JunkScanProgress::setPhase(double phase)
{
    // The widgets are also set directly, so the phase arrives whether or not the clock reports a
    // change; a repeat of the same phase is dropped by their own setPhase().
    m_clock->setProgress(phase);
    m_ring->setPhase(phase);
    m_bar->setPhase(phase);
}

void JunkScanProgress::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The clock is tied to visibility, with hideEvent() as the counterpart, so a hidden view does
    // no animation work. The appearance handler in the constructor tests isVisible() for the same
    // reason.
    if (!reduceMotion())
        m_clock->resume(kit::Tween::Repeat::Loop);
}

void JunkScanProgress::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_clock->stop();
}

void JunkScanProgress::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At 520 px or more the ring stands beside the text, below that above it. The layout is
    // touched just when the width crosses the limit, which spares a new layout pass on the other
    // resizes.
    const bool beside = width() >= 520;
    if (beside != besideLayout()) {
        m_layout->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_layout->setSpacing(beside ? 32 : 18);
    }
}

} // namespace vantel::junk
