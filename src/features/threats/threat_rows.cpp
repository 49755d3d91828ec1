/*
 * Turns JSON records of threats, trusted files, blocked events and past decisions into the
 * sentences, labels and colours the user reads, and builds the widgets that show them. The free
 * functions hold no state and accept records with missing fields; the widgets call them instead of
 * composing text themselves. A ThreatRow keeps the last record it was given and redraws from it in
 * setThreat. Clicks leave the row only through the callbacks in its Actions, and the result comes
 * back through setThreat, setChosen, setBusy, setRunning and setUnfolded. When both apply, setBusy
 * has to run before setRunning.
 */
#include "features/threats/threat_rows.h"
#include "kit/widgets/focus_visible.h"

#include "core/format/format.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"

#include <QAction>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace vantel::threats {

using cards::ActionButton;
using cards::Glyph;
using cards::Ink;
using cards::Text;

namespace {

// A missing key and a value of another type both give an empty string, so a number stored under
// the key is not converted to text.
QString textOf(const QJsonObject &map, const QString &key)
{
    const QJsonValue v = map.value(key);
    return v.isString() ? v.toString() : QString();
}

// Anything that is not an object becomes an empty one, so nested lookups such as result, then
// explanation, can be chained without testing each level.
QJsonObject mapOf(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

QColor inkAt(const QWidget *w, Ink ink, double opacity)
{
    return withOpacity(cards::inkColor(w, ink), opacity);
}

} // namespace

// ---- Texts ----

QString fileName(const QString &path)
{
    // Both separators count, whatever the platform, and the later one wins: "C:\dir/a.exe" gives
    // "a.exe". lastIndexOf returns -1 for an absent separator, so the cut is negative only when
    // neither occurs, and then the whole path is the name.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

// Returns the folder without its trailing separator, except for a file directly under the root,
// where dropping it would leave nothing: "/a" gives "/", while "/home/a" gives "/home". A bare
// file name has no folder and gives an empty string.
QString folderOf(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (cut < 0)
        return QString();
    if (cut == 0)
        return path.left(1) == QLatin1String("\\") ? QStringLiteral("\\") : QStringLiteral("/");
    return path.left(cut);
}

bool isRootFolder(const QString &folder)
{
    // The trailing slash is optional because folderOf cuts it off: "C:\a.exe" yields "C:", which
    // has to count as a root just like "C:\" and "C:/". "C:\Users" does not match. The expression
    // is static, so it is built once.
    static const QRegularExpression driveRoot(QStringLiteral("^[A-Za-z]:[\\\\/]?$"));
    // An unknown folder counts as a root too, so a caller that refuses roots also refuses a path
    // without any folder.
    return folder.isEmpty() || folder == QLatin1String("/") || folder == QLatin1String("\\") ||
           driveRoot.match(folder).hasMatch();
}

// Gives day/month and the clock time, without leading zeros in the date and without a year: 5
// March starts with "5/3 ". A value that is no string or does not parse gives an empty string, so
// callers can append the result unchecked.
QString when(const QJsonValue &value)
{
    if (!value.isString())
        return QString();
    const std::optional<QDateTime> time = cards::engineTime(value.toString());
    if (!time)
        return QString();
    return QStringLiteral("%1/%2 %3").arg(time->date().day()).arg(time->date().month()).arg(clock(*time));
}

// Only the exact verdict "malicious" is dangerous. Every other value, a missing verdict included,
// is worded and coloured as suspicious by the callers here.
bool isDangerous(const QJsonObject &threat)
{
    return textOf(threat, QStringLiteral("verdict")) == QLatin1String("malicious");
}

// Prefers the sentence stored under result, explanation. Without one it builds a line from the
// verdict and the name, for example "Suspicious: unknown threat" for a record that has neither a
// malicious verdict nor a name.
QString explanation(const QJsonObject &threat)
{
    const QJsonObject why =
        mapOf(mapOf(threat.value(QStringLiteral("result"))).value(QStringLiteral("explanation")));
    const QJsonValue sentence = why.value(QStringLiteral("sentence"));
    if (sentence.isString())
        return sentence.toString();
    const QJsonValue name = threat.value(QStringLiteral("name"));
    const QString shown = name.isString() ? name.toString() : QStringLiteral("unknown threat");
    return (isDangerous(threat) ? QStringLiteral("Dangerous: ") : QStringLiteral("Suspicious: ")) + shown;
}

// Builds the label and value pairs in display order: the name, one line for each detection, the
// fingerprint if there is one, and when and how it was found. An absent detections list converts
// to an empty array and adds no lines.
QList<QPair<QString, QString>> detailLines(const QJsonObject &threat)
{
    QList<QPair<QString, QString>> lines;
    const QJsonValue name = threat.value(QStringLiteral("name"));
    lines.append({QStringLiteral("Detected as"), name.isString() ? name.toString() : QStringLiteral("-")});
    const QJsonArray detections =
        mapOf(threat.value(QStringLiteral("result"))).value(QStringLiteral("detections")).toArray();
    for (const QJsonValue &d : detections) {
        const QJsonObject det = mapOf(d);
        lines.append({QStringLiteral("Found by ") + textOf(det, QStringLiteral("engine")),
                      textOf(det, QStringLiteral("name")) + QStringLiteral(": ") +
                          textOf(det, QStringLiteral("detail"))});
    }
    if (threat.value(QStringLiteral("sha256")).isString())
        lines.append({QStringLiteral("Fingerprint (SHA-256)"), textOf(threat, QStringLiteral("sha256"))});
    const QString source = textOf(threat, QStringLiteral("source"));
    // The source "realtime" has its own wording; any other source is put into the scan phrase, so
    // "quick" would read "by a quick scan".
    lines.append({QStringLiteral("Found"),
                  when(threat.value(QStringLiteral("found_at"))) +
                      (source == QLatin1String("realtime") ? QStringLiteral(" by real-time protection")
                                                           : QStringLiteral(" by a %1 scan").arg(source))});
    return lines;
}

QString trustedTitle(const QJsonObject &entry)
{
    // A trusted entry is identified by its hash and may list several paths. The first path names
    // the row; without paths, the first 12 characters of the hash stand in for a name.
    const QJsonArray paths = entry.value(QStringLiteral("paths")).toArray();
    if (!paths.isEmpty())
        return fileName(paths.first().toString());
    return textOf(entry, QStringLiteral("sha256")).left(12) + QStringLiteral("…");
}

QString trustedLine(const QJsonObject &entry)
{
    const QJsonArray paths = entry.value(QStringLiteral("paths")).toArray();
    QStringList parts;
    if (!paths.isEmpty())
        parts << paths.first().toString();
    // The first path is already written out, so only the rest are counted: three paths give "+2
    // more copies".
    if (paths.size() >= 2)
        parts << QStringLiteral("+%1 more copies").arg(paths.size() - 1);
    parts << QStringLiteral("trusted ") + when(entry.value(QStringLiteral("added_at")));
    return parts.join(QStringLiteral(" · "));
}

QString blockedTitle(const Blocked &b)
{
    // Two different kinds are tested here: b.kind tells credential events from the others, and the
    // entry's own "kind" field singles out the staged copies among them. blockedTip branches the
    // same way and has to stay in step.
    if (b.kind == QLatin1String("credential")) {
        if (textOf(b.entry, QStringLiteral("kind")) == QLatin1String("staged"))
            return QStringLiteral("Copy of saved passwords deleted");
        // Both texts go into a single arg call, which fills the two places in one pass. With
        // chained calls, a process name containing "%2" would be taken for a placeholder and
        // replaced by the product.
        return QStringLiteral("%1 tried to read %2 passwords")
            .arg(textOf(b.entry, QStringLiteral("process")), textOf(b.entry, QStringLiteral("product")));
    }
    return textOf(b.entry, QStringLiteral("title"));
}

QString blockedTip(const Blocked &b)
{
    if (b.kind == QLatin1String("credential")) {
        if (textOf(b.entry, QStringLiteral("kind")) == QLatin1String("staged"))
            return textOf(b.entry, QStringLiteral("path"));
        return textOf(b.entry, QStringLiteral("exe"));
    }
    return textOf(b.entry, QStringLiteral("process")) + QStringLiteral(": ") +
           textOf(b.entry, QStringLiteral("why"));
}

// Maps the action to the word shown for it. An unknown or empty action falls through to
// "Reported", so a new action needs its own case here, and one in blockedInk if it should not
// appear in the success colour.
QString blockedState(const QString &action)
{
    if (action == QLatin1String("paused"))
        return QStringLiteral("Waiting for you");
    if (action == QLatin1String("stopped"))
        return QStringLiteral("Stopped");
    if (action == QLatin1String("deleted"))
        return QStringLiteral("Deleted");
    if (action == QLatin1String("removed"))
        return QStringLiteral("Removed");
    if (action == QLatin1String("allowed"))
        return QStringLiteral("Allowed");
    return QStringLiteral("Reported");
}

Ink blockedInk(const QString &action)
{
    if (action == QLatin1String("allowed"))
        return Ink::Muted;
    if (action == QLatin1String("paused"))
        return Ink::Warning;
    return Ink::Success;
}

QString blockedLine(const Blocked &b)
{
    return blockedState(textOf(b.entry, QStringLiteral("action"))) + QStringLiteral(" · ") +
           when(b.entry.value(QStringLiteral("at")));
}

// Gives the label, colour and icon for a status together, so they can't drift apart. Any status
// not listed, an empty one included, is shown as a file that is no longer there.
HistoryLook historyLook(const QString &status)
{
    if (status == QLatin1String("quarantined"))
        return {QStringLiteral("In quarantine"), Ink::Success, QStringLiteral("lock_outline_rounded")};
    if (status == QLatin1String("deleted"))
        return {QStringLiteral("Deleted"), Ink::Success, QStringLiteral("delete_outline_rounded")};
    if (status == QLatin1String("allowed"))
        return {QStringLiteral("Trusted by you"), Ink::Accent, QStringLiteral("verified_outlined")};
    if (status == QLatin1String("ignored"))
        return {QStringLiteral("Ignored"), Ink::Muted, QStringLiteral("visibility_off_outlined")};
    if (status == QLatin1String("resolved"))
        return {QStringLiteral("No longer a threat"), Ink::Success,
                QStringLiteral("check_circle_outline_rounded")};
    return {QStringLiteral("File no longer there"), Ink::Muted,
            QStringLiteral("remove_circle_outline_rounded")};
}

QString historyLine(const QJsonObject &entry)
{
    const QJsonValue handled = entry.value(QStringLiteral("handled_at"));
    // A missing key reads as undefined and an explicit null as null; both mean there is no
    // handling time, and the time of discovery is shown instead.
    const QJsonValue at =
        handled.isUndefined() || handled.isNull() ? entry.value(QStringLiteral("found_at")) : handled;
    return historyLook(textOf(entry, QStringLiteral("status"))).label + QStringLiteral(" · ") + when(at);
}

// r counts the items that are no longer threats and s those that still are. With r = 2 and s = 3
// the text is "2 no longer are threats. 3 still need your decision."; the second sentence is
// dropped when s is below 1.
QString recheckMessage(qint64 r, qint64 s)
{
    if (r < 1)
        return s == 1 ? QStringLiteral("Checked again: it is still a threat.")
                      : QStringLiteral("Checked again: all %1 are still threats.").arg(s);
    QString message = r == 1 ? QStringLiteral("1 no longer is a threat. ")
                             : QStringLiteral("%1 no longer are threats. ").arg(r);
    if (s >= 1)
        message += QStringLiteral("%1 still need your decision.").arg(s);
    return message;
}

// The actions are the same strings the row's buttons and menu send: quarantine, delete, allow and
// ignore. The last line serves as the default, so any other string is reported as ignored.
QString appliedMessage(const QString &action, int n)
{
    if (action == QLatin1String("quarantine"))
        return n == 1
                   ? QStringLiteral("1 threat is locked away in Quarantine. You can restore from there.")
                   : QStringLiteral("%1 threats are locked away in Quarantine. You can restore from there.")
                         .arg(n);
    if (action == QLatin1String("delete"))
        return QStringLiteral("%1 deleted.").arg(n);
    if (action == QLatin1String("allow"))
        return n == 1 ? QStringLiteral("Vantel won't warn about it again.")
                      : QStringLiteral("Vantel won't warn about them again.");
    return QStringLiteral("%1 ignored for now.").arg(n);
}

std::optional<QString> appliedTitle(const QString &action)
{
    if (action == QLatin1String("quarantine"))
        return QStringLiteral("Fixed");
    return std::nullopt;
}

// Returns the question to ask before an action, or nothing when it can go ahead unasked, as
// quarantine does. Only deletion sets the last value to true. The label is inserted as given,
// while count merely chooses between singular and plural wording.
std::optional<Question> applyQuestion(const QString &action, int count, const QString &label)
{
    const bool one = count == 1;
    if (action == QLatin1String("delete"))
        return Question{QStringLiteral("Delete %1?").arg(label),
                        QStringLiteral("Deleted for good. Quarantine is safer if you might need it again."),
                        QStringLiteral("Delete"), true};
    if (action == QLatin1String("allow"))
        return Question{
            QStringLiteral("Trust %1?").arg(label),
            QStringLiteral("Vantel stops warning about %1. Only do this if you know where it came from.")
                .arg(one ? QStringLiteral("this exact file") : QStringLiteral("these exact files")),
            QStringLiteral("Trust"), false};
    if (action == QLatin1String("ignore"))
        return Question{
            QStringLiteral("Ignore %1?").arg(label),
            QStringLiteral("Hidden from this list for now. If a later scan finds %1 again, Vantel will ask "
                           "again.")
                .arg(one ? QStringLiteral("it") : QStringLiteral("them")),
            QStringLiteral("Ignore"), false};
    return std::nullopt;
}

// In a menu text a single & marks the next letter as a shortcut and is not shown. Doubling it
// keeps a name such as "A&B" readable as it is.
QString menuText(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return out;
}

// ---- VerdictPill ----

VerdictPill::VerdictPill(QWidget *parent) : QWidget(parent)
{
    setFont(AppTheme::body(10.5, 800));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void VerdictPill::setVerdict(const QString &text, Ink ink)
{
    m_text = text;
    m_ink = ink;
    setAccessibleName(text);
    // The size policy is fixed, so the size hint decides the width. The layout must be told that
    // the hint changed, or a longer text would be painted into the old width.
    updateGeometry();
    update();
}

QSize VerdictPill::sizeHint() const
{
    // Measures with the same font that paintEvent sets; the two must agree for the text to fit.
    // The 18 extra pixels leave 9 on each side for the rounded ends.
    const QFontMetrics m(font());
    return QSize(m.horizontalAdvance(m_text) + 18, 20);
}

void VerdictPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the antialiased edge inside the widget. At a height of 20 the
    // shape is 19 high, and the radius of 9.5 makes both ends full half circles.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(inkAt(this, m_ink, 0.14));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(cards::inkColor(this, m_ink));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

// ---- StatChip ----

StatChip::StatChip(const QString &icon, Ink ink, QWidget *parent) : QWidget(parent), m_ink(ink)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 14, 6);
    row->setSpacing(6);
    row->addWidget(new Glyph(icon, 16, ink), 0, Qt::AlignVCenter);
    m_value = new Text(QString(), 13, 800, ink);
    m_value->setWrap(false);
    m_label = new Text(QString(), 13, 500, Ink::OnSurface);
    m_label->setWrap(false);
    row->addWidget(m_value, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatChip::setValue(int value, const QString &label)
{
    m_value->setText(QString::number(value));
    m_label->setText(label);
    // text() reads the two labels back, so they have to be set before the accessible name is taken
    // from it.
    setAccessibleName(text());
    updateGeometry();
}

QString StatChip::text() const
{
    return m_value->text() + QLatin1Char(' ') + m_label->text();
}

void StatChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(inkAt(this, m_ink, 0.12));
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

// ---- ThreatRow ----

namespace {
// Comes to 68 pixels and indents both the details and the buttons. It repeats the icon size and
// the spacing of the top row, so a change to either there has to be made here too.
constexpr int kTextIndent = 20 + 12 + 24 + 12; // tick box, gap, verdict icon, gap
} // namespace

ThreatRow::ThreatRow(const QJsonObject &threat, Actions actions, QWidget *parent)
    : GlassPanel(nullptr, QMargins(18, 16, 18, 14), parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("threatRow"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    m_tick = new TickBox(QStringLiteral("Choose this threat"));
    connect(m_tick, &TickBox::tapped, this, [this] {
        // Asks for the opposite of the state shown at the tap: true unless the box is checked.
        // Within this class only setChosen sets the box, so the owner has to call it to confirm
        // the choice.
        if (m_actions.choose)
            m_actions.choose(m_tick->checkState() != Qt::Checked);
    });
    top->addWidget(m_tick, 0, Qt::AlignTop);
    m_icon = new Glyph(QStringLiteral("gpp_bad_rounded"), 24, Ink::Danger);
    top->addWidget(m_icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(10);
    m_name = new Text(QString(), 15, 700);
    m_name->setObjectName(QStringLiteral("threatName"));
    m_name->setOneLine();
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_name->setMinimumWidth(40);
    nameLine->addWidget(m_name, 0, Qt::AlignVCenter);
    m_pill = new VerdictPill;
    nameLine->addWidget(m_pill, 0, Qt::AlignVCenter);
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    m_explanation = new Text(QString(), 13.5, 400);
    m_explanation->setObjectName(QStringLiteral("threatExplanation"));
    m_explanation->setLineHeight(1.35);
    texts->addWidget(m_explanation);
    m_path = new Text(QString(), 12, 400, Ink::Muted);
    m_path->setObjectName(QStringLiteral("threatPath"));
    m_path->setOneLine();
    texts->addWidget(m_path);

    m_detailsBox = new QWidget;
    m_detailsGrid = new QGridLayout(m_detailsBox);
    // The label column starts where the row's texts do, under the name, like the buttons below.
    m_detailsGrid->setContentsMargins(kTextIndent, 12, 0, 2);
    m_detailsGrid->setHorizontalSpacing(12);
    m_detailsGrid->setVerticalSpacing(6);
    m_detailsGrid->setColumnMinimumWidth(0, 160);
    m_detailsGrid->setColumnStretch(1, 1);
    // Hidden explicitly, because a child that was never hidden would appear together with its
    // parent. setUnfolded later reads this flag back.
    m_detailsBox->hide();
    top->addLayout(texts, 1);
    column->addLayout(top);
    // Below the texts and the icons, so the values have the card's whole width less the label column.
    column->addWidget(m_detailsBox);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(kTextIndent, 12, 0, 0);
    buttons->setSpacing(6);
    // Makes the click handler for one action. Each handler holds its own copy of the action
    // string, so it outlives this local lambda. The callback is tested at the click, since calling
    // an empty std::function throws.
    auto act = [this](const QString &action) {
        return [this, action] {
            if (m_actions.apply)
                m_actions.apply(action);
        };
    };
    m_fix = new ActionButton(QStringLiteral("Fix"), QStringLiteral("healing_rounded"),
                             ActionButton::Style::Tonal, act(QStringLiteral("quarantine")));
    m_fix->setInk(Ink::Danger);
    m_ignore = new ActionButton(QStringLiteral("Ignore"), QStringLiteral("visibility_off_rounded"),
                                ActionButton::Style::Text, act(QStringLiteral("ignore")));
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("safeMenu"));
    // The handler goes through this and reads m_safe only at the click; when the lambda is
    // created, the button it is being passed to has not been assigned yet. The menu opens at the
    // button's lower left corner.
    m_safe = new ActionButton(QStringLiteral("It's safe"), QStringLiteral("verified_user_outlined"),
                              ActionButton::Style::Text,
                              [this] { m_menu->popup(m_safe->mapToGlobal(QPoint(0, m_safe->height()))); });
    m_safe->setToolTip(QStringLiteral("Mark as safe"));
    m_delete = new ActionButton(QStringLiteral("Delete"), QStringLiteral("delete_outline_rounded"),
                                ActionButton::Style::Text, act(QStringLiteral("delete")));
    m_delete->setInk(Ink::Danger);
    m_details = new ActionButton(QStringLiteral("Details"), QStringLiteral("expand_more_rounded"),
                                 ActionButton::Style::Text, [this] {
                                     if (m_actions.toggleDetails)
                                         m_actions.toggleDetails();
                                 });
    for (ActionButton *b : {m_fix, m_ignore, m_safe, m_delete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_details);
    column->addLayout(buttons);
    setChild(content);
    // Has to stay last: it writes into the icon, name, pill, menu and details grid, all of which
    // must exist by now. The icon and empty texts given above are only placeholders until this
    // call.
    setThreat(threat);
}

QString ThreatRow::id() const
{
    return textOf(m_threat, QStringLiteral("id"));
}

void ThreatRow::setThreat(const QJsonObject &threat)
{
    // An empty stored record means nothing was shown yet. Without this test, a first call with an
    // empty object would equal the stored one and return, leaving the placeholders in place.
    const bool first = m_threat.isEmpty();
    // An unchanged record stops here, so repeated updates don't rebuild the menu and the detail
    // widgets, which would lose any text the user has selected in them.
    if (!first && threat == m_threat)
        return;
    m_threat = threat;
    const bool danger = isDangerous(threat);
    const QString path = textOf(threat, QStringLiteral("path"));
    m_icon->setIcon(danger ? QStringLiteral("gpp_bad_rounded") : QStringLiteral("gpp_maybe_rounded"));
    m_icon->setInk(danger ? Ink::Danger : Ink::Warning);
    m_name->setTextAndTip(fileName(path));
    m_pill->setVerdict(danger ? QStringLiteral("DANGEROUS") : QStringLiteral("SUSPICIOUS"),
                       danger ? Ink::Danger : Ink::Warning);
    m_explanation->setText(explanation(threat));
    m_path->setTextAndTip(path);
    m_tick->setAccessibleName(QStringLiteral("Choose ") + fileName(path));
    fillMenu();
    fillDetails();
}

void ThreatRow::fillMenu()
{
    // Clearing deletes the actions the menu owns, and their connections go with them, so refilling
    // for a new record does not leave old handlers behind.
    m_menu->clear();
    QAction *trust = m_menu->addAction(QStringLiteral("Trust this exact file"));
    trust->setObjectName(QStringLiteral("trustFile"));
    connect(trust, &QAction::triggered, this, [this] {
        if (m_actions.apply)
            m_actions.apply(QStringLiteral("allow"));
    });
    // Excluding the root would switch scanning off for the whole disk: not offered.
    if (!isRootFolder(folderOf(textOf(m_threat, QStringLiteral("path"))))) {
        QAction *folder = m_menu->addAction(QStringLiteral("Exclude its folder"));
        folder->setObjectName(QStringLiteral("excludeFolder"));
        connect(folder, &QAction::triggered, this, [this] {
            if (m_actions.exclude)
                m_actions.exclude(QStringLiteral("folder"));
        });
    }
    // The name is both the text of this entry and what tells the user which threat would be
    // silenced, so a record without one gets no such entry.
    const QJsonValue name = m_threat.value(QStringLiteral("name"));
    if (name.isString()) {
        QAction *never =
            m_menu->addAction(menuText(QStringLiteral("Never report \"%1\"").arg(name.toString())));
        never->setObjectName(QStringLiteral("excludeThreat"));
        connect(never, &QAction::triggered, this, [this] {
            if (m_actions.exclude)
                m_actions.exclude(QStringLiteral("threat"));
        });
    }
}

void ThreatRow::fillDetails()
{
    // takeAt only detaches the layout item; the widget would remain a child of the box and stay on
    // screen, so both are deleted. It returns null once the grid is empty, which ends the loop.
    while (QLayoutItem *item = m_detailsGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int row = 0;
    for (const auto &[label, value] : detailLines(m_threat)) {
        auto *l = new cards::SelectableText(label, 12.5, Ink::Muted);
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        // Matches the column's minimum width of 160 set in the constructor, so the values line up
        // from row to row.
        l->setFixedWidth(160);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto *v = new cards::SelectableText(value, 12.5, Ink::OnSurface);
        v->setObjectName(QStringLiteral("detailValue"));
        v->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Compares with the exact label written by detailLines. If that wording changes, this has
        // to change with it, or the hash loses its fixed-width font.
        if (label == QLatin1String("Fingerprint (SHA-256)")) {
            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            mono.setPixelSize(11);
            v->setFont(mono);
        }
        m_detailsGrid->addWidget(l, row, 0, Qt::AlignTop);
        m_detailsGrid->addWidget(v, row, 1, Qt::AlignTop);
        ++row;
    }
}

void ThreatRow::setChosen(bool chosen)
{
    m_tick->setState(chosen ? Qt::Checked : Qt::Unchecked);
}

void ThreatRow::setBusy(bool busy)
{
    // The details button is left out on purpose of the list, so the row can still be folded and
    // unfolded while an action runs.
    for (ActionButton *b : {m_fix, m_ignore, m_safe, m_delete})
        b->setEnabled(!busy);
}

// Marks the button whose action is running and clears the mark on the other three; a string that
// matches none, such as an empty one, clears all four. "allow" belongs to the "It's safe" button,
// although it is chosen in that button's menu.
void ThreatRow::setRunning(const QString &action)
{
    m_fix->setBusy(action == QLatin1String("quarantine"), QStringLiteral("Fixing…"));
    m_ignore->setBusy(action == QLatin1String("ignore"), QStringLiteral("Ignoring…"));
    m_safe->setBusy(action == QLatin1String("allow"), QStringLiteral("Trusting…"));
    m_delete->setBusy(action == QLatin1String("delete"), QStringLiteral("Deleting…"));
    // setBusy(true) disables all four buttons, the running one too. This enables the running one
    // again, so calling the two in the other order would leave it disabled.
    for (ActionButton *b : {m_fix, m_ignore, m_safe, m_delete})
        if (b->busy())
            b->setEnabled(true);
}

void ThreatRow::setUnfolded(bool unfolded)
{
    // Tests isHidden rather than isVisible, because a box inside a row that is not on screen yet
    // is never visible, even when unfolded. The call is skipped only if both the stored state and
    // the box already agree with the request.
    if (unfolded == m_unfolded && m_detailsBox->isHidden() == !unfolded)
        return;
    m_unfolded = unfolded;
    m_detailsBox->setVisible(unfolded);
    m_details->setLabel(unfolded ? QStringLiteral("Hide details") : QStringLiteral("Details"));
    m_details->setIconName(unfolded ? QStringLiteral("expand_less_rounded")
                                    : QStringLiteral("expand_more_rounded"));
}

QString ThreatRow::nameText() const
{
    return m_name->text();
}

QString ThreatRow::explanationText() const
{
    return m_explanation->text();
}

QString ThreatRow::pathText() const
{
    return m_path->text();
}

// Reads the pairs back from the widgets, not from the record, so it reports what is really
// displayed. A folded row gives an empty list even though its grid is filled.
QList<QPair<QString, QString>> ThreatRow::shownDetails() const
{
    QList<QPair<QString, QString>> out;
    if (!m_unfolded)
        return out;
    for (int r = 0; r < m_detailsGrid->rowCount(); ++r) {
        auto *l = m_detailsGrid->itemAtPosition(r, 0);
        auto *v = m_detailsGrid->itemAtPosition(r, 1);
        // A grid layout does not lower its row count when items are taken out, so after a record
        // with fewer lines the last rows are empty and are skipped here. The casts hold because
        // fillDetails puts only SelectableText labels into the grid.
        if (l && v)
            out.append(
                {static_cast<QLabel *>(l->widget())->text(), static_cast<QLabel *>(v->widget())->text()});
    }
    return out;
}

// ---- TrustedRow ----

TrustedRow::TrustedRow(const QJsonObject &entry, std::function<void()> untrust, QWidget *parent)
    : GlassPanel(nullptr, QMargins(18, 14, 14, 14), parent)
{
    setObjectName(QStringLiteral("trustedRow"));
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new Glyph(QStringLiteral("verified_outlined"), 22, Ink::Accent), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new Text(QString(), 14, 600);
    m_title->setOneLine();
    // The texts are set once, here; the row has no setter for its entry, so a changed entry needs
    // a new row.
    m_title->setTextAndTip(trustedTitle(entry));
    m_line = new Text(QString(), 12.5, 400, Ink::Muted);
    m_line->setOneLine();
    m_line->setTextAndTip(trustedLine(entry));
    texts->addWidget(m_title);
    texts->addWidget(m_line);
    row->addLayout(texts, 1);
    m_untrust = new ActionButton(QStringLiteral("Untrust"), QStringLiteral("remove_moderator_outlined"),
                                 ActionButton::Style::Outlined, std::move(untrust));
    row->addWidget(m_untrust, 0, Qt::AlignVCenter);
    setChild(content);
}

QString TrustedRow::title() const
{
    return m_title->text();
}

QString TrustedRow::line() const
{
    return m_line->text();
}

// ---- ListLine ----

ListLine::ListLine(const QString &icon, Ink ink, const QString &title, const QString &note,
                   const QString &tip, QWidget *parent)
    : QWidget(parent), m_tip(tip)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    m_icon = new Glyph(icon, 20, ink);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_title = new Text(title, 13.5, 500);
    m_title->setWrap(false);
    m_title->setMaxLines(1);
    // Ignoring the title's size hint lets a long title shrink to the space left over, and the
    // stretch of 1 gives it all of that space. The note keeps its full width.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_title->setToolTip(tip.isEmpty() ? QString() : cards::plainTip(tip));
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    m_note = new Text(note, 12.5, 400, Ink::Muted);
    m_note->setWrap(false);
    row->addWidget(m_note, 0, Qt::AlignVCenter);
}

QString ListLine::title() const
{
    return m_title->text();
}

QString ListLine::note() const
{
    return m_note->text();
}

} // namespace vantel::threats
