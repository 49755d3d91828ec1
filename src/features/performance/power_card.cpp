/*
 * Shows the engine's power plans as rows and switches between them. load() fetches the document
 * into m_doc, and sync() derives the title, texts, status colour and rows from it. A click on an
 * inactive row runs set(), which hands the switch to the action runner along with a reload that
 * goes through load() again, so the mark moves when a new document arrives and not on the click.
 * Code that resumes after a wait checks a guarded pointer before it touches the card.
 */
#include "features/performance/power_card.h"

#include "core/crash_log.h"
#include "core/engine/status_controller.h"
#include "features/performance/perf_common.h"
#include "kit/page/card_kit.h"
#include "kit/page/action_runner.h"
#include "kit/page/bars.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/feature_card.h"
#include "kit/widgets/kit_paint.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace vantel {

using cards::Ink;
using cards::Text;
using namespace performance;

namespace {
// The parameters are taken by value so that they live in the coroutine's frame across the waits;
// references could dangle there.
QCoro::Task<> switchPlan(QPointer<EngineClient> client, QString guid)
{
    co_await cards::needClient(client);
    QCoro::Task<QJsonValue> call = client->setPowerPlan(guid);
    co_await std::move(call);
}

// Gives the runner a task to await even when the card has gone; that task then finishes without
// doing anything.
QCoro::Task<> loadIfThere(QPointer<PowerCard> card)
{
    if (card)
        co_await card->load();
}
} // namespace

// ---- PlanRow ----

PlanRow::PlanRow(const QJsonObject &plan, QWidget *parent) : QAbstractButton(parent), m_plan(plan)
{
    // The look is fixed here from m_plan, which the initialiser list has already filled for
    // active() and name(). A changed plan therefore needs a new row, which sync() builds.
    setObjectName(QStringLiteral("planRow"));
    setCursor(active() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // The active row takes no focus because there is nothing to choose on it; sync() reads this
    // policy to leave the row out of the tab order.
    setFocusPolicy(active() ? Qt::NoFocus : Qt::StrongFocus);
    setAccessibleName(name());
    // The radio mark follows the plan's active flag, so a click must not toggle any state of the
    // button itself.
    setCheckable(false);
    m_content = new QWidget(this);
    // The content covers the whole row, so mouse events have to pass through it to reach the
    // button.
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *h = new QHBoxLayout(m_content);
    h->setContentsMargins(14, 11, 14, 11);
    h->setSpacing(12);
    auto *radio = new cards::Glyph(active() ? QStringLiteral("radio_button_checked")
                                            : QStringLiteral("radio_button_unchecked"),
                                   20, active() ? Ink::Brand : Ink::Muted);
    radio->setObjectName(QStringLiteral("planRadio"));
    h->addWidget(radio, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new Text(name(), 14, active() ? 700 : 500);
    title->setObjectName(QStringLiteral("planName"));
    texts->addWidget(title);
    const QString description = textIn(plan, QStringLiteral("description"));
    if (!description.isEmpty()) {
        auto *d = new Text(description, 12, 400, Ink::Muted);
        d->setObjectName(QStringLiteral("planDescription"));
        texts->addWidget(d);
    }
    if (extra()) {
        auto *note = new Text(QStringLiteral("Hidden by Windows; Vantel adds it"), 12, 400, Ink::Muted);
        note->setObjectName(QStringLiteral("planNote"));
        texts->addWidget(note);
    }
    h->addLayout(texts, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_content);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool PlanRow::active() const
{
    // A plan without the flag counts as inactive, which also makes its row clickable.
    return isTrue(m_plan, QStringLiteral("active"));
}

bool PlanRow::extra() const
{
    // sync() sets this flag on the High performance row that it adds itself.
    return isTrue(m_plan, QStringLiteral("extra"));
}

QString PlanRow::name() const
{
    return textIn(m_plan, QStringLiteral("name"));
}

QSize PlanRow::sizeHint() const
{
    // The outer layout has no margins, so the content's size is the size of the whole row.
    return m_content->sizeHint();
}

QSize PlanRow::minimumSizeHint() const
{
    return m_content->minimumSizeHint();
}

void PlanRow::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void PlanRow::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

void PlanRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ShieldColors &c = ShieldColors::of(this);
    QPainterPath path;
    // The half-pixel inset centres the 1-pixel outline on the pixel row, so it covers 0 to 1
    // instead of being cut at the edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // The active tint wins over hover, so pointing at the current plan doesn't change its fill.
    const QColor fill =
        active() ? kit::faded(c.brand, 0.14) : (m_hover ? kit::faded(c.brand, 0.06) : c.glass);
    p.fillPath(path, fill);
    p.setPen(QPen(active() ? kit::faded(c.brand, 0.45) : c.hairline, 1));
    p.drawPath(path);
    if (hasFocus()) {
        p.setPen(QPen(c.brand, 2));
        p.drawPath(path);
    }
}

// ---- PowerCard ----

PowerCard::PowerCard(EngineClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_runner(new cards::ActionRunner(this))
{
    setObjectName(QStringLiteral("powerCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new cards::SweepBar(4);
    column->addWidget(m_bar);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    column->addLayout(m_rows);
    FeatureCardOptions options;
    options.icon = QStringLiteral("bolt");
    options.title = QStringLiteral("Power plan");
    options.body = body;
    options.status = QString();
    m_card = new FeatureCard(options);
    outer->addWidget(m_card);
    // Needs the card, bar and row layout built above. It runs before load() so that the card
    // already shows its reading text while the answer is on its way.
    sync();
    runInBackground(load(), QStringLiteral("power card"));
}

PowerCard::~PowerCard() = default;

QString PowerCard::title() const
{
    return m_card->titleLabel()->text();
}

QString PowerCard::description() const
{
    return m_card->descriptionLabel()->text();
}

QString PowerCard::statusText() const
{
    return m_card->statusText()->text();
}

QCoro::Task<> PowerCard::load()
{
    // The card can be destroyed during either wait. Both pointers are locals in the coroutine's
    // frame, so they can still be tested when it resumes.
    QPointer<PowerCard> self(this);
    QPointer<EngineClient> client = m_client;
    try {
        co_await cards::needClient(client);
        QCoro::Task<QJsonObject> call = client->powerPlans();
        QJsonObject doc = co_await std::move(call);
        if (!self)
            co_return;
        m_doc = std::move(doc);
        // The error is set only while there is no document and cleared once one arrives, so the
        // card doesn't hold both.
        m_error.reset();
        sync();
        emit loaded();
    } catch (const EngineException &e) {
        if (!self)
            co_return;
        // A failed first load says why and tries again; a failed reload keeps the plans on show.
        if (!m_doc) {
            m_error = e.message();
            sync();
            cards::retryWhenShown(this, m_retryDelay, [this] {
                // Checked again because another load may have succeeded during the delay. A retry
                // that fails comes back through the same handler and schedules the next one.
                if (!m_doc)
                    runInBackground(load(), QStringLiteral("power card"));
            });
        }
        // Also sent when a reload fails with plans on show, although nothing on the card changes
        // then.
        emit loadFailed();
    }
}

QCoro::Task<> PowerCard::set(QString guid, QString name)
{
    QPointer<PowerCard> self(this);
    QPointer<EngineClient> client = m_client;
    cards::ActionOptions options;
    options.key = QStringLiteral("plan");
    // The name serves only this message, for example "Switched to Balanced."; the guid is what
    // selects the plan.
    options.doneText = QStringLiteral("Switched to %1.").arg(name);
    options.reload = [self] { return loadIfThere(self); };
    // Holds the client and guid by value and not the card, so the switch itself doesn't depend on
    // the card's lifetime.
    cards::ActionRunner::Action action = [client, guid] { return switchPlan(client, guid); };
    QCoro::Task<bool> running = m_runner->run(std::move(action), std::move(options));
    co_await std::move(running);
}

void PowerCard::sync()
{
    // Without a document an empty one stands in: the flags read false and the plan list is empty,
    // so the code below needs no separate path for it.
    const QJsonObject doc = m_doc.value_or(QJsonObject{});
    const bool mac = isTrue(doc, QStringLiteral("mac"));
    const bool supported = isTrue(doc, QStringLiteral("supported"));
    QList<QJsonObject> plans = mapsIn(doc.value(QStringLiteral("plans")));
    std::optional<QJsonObject> activePlan;
    bool hasHigh = false;
    for (const QJsonObject &plan : std::as_const(plans)) {
        // If several plans are flagged active, the first gives the status text.
        if (!activePlan && isTrue(plan, QStringLiteral("active")))
            activePlan = plan;
        // Matched by guid and not by name, so a renamed or translated plan still counts.
        hasHigh = hasHigh || textIn(plan, QStringLiteral("guid")) == kHighPerformance;
    }
    m_card->setTitle(mac ? QStringLiteral("Power mode") : QStringLiteral("Power plan"));
    if (mac)
        m_card->setDescription(
            QStringLiteral("Automatic runs at full speed when it's needed. Low Power Mode makes the battery "
                           "last longer and the "
                           "fans quieter, a little slower. macOS asks for your password to change it."));
    else if (isTrue(doc, QStringLiteral("laptop")))
        m_card->setDescription(QStringLiteral("Balanced is best for most laptops. High performance makes "
                                              "games and heavy apps faster while plugged "
                                              "in, but uses the battery quicker."));
    else
        m_card->setDescription(
            QStringLiteral("High performance keeps the processor at full speed, so apps respond faster."));

    // Stays empty when no plan is active; it then matches neither saving plan below and the colour
    // stays Success.
    const QString activeId = activePlan ? textIn(*activePlan, QStringLiteral("guid")) : QString();
    if (!m_doc) {
        m_card->setStatus(m_error ? *m_error + QStringLiteral(" Trying again…")
                                  : QStringLiteral("Reading your power plan…"));
        m_statusInk = m_error ? Ink::Warning : Ink::Success;
    } else {
        if (supported)
            m_card->setStatus(QStringLiteral("Using ") + (activePlan
                                                              ? textIn(*activePlan, QStringLiteral("name"))
                                                              : QStringLiteral("an unknown plan")));
        else
            m_card->setStatus(QStringLiteral("Power plans aren't available on this PC"));
        // The conditional binds looser than the comparisons, so either saving plan gives Warning.
        m_statusInk = activeId == kPowerSaver || activeId == kLowPower ? Ink::Warning : Ink::Success;
    }
    m_card->setDotColor(cards::inkColor(this, m_statusInk));
    m_bar->setVisible(!m_doc);

    // With Balanced and Power saver reported on a supported PC, this adds a third, inactive row.
    // Clicking it sends the High performance guid through set() like any other row. It must come
    // before the comparison below, which covers the added row too.
    if (m_doc && !hasHigh && !mac && supported)
        plans << QJsonObject{{QStringLiteral("guid"), kHighPerformance},
                             {QStringLiteral("name"), QStringLiteral("High performance")},
                             {QStringLiteral("active"), false},
                             {QStringLiteral("extra"), true}};
    QJsonArray list;
    for (const QJsonObject &plan : std::as_const(plans))
        list.append(plan);
    const QJsonObject shown{{QStringLiteral("plans"), list}};
    // An unchanged list keeps its rows, and with them their focus and hover. A switch changes the
    // active flags, so the lists differ and the rows are rebuilt.
    if (shown == m_shown && m_planRows.size() == plans.size())
        return;
    m_shown = shown;
    for (PlanRow *row : std::as_const(m_planRows)) {
        m_rows->removeWidget(row);
        // Hidden at once but deleted later: the rebuild may be running while a row's own click
        // signal is still being delivered.
        row->hide();
        row->deleteLater();
    }
    m_planRows.clear();
    QPointer<PowerCard> self(this);
    // The last focusable row, so that tabbing skips the active one: with the second of three rows
    // active, the first leads straight to the third.
    QWidget *previous = nullptr;
    for (const QJsonObject &plan : std::as_const(plans)) {
        auto *row = new PlanRow(plan);
        if (!row->active()) {
            const QString guid = textIn(plan, QStringLiteral("guid"));
            const QString name = textIn(plan, QStringLiteral("name"));
            connect(row, &QAbstractButton::clicked, this, [self, guid, name] {
                if (self)
                    runInBackground(self->set(guid, name), QStringLiteral("power card"));
            });
        }
        // Gives the row its parent; setTabOrder below needs both rows in the same window.
        m_rows->addWidget(row);
        row->show();
        m_planRows << row;
        if (previous && row->focusPolicy() != Qt::NoFocus)
            QWidget::setTabOrder(previous, row);
        if (row->focusPolicy() != Qt::NoFocus)
            previous = row;
    }
}

void PowerCard::changeEvent(QEvent *event)
{
    // The dot holds a resolved colour, not an ink, so a theme change has to resolve the stored ink
    // again.
    if (event->type() == QEvent::PaletteChange)
        m_card->setDotColor(cards::inkColor(this, m_statusInk));
    QWidget::changeEvent(event);
}

} // namespace vantel
