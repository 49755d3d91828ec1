/*
 * Shows the engine's security checks in a card: failing ones as rows with an optional fix button,
 * passing ones folded behind a toggle. load() fetches an answer, apply() stores it and rebuild()
 * makes the rows anew, so the rows derive from m_answer and m_showFine. Fixes go through the
 * action runner, whose running keys are copied to m_fixing and matched to buttons by check key.
 * The card may be gone when a request returns, so resumed code tests a guarded pointer before
 * touching it.
 */
#include "features/dashboard/advisor_card.h"

#include "core/crash_log.h"
#include "core/engine/status_controller.h"
#include "kit/theme/app_theme.h"
#include "kit/widgets/glass_panel.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

namespace vantel {

using cards::ActionButton;
using cards::Ink;

namespace {

// Only a JSON true passes: a missing "ok", the number 1 or the text "true" all count as failing,
// so an incomplete check is shown as a problem.
bool isOk(const QJsonObject &check)
{
    return check.value(QStringLiteral("ok")) == QJsonValue(true);
}

// Missing and null both give an empty string, so json::textOf only sees an actual value.
QString textIn(const QJsonObject &map, const char *key)
{
    const QJsonValue value = map.value(QLatin1String(key));
    return value.isUndefined() || value.isNull() ? QString() : json::textOf(value);
}

// A missing or unknown severity falls through to the warning ink.
Ink severityInk(const QJsonObject &check)
{
    const QString severity = check.value(QStringLiteral("severity")).toString();
    if (severity == QLatin1String("danger"))
        return Ink::Danger;
    if (severity == QLatin1String("info"))
        return Ink::Accent;
    return Ink::Warning;
}

// Presence decides, not content; makeRow() uses the same value as the button's label.
bool hasFix(const QJsonObject &check)
{
    const QJsonValue fix = check.value(QStringLiteral("fix"));
    return !fix.isUndefined() && !fix.isNull();
}

} // namespace

// A null controller gives a null client; load() and fix() then return at once and the panel stays
// hidden.
AdvisorCard::AdvisorCard(StatusController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_client(controller ? controller->client() : nullptr),
      m_retry(new QTimer(this))
{
    m_runner = new cards::ActionRunner(this, controller);
    setObjectName(QStringLiteral("advisorCard"));
    // The set of running keys is replaced whole, so a key leaves m_fixing as soon as the runner
    // stops reporting it.
    connect(m_runner, &cards::ActionRunner::changed, this, [this] {
        m_fixing = m_runner->running();
        syncFixing();
    });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    m_tile = new cards::IconTile(QStringLiteral("verified_user"), 44, 14, 24);
    header->addWidget(m_tile, 0, Qt::AlignVCenter);
    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    auto *title = new cards::Text(QStringLiteral("Security advisor"), 18, 650);
    title->setFont(AppTheme::brand(18, 650));
    title->setWrap(false);
    words->addWidget(title);
    m_headline = new cards::Text(QString(), 13, 600, Ink::Success);
    m_headline->setObjectName(QStringLiteral("advisorHeadline"));
    words->addWidget(m_headline);
    header->addLayout(words, 1);
    QPointer<AdvisorCard> self(this);
    auto *refresh = new ActionButton(QString(), QStringLiteral("refresh"), ActionButton::Style::Text, [self] {
        if (self)
            self->reload();
    });
    refresh->setObjectName(QStringLiteral("advisorRefresh"));
    refresh->setInk(Ink::Muted);
    refresh->setToolTip(QStringLiteral("Check again"));
    refresh->setAccessibleName(QStringLiteral("Check again"));
    header->addWidget(refresh, 0, Qt::AlignTop);
    column->addLayout(header);

    m_rowsBox = new QWidget;
    m_rows = new QVBoxLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 12, 0, 0);
    m_rows->setSpacing(12);
    column->addWidget(m_rowsBox);

    // Stays hidden until apply() has filled the rows, so the empty headline is not seen.
    m_panel = new GlassPanel(content, QMargins(22, 20, 22, 18));
    m_panel->setLift(false);
    m_panel->hide();
    outer->addWidget(m_panel);
    m_fine = nullptr;

    m_retry->setSingleShot(true);
    // A manual refresh may have brought an answer while the timer ran; then there is nothing left
    // to retry.
    connect(m_retry, &QTimer::timeout, this, [this] {
        if (!m_answer)
            reload();
    });
    // Comes last because a QCoro task starts running at once, and load() can reach the timer, rows
    // and panel made above.
    reload();
}

AdvisorCard::~AdvisorCard() = default;

// An empty "checks" array is understood and leads to the all-clear headline; a missing one is
// handled like a failed load.
bool AdvisorCard::understood(const QJsonObject &answer)
{
    if (answer.value(QStringLiteral("supported")) == QJsonValue(false))
        return true;
    return answer.value(QStringLiteral("checks")).isArray();
}

// A missing "supported" counts as supported; only an explicit false hides the card.
bool AdvisorCard::present() const
{
    return m_answer && m_answer->value(QStringLiteral("supported")) != QJsonValue(false);
}

void AdvisorCard::reload()
{
    runInBackground(load(), QStringLiteral("advisor"));
}

QCoro::Task<> AdvisorCard::load()
{
    if (!m_client)
        co_return;
    QPointer<AdvisorCard> self(this);
    // Numbers the requests in starting order, since a refresh, a retry and the reload after a fix
    // can overlap.
    const quint64 ticket = ++m_issued;
    std::optional<QJsonObject> answer;
    try {
        const QJsonObject got = co_await m_client->advisor();
        if (understood(got))
            answer = got;
    } catch (const EngineException &) {
    }
    // The card may have been destroyed during the await, so no member may be read before this
    // test.
    if (!self)
        co_return;
    // Engine errors and answers that were not understood both end here. Starting a running timer
    // restarts it, so several failed loads leave one retry pending.
    if (!answer) {
        // Until there is an answer the card keeps asking; a failed reload keeps the answer on show.
        if (!m_answer)
            m_retry->start(m_retryInterval);
        co_return;
    }
    // Drops an answer older than the one on show. If requests 1 and 2 overlap and 2 returns first,
    // m_applied is 2, and the late 1 is discarded because 1 < 2.
    if (ticket < m_applied)
        co_return;
    m_applied = ticket;
    apply(std::move(*answer));
    emit loaded();
}

// The check is taken by value so that it lives in the coroutine's frame; a rebuild may delete the
// button that passed it while the fix still runs.
QCoro::Task<> AdvisorCard::fix(QJsonObject check)
{
    const QString key = textIn(check, "key");
    if (!m_client)
        co_return;
    QPointer<AdvisorCard> self(this);
    QPointer<EngineClient> client = m_client;
    cards::ActionOptions options;
    options.key = key;
    options.exclusive = false;
    options.doneTitle = QStringLiteral("Fixed");
    options.busyThroughReload = true; // the spinner stays until the list shows the fix
    options.reloadAfterFailure = false;
    // The wait is copied here, so a later setFixSettle() does not alter a fix under way. The card
    // can vanish during the sleep, hence the test after it.
    options.reload = [self, settle = m_fixSettle]() -> QCoro::Task<> {
        // The system takes a moment to report the new setting.
        co_await QCoro::sleepFor(settle);
        if (self)
            co_await self->load();
    };
    cards::ActionRunner::ActionWithOutcome action =
        [client, key, check]() -> QCoro::Task<cards::ActionRunner::Outcome> {
            const auto doneWith = [](QString text) {
                cards::ActionRunner::Outcome outcome;
                outcome.doneText = std::move(text);
                return outcome;
            };
            // The first matching case picks the wording, so the order matters: an admin check
            // whose answer asks for a restart gets the restart text.
            const QJsonObject answer = co_await client->fixAdvisor(key);
            if (answer.value(QStringLiteral("restart")) == QJsonValue(true))
                co_return doneWith(QStringLiteral("Done. Restart your Mac to finish."));
            if (check.value(QStringLiteral("admin")) == QJsonValue(true))
                co_return doneWith(QStringLiteral("Done once you said yes to macOS."));
            // Compares with the exact button label from the engine; any other wording falls
            // through to the plain "Done.".
            if (check.value(QStringLiteral("fix")) == QJsonValue(QStringLiteral("Open settings")))
                co_return doneWith(
                    QStringLiteral("System Settings is open on the right page. Come back when you're done."));
            co_return doneWith(QStringLiteral("Done."));
        };
    QCoro::Task<bool> task = m_runner->runWithOutcome(std::move(action), std::move(options));
    co_await std::move(task);
}

void AdvisorCard::setShowFine(bool show)
{
    if (show == m_showFine)
        return;
    m_showFine = show;
    rebuild();
}

// Empty before the first answer, which headline() and headerInk() read as nothing wrong; the
// hidden panel keeps that off the screen.
QList<QJsonObject> AdvisorCard::failing() const
{
    QList<QJsonObject> out;
    if (m_answer)
        for (const QJsonObject &check : mapsIn(m_answer->value(QStringLiteral("checks"))))
            if (!isOk(check))
                out.append(check);
    return out;
}

QList<QJsonObject> AdvisorCard::passing() const
{
    QList<QJsonObject> out;
    if (m_answer)
        for (const QJsonObject &check : mapsIn(m_answer->value(QStringLiteral("checks"))))
            if (isOk(check))
                out.append(check);
    return out;
}

// One danger check colours the whole header. Other failures give the warning ink, so a lone "info"
// failure has an accent row under a warning header.
cards::Ink AdvisorCard::headerInk() const
{
    const QList<QJsonObject> bad = failing();
    for (const QJsonObject &check : bad)
        if (check.value(QStringLiteral("severity")).toString() == QLatin1String("danger"))
            return Ink::Danger;
    return bad.isEmpty() ? Ink::Success : Ink::Warning;
}

QString AdvisorCard::headline() const
{
    const qsizetype n = failing().size();
    if (n == 0)
        return QStringLiteral("Your macOS settings are secure.");
    if (n == 1)
        return QStringLiteral("1 macOS setting leaves your Mac open.");
    return QString::number(n) + QStringLiteral(" macOS settings leave your Mac open.");
}

void AdvisorCard::apply(QJsonObject answer)
{
    // Taken before m_answer is replaced, so that presentChanged is emitted only when presence
    // really flips.
    const bool was = present();
    // An equal answer keeps the existing rows and buttons instead of building them again.
    const bool same = m_answer && *m_answer == answer;
    m_answer = std::move(answer);
    if (!same)
        rebuild();
    m_panel->setVisible(present());
    updateGeometry();
    if (was != present())
        emit presentChanged(present());
}

void AdvisorCard::rebuild()
{
    // Cleared first, because the pointers belong to rows about to be deleted; makeRow() fills the
    // table again.
    m_fixButtons.clear();
    m_fine = nullptr;
    // Deletion is deferred because the toggle's own click handler gets here through setShowFine(),
    // and deleting that button at once would destroy it in mid-call. Deleting the layout item does
    // not delete its widget.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QList<QJsonObject> bad = failing();
    const QList<QJsonObject> good = passing();
    const Ink ink = headerInk();
    m_tile->setTint(ink, 0.14);
    m_tile->setIcon(bad.isEmpty() ? QStringLiteral("verified_user") : QStringLiteral("admin_panel_settings"));
    m_headline->setInk(ink);
    m_headline->setTextAndTip(headline());

    for (const QJsonObject &check : bad)
        m_rows->addWidget(makeRow(check));
    if (!good.isEmpty()) {
        const qsizetype m = good.size();
        // Folded, five passing checks read "5 settings are fine" and one reads "1 setting is
        // fine"; unfolded, the count is left out.
        const QString label = m_showFine ? QStringLiteral("Hide what's fine")
                              : m == 1   ? QStringLiteral("1 setting is fine")
                                         : QString::number(m) + QStringLiteral(" settings are fine");
        QPointer<AdvisorCard> self(this);
        m_fine = new ActionButton(label,
                                  m_showFine ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                  ActionButton::Style::Text, [self] {
                                      if (self)
                                          self->setShowFine(!self->m_showFine);
                                  });
        m_fine->setObjectName(QStringLiteral("advisorFine"));
        m_rows->addWidget(m_fine, 0, Qt::AlignLeft);
        if (m_showFine)
            for (const QJsonObject &check : good)
                m_rows->addWidget(makeRow(check));
    }
    // With no checks at all, the box's top margin of 12 would otherwise leave a gap under the
    // header.
    m_rowsBox->setVisible(m_rows->count() > 0);
    // The new buttons know nothing of a fix still running, so its busy state is applied again.
    syncFixing();
}

// A passing row leaves out the detail and the button even when the check carries them.
QWidget *AdvisorCard::makeRow(const QJsonObject &check)
{
    const bool ok = isOk(check);
    const Ink ink = ok ? Ink::Success : severityInk(check);
    auto *row = new QWidget;
    row->setObjectName(ok ? QStringLiteral("advisorFineRow") : QStringLiteral("advisorRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto *glyph = new cards::Glyph(ok ? QStringLiteral("check_circle") : QStringLiteral("error"), 22, ink);
    glyph->setObjectName(QStringLiteral("checkIcon"));
    h->addWidget(glyph, 0, Qt::AlignTop);
    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    auto *title = new cards::Text(textIn(check, "title"), 14, 700);
    title->setObjectName(QStringLiteral("checkTitle"));
    words->addWidget(title);
    if (!ok) {
        auto *detail = new cards::Text(textIn(check, "detail"), 13, 400, Ink::Muted);
        detail->setLineHeight(1.4);
        detail->setObjectName(QStringLiteral("checkDetail"));
        words->addWidget(detail);
    }
    h->addLayout(words, 1);
    if (!ok && hasFix(check)) {
        const bool admin = check.value(QStringLiteral("admin")) == QJsonValue(true);
        QPointer<AdvisorCard> self(this);
        // The handler keeps its own copy of the check, since the reference points into a list that
        // is local to rebuild().
        auto *button =
            new ActionButton(textIn(check, "fix"), admin ? QStringLiteral("shield") : QStringLiteral("build"),
                             ActionButton::Style::Tonal, [self, check] {
                                 if (self)
                                     runInBackground(self->fix(check), QStringLiteral("advisor"));
                             });
        button->setObjectName(QStringLiteral("fixButton"));
        h->addWidget(button, 0, Qt::AlignTop);
        m_fixButtons.insert(textIn(check, "key"), button);
    }
    return row;
}

// Sets busy and idle alike, so a finished fix also clears its button.
void AdvisorCard::syncFixing()
{
    for (auto it = m_fixButtons.cbegin(); it != m_fixButtons.cend(); ++it) {
        const bool busy = m_fixing.contains(it.key());
        it.value()->setBusy(busy, QStringLiteral("Fixing…"));
    }
}

} // namespace vantel
