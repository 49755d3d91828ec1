/*
 * Lets the user paste a message, has the engine check it and shows the verdict below the field.
 * check() validates the text, awaits the engine through the action runner and stores the answer;
 * showAnswer() then rebuilds the panel from it, and sync() brings the buttons, problem text,
 * status and spacing in line with the members. Since sync() reads whether a panel exists, it has
 * to run after showAnswer(). The coroutine can outlive the card, so it holds guarded pointers
 * across the await.
 */
#include "features/privacy/scam_shield_card.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/validation.h"
#include "features/privacy/privacy_text.h"
#include "features/privacy/privacy_widgets.h"
#include "kit/page/action_runner.h"
#include "kit/page/card_kit.h"
#include "kit/page/chip.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/motion.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vantel {

using cards::ActionButton;
using cards::Ink;
using cards::Text;

namespace {

// Returns the body and hands the field and the problem text back through the references. The body
// owns both through its layout, so the caller only keeps pointers to them.
QWidget *makeBody(QPlainTextEdit *&field, Text *&problem)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    field = new QPlainTextEdit;
    field->setObjectName(QStringLiteral("scamMessage"));
    field->setPlaceholderText(QStringLiteral("Paste the message here…"));
    // Tab moves on to the next control instead of typing a tab character, so the keyboard can
    // leave the field.
    field->setTabChangesFocus(true);
    const int line = field->fontMetrics().lineSpacing();
    // Room for 3 to 8 lines plus 16 px: a line spacing of 17 gives 67 to 152 px.
    field->setMinimumHeight(3 * line + 16);
    field->setMaximumHeight(8 * line + 16);
    column->addWidget(field);
    problem = new Text(QString(), 12.5, 500, Ink::Danger);
    problem->setObjectName(QStringLiteral("scamProblem"));
    problem->setMaxLines(3);
    problem->hide();
    column->addWidget(problem);
    return body;
}

FeatureCardOptions options(QWidget *body, QList<QWidget *> actions)
{
    FeatureCardOptions o;
    o.icon = QStringLiteral("sms_failed");
    o.title = QStringLiteral("Scam Shield");
    o.description = QStringLiteral(
        "Got a message about KYC, an electricity bill, a parcel, a prize, a job or the police? Paste it here. Vantel "
        "checks the wording, every link, phone number and UPI ID, and tells you if it is a scam. The message stays "
        "on this Mac.");
    o.body = body;
    o.actions = std::move(actions);
    // The same text sync() restores whenever there is no answer; keep the two equal.
    o.status = QStringLiteral("Checks SMS, WhatsApp and email messages");
    return o;
}

// The panel of one verdict.
QWidget *makeVerdictPanel(const QJsonObject &answer)
{
    const privacy::Verdict verdict = privacy::verdictOf(answer);
    const Ink ink = privacy::inkOf(verdict.role);
    auto *panel = new privacy::TintBox(ink, 0.10, 16, 18);
    panel->setObjectName(QStringLiteral("verdictPanel"));
    QVBoxLayout *column = panel->column();
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new cards::Glyph(verdict.icon, 28, ink));
    auto *heading = new Text(verdict.heading, 20, 700, ink);
    heading->setFont(AppTheme::brand(20, 700));
    heading->setObjectName(QStringLiteral("verdictHeading"));
    head->addWidget(heading, 1);
    column->addLayout(head);

    const QStringList reasons = privacy::textsOf(answer, QStringLiteral("reasons"));
    // The gap is added only together with at least one reason, so an answer without reasons leaves
    // no empty band under the heading.
    if (!reasons.isEmpty()) {
        column->addSpacing(12);
        for (const QString &reason : reasons) {
            auto *bullet = new privacy::Bullet(reason, Ink::OnSurface);
            bullet->setObjectName(QStringLiteral("reason"));
            column->addWidget(bullet);
        }
    }

    // Chips are gathered first, so the row and its gap are created only if there is something to
    // put in them. The order is links, phones, then UPI IDs.
    QList<cards::Chip *> tags;
    for (const QJsonValue &entry : answer.value(QStringLiteral("links")).toArray()) {
        const QJsonObject link = entry.toObject();
        const QString domain = privacy::textOf(link.value(QStringLiteral("domain")));
        // An entry that isn't an object becomes an empty one and is skipped here as well, since it
        // has no domain.
        if (domain.isEmpty())
            continue;
        const QString v = privacy::textOf(link.value(QStringLiteral("verdict")));
        // Each link is coloured by its own verdict, independent of the one for the whole message,
        // so a Danger chip can stand in a Warning panel.
        const Ink tagInk = v == QLatin1String("malicious")    ? Ink::Danger
                           : v == QLatin1String("suspicious") ? Ink::Warning
                                                              : Ink::Muted;
        tags << new cards::Chip(domain, tagInk, QStringLiteral("link"), cards::ChipLook{12.5, 600, 10, 5, 14, 0.12});
    }
    for (const QString &phone : privacy::textsOf(answer, QStringLiteral("phones")))
        tags << new cards::Chip(phone, Ink::Muted, QStringLiteral("phone"), cards::ChipLook{12.5, 600, 10, 5, 14, 0.12});
    for (const QString &id : privacy::textsOf(answer, QStringLiteral("upi_ids")))
        tags << new cards::Chip(id, Ink::Muted, QStringLiteral("account_balance_wallet"),
                                cards::ChipLook{12.5, 600, 10, 5, 14, 0.12});
    if (!tags.isEmpty()) {
        column->addSpacing(10);
        auto *row = new QWidget;
        auto *flow = new cards::FlowLayout(row, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (cards::Chip *tag : tags) {
            tag->setObjectName(QStringLiteral("verdictTag"));
            flow->addWidget(tag);
        }
        column->addWidget(row);
    }

    column->addSpacing(14);
    auto *todo = new Text(QStringLiteral("What to do"), 14, 700);
    column->addWidget(todo);
    column->addSpacing(6);
    for (const QString &advice : privacy::textsOf(answer, QStringLiteral("advice"))) {
        auto *bullet = new privacy::Bullet(advice, Ink::OnSurface);
        bullet->setObjectName(QStringLiteral("advice"));
        column->addWidget(bullet);
    }
    return panel;
}

} // namespace

// Builds the widgets before the card exists, because the FeatureCard constructor already needs the
// body and the buttons, and members can't be set before the base class. The public constructor
// passes the result on to the private one, which stores the pointers.
ScamShieldCard::Parts ScamShieldCard::makeParts()
{
    Parts parts{};
    parts.body = makeBody(parts.field, parts.problem);
    parts.check = new ActionButton(QStringLiteral("Check message"), QStringLiteral("search"), ActionButton::Style::Filled);
    parts.clear = new ActionButton(QStringLiteral("Clear"), QString(), ActionButton::Style::Text);
    return parts;
}

ScamShieldCard::ScamShieldCard(EngineClient *client, QWidget *parent) : ScamShieldCard(client, makeParts(), parent) {}

ScamShieldCard::ScamShieldCard(EngineClient *client, Parts parts, QWidget *parent)
    : FeatureCard(options(parts.body, {parts.check, parts.clear}), parent), m_client(client),
      m_runner(new cards::ActionRunner(this)), m_body(parts.body), m_field(parts.field), m_problemText(parts.problem),
      m_check(parts.check), m_clear(parts.clear)
{
    setObjectName(QStringLiteral("scamShieldCard"));
    m_check->setObjectName(QStringLiteral("checkMessage"));
    m_clear->setObjectName(QStringLiteral("clearMessage"));
    // A press can't await the coroutine, so it is started in the background under a label.
    m_check->setOnPressed([this] { runInBackground(check(), QStringLiteral("scam shield")); });
    m_clear->setOnPressed([this] { clear(); });
    // Any edit drops the old problem, since it described the previous text. This also runs when
    // clear() empties the field.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        m_problem.reset();
        sync();
    });
    // The runner's busy state decides whether the check button is enabled, so each change of it
    // needs a sync.
    connect(m_runner, &cards::ActionRunner::changed, this, [this] { sync(); });
    sync();
}

QCoro::Task<> ScamShieldCard::check()
{
    // Copied before the await, so the engine gets the text as it was when the check started,
    // whatever is typed meanwhile.
    const QString text = m_field->toPlainText();
    // Text that fails validation never reaches the engine. The earlier answer is dropped too, so
    // an old verdict doesn't stand beside the problem.
    if (const std::optional<QString> problem = messageProblem(text)) {
        m_problem = problem;
        m_answer.reset();
        showAnswer();
        sync();
        co_return;
    }
    // Both may be destroyed while the coroutine is suspended; a QPointer turns null then, where a
    // captured this would dangle.
    QPointer<ScamShieldCard> self(this);
    QPointer<EngineClient> client = m_client;
    cards::ActionOptions how;
    how.button = m_check;
    how.busyLabel = QStringLiteral("Check message");
    // Named before the await: g++ 12 destroys a temporary closure inside a co_await expression twice.
    cards::ActionRunner::Action action = [self, client, text]() -> QCoro::Task<> {
        co_await cards::needClient(client);
        const QJsonObject answer = co_await client->checkMessage(text);
        // Tested after the await, as the card may have gone in the meantime; the answer is then
        // discarded.
        if (self) {
            self->m_answer = answer;
            self->showAnswer();
            self->sync();
        }
    };
    co_await m_runner->run(std::move(action), how);
}

void ScamShieldCard::clear()
{
    // Emptying the field resets the problem through textChanged, so only the answer is left to
    // drop here.
    m_field->clear();
    m_answer.reset();
    showAnswer();
    sync();
}

void ScamShieldCard::showAnswer()
{
    // Hidden right away because deleteLater acts only once control is back in the event loop;
    // otherwise the old panel could show beside the new one. The pointer is cleared so sync() sees
    // no panel.
    if (m_panel) {
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    if (!m_answer)
        return;
    // Counts answers shown; removing a panel doesn't lower it.
    ++m_answers;
    m_panel = makeVerdictPanel(*m_answer);
    // The cast relies on makeBody giving the body a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(m_body->layout());
    column->addSpacing(0);
    column->addWidget(m_panel);
    if (!reduceMotion()) {
        // Each new answer fades in over 350 ms.
        auto *fade = new kit::Tween(350, m_panel, kit::easeOut);
        // The effect starts at 0 so the panel doesn't flash before the first step. With reduced
        // motion none of this is set up and the panel appears at full opacity.
        auto *effect = new QGraphicsOpacityEffect(m_panel);
        effect->setOpacity(0);
        m_panel->setGraphicsEffect(effect);
        connect(fade, &kit::Tween::changed, m_panel, [fade, effect] { effect->setOpacity(fade->value()); });
        // Removing the effect at the end makes Qt delete it, so the panel is painted directly
        // again. The tween belongs to the panel and goes with it if a new answer replaces it
        // midway.
        connect(fade, &kit::Tween::finished, m_panel, [panel = m_panel] { panel->setGraphicsEffect(nullptr); });
        fade->start();
    }
}

void ScamShieldCard::sync()
{
    m_problemText->setVisible(m_problem.has_value());
    m_problemText->setText(m_problem.value_or(QString()));
    // Shown for any text, even spaces alone, as the text isn't trimmed.
    m_clear->setVisible(!m_field->toPlainText().isEmpty());
    m_check->setEnabled(!m_runner->busy());
    // The general status line gives way to the verdict while an answer is held and returns once it
    // is cleared.
    setStatus(m_answer ? std::nullopt : std::optional<QString>(QStringLiteral("Checks SMS, WhatsApp and email messages")));
    setDotColor(cards::inkColor(this, Ink::Accent));
    // Room between the field and the panel.
    if (auto *column = static_cast<QVBoxLayout *>(m_body->layout()))
        column->setSpacing(m_panel ? 16 : 6);
}

} // namespace vantel
