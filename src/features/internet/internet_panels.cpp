/*
 * Implements the panels for checking links and passwords, switching protective DNS, and showing
 * Wi-Fi, blocked sites and online apps, plus the header and layout they share. The link, password
 * and DNS panels call the engine themselves: a coroutine sets a busy flag, awaits the answer,
 * stores it and calls sync(), which derives the widgets from the stored state. The other three
 * make no calls and redraw from what their setters receive. Replaced rows go through dropWidget(),
 * which marks them, because Qt deletes them later and searches would still find them; livesIn()
 * filters them out.
 */
#include "features/internet/internet_panels.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/engine/engine_exception.h"
#include "core/format/format.h"
#include "core/validation.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/vantel_switch.h"
#include "kit/widgets/vantel_toast.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

namespace vantel::internet {

using cards::ActionButton;
using cards::Glyph;
using cards::Ink;
using cards::Text;

// ---- Pieces ----

HeaderTile::HeaderTile(const QString &icon, Ink ink, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_ink(ink)
{
    setFixedSize(40, 40);
}

// Repaints only on a real change, so callers can set the ink on each sync at no cost.
void HeaderTile::setInk(Ink ink)
{
    if (ink == m_ink)
        return;
    m_ink = ink;
    update();
}

void HeaderTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The ink is resolved to a colour while painting; the tile stores just the ink. The same
    // colour then serves the faint diagonal fill, from 0.28 down to 0.08 opacity, and the glyph at
    // full strength.
    const QColor c = cards::inkColor(this, m_ink);
    QLinearGradient fill(rect().topLeft(), rect().bottomRight());
    fill.setColorAt(0, withOpacity(c, 0.28));
    fill.setColorAt(1, withOpacity(c, 0.08));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(shape, fill);
    p.setFont(AppTheme::iconFont(21));
    p.setPen(c);
    p.drawText(rect(), Qt::AlignCenter, AppTheme::iconGlyph(m_icon));
}

PanelHeader::PanelHeader(const QString &icon, const QString &title, Ink ink, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_tile = new HeaderTile(icon, ink);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);
    m_title = new Text(title, 16, 600);
    m_title->setObjectName(QStringLiteral("panelTitle"));
    m_title->setFont(AppTheme::titleMedium());
    row->addWidget(m_title, 1, Qt::AlignVCenter);
}

// Takes over the given widget through the layout and disposes of the one before it. Passing the
// current widget again changes nothing, and null just removes the old one.
void PanelHeader::setTrailing(QWidget *trailing)
{
    if (m_trailing == trailing)
        return;
    if (m_trailing) {
        // Hiding frees the space at once, while the old widget stays in the layout until its
        // deferred deletion.
        m_trailing->hide();
        m_trailing->deleteLater();
    }
    m_trailing = trailing;
    // The cast holds because the constructor installs a QHBoxLayout and nothing here replaces it.
    if (trailing)
        static_cast<QHBoxLayout *>(layout())->addWidget(trailing, 0, Qt::AlignVCenter);
}

Text *mutedText(const QString &text, QWidget *parent)
{
    auto *t = new Text(text, 13, 400, Ink::Muted, parent);
    t->setLineHeight(1.4);
    return t;
}

// The base gets no child at first, as the content is built in the body and handed over with
// setChild(). Subclasses add their parts to m_column; the stretch sits in the outer layout, so it
// always stays below whatever they add.
Panel::Panel(const QString &icon, const QString &title, Ink ink, QWidget *parent)
    : GlassPanel(nullptr, QMargins(20, 20, 20, 20), parent)
{
    // The column keeps to the top when the row is taller than the panel needs.
    auto *content = new QWidget;
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *inner = new QWidget;
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    outer->addWidget(inner);
    outer->addStretch(1);
    m_header = new PanelHeader(icon, title, ink);
    // The header must remain the first item of the column: clearBody() keeps index 0 and removes
    // the rest.
    m_column->addWidget(m_header);
    setChild(content);
    setLift(false);
}

// Empties the panel below its header. Widgets, spacers and directly nested layouts are handled; a
// layout inside a nested layout is not descended into, so deeper rows should be wrapped in a
// widget.
void Panel::clearBody()
{
    while (m_column->count() > 1) {
        // Index 1 each time, because taking an item moves the following ones up.
        QLayoutItem *item = m_column->takeAt(1);
        if (QWidget *w = item->widget()) {
            // Deleting a layout item does not delete the widget it manages, so the widget is
            // disposed of separately.
            dropWidget(w);
        } else if (QLayout *l = item->layout()) {
            while (QLayoutItem *inner = l->takeAt(0)) {
                if (QWidget *w = inner->widget())
                    dropWidget(w);
                delete inner;
            }
        }
        delete item;
    }
}

// Tells whether a widget still belongs to root, by walking up its parents. One dropped ancestor is
// enough to rule it out, which covers a label inside a dropped row. A null widget, or one outside
// root, gives false.
bool livesIn(const QWidget *widget, const QWidget *root)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // A widget that was never dropped has no such property; the invalid variant reads as
        // false. The test comes before the comparison with root, so a dropped root does not count
        // either.
        if (w->property("dropped").toBool())
            return false;
        if (w == root)
            return true;
    }
    return false;
}

// Deletion is deferred, so the widget stays a child of its parent until the event loop runs. The
// property set here lets livesIn() tell such leftovers from current rows. The pointer must not be
// null.
void dropWidget(QWidget *widget)
{
    widget->setProperty("dropped", true);
    widget->hide();
    widget->deleteLater();
}

// Accepts null, so coroutines can pass a QPointer whose panel has gone. Nothing is shown either
// while the widget or one of its parents is hidden.
void toastIfShown(QWidget *widget, const QString &message, bool error)
{
    if (widget && widget->isVisible())
        VantelToast::showToast(widget, message, error ? ToastKind::Error : ToastKind::Success);
}

namespace {

// The hint doubles as the accessible name, since the field has no label of its own for a screen
// reader to announce.
QLineEdit *makeField(const QString &hint, const QString &name)
{
    auto *f = new QLineEdit;
    f->setObjectName(name);
    f->setPlaceholderText(hint);
    f->setAccessibleName(hint);
    f->setFont(AppTheme::body(13.5));
    f->setMinimumHeight(38);
    f->setMinimumWidth(60);
    return f;
}

// Starts hidden and empty; the panel's sync() shows it when an error is set. Three lines at most
// keep a long message from stretching the row.
Text *errorLine(const QString &name)
{
    auto *t = new Text(QString(), 12, 400, Ink::Danger);
    t->setObjectName(name);
    t->setMaxLines(3);
    t->hide();
    return t;
}

// A row of a text field with its error under it, and a button beside it.
QWidget *fieldRow(QLineEdit *field, Text *error, ActionButton *button)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 12, 0, 0);
    h->setSpacing(10);
    auto *v = new QVBoxLayout;
    v->setSpacing(4);
    v->addWidget(field);
    v->addWidget(error);
    h->addLayout(v, 1);
    // Aligned to the top so the button stays level with the field when the error line appears
    // underneath.
    h->addWidget(button, 0, Qt::AlignTop);
    return row;
}

// Turns a JSON value into display text whatever its type: the string "ads" stays as it is, the
// number 3 becomes "3" and true becomes "true". A missing key, null, an array or an object gives
// an empty string.
QString textAt(const QJsonObject &map, const QString &key)
{
    const QJsonValue v = map.value(key);
    if (v.isString())
        return v.toString();
    if (v.isUndefined() || v.isNull())
        return {};
    if (v.isDouble())
        return QString::number(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

} // namespace

// ---- Link checker ----

LinkCheckerPanel::LinkCheckerPanel(EngineClient *client, std::function<void()> onAllowed, QWidget *parent)
    : Panel(QStringLiteral("link"), QStringLiteral("Check a link"), Ink::Accent, parent), m_client(client),
      m_onAllowed(std::move(onAllowed))
{
    setObjectName(QStringLiteral("linkPanel"));
    column()->addSpacing(8);
    column()->addWidget(
        mutedText(QStringLiteral("Paste a link from an email, SMS or WhatsApp before you open it.")));
    m_field = makeField(QStringLiteral("https://..."), QStringLiteral("linkField"));
    m_errorText = errorLine(QStringLiteral("linkError"));
    m_check = new ActionButton(QStringLiteral("Check"), QString(), ActionButton::Style::Filled,
                               [this] { runInBackground(check(), QStringLiteral("internet")); });
    m_check->setObjectName(QStringLiteral("linkCheck"));
    column()->addWidget(fieldRow(m_field, m_errorText, m_check));
    // Return does not go through the button, so its disabled state does not help here and the flag
    // is tested directly.
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (!m_checking)
            runInBackground(check(), QStringLiteral("internet"));
    });
    // An error disappears with the first edit, as it was about the earlier text. textEdited fires
    // for typing only, not for text set by code.
    connect(m_field, &QLineEdit::textEdited, this, [this] {
        if (m_error) {
            m_error.reset();
            sync();
        }
    });

    m_result = new QWidget;
    m_result->setObjectName(QStringLiteral("linkResult"));
    auto *v = new QVBoxLayout(m_result);
    v->setContentsMargins(0, 12, 0, 0);
    v->setSpacing(4);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    m_verdictIcon = new Glyph(QStringLiteral("verified"), 20, Ink::Success);
    m_verdictLine = new Text(QString(), 14, 600, Ink::Success);
    m_verdictLine->setObjectName(QStringLiteral("linkVerdict"));
    line->addWidget(m_verdictIcon, 0, Qt::AlignTop);
    line->addWidget(m_verdictLine, 1);
    v->addLayout(line);
    m_reason = mutedText(QString());
    m_reason->setObjectName(QStringLiteral("linkReason"));
    v->addWidget(m_reason);
    m_trust = new ActionButton(QStringLiteral("I trust this site"), QString(), ActionButton::Style::Text,
                               [this] { runInBackground(trust(), QStringLiteral("internet")); });
    m_trust->setObjectName(QStringLiteral("trustSite"));
    v->addWidget(m_trust, 0, Qt::AlignRight);
    column()->addWidget(m_result);
    // Brings the fresh widgets into line with the initial state; with no verdict yet, this hides
    // the result area.
    sync();
}

QString LinkCheckerPanel::verdictText() const
{
    return m_verdict ? verdictLine(m_verdict->verdict(), m_verdict->host()) : QString();
}

Ink LinkCheckerPanel::verdictInk() const
{
    // Without a verdict the success ink is only a default, as sync() keeps the result area hidden
    // then.
    return m_verdict ? verdictLook(m_verdict->verdict()).ink : Ink::Success;
}

QString LinkCheckerPanel::verdictIcon() const
{
    return m_verdict ? verdictLook(m_verdict->verdict()).icon : QString();
}

// The one place that writes state to the widgets. Code that changes m_error, m_verdict, m_checking
// or m_trusting has to call it afterwards.
void LinkCheckerPanel::sync()
{
    m_errorText->setText(m_error.value_or(QString()));
    m_errorText->setVisible(m_error.has_value());
    m_check->setEnabled(!m_checking);
    m_result->setVisible(m_verdict.has_value());
    if (m_verdict) {
        const VerdictLook look = verdictLook(m_verdict->verdict());
        m_verdictIcon->setIcon(look.icon);
        m_verdictIcon->setInk(look.ink);
        m_verdictLine->setText(verdictText());
        m_verdictLine->setInk(look.ink);
        m_reason->setText(m_verdict->reason());
        m_reason->setVisible(!m_verdict->reason().isEmpty());
        // Trusting needs a site to trust: a verdict without a host offers nothing.
        m_trust->setVisible(m_verdict->verdict() != QLatin1String("safe") && !m_verdict->host().isEmpty());
        m_trust->setEnabled(!m_trusting);
    }
}

// Validates the text locally, then asks the engine. A problem found locally goes under the field,
// while a failed call is reported as a toast.
QCoro::Task<> LinkCheckerPanel::check()
{
    if (m_checking)
        co_return;
    // Becomes null if the panel is destroyed during an await, for instance when the page drops its
    // panels.
    QPointer<LinkCheckerPanel> self(this);
    const QString typed = m_field->text();
    if (const std::optional<QString> problem = linkProblem(typed)) {
        m_error = problem;
        // The old verdict goes too, so it is not taken for an answer about the text that was just
        // refused.
        m_verdict.reset();
        sync();
        co_return;
    }
    m_checking = true;
    // Set before the first await, so a second press finds the check already running. The sync()
    // that follows disables the button and hides the old error.
    m_error.reset();
    sync();
    try {
        co_await cards::needClient(m_client);
        // The validation saw the text as typed; the engine gets it without surrounding spaces,
        // which often come along when pasting.
        QCoro::Task<UrlVerdict> call = m_client->checkUrl(typed.trimmed());
        const UrlVerdict verdict = co_await std::move(call);
        if (self)
            m_verdict = verdict;
    } catch (const EngineException &e) {
        toastIfShown(self, e.message(), true);
    }
    if (!self)
        co_return;
    m_checking = false;
    sync();
}

// Asks for confirmation, then has the engine allow the site. m_trusting is raised only after the
// answer, so the conditions are tested on both sides of the dialog.
QCoro::Task<> LinkCheckerPanel::trust()
{
    if (!m_verdict || m_verdict->host().isEmpty() || m_trusting)
        co_return;
    QPointer<LinkCheckerPanel> self(this);
    // Copied because m_verdict may be replaced or cleared while the dialog is open.
    const QString host = m_verdict->host();
    QCoro::Task<bool> asking =
        cards::ConfirmDialog::ask(this, trustTitle(), trustText(host), QStringLiteral("Trust site"));
    const bool yes = co_await std::move(asking);
    // The state may have moved on during the dialog. If a new check returned a different host
    // meanwhile, the user's yes was not about that one, so nothing is allowed. self is tested
    // before any member is read.
    if (!yes || !self || m_trusting || !m_verdict || m_verdict->host() != host)
        co_return;
    m_trusting = true;
    sync();
    try {
        co_await cards::needClient(m_client);
        QCoro::Task<QJsonValue> call = m_client->allowSite(host);
        co_await std::move(call);
        if (self) {
            // The site is allowed now, so its verdict is outdated and the result area closes. The
            // callback then lets the owner refresh its own data. After a failure the verdict stays
            // and the button can be pressed again.
            m_verdict.reset();
            if (m_onAllowed)
                m_onAllowed();
        }
    } catch (const EngineException &e) {
        toastIfShown(self, e.message(), true);
    }
    if (!self)
        co_return;
    m_trusting = false;
    sync();
}

// ---- Password breach check ----

PasswordPanel::PasswordPanel(EngineClient *client, QWidget *parent)
    : Panel(QStringLiteral("password"), QStringLiteral("Password breach check"), Ink::Brand, parent),
      m_client(client)
{
    setObjectName(QStringLiteral("passwordPanel"));
    column()->addSpacing(8);
    column()->addWidget(mutedText(QStringLiteral("Find out if a password appeared in a data leak. Your "
                                                 "password never leaves this Mac; only the first 5 "
                                                 "characters of its fingerprint are sent.")));
    m_field = makeField(QStringLiteral("Password"), QStringLiteral("passwordField"));
    // Hidden as it is typed, kept out of input-method memory, never copied out.
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                 Qt::ImhNoAutoUppercase);
    m_field->setContextMenuPolicy(Qt::NoContextMenu);
    m_errorText = errorLine(QStringLiteral("passwordError"));
    m_check = new ActionButton(QStringLiteral("Check"), QString(), ActionButton::Style::Filled,
                               [this] { runInBackground(check(), QStringLiteral("internet")); });
    m_check->setObjectName(QStringLiteral("passwordCheck"));
    column()->addWidget(fieldRow(m_field, m_errorText, m_check));
    // As in the link checker, Return bypasses the disabled button and needs its own test.
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (!m_checking)
            runInBackground(check(), QStringLiteral("internet"));
    });
    // The empty text that check() puts into the field at its end does not trigger this, because
    // textEdited ignores changes made by code.
    connect(m_field, &QLineEdit::textEdited, this, [this] {
        if (m_error) {
            m_error.reset();
            sync();
        }
    });
    m_result = new QWidget;
    auto *line = new QHBoxLayout(m_result);
    line->setContentsMargins(0, 12, 0, 0);
    line->setSpacing(8);
    m_resultIcon = new Glyph(QStringLiteral("verified"), 20, Ink::Success);
    m_resultLine = new Text(QString(), 14, 600, Ink::Success);
    m_resultLine->setObjectName(QStringLiteral("passwordResult"));
    line->addWidget(m_resultIcon, 0, Qt::AlignTop);
    line->addWidget(m_resultLine, 1);
    column()->addWidget(m_result);
    sync();
}

// Tells three states apart: no check yet gives an empty string, a count of 0 means not found, and
// any other count is reported as a leak with its digits grouped.
QString PasswordPanel::resultText() const
{
    if (!m_timesSeen)
        return {};
    if (*m_timesSeen != 0)
        return QStringLiteral("Leaked %1 times. Change it everywhere you use it.").arg(groupedDigits(*m_timesSeen));
    return QStringLiteral("Not found in any known leak.");
}

// The error line depends on m_error and the result row on m_timesSeen, independently of each
// other. Icon and both inks switch together on whether the count is zero.
void PasswordPanel::sync()
{
    m_errorText->setText(m_error.value_or(QString()));
    m_errorText->setVisible(m_error.has_value());
    m_check->setEnabled(!m_checking);
    m_result->setVisible(m_timesSeen.has_value());
    if (m_timesSeen) {
        const bool leaked = *m_timesSeen != 0;
        m_resultIcon->setIcon(leaked ? QStringLiteral("warning_amber") : QStringLiteral("verified"));
        m_resultIcon->setInk(leaked ? Ink::Danger : Ink::Success);
        m_resultLine->setInk(leaked ? Ink::Danger : Ink::Success);
        m_resultLine->setText(resultText());
    }
}

// Looks up the typed password and keeps only the count. The field is emptied after success and
// failure alike, so another attempt means typing it again.
QCoro::Task<> PasswordPanel::check()
{
    if (m_checking)
        co_return;
    QPointer<PasswordPanel> self(this);
    // Taken exactly as typed, unlike a link: spaces at the ends are part of a password, and
    // trimming would check a different one.
    QString password = m_field->text();
    if (password.isEmpty()) {
        m_error = QStringLiteral("Type a password to check.");
        // Clears an earlier count so that it does not stand next to the request to type something.
        m_timesSeen.reset();
        sync();
        co_return;
    }
    m_checking = true;
    m_error.reset();
    sync();
    try {
        co_await cards::needClient(m_client);
        QCoro::Task<qint64> call = m_client->passwordTimesSeen(password);
        const qint64 seen = co_await std::move(call);
        if (self)
            m_timesSeen = seen;
    } catch (const EngineException &e) {
        // The engine's words are shown, but never with the password in them.
        QString message = e.message();
        // The password cannot be empty here; an empty one would be contained in every message. A
        // very short one may match by chance: "a" occurs in most sentences, and the general text
        // is then shown instead.
        if (message.contains(password))
            message = QStringLiteral("The password check failed. Try again.");
        toastIfShown(self, message, true);
    }
    password.fill(QLatin1Char(' '));
    password.clear();
    if (!self)
        co_return;
    // Set, not cleared: setting the text also drops the field's undo history.
    m_field->setText(QString());
    m_checking = false;
    sync();
}

// ---- Protective DNS ----

DnsPanel::DnsPanel(EngineClient *client, QWidget *parent)
    : Panel(QStringLiteral("dns"), QStringLiteral("Protective DNS"), Ink::Brand, parent), m_client(client)
{
    setObjectName(QStringLiteral("dnsPanel"));
    // The header has room for one trailing widget, so the switch and the spinner share a box and
    // sync() shows one of them at a time.
    m_trailingBox = new QWidget;
    auto *t = new QHBoxLayout(m_trailingBox);
    t->setContentsMargins(0, 0, 0, 0);
    m_switch = new VantelSwitch(false);
    m_switch->setObjectName(QStringLiteral("dnsSwitch"));
    m_switch->setAccessibleName(QStringLiteral("Protective DNS"));
    m_spinner = new cards::Spinner(22, 2);
    t->addWidget(m_switch);
    t->addWidget(m_spinner);
    header()->setTrailing(m_trailingBox);

    column()->addSpacing(10);
    m_state = new Text(QString(), 14, 600);
    m_state->setObjectName(QStringLiteral("dnsState"));
    column()->addWidget(m_state);
    column()->addSpacing(4);
    m_line = mutedText(QString());
    m_line->setObjectName(QStringLiteral("dnsLine"));
    column()->addWidget(m_line);
    m_retry =
        new ActionButton(QStringLiteral("Try again"), QStringLiteral("refresh"), ActionButton::Style::Text,
                         [this] { runInBackground(load(), QStringLiteral("internet")); });
    m_retry->setObjectName(QStringLiteral("dnsRetry"));
    column()->addWidget(m_retry, 0, Qt::AlignLeft);
    sync();
}

// The first look-up waits until the panel is shown, and m_started keeps later shows from repeating
// it. A rebuilt page makes a new panel, which asks again on its own first show.
void DnsPanel::showEvent(QShowEvent *event)
{
    Panel::showEvent(event);
    if (!m_started) {
        m_started = true;
        runInBackground(load(), QStringLiteral("internet"));
    }
}

// Gives the panel's state as text. A load error is returned bare here, while sync() puts an
// explanation in front of it on screen.
QString DnsPanel::bodyText() const
{
    if (!m_dns)
        return m_loadError ? *m_loadError : QStringLiteral("Checking...");
    if (m_dns->value(QStringLiteral("supported")) != QJsonValue(true))
        return QStringLiteral("Not available on this computer.");
    return m_state->text();
}

// Derives everything from m_dns, m_loadError and the two busy flags. The four outcomes are
// supported, not supported, failed to load and still checking.
void DnsPanel::sync()
{
    // Only the JSON boolean true counts. No answer, a missing key, or a value of another type such
    // as the string "true" is treated as false.
    const bool supported = m_dns && m_dns->value(QStringLiteral("supported")) == QJsonValue(true);
    const bool on = m_dns && m_dns->value(QStringLiteral("on")) == QJsonValue(true);
    header()->setInk(on ? Ink::Success : Ink::Brand);
    m_trailingBox->setVisible(supported);
    // While a change runs the spinner takes the place of the switch; if DNS is not supported,
    // neither is shown.
    m_spinner->setVisible(supported && m_switching);
    m_switch->setVisible(supported && !m_switching);
    m_switch->setValue(on);
    // The handler is attached only when a press can be acted on, and removed while a change is
    // under way.
    m_switch->setOnChanged(supported && !m_switching ? std::function<void(bool)>([this](bool value) {
        runInBackground(set(value), QStringLiteral("internet"));
    })
                                                     : std::function<void(bool)>());
    // Offered only as long as no answer has ever arrived. During a retry the old error stays on
    // screen with the button disabled, because load() clears the error only on success.
    m_retry->setVisible(!m_dns && m_loadError.has_value());
    m_retry->setEnabled(!m_loading);
    if (supported) {
        m_state->setText(on ? QStringLiteral("On: every app avoids dangerous sites")
                            : QStringLiteral("Off: only the browser is protected"));
        m_state->setInk(Ink::OnSurface);
        m_line->setText(QStringLiteral(
            "Looks up web addresses through Quad9, a free, non-profit service that refuses known malware, "
            "phishing "
            "and scam sites for every app on this computer, not only the browser. It keeps no record of your "
            "address. Your computer asks for permission to change it."));
        m_state->show();
        m_line->show();
    } else {
        m_line->hide();
        m_state->show();
        m_state->setInk(!m_dns && m_loadError ? Ink::Danger : Ink::OnSurface);
        if (!m_dns)
            m_state->setText(m_loadError ? QStringLiteral("Couldn't check protective DNS: ") + *m_loadError
                                         : QStringLiteral("Checking..."));
        else
            m_state->setText(QStringLiteral("Not available on this computer."));
    }
}

// Does nothing while another load is running, and emits loaded() only for the call that did the
// work. loaded() is emitted after a failure too.
QCoro::Task<> DnsPanel::load()
{
    if (m_loading)
        co_return;
    QPointer<DnsPanel> self(this);
    m_loading = true;
    sync();
    try {
        co_await cards::needClient(m_client);
        const QJsonObject answer = co_await m_client->dnsStatus();
        if (self) {
            m_dns = answer;
            // An answer replaces any earlier error, which also removes the retry button.
            m_loadError.reset();
        }
    } catch (const EngineException &e) {
        // No toast: the panel says it could not check, with a way to try again.
        if (self)
            m_loadError = e.message();
    }
    if (!self)
        co_return;
    m_loading = false;
    sync();
    emit loaded();
}

// Switches protective DNS. The value asked for is not stored; m_dns changes only with the engine's
// answer, so after a failure sync() puts the switch back to the last known state.
QCoro::Task<> DnsPanel::set(bool on)
{
    if (m_switching)
        co_return;
    QPointer<DnsPanel> self(this);
    // A failure still shows when the panel has gone meanwhile.
    const cards::ToastTarget toasts(this);
    m_switching = true;
    sync();
    try {
        co_await cards::needClient(m_client);
        const QJsonObject answer = co_await m_client->setDns(on);
        if (!self)
            co_return;
        // Reached only with a live panel, which is why the toast below can use this directly.
        m_dns = answer;
        toastIfShown(this,
                     on ? QStringLiteral("Protective DNS is on. Every app on this computer now avoids known "
                                         "dangerous sites.")
                        : QStringLiteral("Protective DNS is off. Your earlier DNS settings are back."),
                     false);
    } catch (const EngineException &e) {
        toasts.error(e.message());
    }
    if (!self)
        co_return;
    m_switching = false;
    sync();
}

// ---- Wi-Fi inspector ----

WifiPanel::WifiPanel(QWidget *parent)
    : Panel(QStringLiteral("wifi_lock"), QStringLiteral("Wi-Fi inspector"), Ink::Neutral, parent)
{
    setObjectName(QStringLiteral("wifiPanel"));
    column()->addSpacing(10);
    m_title = new Text(QString(), 14, 600);
    m_title->setObjectName(QStringLiteral("wifiName"));
    column()->addWidget(m_title);
    column()->addSpacing(4);
    m_line = mutedText(QString());
    m_line->setObjectName(QStringLiteral("wifiLine"));
    column()->addWidget(m_line);
    // Shows the texts for an unknown link, so the panel is not blank before the first answer.
    setWifi(std::nullopt);
}

// wifiTexts() decides the wording and the colour; this only applies them. An empty title is hidden
// so that it leaves no blank line above the message.
void WifiPanel::setWifi(const std::optional<QJsonObject> &wifi)
{
    const WifiTexts t = wifiTexts(wifi);
    header()->setInk(t.ink);
    m_title->setText(t.title);
    m_title->setVisible(!t.title.isEmpty());
    m_line->setText(t.line);
    // Without a network name the line is the panel's whole message, in the body colour.
    m_line->setInk(t.title.isEmpty() ? Ink::OnSurface : Ink::Muted);
}

// ---- Recently blocked ----

BlockedPanel::BlockedPanel(QWidget *parent)
    : Panel(QStringLiteral("block"), QStringLiteral("Recently blocked"), Ink::Success, parent)
{
    setObjectName(QStringLiteral("blockedPanel"));
    // Draws the empty list right away. The call gets past the equality test in setEvents() only
    // because m_set is still false.
    setEvents({});
}

// Rebuilds the rows from the events, joined into groups. The page calls this on each sync, so an
// unchanged list returns early and the existing rows are kept.
void BlockedPanel::setEvents(const QList<QJsonObject> &events)
{
    if (m_set && events == m_events)
        return;
    // Tells "never drawn" from "drawn with no events": both have an empty m_events, and without
    // the flag the first empty list would be skipped and the placeholder never created.
    m_set = true;
    m_events = events;
    clearBody();
    header()->setInk(events.isEmpty() ? Ink::Success : Ink::Danger);
    column()->addSpacing(10);
    if (events.isEmpty()) {
        auto *empty = new Text(QStringLiteral("No dangerous sites opened yet."), 14);
        empty->setObjectName(QStringLiteral("blockedEmpty"));
        column()->addWidget(empty);
        return;
    }
    const QList<BlockedGroup> groups = groupBlocked(events);
    // Shows at most kRows groups, in the order groupBlocked() returns them. The limit counts
    // groups and not events, so repeated events joined into one group take up a single row.
    for (qsizetype i = 0; i < groups.size() && i < kRows; ++i) {
        const BlockedGroup &g = groups.at(i);
        if (i > 0)
            column()->addSpacing(8);
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        // The group's first event decides the colour: the verdict "malicious" gives the danger
        // dot, anything else, including a missing verdict, the warning one.
        const bool malicious =
            g.first.value(QStringLiteral("verdict")).toString() == QLatin1String("malicious");
        auto *dot = new Glyph(QStringLiteral("circle"), 8, malicious ? Ink::Danger : Ink::Warning);
        dot->setFixedSize(8, 8);
        h->addWidget(dot, 0, Qt::AlignVCenter);
        auto *host = new Text(blockedLine(g), 13.5);
        host->setObjectName(QStringLiteral("blockedHost"));
        host->setOneLine();
        h->addWidget(host, 1);
        auto *category = new Text(textAt(g.first, QStringLiteral("category")), 12.5, 400, Ink::Muted);
        category->setObjectName(QStringLiteral("blockedCategory"));
        category->setWrap(false);
        h->addWidget(category, 0, Qt::AlignVCenter);
        column()->addWidget(row);
    }
}

// Rows from before the last rebuild may still be children awaiting deletion, so livesIn() leaves
// them out. Otherwise hosts could be listed twice.
QStringList BlockedPanel::lines() const
{
    QStringList out;
    for (const Text *t : findChildren<Text *>(QStringLiteral("blockedHost")))
        if (livesIn(t, this))
            out << t->text();
    return out;
}

// ---- Network monitor ----

ConnectionsPanel::ConnectionsPanel(QWidget *parent)
    : Panel(QStringLiteral("lan"), QStringLiteral("Network monitor"), Ink::Success, parent)
{
    setObjectName(QStringLiteral("connectionsPanel"));
    m_count = new Text(QString(), 13, 400, Ink::Muted);
    m_count->setObjectName(QStringLiteral("appsOnline"));
    m_count->setWrap(false);
    header()->setTrailing(m_count);
    column()->addSpacing(8);
    m_line = mutedText(QString());
    m_line->setObjectName(QStringLiteral("connectionsLine"));
    column()->addWidget(m_line);
    m_progress = new QProgressBar;
    // Equal minimum and maximum make QProgressBar show a moving busy indicator, as there is no
    // measurable progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    m_progress->setAccessibleName(QStringLiteral("Loading"));
    column()->addSpacing(8);
    column()->addWidget(m_progress);
    m_rows = new QWidget;
    m_rowList = new QVBoxLayout(m_rows);
    m_rowList->setContentsMargins(0, 4, 0, 0);
    m_rowList->setSpacing(2);
    column()->addWidget(m_rows);
    // Puts the header, the line and the hidden count and bar into their state for no data yet.
    setApps(std::nullopt, false, false);
}

QString ConnectionsPanel::lineText() const
{
    return m_line->text();
}
QString ConnectionsPanel::countText() const
{
    // Tests isHidden(), which reflects only the label's own setting, so the text is also available
    // while the panel is not on screen.
    return m_count->isHidden() ? QString() : m_count->text();
}

// Skips rows already replaced but not yet deleted, in the same way as the blocked list.
QStringList ConnectionsPanel::names() const
{
    QStringList out;
    for (const Text *t : m_rows->findChildren<Text *>(QStringLiteral("appName")))
        if (livesIn(t, this))
            out << t->text();
    return out;
}

// Works in two parts: the header, count, line and progress bar are updated on each call, as they
// also depend on the two flags; the rows are rebuilt only when the list itself differs.
void ConnectionsPanel::setApps(const std::optional<QList<NetworkApp>> &apps, bool loading, bool hasBotnetList)
{
    // Counts apps and not servers: an app connected to two listed servers adds 1.
    int botnet = 0;
    if (apps)
        for (const NetworkApp &a : *apps)
            botnet += a.malicious().isEmpty() ? 0 : 1;
    header()->setInk(botnet == 0 ? Ink::Success : Ink::Danger);
    m_count->setVisible(apps.has_value());
    // The full number of apps, which can be higher than the number of rows below, as those stop at
    // kRows.
    if (apps)
        m_count->setText(QStringLiteral("%1 apps online").arg(apps->size()));
    m_line->setText(connectionsLine(botnet, hasBotnetList));
    // The bar is for the first load only. Once a list is there it stays visible during a refresh,
    // without the bar.
    m_progress->setVisible(!apps && loading);
    // m_hasApps and m_apps are set together below, so when both sides have a list, m_apps can be
    // dereferenced. Two unset lists count as equal and leave the rows alone.
    if (m_hasApps == apps.has_value() && (!apps || *apps == *m_apps))
        return;
    m_hasApps = apps.has_value();
    m_apps = apps;
    // takeAt(0) returns null once the layout is empty, which ends the loop. The layout itself is
    // kept for the new rows.
    while (QLayoutItem *item = m_rowList->takeAt(0)) {
        if (QWidget *w = item->widget())
            dropWidget(w);
        delete item;
    }
    if (!apps)
        return;
    for (qsizetype i = 0; i < apps->size() && i < kRows; ++i) {
        const NetworkApp &a = apps->at(i);
        const bool bad = !a.malicious().isEmpty();
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("appRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 6, 0, 6);
        h->setSpacing(14);
        h->addWidget(new Glyph(bad ? QStringLiteral("dangerous") : QStringLiteral("apps"), 22,
                               bad ? Ink::Danger : Ink::Muted),
                     0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *name = new Text(a.name(), 14, 500);
        name->setObjectName(QStringLiteral("appName"));
        name->setOneLine();
        texts->addWidget(name);
        // A flagged app lists all its malicious servers. Other apps show up to three remotes: of
        // five the first three appear, of two both.
        auto *sub = new Text(bad ? QStringLiteral("Botnet server ") + a.malicious().join(QStringLiteral(", "))
                                 : a.remotes().mid(0, 3).join(QStringLiteral("   ")),
                             12, 400, bad ? Ink::Danger : Ink::Muted);
        sub->setObjectName(QStringLiteral("appRemotes"));
        sub->setOneLine();
        texts->addWidget(sub);
        h->addLayout(texts, 1);
        auto *count = new Text(QString::number(a.connections()), 13, 400, Ink::Muted);
        count->setWrap(false);
        h->addWidget(count, 0, Qt::AlignVCenter);
        m_rowList->addWidget(row);
    }
}

} // namespace vantel::internet
