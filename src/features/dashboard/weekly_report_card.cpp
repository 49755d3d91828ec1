/*
 * Fetches a weekly security report from the engine client and shows it as an animated score ring,
 * a row of counters and a short to-do list. A reload runs as a coroutine, and an answer that
 * passes the format check goes on to be stored and, if it differs from the one on show, drawn
 * anew. The panel stays hidden until the first such answer, and a single-shot timer repeats the
 * request until then. Loads may overlap, so each carries a ticket that keeps a late answer from
 * replacing a newer one.
 */
#include "features/dashboard/weekly_report_card.h"

#include "core/crash_log.h"
#include "core/engine/document_fields.h"
#include "core/engine/status_controller.h"
#include "core/format/format.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/glass_panel.h"
#include "kit/widgets/kit_paint.h"
#include "kit/page/card_kit.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vantel {

using cards::ActionButton;
using cards::Ink;

// ---- ScoreRing ----

ScoreRing::ScoreRing(QWidget *parent)
    : QWidget(parent), m_run(new kit::Tween(900, this, kit::easeOutCubic)), m_ink(Ink::Success)
{
    setObjectName(QStringLiteral("scoreRing"));
    setFixedSize(104, 104);
    connect(m_run, &kit::Tween::changed, this, qOverload<>(&QWidget::update));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    m_number = new cards::Text(QString(), 30, 700);
    m_number->setFont(AppTheme::brand(30, 700));
    m_number->setWrap(false);
    m_number->setLineHeight(1.0);
    m_number->setAlignment(Qt::AlignHCenter);
    m_number->setObjectName(QStringLiteral("scoreNumber"));
    column->addWidget(m_number, 0, Qt::AlignHCenter);
    auto *word = new cards::Text(QStringLiteral("score"), 12, 500, Ink::Muted);
    word->setWrap(false);
    word->setAlignment(Qt::AlignHCenter);
    column->addWidget(word, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

ScoreRing::~ScoreRing() = default;

// The number is printed as given, while the arc is clamped to a full circle: a score of 130 reads
// "130" over a complete ring, and a negative score leaves the arc empty. A change of ink alone
// repaints without starting the animation.
void ScoreRing::setScore(qint64 score, Ink ink)
{
    m_number->setTextAndTip(QString::number(score));
    setAccessibleName(QStringLiteral("Score ") + QString::number(score));
    const double to = std::clamp(double(score) / 100.0, 0.0, 1.0);
    const bool moved = to != m_to;
    if (moved) {
        // This must come before m_to is overwritten, because progress() reads m_to. Starting from
        // the fraction on show avoids a jump: halfway from 0 to 0.8 the ring stands at 0.4, and a
        // new score of 60 then runs from 0.4 to 0.6.
        m_from = progress();
        m_to = to;
        m_run->start();
    }
    if (ink != m_ink || moved) {
        m_ink = ink;
        update();
    }
}

double ScoreRing::progress() const
{
    return m_from + (m_to - m_from) * m_run->value();
}

QString ScoreRing::scoreText() const
{
    return m_number->text();
}

void ScoreRing::finish()
{
    m_run->finish();
    update();
}

void ScoreRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 8 pixel pen is centred on the outline, so 4 pixels fall outside it. The inset of 6 keeps
    // the stroke within the widget with 2 pixels to spare.
    const QRectF area = QRectF(rect()).adjusted(6, 6, -6, -6);
    const ShieldColors &c = ShieldColors::of(this);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.hairline, 8, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(area);
    const double shown = progress();
    // At zero only the pale track is drawn.
    if (shown <= 0)
        return;
    // For a score of 75 the finished span is 0.75 * 360 * 16 = 4320, which is 270 degrees.
    p.setPen(QPen(cards::inkColor(this, m_ink), 8, Qt::SolidLine, Qt::RoundCap));
    // From the top, clockwise (Qt counts angles anticlockwise in 1/16 degree).
    p.drawArc(area, 90 * 16, -int(std::lround(shown * 360 * 16)));
}

// ---- WeeklyReportCard ----

namespace {

// Returns a box without a parent; it gets its owner when the caller adds it to a layout that sits
// on a widget.
QWidget *counter(const QString &icon, const QString &value, const QString &label)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("weeklyCounter"));
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(new cards::Glyph(icon, 22, Ink::Accent), 0, Qt::AlignTop);
    auto *words = new QVBoxLayout;
    words->setSpacing(0);
    auto *number = new cards::Text(value, 18, 650);
    number->setFont(AppTheme::brand(18, 650));
    number->setWrap(false);
    number->setObjectName(QStringLiteral("counterValue"));
    words->addWidget(number);
    auto *caption = new cards::Text(label, 12, 400, Ink::Muted);
    caption->setWrap(false);
    caption->setObjectName(QStringLiteral("counterLabel"));
    words->addWidget(caption);
    h->addLayout(words);
    return box;
}

} // namespace

// A null controller is allowed: m_client is then null too, load() returns at once without arming
// the retry timer, and the panel stays hidden.
WeeklyReportCard::WeeklyReportCard(StatusController *controller, std::function<void(int page)> onOpen,
                                   QWidget *parent)
    : QWidget(parent), m_controller(controller), m_client(controller ? controller->client() : nullptr),
      m_onOpen(std::move(onOpen)), m_retry(new QTimer(this))
{
    setObjectName(QStringLiteral("weeklyReportCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *content = new QWidget;
    m_body = new QBoxLayout(QBoxLayout::TopToBottom, content);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(14);
    m_ring = new ScoreRing;
    m_body->addWidget(m_ring, 0, Qt::AlignLeft | Qt::AlignTop);

    auto *text = new QWidget;
    auto *column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *title = new cards::Text(QStringLiteral("This week"), 18, 650);
    title->setFont(AppTheme::brand(18, 650));
    title->setWrap(false);
    header->addWidget(title, 0, Qt::AlignVCenter);
    auto *subtitle = new cards::Text(QStringLiteral("your weekly security report"), 13, 400, Ink::Muted);
    subtitle->setOneLine();
    header->addWidget(subtitle, 1, Qt::AlignVCenter);
    QPointer<WeeklyReportCard> self(this);
    auto *refresh = new ActionButton(QString(), QStringLiteral("refresh"), ActionButton::Style::Text, [self] {
        if (self)
            self->reload();
    });
    refresh->setObjectName(QStringLiteral("weeklyRefresh"));
    refresh->setInk(Ink::Muted);
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAccessibleName(QStringLiteral("Refresh"));
    header->addWidget(refresh, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addSpacing(10);
    m_counters = new QWidget;
    new cards::FlowLayout(m_counters, 24, 12);
    column->addWidget(m_counters);
    column->addSpacing(14);
    m_todos = new QVBoxLayout;
    m_todos->setSpacing(6);
    column->addLayout(m_todos);
    m_body->addWidget(text, 1);

    m_panel = new GlassPanel(content, QMargins(22, 20, 22, 20));
    m_panel->setLift(false);
    m_panel->hide();
    outer->addWidget(m_panel);
    // Needs m_body and m_panel, since arrange() reads the panel's insets and sets the body's
    // direction.
    arrange();

    m_retry->setSingleShot(true);
    // A manual refresh may have brought a report while the timer was running, so the answer is
    // checked again before asking.
    connect(m_retry, &QTimer::timeout, this, [this] {
        if (!m_answer)
            reload();
    });
    reload();
}

WeeklyReportCard::~WeeklyReportCard() = default;

// Only the score and the to-do array are required, and the array may be empty. Missing counters
// don't reject an answer; they are shown as 0.
bool WeeklyReportCard::understood(const QJsonObject &answer)
{
    const QJsonValue score = answer.value(QStringLiteral("score"));
    return score.isDouble() && fields::wholeNumber(score).has_value() &&
           answer.value(QStringLiteral("todo")).isArray();
}

// The match is exact and case-sensitive. A key outside the table gives no page, and its to-do row
// then gets no Fix button.
std::optional<int> WeeklyReportCard::pageOf(const QString &key)
{
    static const QList<QPair<QString, int>> pages{
        {QStringLiteral("protection"), 0}, {QStringLiteral("internet"), 2},
        {QStringLiteral("privacy"), 3},    {QStringLiteral("smart_home"), 4},
        {QStringLiteral("cleanup"), 5},    {QStringLiteral("performance"), 6}};
    for (const auto &[name, page] : pages)
        if (name == key)
            return page;
    return std::nullopt;
}

// Anything that isn't a number, isn't finite or lies beyond 9.0e15 either way becomes 0. The limit
// keeps the cast to qint64 in range and stays below 2^53, up to which a double holds every whole
// number exactly. Fractions are cut towards zero, so 12.9 gives 12.
QString WeeklyReportCard::grouped(const QJsonValue &value)
{
    double number = value.isDouble() ? value.toDouble() : 0;
    if (!std::isfinite(number) || std::fabs(number) > 9.0e15)
        number = 0;
    return groupedDigits(qint64(std::trunc(number)));
}

void WeeklyReportCard::reload()
{
    runInBackground(load(), QStringLiteral("weekly report"));
}

QCoro::Task<> WeeklyReportCard::load()
{
    if (!m_client)
        co_return;
    // The card can be destroyed while the request is awaited. The guard lives in the coroutine's
    // frame, so it can still be tested afterwards, before any member is touched.
    QPointer<WeeklyReportCard> self(this);
    const quint64 ticket = ++m_issued;
    std::optional<QJsonObject> answer;
    // An engine error and an answer that fails understood() end the same way, with no answer set.
    try {
        const QJsonObject got = co_await m_client->weeklyReport();
        if (understood(got))
            answer = got;
    } catch (const EngineException &) {
    }
    if (!self)
        co_return;
    if (!answer) {
        // Until there is a report the card keeps asking; a failed refresh keeps the report on show.
        if (!m_answer)
            m_retry->start(m_retryInterval);
        co_return;
    }
    // If tickets 4 and 5 are under way and 5 is applied first, 4 is dropped when it arrives. If 4
    // comes first, both are applied in turn. A failed load leaves m_applied alone, so it can't
    // block an older one that succeeds.
    if (ticket < m_applied)
        co_return;
    m_applied = ticket;
    apply(std::move(*answer));
    emit loaded();
}

// An empty to-do list gives the success colour whatever the score. With entries left, 59 is danger
// and 60 is warning.
Ink WeeklyReportCard::ringInk() const
{
    if (!m_answer || m_answer->value(QStringLiteral("todo")).toArray().isEmpty())
        return Ink::Success;
    return fields::wholeNumber(m_answer->value(QStringLiteral("score"))).value_or(0) < 60 ? Ink::Danger
                                                                                          : Ink::Warning;
}

void WeeklyReportCard::apply(QJsonObject answer)
{
    // Taken before the new answer is stored, so that presentChanged marks the step from no report
    // to a report and not each refresh.
    const bool was = present();
    const bool same = m_answer && *m_answer == answer;
    // Stored before rebuild(), which dereferences m_answer and, through ringInk(), reads it again.
    m_answer = std::move(answer);
    if (!same)
        rebuild();
    m_panel->setVisible(true);
    updateGeometry();
    if (!was)
        emit presentChanged(true);
}

// Requires m_answer to be set. Counters and to-do rows are thrown away and made anew, not updated
// in place.
void WeeklyReportCard::rebuild()
{
    const QJsonObject &a = *m_answer;
    m_ring->setScore(fields::wholeNumber(a.value(QStringLiteral("score"))).value_or(0), ringInk());

    QLayout *flow = m_counters->layout();
    // Deleting a layout item doesn't delete its widget, so both are released. The widget is hidden
    // at once because deleteLater() keeps it alive until the event loop runs, and it would
    // otherwise stay visible beside its replacement.
    while (QLayoutItem *item = flow->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    flow->addWidget(counter(QStringLiteral("gpp_good"), grouped(a.value(QStringLiteral("threats_stopped"))),
                            QStringLiteral("threats found")));
    flow->addWidget(counter(QStringLiteral("public_off"), grouped(a.value(QStringLiteral("sites_blocked"))),
                            QStringLiteral("dangerous sites blocked")));
    flow->addWidget(
        counter(QStringLiteral("radar"), grouped(a.value(QStringLiteral("scans"))), QStringLiteral("scans")));
    flow->addWidget(counter(QStringLiteral("description"), grouped(a.value(QStringLiteral("files_checked"))),
                            QStringLiteral("files checked")));

    while (QLayoutItem *item = m_todos->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QJsonArray todo = a.value(QStringLiteral("todo")).toArray();
    if (todo.isEmpty()) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("weeklyAllDone"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(new cards::Glyph(QStringLiteral("check_circle"), 20, Ink::Success), 0, Qt::AlignVCenter);
        auto *words = new cards::Text(QStringLiteral("Nothing to fix. Nice work."), 14, 600, Ink::Success);
        words->setObjectName(QStringLiteral("todoText"));
        h->addWidget(words, 1, Qt::AlignVCenter);
        m_todos->addWidget(row);
    }
    // Only the first four entries get a row; with six, the last two are left out, though ringInk()
    // looks at the whole list. An entry that isn't an object is read as an empty one and so has no
    // Fix button.
    for (qsizetype i = 0; i < todo.size() && i < 4; ++i) {
        const QJsonObject item = todo.at(i).toObject();
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("todoRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(new cards::Glyph(QStringLiteral("error_outline"), 20, Ink::Warning), 0,
                     Qt::AlignVCenter);
        const QJsonValue text = item.value(QStringLiteral("text"));
        auto *words = new cards::Text(text.isString() ? text.toString() : json::textOf(text), 14, 400);
        words->setObjectName(QStringLiteral("todoText"));
        h->addWidget(words, 1, Qt::AlignVCenter);
        const std::optional<int> page = pageOf(item.value(QStringLiteral("page")).toString());
        if (page) {
            QPointer<WeeklyReportCard> self(this);
            // Copied into the callback by value, since page ends with this pass of the loop while
            // the button lives on.
            const int target = *page;
            auto *fix =
                new ActionButton(QStringLiteral("Fix"), QString(), ActionButton::Style::Text, [self, target] {
                    if (self && self->m_onOpen)
                        self->m_onOpen(target);
                });
            fix->setObjectName(QStringLiteral("todoFix"));
            h->addWidget(fix, 0, Qt::AlignVCenter);
        }
        m_todos->addWidget(row);
    }
}

void WeeklyReportCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// The width that counts is the card's own less the panel's side insets: with 22 on each side, a
// card of 804 leaves 760 and goes side by side, while 803 stays stacked.
void WeeklyReportCard::arrange()
{
    const QMargins insets = m_panel->insets();
    const bool wide = width() - insets.left() - insets.right() >= 760;
    // The direction is compared as well as the flag, so a flag that already matches can't hide a
    // body that is still laid out the other way. Returning early spares the layout needless
    // changes on each resize.
    if (wide == m_wide && m_body->direction() == (wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom))
        return;
    m_wide = wide;
    m_body->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_body->setSpacing(wide ? 24 : 14);
}

} // namespace vantel
