/*
 * Keeps a list of checked email addresses with the breaches found for each, and lets the user add,
 * check again or drop an address. m_results is the state: load() fills it from the engine, check()
 * puts a new answer in and forget() takes one out. After each change sync() throws the panels away
 * and builds them anew from that list, so anything that must outlast a rebuild, such as which
 * panels are unfolded, is kept in members by address. The action runner's changed signal leads to
 * sync() too, which keeps the buttons in step with running work.
 */
#include "features/privacy/data_leak_card.h"

#include "core/crash_log.h"
#include "core/format/format.h"
#include "core/engine/engine_client.h"
#include "core/engine/engine_exception.h"
#include "core/validation.h"
#include "features/privacy/privacy_text.h"
#include "features/privacy/privacy_widgets.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"
#include "kit/page/chip.h"
#include "kit/theme/app_theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vantel {

using cards::ActionButton;
using cards::Ink;
using cards::Text;

namespace {

// The address identifies a result: check(), forget() and the set of unfolded panels all go by it.
// The comparison is exact, so a difference in case makes two entries.
QString emailOf(const QJsonObject &result)
{
    return privacy::textOf(result.value(QStringLiteral("email")));
}

// Static because the base class needs these before the card exists. The status here is replaced by
// the sync() at the end of the constructor.
FeatureCardOptions options(QWidget *body)
{
    FeatureCardOptions o;
    o.icon = QStringLiteral("person_search");
    o.title = QStringLiteral("Data leak check");
    o.description = QStringLiteral("We regularly check if your accounts are leaking personal data, like passwords or "
                                   "bank cards, in data breaches on the internet and dark web.");
    o.body = body;
    o.status = QStringLiteral("Add an email address to start checking");
    return o;
}

QWidget *breachBlock(const QJsonObject &breach)
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("breach"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *name = new Text(privacy::textOf(breach.value(QStringLiteral("name"))), 14, 600);
    name->setFont(AppTheme::brand(14, 600));
    name->setObjectName(QStringLiteral("breachName"));
    head->addWidget(name);
    const QString meta = privacy::breachMeta(breach);
    // No widget is made for an empty text, as it would still take up the layout's spacing.
    if (!meta.isEmpty())
        head->addWidget(new Text(meta, 12, 400, Ink::Muted));
    head->addStretch(1);
    column->addLayout(head);
    const QStringList data = privacy::textsOf(breach, QStringLiteral("data"));
    if (!data.isEmpty()) {
        auto *chips = new QWidget;
        auto *flow = new cards::FlowLayout(chips, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &kind : data) {
            // Kinds of data that count as sensitive stand out in the danger ink; the others are
            // muted.
            auto *chip = new cards::Chip(kind, privacy::sensitive(kind) ? Ink::Danger : Ink::Muted, QString(),
                                         cards::ChipLook{11.5, 600, 8, 3, 0, 33.0 / 255});
            chip->setObjectName(QStringLiteral("leakChip"));
            flow->addWidget(chip);
        }
        column->addWidget(chips);
    }
    return block;
}

} // namespace

// Builds the body ahead of the card and hands back the widgets the card must reach later. None has
// the card as parent yet; they become its children when the base class takes the body.
DataLeakCard::Parts DataLeakCard::makeParts()
{
    Parts parts{};
    parts.body = new QWidget;
    auto *column = new QVBoxLayout(parts.body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *input = new QHBoxLayout;
    input->setSpacing(10);
    parts.field = new QLineEdit;
    parts.field->setObjectName(QStringLiteral("leakAddress"));
    parts.field->setPlaceholderText(QStringLiteral("you@example.com"));
    parts.field->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    parts.field->setMinimumHeight(36);
    input->addWidget(parts.field, 1);
    parts.search = new ActionButton(QStringLiteral("Search leaks"), QStringLiteral("search"), ActionButton::Style::Filled);
    parts.search->setObjectName(QStringLiteral("searchLeaks"));
    input->addWidget(parts.search);
    column->addLayout(input);
    parts.problem = new Text(QString(), 12.5, 500, Ink::Danger);
    parts.problem->setObjectName(QStringLiteral("leakProblem"));
    parts.problem->setMaxLines(3);
    parts.problem->hide();
    column->addSpacing(4);
    column->addWidget(parts.problem);
    column->addSpacing(4);
    auto *note = new Text(QStringLiteral("The address is sent to the XposedOrNot breach database to look it up. Nothing "
                                         "else about you is sent."),
                          12, 400, Ink::Muted);
    column->addWidget(note);
    // Stays empty here. sync() fills it with one panel for each result and clears it again before
    // the next fill.
    parts.results = new QVBoxLayout;
    parts.results->setContentsMargins(0, 0, 0, 0);
    parts.results->setSpacing(0);
    column->addLayout(parts.results);
    return parts;
}

// FeatureCard wants its body in its own constructor, before any member of this class exists.
// Delegating lets makeParts() run first, so that one set of parts serves both the base class and
// the members.
DataLeakCard::DataLeakCard(EngineClient *client, QWidget *parent) : DataLeakCard(client, makeParts(), parent) {}

DataLeakCard::DataLeakCard(EngineClient *client, Parts parts, QWidget *parent)
    : FeatureCard(options(parts.body), parent), m_client(client), m_runner(new cards::ActionRunner(this)),
      m_field(parts.field), m_search(parts.search), m_problemText(parts.problem), m_resultBox(parts.results)
{
    setObjectName(QStringLiteral("dataLeakCard"));
    // Called without an address, check() reads the field; the Return key below takes the same
    // path.
    m_search->setOnPressed([this] { runInBackground(check(), QStringLiteral("data leaks")); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { runInBackground(check(), QStringLiteral("data leaks")); });
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        // Typing takes an old problem away. The test matters, as otherwise each key press would
        // rebuild all the panels.
        if (m_problem) {
            m_problem.reset();
            sync();
        }
    });
    connect(m_runner, &cards::ActionRunner::changed, this, [this] { sync(); });
    sync();
}

bool DataLeakCard::busy() const
{
    return m_runner->busy();
}

void DataLeakCard::showEvent(QShowEvent *event)
{
    FeatureCard::showEvent(event);
    // The first show starts the load, so a card that is never looked at asks the engine nothing.
    // Later shows keep what is there.
    if (!m_started) {
        m_started = true;
        runInBackground(load(), QStringLiteral("data leaks"));
    }
}

QCoro::Task<> DataLeakCard::load()
{
    // Set here as well, so that a direct call before the first show isn't followed by a second
    // load.
    m_started = true;
    QPointer<DataLeakCard> self(this);
    QPointer<EngineClient> client = m_client;
    try {
        co_await cards::needClient(client);
        const QList<QJsonObject> answers = co_await client->dataLeaks();
        if (!self)
            co_return;
        m_results = privacy::leakResults(answers);
        sync();
    } catch (const EngineException &) {
        // The card stays empty.
    }
}

QCoro::Task<> DataLeakCard::check(std::optional<QString> address)
{
    const QString email = address ? address->trimmed() : m_field->text().trimmed();
    if (!address) {
        // Only typed text is tested. A problem stops the check before the runner or the engine is
        // involved, and sync() shows it below the field.
        if (const std::optional<QString> problem = emailProblem(email)) {
            m_problem = problem;
            sync();
            co_return;
        }
    }
    m_problem.reset();
    QPointer<DataLeakCard> self(this);
    QPointer<EngineClient> client = m_client;
    cards::ActionOptions how;
    // One key for all checks, whether they come from the field or from a panel.
    how.key = QStringLiteral("check");
    // A panel's own button can't be given to the runner, because sync() replaces the panels while
    // the check runs. The search button lasts as long as the card.
    how.button = address ? nullptr : m_search;
    how.busyLabel = QStringLiteral("Search leaks");
    // Named before the await: g++ 12 destroys a temporary closure inside a co_await expression twice.
    cards::ActionRunner::ActionWithOutcome action = [self, client, email]() -> QCoro::Task<cards::ActionRunner::Outcome> {
        co_await cards::needClient(client);
        const QJsonObject answer = co_await client->checkDataLeaks(email);
        // Counted outside the test of self, since the outcome below needs it even if the card has
        // gone.
        const int count = int(privacy::breachesOf(answer).size());
        if (self) {
            const QString checked = emailOf(answer);
            // The new answer goes first and replaces an earlier one for the same address: with
            // results for a and b, checking b again gives b, a. An answer without an address isn't
            // added.
            QList<QJsonObject> results;
            if (!checked.isEmpty())
                results << answer;
            for (const QJsonObject &earlier : std::as_const(self->m_results))
                if (emailOf(earlier) != checked)
                    results << earlier;
            self->m_results = results;
            self->m_field->clear();
            self->sync();
        }
        cards::ActionRunner::Outcome outcome;
        outcome.title = emailOf(answer);
        // Breaches go out as an error text so that they stand out, although the check itself
        // succeeded.
        if (count > 0)
            outcome.errorText = privacy::leakToast(count);
        else
            outcome.doneText = privacy::leakToast(0);
        co_return outcome;
    };
    co_await m_runner->runWithOutcome(std::move(action), how);
}

// Doesn't go through the runner, so it has to show its own error. The result is dropped only after
// the engine has agreed; on failure the panel stays.
QCoro::Task<> DataLeakCard::forget(QString address)
{
    QPointer<DataLeakCard> self(this);
    QPointer<EngineClient> client = m_client;
    // Made before the first await, while the card is certain to exist.
    const cards::ToastTarget toasts(this);
    try {
        co_await cards::needClient(client);
        co_await client->forgetDataLeaks(address);
        if (!self)
            co_return;
        // Filters the list as it is now and not as it was before the wait, so a check that
        // finished meanwhile keeps its result.
        QList<QJsonObject> kept;
        for (const QJsonObject &r : std::as_const(m_results))
            if (emailOf(r) != address)
                kept << r;
        m_results = kept;
        sync();
    } catch (const EngineException &error) {
        if (self)
            toasts.error(error.message());
    }
}

QWidget *DataLeakCard::resultPanel(const QJsonObject &result)
{
    const QString email = emailOf(result);
    const QList<QJsonObject> breaches = privacy::breachesOf(result);
    const bool found = !breaches.isEmpty();
    const Ink ink = found ? Ink::Warning : Ink::Success;
    auto *panel = new privacy::TintBox(ink, 0.07, 14, 14);
    panel->setObjectName(QStringLiteral("leakResult"));
    panel->setAccessibleName(email);
    QVBoxLayout *column = panel->column();
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new cards::Glyph(found ? QStringLiteral("warning") : QStringLiteral("verified_user"), 20, ink),
                    0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *address = new Text(QString(), 14, 700);
    address->setOneLine();
    address->setTextAndTip(email);
    address->setObjectName(QStringLiteral("leakEmail"));
    auto *line = new Text(privacy::resultLine(result, screenNow()), 12.5, 400, Ink::Muted);
    line->setObjectName(QStringLiteral("leakLine"));
    texts->addWidget(address);
    texts->addWidget(line);
    head->addLayout(texts, 1);
    // The address is copied because the result is only a reference that won't outlast this call.
    // Passing it makes check() leave the field unread.
    auto *again = new ActionButton(QString(), QStringLiteral("refresh"), ActionButton::Style::Text,
                                   [this, email] { runInBackground(check(email), QStringLiteral("data leaks")); });
    again->setObjectName(QStringLiteral("checkAgain"));
    again->setToolTip(QStringLiteral("Check again"));
    again->setAccessibleName(QStringLiteral("Check again"));
    // Set once for the life of the panel. When the runner's state changes, sync() builds a new
    // panel and the button gets its new state that way.
    again->setEnabled(!m_runner->busy());
    auto *stop = new ActionButton(QString(), QStringLiteral("close"), ActionButton::Style::Text,
                                  [this, email] { runInBackground(forget(email), QStringLiteral("data leaks")); });
    stop->setObjectName(QStringLiteral("stopChecking"));
    stop->setToolTip(QStringLiteral("Stop checking this address"));
    stop->setAccessibleName(QStringLiteral("Stop checking this address"));
    head->addWidget(again, 0, Qt::AlignTop);
    head->addWidget(stop, 0, Qt::AlignTop);
    column->addLayout(head);
    if (privacy::passwordsLeaked(result) >= 1) {
        column->addSpacing(8);
        auto *advice = new Text(QStringLiteral("Change your password on these sites, and anywhere you used the same one. "
                                               "Turn on two-step sign-in where you can."),
                                13, 500, Ink::Warning);
        advice->setObjectName(QStringLiteral("passwordAdvice"));
        column->addWidget(advice);
    }
    // Looked up by address, so a panel stays unfolded through rebuilds and when its place in the
    // list changes.
    const bool all = m_expanded.contains(email);
    // With 5 breaches this shows 3 when folded and 5 when unfolded. Up to 3 are shown in full and
    // get no button.
    for (int i = 0; i < breaches.size() && (all || i < 3); ++i)
        column->addWidget(breachBlock(breaches.at(i)));
    if (breaches.size() > 3) {
        auto *more = new ActionButton(all ? QStringLiteral("Show fewer")
                                          : QStringLiteral("Show all ") + QString::number(breaches.size()),
                                      all ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                      ActionButton::Style::Text, [this, email] {
                                          // remove() tells whether the address was in the set: if
                                          // so the panel is now folded, if not it is added and
                                          // unfolds.
                                          if (!m_expanded.remove(email))
                                              m_expanded.insert(email);
                                          sync();
                                      });
        more->setObjectName(QStringLiteral("showAllBreaches"));
        column->addSpacing(6);
        column->addWidget(more, 0, Qt::AlignLeft);
    }
    return panel;
}

void DataLeakCard::sync()
{
    m_problemText->setVisible(m_problem.has_value());
    m_problemText->setText(m_problem.value_or(QString()));
    // Another running check disables the button, but a search it started itself leaves it enabled,
    // as the button then shows the busy state.
    m_search->setEnabled(!m_runner->busy() || m_search->busy());

    const privacy::Status status = privacy::leakStatus(m_results);
    setStatus(status.text);
    setDotColor(cards::inkColor(this, privacy::inkOf(status.role)));

    // Keep the keyboard on the panels: a panel that is rebuilt hands focus to the same place in the new one.
    QString focusedName;
    // Must be found before the panels are cleared. Object names repeat from panel to panel, so the
    // place of the panel and the name are needed together.
    int focusedPanel = -1;
    for (int i = 0; i < m_panels.size(); ++i)
        if (QWidget *f = QApplication::focusWidget(); f && m_panels.at(i)->isAncestorOf(f)) {
            focusedPanel = i;
            focusedName = f->objectName();
        }
    privacy::clearLayout(m_resultBox);
    // The pointers are of no use once the layout has been cleared, so the list is emptied with it
    // and filled again in the order of m_results.
    m_panels.clear();
    for (const QJsonObject &result : std::as_const(m_results)) {
        m_resultBox->addSpacing(14);
        QWidget *panel = resultPanel(result);
        m_resultBox->addWidget(panel);
        m_panels << panel;
    }
    if (focusedPanel >= 0) {
        if (!m_panels.isEmpty()) {
            // The last panel may be the one that went. With focus in panel 2 of three and two
            // left, min(2, 1) gives panel 1.
            QWidget *panel = m_panels.at(std::min(focusedPanel, int(m_panels.size()) - 1));
            // The new panel may lack that widget, for example a "show all" button when it has few
            // breaches. Focus isn't placed then.
            if (auto *same = panel->findChild<QWidget *>(focusedName))
                same->setFocus(Qt::OtherFocusReason);
        } else {
            // With no panel left, the address field is the next useful place for the keyboard.
            m_field->setFocus(Qt::OtherFocusReason);
        }
    }
    // Sent after every rebuild, also when the results are the same, so a listener can't take it as
    // a sign of new data.
    emit updated();
}

} // namespace vantel
