/*
 * Shows the engine's permissions as a slim warning box or a full list, and lets the user turn on a
 * missing one. load() fetches the rows, drops answers that arrive too late and passes the rest to
 * redraw(), which rebuilds the content when the visible rows or the theme change; place() then
 * positions it by hand, as the panel has no layout. A row's button runs turnOn(), which starts a
 * series of timed reloads or opens the settings page. Its coroutines can outlive the panel, so
 * they test a QPointer after a wait before touching members.
 */
#include "kit/widgets/permissions_panel.h"

#include "kit/page/first_load.h"

#include "core/crash_log.h"
#include "core/platform/open_links.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"
#include "kit/widgets/text_block.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QCursor>
#include <QPushButton>
#include <QToolTip>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vantel {

namespace {

// A tooltip shows text as it stands, markup included.
QString plainTip(const QString &text)
{
    // Qt guesses whether a tooltip is rich text. An escaped copy inside a paragraph settles the
    // guess, so a literal angle bracket appears as typed, and pre-wrap keeps line breaks.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QLabel *glyphLabel(const QString &name, qreal size, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(AppTheme::iconGlyph(name), parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::iconFont(size));
    label->setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name(QColor::HexArgb)));
    label->setAccessibleName(QString());
    return label;
}

// One line of the slim box: the name in bold followed by " is off", then the muted reason, cut with an
// ellipsis where the line ends.
class SlimLine : public QLabel
{
public:
    SlimLine(QString strong, QString rest, QWidget *parent)
        : QLabel(parent), m_strong(std::move(strong)), m_rest(std::move(rest))
    {
        setTextFormat(Qt::PlainText);
        setText(m_strong + m_rest);
        // Ignored lets the line take whatever width the glyph and button leave, instead of
        // widening the box to fit the text; the cut is made while painting.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setMinimumWidth(40);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF bold(font(true)), plain(font(false));
        // The cast drops the fraction and 2 extra pixels make up for it: 80.6 and 100.3 add up to
        // 180.9, become 180 and yield 182.
        return QSize(int(bold.horizontalAdvance(m_strong) + plain.horizontalAdvance(m_rest)) + 2,
                     int(std::ceil(std::max(bold.height(), plain.height()))));
    }
    QSize minimumSizeHint() const override { return QSize(40, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ShieldColors &c = ShieldColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFontMetricsF bold(font(true)), plain(font(false));
        const qreal baseline = (height() - bold.height()) / 2 + bold.ascent();
        const qreal strongWidth = bold.horizontalAdvance(m_strong);
        p.setFont(font(true));
        p.setPen(AppTheme::of(this).onSurface);
        // With no room for the name, the name is cut and the reason left out. Otherwise the reason
        // gets what remains: a 90 px name in a 300 px line leaves 210 px.
        if (strongWidth > width()) {
            p.drawText(QPointF(0, baseline), bold.elidedText(m_strong, Qt::ElideRight, width()));
            return;
        }
        p.drawText(QPointF(0, baseline), m_strong);
        p.setFont(font(false));
        p.setPen(c.muted);
        p.drawText(QPointF(strongWidth, baseline), plain.elidedText(m_rest, Qt::ElideRight, width() - strongWidth));
    }

private:
    static QFont font(bool strong) { return AppTheme::body(13.5, strong ? 700 : 400); }
    QString m_strong, m_rest;
};

// Shows a widget's tooltip once the pointer has rested on it for 400 ms.
class RestingTip : public QObject
{
public:
    // The target is also the parent, so this object and its timer die with it, m_target stays
    // valid, and whoever creates it need not keep a pointer.
    explicit RestingTip(QWidget *target) : QObject(target), m_target(target), m_timer(new QTimer(this))
    {
        m_timer->setSingleShot(true);
        m_timer->setInterval(400);
        connect(m_timer, &QTimer::timeout, this, [this] {
            if (m_target->underMouse())
                QToolTip::showText(QCursor::pos(), m_target->toolTip(), m_target);
        });
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_target)
            return false;
        switch (event->type()) {
        case QEvent::Enter:
            m_timer->start();
            break;
        case QEvent::Leave:
            m_timer->stop();
            QToolTip::hideText();
            break;
        // Returning true swallows Qt's own tooltip request, which would otherwise show the tip a
        // second time at the style's delay.
        case QEvent::ToolTip:
            return true; // shown by the timer above
        default:
            break;
        }
        return false;
    }

private:
    QWidget *m_target;
    QTimer *m_timer;
};

// Builds the button's colours from one tint at several strengths, 0.12 and 0.18 on hover in a
// light theme, 0.16 and 0.24 in a dark one. They are fixed in the style sheet, so a new palette
// needs new buttons; changeEvent() rebuilds them.
void styleTonal(QPushButton *button, const QWidget *themeOf)
{
    const ShieldColors &c = ShieldColors::of(themeOf);
    const bool dark = ShieldColors::isDarkPalette(themeOf);
    const QColor tint = dark ? QColor::fromRgba(0xFF5CC6FF) : c.brand;
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px; "
                       "padding: 6px 14px; font-weight: 600; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:focus { border: 1.5px solid %2; }"
                       "QPushButton:disabled { color: %4; }")
            .arg(kit::faded(tint, dark ? 0.16 : 0.12).name(QColor::HexArgb), tint.name(QColor::HexArgb),
                 kit::faded(tint, dark ? 0.24 : 0.18).name(QColor::HexArgb),
                 kit::faded(tint, 0.6).name(QColor::HexArgb)));
}

} // namespace

PermissionsPanel::PermissionsPanel(EngineClient *client, std::optional<QSet<QString>> keys, bool slim,
                                   std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent), m_client(client), m_keys(std::move(keys)), m_slim(slim), m_onChanged(std::move(onChanged)),
      m_reload(new QTimer(this)), m_entry(new kit::Tween(450, this, kit::easeOutCubic)),
      m_firstLoad(new cards::FirstLoad(this, nullptr, [this] { runInBackground(load(), QStringLiteral("permissions")); }))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_reload->setInterval(2000);
    connect(m_reload, &QTimer::timeout, this, [this] {
        // The count rises before the test, and the tick that stops the timer still loads: ticks 1
        // to 30 keep it running and tick 31 is the last, about 62 seconds at 2000 ms. A permission
        // granted early does not end the series.
        ++m_ticks;
        if (m_ticks > 30)
            m_reload->stop();
        runInBackground(load(), QStringLiteral("permissions"));
    });
    m_entry->finish();
    connect(m_entry, &kit::Tween::changed, this, [this] { place(); });
    // Coming back to the application (from the system settings, say) reloads.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            runInBackground(load(), QStringLiteral("permissions"));
    });
    runInBackground(load(), QStringLiteral("permissions"));
}

void PermissionsPanel::setStatusController(StatusController *status)
{
    m_firstLoad->setStatusController(status);
}

PermissionsPanel::~PermissionsPanel()
{
    m_reload->stop();
}

QString PermissionsPanel::field(const QJsonObject &row, const QString &key)
{
    return json::textOf(row.value(key));
}

// A real JSON true is required: a missing value, the text "true" or the number 1 gives false, and
// the button then leads to the settings.
bool PermissionsPanel::canAsk(const QJsonObject &row)
{
    const QJsonValue v = row.value(QStringLiteral("can_ask"));
    return v.isBool() && v.toBool();
}

// load() compares two lists through this text, for example "a=allowed,b=off". A changed "why"
// leaves it the same, while a different order of rows changes it.
QString PermissionsPanel::signature(const QList<QJsonObject> &rows)
{
    QStringList parts;
    for (const QJsonObject &row : rows)
        parts << field(row, QStringLiteral("key")) + QLatin1Char('=') + field(row, QStringLiteral("status"));
    return parts.join(QLatin1Char(','));
}

QString PermissionsPanel::shortWhy(const QString &why)
{
    // From the full length, the cut moves to the earliest separator, so text without one stays
    // whole. "Reads files, mail; more" becomes "Reads files", and a separator at the very start
    // leaves an empty clause.
    qsizetype cut = why.size();
    for (QChar sep : {QLatin1Char(','), QLatin1Char('.'), QLatin1Char(';'), QLatin1Char(':')}) {
        const qsizetype at = why.indexOf(sep);
        if (at >= 0)
            cut = std::min(cut, at);
    }
    const QString clause = why.left(cut).trimmed();
    // Measured after the trim: 70 units pass as they are, while 71 become 67 and the ellipsis, 68
    // in all.
    if (clause.size() <= 70)
        return clause;
    qsizetype keep = 67;
    // Never end inside a surrogate pair.
    if (clause.at(keep - 1).isHighSurrogate())
        --keep;
    return clause.left(keep) + QChar(0x2026);
}

QCoro::Task<> PermissionsPanel::load()
{
    QPointer<PermissionsPanel> self(this);
    if (!m_client)
        co_return;
    // Numbers the request so that overlapping ones can be told apart. If loads 1 and 2 are under
    // way and 2 answers first, m_applied becomes 2 and the answer to 1 is dropped.
    const quint64 mine = ++m_started;
    QList<QJsonObject> answer;
    try {
        answer = co_await m_client->permissions();
    } catch (const EngineException &) {
        // self comes first because the panel may have gone during the wait. Once rows exist, a
        // failure changes nothing on screen.
        if (self && !m_rows)
            m_firstLoad->failed(); // the engine may not be up yet
        co_return;
    }
    if (!self)
        co_return;
    // An older answer that arrives after a newer one was applied is dropped.
    if (mine <= m_applied)
        co_return;
    m_applied = mine;
    m_firstLoad->loaded();
    QList<QJsonObject> rows;
    for (const QJsonObject &row : answer)
        if (!m_keys || m_keys->contains(field(row, QStringLiteral("key"))))
            rows << row;
    // Taken before m_rows is replaced. The first answer has nothing to be compared with, so
    // m_onChanged is not called for it.
    const std::optional<QString> before = m_rows ? std::optional<QString>(signature(*m_rows)) : std::nullopt;
    m_rows = rows;
    redraw();
    emit loaded();
    if (before && *before != signature(rows) && m_onChanged) {
        // Called through a local copy, so the function object survives even if the callback
        // destroys the panel.
        auto changed = m_onChanged;
        changed();
    }
}

// row is a copy because the coroutine uses it after its wait. After a successful request
// startReloads() polls for the new state. If the engine cannot ask, or asking fails, the settings
// page opens without polling; the list is loaded again when the application next becomes active.
QCoro::Task<> PermissionsPanel::turnOn(QJsonObject row)
{
    QPointer<PermissionsPanel> self(this);
    if (canAsk(row) && m_client) {
        try {
            co_await m_client->askPermission(field(row, QStringLiteral("key")));
            if (!self)
                co_return;
            startReloads();
            co_return;
        } catch (const EngineException &) {
            // The engine cannot ask: the settings page instead.
        }
        if (!self)
            co_return;
    }
    co_await openUrl(field(row, QStringLiteral("settings_url")));
}

void PermissionsPanel::setReloadInterval(int ms)
{
    m_reload->setInterval(std::max(1, ms));
}

bool PermissionsPanel::reloading() const
{
    return m_reload->isActive();
}

// A second call while reloads are running sets the count back to 0, so a full series follows the
// latest request.
void PermissionsPanel::startReloads()
{
    m_reload->stop();
    m_ticks = 0;
    m_reload->start();
}

QList<QJsonObject> PermissionsPanel::shownRows() const
{
    QList<QJsonObject> out;
    if (!m_rows)
        return out;
    // In the slim form a row is left out just for the exact status "allowed", so an unknown status
    // is listed too.
    for (const QJsonObject &row : *m_rows)
        if (!m_slim || field(row, QStringLiteral("status")) != QLatin1String("allowed"))
            out << row;
    return out;
}

QList<QPushButton *> PermissionsPanel::buttons() const
{
    return m_content ? m_content->findChildren<QPushButton *>() : QList<QPushButton *>();
}

bool PermissionsPanel::entering() const
{
    return m_entry->running();
}

QPushButton *PermissionsPanel::actionButton(const QJsonObject &row, QWidget *parent)
{
    auto *button = new QPushButton(canAsk(row) ? QStringLiteral("Turn on") : QStringLiteral("Open Settings"), parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFont(AppTheme::body(13, 600));
    styleTonal(button, this);
    // A reload can replace the rows while the action runs, which deletes this button; the guarded
    // pointer then turns null instead of dangling.
    QPointer<QPushButton> guard(button);
    connect(button, &QPushButton::clicked, this, [this, row, guard] {
        // The button is busy while the action runs, and ready again however it ends.
        if (guard)
            guard->setEnabled(false);
        // The lambda captures nothing and takes its data as parameters: a coroutine copies
        // parameters into its frame but reaches captures through the lambda object, which is gone
        // once the click handler returns.
        auto action = [](QPointer<PermissionsPanel> panel, QJsonObject row, QPointer<QPushButton> button)
            -> QCoro::Task<> {
            struct Ready
            {
                QPointer<QPushButton> button;
                // Runs however the coroutine ends, by return or by exception, so a failed action
                // does not leave the button disabled.
                ~Ready()
                {
                    if (button)
                        button->setEnabled(true);
                }
            } ready{button};
            if (panel)
                co_await panel->turnOn(row);
        };
        runInBackground(action(this, row, guard), QStringLiteral("permissions"));
    });
    return button;
}

QWidget *PermissionsPanel::buildSlim(const QList<QJsonObject> &rows)
{
    const ShieldColors &c = ShieldColors::of(this);
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("permissionsBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#permissionsBox { background: %1; border: 1px solid %2; border-radius: 14px; }")
                           .arg(kit::faded(c.warning, 0.1).name(QColor::HexArgb),
                                kit::faded(c.warning, 0.3).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 8, 8, 8);
    column->setSpacing(4);
    for (const QJsonObject &row : rows) {
        auto *line = new QWidget(box);
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        h->addWidget(glyphLabel(QStringLiteral("error_outline_rounded"), 20, c.warning, line));
        const QString status = field(row, QStringLiteral("status"));
        const QString why = field(row, QStringLiteral("why"));
        const QString rest = status == QLatin1String("off")
                                 ? QStringLiteral("  \u00b7  switched off for every app")
                                 : QStringLiteral("  \u00b7  ") + shortWhy(why);
        auto *text = new SlimLine(field(row, QStringLiteral("name")) + QStringLiteral(" is off"), rest, line);
        h->addWidget(text, 1);
        h->addWidget(actionButton(row, line));
        line->setToolTip(plainTip(why));
        new RestingTip(line);
        column->addWidget(line);
    }
    return box;
}

QWidget *PermissionsPanel::buildFull(const QList<QJsonObject> &rows)
{
    const ShieldColors &c = ShieldColors::of(this);
    const QColor text = AppTheme::of(this).onSurface;
    auto *list = new QWidget(this);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const QJsonObject &row : rows) {
        const QString status = field(row, QStringLiteral("status"));
        const bool allowed = status == QLatin1String("allowed");
        QString badge = QStringLiteral("Not set up yet");
        QColor colour = c.muted;
        if (allowed) {
            badge = QStringLiteral("On");
            colour = c.success;
        } else if (status == QLatin1String("off")) {
            badge = QStringLiteral("Off for this computer");
            colour = c.warning;
        } else if (status == QLatin1String("denied")) {
            badge = QStringLiteral("Off");
            colour = c.warning;
        }
        auto *line = new QWidget(list);
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 6, 0, 6);
        h->setSpacing(0);
        h->addWidget(glyphLabel(allowed ? QStringLiteral("check_circle_rounded") : QStringLiteral("error_outline_rounded"),
                                22, colour, line),
                     0, Qt::AlignTop);
        h->addSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        auto *name = new TextBlock(field(row, QStringLiteral("name")), line);
        name->setFont(AppTheme::body(14, 600));
        name->setColor(text);
        name->setObjectName(QStringLiteral("permissionName"));
        auto *badgeLabel = new QLabel(badge, line);
        badgeLabel->setTextFormat(Qt::PlainText);
        badgeLabel->setObjectName(QStringLiteral("permissionBadge"));
        badgeLabel->setFont(AppTheme::body(12, 700));
        badgeLabel->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb)));
        head->addWidget(name, 0, Qt::AlignVCenter);
        head->addWidget(badgeLabel, 0, Qt::AlignVCenter);
        head->addStretch(1);
        texts->addLayout(head);
        texts->addSpacing(2);
        auto *why = new TextBlock(field(row, QStringLiteral("why")), line);
        why->setFont(AppTheme::body(12.5));
        why->setColor(c.muted);
        why->setObjectName(QStringLiteral("permissionWhy"));
        texts->addWidget(why);
        if (!allowed && !canAsk(row)) {
            auto *hint = new TextBlock(status == QLatin1String("off")
                                           ? QStringLiteral("It's switched off for every app. Turn it on in Settings, "
                                                            "then come back.")
                                           : QStringLiteral("Switch Vantel Antivirus on there, then come back."),
                                       line);
            QFont italic = AppTheme::body(12);
            italic.setItalic(true);
            hint->setFont(italic);
            hint->setColor(c.muted);
            hint->setObjectName(QStringLiteral("permissionHint"));
            texts->addWidget(hint);
        }
        h->addLayout(texts, 1);
        if (!allowed) {
            h->addSpacing(12);
            h->addWidget(actionButton(row, line), 0, Qt::AlignTop);
        }
        column->addWidget(line);
    }
    return list;
}

void PermissionsPanel::redraw()
{
    // Whole rows are compared, not signatures, so a new "why" is redrawn although m_onChanged
    // stays quiet. Skipping an equal list keeps the buttons, with their focus and busy state,
    // through the timed reloads.
    const QList<QJsonObject> rows = shownRows();
    if (m_hasDrawn && rows == m_drawn && m_content)
        return;
    const bool hadBox = m_content != nullptr;
    m_drawn = rows;
    m_hasDrawn = true;
    if (m_content) {
        // Hidden at once because deleteLater() acts only later, and old and new rows would overlap
        // until then. A direct delete could destroy a button that is still handling an event.
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    if (!rows.isEmpty()) {
        m_content = m_slim ? buildSlim(rows) : buildFull(rows);
        m_content->show();
        // The slim box enters each time it comes into being.
        if (m_slim && !hadBox)
            m_entry->start();
    }
    updateGeometry();
    place();
}

void PermissionsPanel::place()
{
    if (!m_content)
        return;
    const int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(width())
                                                 : m_content->sizeHint().height();
    double shift = 0;
    if (m_slim) {
        const double v = m_entry->value();
        // The box slides down 8 pixels as it fades in: at a value of 0.5 it sits 4 pixels above
        // its final place, at half opacity.
        shift = -(1 - v) * 8;
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_content->graphicsEffect());
        // The effect is kept just for values below 1, since it makes the box draw through an
        // offscreen pixmap.
        if (v < 1) {
            if (!effect) {
                effect = new QGraphicsOpacityEffect(m_content);
                m_content->setGraphicsEffect(effect);
            }
            effect->setOpacity(v);
        } else if (effect) {
            m_content->setGraphicsEffect(nullptr);
        }
    }
    m_content->setGeometry(0, int(std::lround(shift)), width(), std::max(0, h));
}

int PermissionsPanel::heightForWidth(int width) const
{
    if (!m_content)
        return 0;
    const int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
    // The slim box leaves 14 pixels free below it. The gap belongs to the panel's height, so it
    // vanishes along with the box.
    return h + (m_slim ? 14 : 0);
}

QSize PermissionsPanel::sizeHint() const
{
    if (!m_content)
        return {0, 0};
    const QSize s = m_content->sizeHint();
    return {s.width(), heightForWidth(std::max(s.width(), 200))};
}

QSize PermissionsPanel::minimumSizeHint() const
{
    if (!m_content)
        return {0, 0};
    return {0, heightForWidth(400)};
}

void PermissionsPanel::resizeEvent(QResizeEvent *)
{
    place();
}

bool PermissionsPanel::event(QEvent *event)
{
    // The content is placed by hand, so Qt posts a LayoutRequest here when its size hint changes;
    // without this the panel would keep its old height.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void PermissionsPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange && m_hasDrawn) {
        // Colours come from the theme in force: draw the rows again.
        m_hasDrawn = false;
        const bool slimBox = m_content != nullptr;
        redraw();
        // The rebuilt box does not enter again, since redraw() found the old one in place; an
        // entry still under way is ended here.
        if (slimBox)
            m_entry->finish();
    }
    QWidget::changeEvent(event);
}

} // namespace vantel
