/*
 * Fetches a report from the engine the first time the card is shown and lays it out as text.
 * load() stores the report, toggleDetails() flips a flag, and both end in sync(), which rebuilds
 * the whole column from those two values. Opening the details therefore needs no second request.
 * Until a report has arrived, the body and the toggle stay hidden.
 */
#include "features/privacy/trust_card.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/engine/engine_exception.h"
#include "core/format/format.h"
#include "features/privacy/privacy_text.h"
#include "features/privacy/privacy_widgets.h"
#include "kit/page/card_kit.h"
#include "kit/theme/app_theme.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QVBoxLayout>

namespace vantel {

using cards::ActionButton;
using cards::Ink;
using cards::Text;

namespace {

FeatureCardOptions options(QWidget *body, QList<QWidget *> actions)
{
    FeatureCardOptions o;
    o.icon = QStringLiteral("verified_user");
    o.title = QStringLiteral("What Vantel sends");
    o.description = QStringLiteral("No ads, no trackers, and your data is never sold. Here is every place Vantel connects "
                                   "to, and exactly what it sends.");
    o.body = body;
    o.actions = std::move(actions);
    return o;
}

// Returns the objects in the array under `key` and skips entries of other types, so an array of
// two objects and a number gives two. A missing key or a value that is not an array gives an empty
// list, and the section then shows its heading alone.
QList<QJsonObject> mapsUnder(const QJsonObject &report, const QString &key)
{
    QList<QJsonObject> out;
    for (const QJsonValue &entry : report.value(key).toArray())
        if (entry.isObject())
            out << entry.toObject();
    return out;
}

} // namespace

// The widgets are made before the card because the base class constructor takes them.
TrustCard::Parts TrustCard::makeParts()
{
    Parts parts{};
    parts.body = new QWidget;
    parts.column = new QVBoxLayout(parts.body);
    parts.column->setContentsMargins(0, 0, 0, 0);
    parts.column->setSpacing(0);
    parts.toggle = new ActionButton(QStringLiteral("See every connection"), QStringLiteral("expand_more"),
                                    ActionButton::Style::Text);
    return parts;
}

TrustCard::TrustCard(EngineClient *client, QWidget *parent) : TrustCard(client, makeParts(), parent) {}

TrustCard::TrustCard(EngineClient *client, Parts parts, QWidget *parent)
    : FeatureCard(options(parts.body, {parts.toggle}), parent), m_client(client), m_body(parts.body),
      m_column(parts.column), m_toggle(parts.toggle)
{
    setObjectName(QStringLiteral("trustCard"));
    m_toggle->setObjectName(QStringLiteral("trustDetails"));
    m_toggle->setOnPressed([this] { toggleDetails(); });
    // No report exists yet, so this call hides the body and the toggle.
    sync();
}

// Loading waits for the first show, so a card that is never shown asks the engine nothing. Later
// shows find the flag set and keep what is there.
void TrustCard::showEvent(QShowEvent *event)
{
    FeatureCard::showEvent(event);
    if (!m_started) {
        m_started = true;
        runInBackground(load(), QStringLiteral("trust"));
    }
}

QCoro::Task<> TrustCard::load()
{
    // Set here as well because load() is public: a direct call before the first show keeps
    // showEvent() from loading a second time. The flag is not reset on failure, so showing the
    // card again does not retry.
    m_started = true;
    QPointer<TrustCard> self(this);
    // A local copy, so that after the wait nothing is read through `this` until `self` has been
    // checked.
    QPointer<EngineClient> client = m_client;
    try {
        co_await cards::needClient(client);
        const QJsonObject report = co_await client->trust();
        // The card may have been destroyed during the call; its members must not be touched then.
        if (!self)
            co_return;
        m_report = report;
        sync();
    } catch (const EngineException &) {
        // Without a report the card shows its title and description only.
    }
}

void TrustCard::toggleDetails()
{
    m_details = !m_details;
    sync();
}

// Empties the column and fills it again from m_report and m_details. Both ways out emit updated(),
// so listeners also hear about the state without a report.
void TrustCard::sync()
{
    // Noted before the rebuild and given back at the end, so that a keyboard user can press the
    // toggle again at once.
    const bool hadFocus = m_toggle->hasFocus();
    privacy::clearLayout(m_column);
    m_body->setVisible(m_report.has_value());
    m_toggle->setVisible(m_report.has_value());
    if (!m_report) {
        // Clears the status line, as the folder it names comes from the report.
        setStatus(std::nullopt);
        emit updated();
        return;
    }
    const QJsonObject &report = *m_report;
    setStatus(QStringLiteral("Your data stays in ") + privacy::textOf(report.value(QStringLiteral("folder"))));
    setDotColor(cards::inkColor(this, Ink::Success));
    // The label and the icon tell what the next press does, not the present state.
    m_toggle->setLabel(m_details ? QStringLiteral("Hide the details") : QStringLiteral("See every connection"));
    m_toggle->setIconName(m_details ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));

    auto *never = new Text(QStringLiteral("Never leaves this Mac"), 14, 700, Ink::Success);
    never->setObjectName(QStringLiteral("neverHeading"));
    m_column->addWidget(never);
    m_column->addSpacing(6);
    // These rows are shown with the details open or closed; the sections below depend on the
    // toggle.
    for (const QString &entry : privacy::textsOf(report, QStringLiteral("never_sent"))) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new cards::Glyph(QStringLiteral("lock"), 15, Ink::Success), 0, Qt::AlignTop);
        auto *text = new Text(entry, 13);
        text->setLineHeight(1.4);
        text->setObjectName(QStringLiteral("neverSent"));
        row->addWidget(text, 1);
        m_column->addLayout(row);
        m_column->addSpacing(4);
    }
    if (m_details) {
        m_column->addSpacing(14);
        auto *connections = new Text(QStringLiteral("Connections"), 14, 700);
        connections->setObjectName(QStringLiteral("connectionsHeading"));
        m_column->addWidget(connections);
        m_column->addSpacing(6);
        for (const QJsonObject &c : mapsUnder(report, QStringLiteral("connections"))) {
            // A `who` of "Updates" and a `why` of "new versions" read "Updates · new versions".
            auto *who = new Text(privacy::textOf(c.value(QStringLiteral("who"))) + QStringLiteral(" · ") +
                                     privacy::textOf(c.value(QStringLiteral("why"))),
                                 13, 600);
            who->setObjectName(QStringLiteral("connectionWho"));
            auto *address = new Text(privacy::textOf(c.value(QStringLiteral("address"))), 12, 400, Ink::Accent);
            // The full stops are added here, so the report's texts are expected without their own.
            // "file hash" and "During a scan" become "Sends: file hash. During a scan."
            auto *sends = new Text(QStringLiteral("Sends: ") + privacy::textOf(c.value(QStringLiteral("sends"))) +
                                       QStringLiteral(". ") + privacy::textOf(c.value(QStringLiteral("when"))) +
                                       QLatin1Char('.'),
                                   12.5, 400, Ink::Muted);
            sends->setLineHeight(1.35);
            m_column->addWidget(who);
            m_column->addWidget(address);
            m_column->addWidget(sends);
            m_column->addSpacing(10);
        }
        m_column->addSpacing(6);
        auto *kept = new Text(QStringLiteral("Kept on this Mac"), 14, 600);
        kept->setFont(AppTheme::brand(14, 600));
        kept->setObjectName(QStringLiteral("keptHeading"));
        m_column->addWidget(kept);
        m_column->addSpacing(6);
        for (const QJsonObject &s : mapsUnder(report, QStringLiteral("stored"))) {
            auto *row = new QHBoxLayout;
            row->addWidget(new Text(privacy::textOf(s.value(QStringLiteral("what"))), 13), 1);
            const QJsonValue bytes = s.value(QStringLiteral("bytes"));
            // JSON numbers arrive as doubles, and the cast drops any fraction: 1536.9 counts as
            // 1536 bytes. A missing or non-numeric value is shown as 0 bytes instead of dropping
            // the row.
            auto *size = new Text(formatBytes(bytes.isDouble() ? qint64(bytes.toDouble()) : 0), 12.5, 400, Ink::Muted);
            size->setObjectName(QStringLiteral("storedSize"));
            row->addWidget(size);
            m_column->addLayout(row);
            m_column->addSpacing(4);
        }
    }
    if (hadFocus)
        m_toggle->setFocus(Qt::OtherFocusReason);
    // Comes last, so listeners find the finished column and the focus already restored.
    emit updated();
}

} // namespace vantel
