/*
 * Builds the two firewall panels, a row for one custom rule and a modal form for a new rule, out
 * of JSON answers handed in from outside. Each setter stores its input and calls rebuild(), which
 * clears the body and lays out fresh widgets, so what is on show follows the stored state. Presses
 * and switches go out through the FirewallActions callbacks, and the stored answer changes only
 * when a setter is called again. Busy state is read while widgets are made, so a request that
 * starts or ends becomes visible at the next rebuild. The two questions that wait for the user run
 * as coroutines, which guard against a second start and against the panel being destroyed
 * meanwhile.
 */
#include "features/internet/firewall_panels.h"

#include "core/crash_log.h"
#include "kit/page/chip.h"
#include "kit/page/dialog_wait.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/vantel_switch.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vantel::internet {

using cards::ActionButton;
using cards::Glyph;
using cards::Ink;
using cards::Text;

namespace firewall_keys {
// The prefix keeps free text apart from the fixed keys: a rule called "add" gives "toggle:add",
// which can't be mistaken for the plain "add" key of the add-rule request.
QString setting(const QString &key)
{
    return QStringLiteral("setting:") + key;
}
QString app(const QString &path)
{
    return QStringLiteral("app:") + path;
}
// Switching and removing the same rule have separate keys, so a running toggle doesn't by itself
// disable the remove button.
QString toggleRule(const QString &name)
{
    return QStringLiteral("toggle:") + name;
}
QString removeRule(const QString &name)
{
    return QStringLiteral("remove:") + name;
}
} // namespace firewall_keys

namespace {

// Only a JSON true counts. A missing key, null, the number 1 or the text "true" all read as false,
// so an incomplete answer shows a feature as off.
bool flag(const QJsonObject &map, const char *key)
{
    return map.value(QLatin1String(key)) == QJsonValue(true);
}

// A value as text: texts as they are, other values in their text form, nothing as empty.
QString shown(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    // QString::number keeps six significant digits here, so 8080 stays "8080" but 1234567 becomes
    // "1.23457e+06".
    if (v.isDouble())
        return QString::number(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// Without a busy callback nothing counts as running, so a panel built with empty actions keeps
// working.
bool isBusy(const FirewallActions &a, const QString &key)
{
    return a.busy && a.busy(key);
}

// A 1 px line in the hairline colour.
class Hairline : public QWidget
{
public:
    // The height is fixed while the width is left to the layout. The colour is looked up at each
    // paint, so a changed theme needs only a repaint.
    Hairline() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ShieldColors::of(this).hairline);
    }
};

// A label at the left and a control at the right end of one line; when the line is too narrow for both the
// control goes under the label, still at the right end.
class FitRow : public QWidget
{
public:
    // There is no layout object here: the row places both widgets itself in resizeEvent. Taking
    // them as children makes them move and die with the row, and the height-for-width policy tells
    // the outer layout to ask heightForWidth() once it knows the width.
    FitRow(QWidget *label, QWidget *right) : m_label(label), m_right(right)
    {
        label->setParent(this);
        right->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // With a 50 by 14 label and a 200 by 30 control, one line needs 50 + 12 + 200 = 262 px. At 262
    // the height is 30; at 261 the control wraps and the height is 14 + 6 + 30 = 50.
    int heightForWidth(int width) const override
    {
        const QSize l = m_label->sizeHint(), r = m_right->sizeHint();
        return fits(width) ? std::max(l.height(), r.height()) : l.height() + 6 + r.height();
    }
    QSize sizeHint() const override
    {
        const QSize l = m_label->sizeHint(), r = m_right->sizeHint();
        return {l.width() + 12 + r.width(), std::max(l.height(), r.height())};
    }
    // Describes the stacked form, so a layout may shrink the row below the one-line width of
    // sizeHint() instead of forcing the panel wider.
    QSize minimumSizeHint() const override
    {
        const QSize l = m_label->sizeHint(), r = m_right->sizeHint();
        return {std::max(l.width(), r.width()), l.height() + 6 + r.height()};
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // On one line both widgets are centred on the taller one. Stacked, the control keeps its
        // right alignment until it is wider than the row; then it starts at 0 and is cut to the
        // row's width, so it never gets a negative x.
        const QSize l = m_label->sizeHint(), r = m_right->sizeHint();
        if (fits(width())) {
            const int h = std::max(l.height(), r.height());
            m_label->setGeometry(0, (h - l.height()) / 2, l.width(), l.height());
            m_right->setGeometry(width() - r.width(), (h - r.height()) / 2, r.width(), r.height());
        } else {
            m_label->setGeometry(0, 0, l.width(), l.height());
            m_right->setGeometry(std::max(0, width() - r.width()), l.height() + 6,
                                 std::min(width(), r.width()), r.height());
        }
    }

private:
    // Shared by heightForWidth() and resizeEvent(), so the height reserved and the placement
    // chosen agree for the same width. Changing the gap of 12 here means changing it in sizeHint()
    // too.
    bool fits(int width) const
    {
        return m_label->sizeHint().width() + 12 + m_right->sizeHint().width() <= width;
    }
    QWidget *m_label;
    QWidget *m_right;
};

// Returns the text without a parent; the layout or FitRow it is handed to takes it over. The
// spacing is absolute, adding 1.1 px between letters whatever the font size.
Text *label(const QString &text)
{
    auto *t = new Text(text, 11, 700, Ink::Muted);
    QFont f = t->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    t->setFont(f);
    t->setWrap(false);
    return t;
}

} // namespace

// ---- macOS application firewall ----

MacFirewallPanel::MacFirewallPanel(FirewallActions actions, QWidget *parent)
    : Panel(QStringLiteral("local_fire_department"), QStringLiteral("Firewall"), Ink::Danger, parent),
      m_actions(std::move(actions))
{
    // The body isn't laid out here: it stays empty until setFirewall() or setShowAll() runs the
    // first rebuild.
    setObjectName(QStringLiteral("macFirewallPanel"));
}

// Rebuilds even when the answer is unchanged, because the busy state of the controls is read only
// there. Calling it again with the same object therefore refreshes what is enabled.
void MacFirewallPanel::setFirewall(const QJsonObject &firewall)
{
    m_firewall = firewall;
    rebuild();
}

void MacFirewallPanel::setShowAll(bool showAll)
{
    m_showAll = showAll;
    rebuild();
}

// Looks the tile up by the object name rebuild() gives it, such as "tile_stealth" for "stealth".
// The result is null for an unknown key or before the first layout, and it shouldn't be kept
// across a rebuild, which makes new tiles.
VantelSwitchTile *MacFirewallPanel::tile(const QString &key) const
{
    for (VantelSwitchTile *t : findChildren<VantelSwitchTile *>(QStringLiteral("tile_") + key))
        if (livesIn(t, this))
            return t;
    return nullptr;
}

// Depends on the object name "fwAppName" set in rebuild(), so the two must change together. The
// livesIn() test filters what findChildren() returns.
QStringList MacFirewallPanel::appNames() const
{
    QStringList out;
    for (const Text *t : findChildren<Text *>(QStringLiteral("fwAppName")))
        if (livesIn(t, this))
            out << t->text();
    return out;
}

// The buttons belong to the panel and are replaced by the next rebuild, so callers use the list at
// once rather than store it.
QList<ActionButton *> MacFirewallPanel::appButtons() const
{
    QList<ActionButton *> out;
    for (ActionButton *b : findChildren<ActionButton *>(QStringLiteral("fwAppButton")))
        if (livesIn(b, this))
            out << b;
    return out;
}

// Empty until the first rebuild has made the line.
QString MacFirewallPanel::lineText() const
{
    return m_line ? m_line->text() : QString();
}

// The cleared pointer matters because the show-all button is made only for some answers; m_line
// needs no such reset, since a new line is made in every pass.
void MacFirewallPanel::rebuild()
{
    clearBody();
    m_showAllButton = nullptr;
    const bool enabled = flag(m_firewall, "enabled");
    header()->setInk(enabled ? Ink::Success : Ink::Danger);
    column()->addSpacing(8);
    m_line = mutedText(
        enabled ? QStringLiteral("macOS's firewall is on: apps and services can't be reached from "
                                 "the network unless you let them.")
                : QStringLiteral("macOS's firewall is off, so anything listening on this Mac can be "
                                 "reached from the network. Turn it on."));
    m_line->setObjectName(QStringLiteral("firewallLine"));
    column()->addWidget(m_line);
    column()->addSpacing(6);

    struct Row
    {
        const char *key;
        const char *title;
        const char *subtitle;
        const char *onText;
        const char *offText;
    };
    // The first string of each row is both the field read from the answer and the key passed to
    // onSetting, so it must match the answer's spelling. The last two are the done texts for
    // switching on and off.
    static const Row rows[] = {{"enabled", "Firewall", "Blocks connections to apps you haven't allowed",
                                "The firewall is on.", "The firewall is off."},
                               {"stealth", "Stealth mode",
                                "This Mac doesn't answer probes, so it is harder to find on a public network",
                                "Stealth mode is on.", "Stealth mode is off."},
                               {"block_all", "Block all incoming connections",
                                "For a café or airport: only what macOS itself needs gets through",
                                "All incoming connections are blocked.",
                                "Incoming connections follow your choices again."}};
    for (const Row &r : rows) {
        const QString key = QLatin1String(r.key);
        // The main switch can be changed whether the firewall is on or off, but the other two only
        // while it is on. With enabled false, "stealth" still shows its stored value yet gets no
        // change function.
        const bool changeable =
            (key == QLatin1String("enabled") || enabled) && !isBusy(m_actions, firewall_keys::setting(key));
        std::function<void(bool)> change;
        // Everything is captured by value, because the lambda outlives this loop pass. Copying r
        // is cheap: it holds only pointers to string literals, which live as long as the program.
        if (changeable && m_actions.onSetting)
            change = [on = m_actions.onSetting, key, r](bool value) {
                on(key, value, QString::fromUtf8(value ? r.onText : r.offText));
            };
        auto *tile = new VantelSwitchTile(QString::fromUtf8(r.title), QString::fromUtf8(r.subtitle),
                                          flag(m_firewall, r.key), change);
        tile->setObjectName(QStringLiteral("tile_") + key);
        tile->toggle()->setAccessibleName(QString::fromUtf8(r.title));
        column()->addWidget(tile);
    }

    // A missing or non-array "apps" value gives an empty array, so the list section is simply left
    // out.
    QList<QJsonObject> all;
    for (const QJsonValue &v : m_firewall.value(QStringLiteral("apps")).toArray())
        all << v.toObject();
    // Apps flagged as system are kept out of the short list. With 12 apps of which 9 are system, 3
    // rows show and the button says "Show all 12"; after a press all 12 show and it says "Only my
    // apps".
    QList<QJsonObject> mine;
    for (const QJsonObject &a : all)
        if (!flag(a, "system"))
            mine << a;
    const QList<QJsonObject> &list = m_showAll ? all : mine;
    if (!list.isEmpty()) {
        column()->addSpacing(10);
        auto *heading = new QHBoxLayout;
        heading->setSpacing(8);
        auto *title = new Text(QStringLiteral("Apps that may accept connections"), 14, 600);
        heading->addWidget(title, 1, Qt::AlignVCenter);
        // When no app is a system one, both lists are the same and the button would change
        // nothing, so it isn't made and showAllButton() returns null.
        if (mine.size() < all.size()) {
            m_showAllButton = new ActionButton(
                m_showAll ? QStringLiteral("Only my apps") : QStringLiteral("Show all %1").arg(all.size()),
                QString(), ActionButton::Style::Text, [this] { setShowAll(!m_showAll); });
            m_showAllButton->setObjectName(QStringLiteral("showAllApps"));
            m_showAllButton->setCompact(true);
            heading->addWidget(m_showAllButton, 0, Qt::AlignVCenter);
        }
        column()->addLayout(heading);
        for (const QJsonObject &a : list) {
            const bool allowed = flag(a, "allowed");
            const QString name = shown(a.value(QStringLiteral("name")));
            const QString path = shown(a.value(QStringLiteral("path")));
            auto *row = new QWidget;
            row->setObjectName(QStringLiteral("fwAppRow"));
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 4, 0, 4);
            h->setSpacing(12);
            h->addWidget(new Glyph(allowed ? QStringLiteral("check_circle_outline") : QStringLiteral("block"),
                                   20, allowed ? Ink::Success : Ink::Danger),
                         0, Qt::AlignVCenter);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(0);
            auto *nameText = new Text(name, 13.5, 500);
            nameText->setObjectName(QStringLiteral("fwAppName"));
            nameText->setOneLine();
            auto *pathText = new Text(path, 11.5, 400, Ink::Muted);
            pathText->setOneLine();
            texts->addWidget(nameText);
            texts->addWidget(pathText);
            h->addLayout(texts, 1);
            auto *button = new ActionButton(allowed ? QStringLiteral("Block") : QStringLiteral("Allow"),
                                            QString(), ActionButton::Style::Text);
            // The accessible name adds the app's name, as the visible label is the same "Block" or
            // "Allow" in many rows.
            button->setObjectName(QStringLiteral("fwAppButton"));
            button->setAccessibleName(button->label() + QLatin1Char(' ') + name);
            // The request asks for the opposite of the state at layout time: a row drawn as
            // allowed calls onApp with false. The path identifies the app in the busy key, so two
            // apps with the same name but different paths are disabled separately.
            if (m_actions.onApp)
                button->setOnPressed(
                    [on = m_actions.onApp, path, name, allowed] { on(path, name, !allowed); });
            // The button is disabled while the firewall is off as well as while this app's own
            // request runs; the row itself stays visible.
            button->setEnabled(enabled && !isBusy(m_actions, firewall_keys::app(path)));
            h->addWidget(button, 0, Qt::AlignVCenter);
            column()->addWidget(row);
        }
    } else if (enabled) {
        // The empty-list text appears only while the firewall is on. When it is off, nothing
        // follows the switches.
        column()->addSpacing(8);
        column()->addWidget(mutedText(QStringLiteral(
            "No apps have asked to accept connections yet. macOS asks you the first time one does.")));
    }
}

// ---- Profile firewall ----

FirewallPanel::FirewallPanel(FirewallActions actions, QWidget *parent)
    : Panel(QStringLiteral("local_fire_department"), QStringLiteral("Firewall"), Ink::Neutral, parent),
      m_actions(std::move(actions)), m_exists([](const QString &path) { return QFileInfo(path).isFile(); })
{
    // The default file check accepts only an existing regular file, so a folder's path fails it.
    // The rebuild here runs before any answer exists and therefore shows "Checking...".
    setObjectName(QStringLiteral("firewallPanel"));
    rebuild();
}

// An empty optional means the answer isn't there yet and brings back "Checking...", whatever the
// rules hold. Both values are stored before the rebuild so that it never mixes new firewall data
// with old rules.
void FirewallPanel::setFirewall(const std::optional<QJsonObject> &firewall, const QList<QJsonObject> &rules)
{
    m_firewall = firewall;
    m_rules = rules;
    rebuild();
}

// Finds chips by the object name set in rebuild(). The texts are the profile names without their
// state, which is in the colour, icon and accessible name.
QStringList FirewallPanel::chipTexts() const
{
    QStringList out;
    for (const cards::Chip *c : findChildren<cards::Chip *>(QStringLiteral("profileChip")))
        if (livesIn(c, this))
            out << c->text();
    return out;
}

// Rows are found by type, which works because RuleRow carries Q_OBJECT; without it findChildren()
// couldn't tell it from its base class.
QStringList FirewallPanel::ruleSummaries() const
{
    QStringList out;
    for (const RuleRow *r : findChildren<RuleRow *>())
        if (livesIn(r, this))
            out << r->summary();
    return out;
}

// Goes through the answer in stages and returns at the first one that ends the page: no answer,
// not supported, or no own rule group. The policy selector and the custom rules are thus built
// only when "created" is true.
void FirewallPanel::rebuild()
{
    clearBody();
    column()->addSpacing(8);
    if (!m_firewall) {
        header()->setInk(Ink::Neutral);
        column()->addWidget(new Text(QStringLiteral("Checking..."), 14));
        return;
    }
    const QJsonObject &fw = *m_firewall;
    const bool enabled = flag(fw, "enabled");
    header()->setInk(enabled ? Ink::Success : Ink::Danger);
    if (!flag(fw, "supported")) {
        column()->addWidget(mutedText(QStringLiteral("Firewall checks are available on Windows.")));
        return;
    }
    auto *line =
        mutedText(enabled ? QStringLiteral("Windows Firewall is on and blocks unwanted incoming connections.")
                          : QStringLiteral("Windows Firewall is off for some networks. Turn it on to block "
                                           "attacks."));
    line->setObjectName(QStringLiteral("firewallLine"));
    column()->addWidget(line);
    column()->addSpacing(10);
    auto *chips = new QWidget;
    auto *flow = new cards::FlowLayout(chips, 8, 8);
    // QJsonObject keeps its keys sorted, so the chips come in key order and don't jump about
    // between answers. A missing "profiles" value gives an empty row of chips.
    const QJsonObject profiles = fw.value(QStringLiteral("profiles")).toObject();
    for (auto it = profiles.begin(); it != profiles.end(); ++it) {
        const bool on = it.value() == QJsonValue(true);
        auto *chip = new cards::Chip(profileName(it.key()), on ? Ink::Success : Ink::Danger,
                                     on ? QStringLiteral("check") : QStringLiteral("close"));
        chip->setObjectName(QStringLiteral("profileChip"));
        chip->setAccessibleName(profileName(it.key()) +
                                (on ? QStringLiteral(": on") : QStringLiteral(": off")));
        flow->addWidget(chip);
    }
    column()->addWidget(chips);
    // The button exists only while the firewall is off. Its enabled state is fixed here, so it
    // needs another rebuild to become usable after the request ends.
    if (!enabled) {
        column()->addSpacing(8);
        auto *turnOn = new ActionButton(QStringLiteral("Turn on"), QString(), ActionButton::Style::Filled,
                                        m_actions.onEnable);
        turnOn->setObjectName(QStringLiteral("firewallTurnOn"));
        turnOn->setEnabled(!isBusy(m_actions, firewall_keys::enable()));
        column()->addWidget(turnOn, 0, Qt::AlignRight);
    }
    column()->addSpacing(14);
    column()->addWidget(new Hairline);
    column()->addSpacing(10);

    // A missing "vantel" object reads as empty, hence as not created, and leads to the offer to
    // create the group.
    const QJsonObject vantel = fw.value(QStringLiteral("vantel")).toObject();
    if (!flag(vantel, "created")) {
        column()->addWidget(
            mutedText(QStringLiteral("Vantel can manage its own firewall policy on top of Windows "
                                     "Firewall, with its own on/off switch you choose separately.")));
        column()->addSpacing(8);
        auto *create = new ActionButton(QStringLiteral("Create Vantel Firewall"), QString(),
                                        ActionButton::Style::Outlined, m_actions.onCreate);
        create->setObjectName(QStringLiteral("createVantelFirewall"));
        create->setEnabled(!isBusy(m_actions, firewall_keys::create()));
        column()->addWidget(create, 0, Qt::AlignRight);
        return;
    }

    // The policy: plain Windows Firewall or the own group.
    const bool active = flag(vantel, "active");
    // Read once so that both segments are enabled or disabled together.
    const bool policyBusy = isBusy(m_actions, firewall_keys::policy());
    auto *segments = new QWidget;
    segments->setObjectName(QStringLiteral("policySelector"));
    auto *seg = new QHBoxLayout(segments);
    seg->setContentsMargins(0, 0, 0, 0);
    seg->setSpacing(8);
    // Exactly one of the two values equals active, so one segment is selected. With active true,
    // "Vantel Firewall" is selected and pressing "Windows Firewall" calls onPolicy(false).
    for (const bool value : {false, true}) {
        const bool selected = value == active;
        auto *segment =
            new ActionButton(value ? QStringLiteral("Vantel Firewall") : QStringLiteral("Windows Firewall"),
                             QString(), selected ? ActionButton::Style::Tonal : ActionButton::Style::Text);
        segment->setObjectName(value ? QStringLiteral("policyVantel") : QStringLiteral("policyWindows"));
        // The other segment draws without inner room, so the selector fits a narrow panel.
        segment->setCompact(!selected);
        segment->setCheckable(true);
        segment->setChecked(selected);
        // The selected segment gets a handler that does nothing, so pressing it can't request the
        // policy already in force. An unselected one is left without a handler when the page gave
        // no callback.
        if (!selected && m_actions.onPolicy)
            segment->setOnPressed([on = m_actions.onPolicy, value] { on(value); });
        else if (selected)
            segment->setOnPressed([] {});
        segment->setEnabled(!policyBusy);
        seg->addWidget(segment);
    }
    // The press only starts the question; onDelete is called later, from confirmDelete().
    auto *remove = new ActionButton(QString(), QStringLiteral("close"), ActionButton::Style::Text,
                                    [this] { runInBackground(confirmDelete(), QStringLiteral("internet")); });
    remove->setObjectName(QStringLiteral("removeVantelFirewall"));
    remove->setCompact(true);
    remove->setIconSize(15);
    remove->setInk(Ink::Muted);
    remove->setToolTip(cards::plainTip(QStringLiteral("Remove the Vantel Firewall")));
    remove->setAccessibleName(QStringLiteral("Remove the Vantel Firewall"));
    // The second condition covers a rebuild that happens while the question is open, for example
    // when a new answer arrives: the new button is then disabled too.
    remove->setEnabled(!isBusy(m_actions, firewall_keys::remove()) && !m_confirming);
    seg->addWidget(remove);
    column()->addWidget(new FitRow(label(QStringLiteral("POLICY")), segments));
    column()->addSpacing(8);
    column()->addWidget(new Hairline);
    column()->addSpacing(10);
    column()->addWidget(label(QStringLiteral("CUSTOM RULES")));
    column()->addSpacing(8);
    if (m_rules.isEmpty()) {
        column()->addWidget(
            mutedText(QStringLiteral("None yet. Add one to block or allow a program or a port.")));
    } else {
        for (const QJsonObject &rule : m_rules)
            column()->addWidget(new RuleRow(rule, m_actions));
    }
    column()->addSpacing(6);
    auto *add = new ActionButton(QStringLiteral("Add rule"), QStringLiteral("add"), ActionButton::Style::Text,
                                 [this] { runInBackground(addRule(), QStringLiteral("internet")); });
    add->setObjectName(QStringLiteral("addRule"));
    // Disabled both while the dialog is open and while an earlier add request runs, which are
    // separate periods: the first is tracked here and the second by the page.
    add->setEnabled(!m_adding && !isBusy(m_actions, firewall_keys::add()));
    column()->addWidget(add, 0, Qt::AlignRight);
}

QCoro::Task<> FirewallPanel::confirmDelete()
{
    // The button on show isn't disabled when the question opens, so this check is what turns a
    // second call away.
    if (m_confirming)
        co_return;
    // The panel can be destroyed while the question is open. The guarded pointer lives in the
    // coroutine and becomes null then, so it must be checked before any member is touched after
    // the wait.
    QPointer<FirewallPanel> self(this);
    m_confirming = true;
    QCoro::Task<bool> asking = cards::ConfirmDialog::ask(this, removeFirewallTitle(), removeFirewallText(),
                                                         QStringLiteral("Remove"), true);
    const bool yes = co_await std::move(asking);
    if (!self)
        co_return;
    // Cleared before the rebuild, which would otherwise leave the remove button disabled. The
    // callback also comes before it, so the rebuild reads the busy state after the removal was
    // handed over.
    m_confirming = false;
    if (yes && m_actions.onDelete)
        m_actions.onDelete();
    rebuild();
}

QCoro::Task<> FirewallPanel::addRule()
{
    if (m_adding)
        co_return;
    QPointer<FirewallPanel> self(this);
    m_adding = true;
    // Draws the add button as disabled before the dialog opens, since m_adding is read only during
    // a layout.
    rebuild();
    // The dialog's parent is the window, not this panel, so it can outlive the panel. The guarded
    // pointer becomes null if the window takes the dialog down with it.
    QPointer<AddRuleDialog> dialog = new AddRuleDialog(window(), m_exists);
    co_await cards::waitForDialog(dialog);
    std::optional<NewRule> rule;
    if (dialog) {
        // The rule is copied out before the dialog is scheduled for deletion. This part comes
        // before the check of self, so the dialog is released even when the panel is gone. A
        // cancelled dialog gives an empty optional and onAdd isn't called.
        rule = dialog->rule();
        dialog->deleteLater();
    }
    if (!self)
        co_return;
    // As in confirmDelete(), the flag is cleared and the callback made before the rebuild, so the
    // add button shows the state that follows the request.
    m_adding = false;
    if (rule && m_actions.onAdd)
        m_actions.onAdd(*rule);
    rebuild();
}

// ---- Rule row ----

RuleRow::RuleRow(const QJsonObject &rule, const FirewallActions &actions, QWidget *parent) : QWidget(parent)
{
    // The rule's name is its only identity here: callbacks and busy keys use nothing else, so
    // rules with equal names would share their busy state.
    setObjectName(QStringLiteral("ruleRow"));
    const QString name = rule.value(QStringLiteral("name")).toString();
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 5, 0, 5);
    h->setSpacing(10);
    // The comparison is exact and case-sensitive; any action other than "Block" gets the allow
    // sign.
    const bool block = rule.value(QStringLiteral("action")).toString() == QLatin1String("Block");
    m_sign = new Glyph(block ? QStringLiteral("block") : QStringLiteral("check_circle_outline"), 16,
                       block ? Ink::Danger : Ink::Success);
    h->addWidget(m_sign, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *title = new Text(name, 13.5, 600);
    title->setObjectName(QStringLiteral("ruleName"));
    title->setOneLine();
    texts->addWidget(title);
    m_summary = new Text(ruleSummary(rule), 12, 400, Ink::Muted);
    m_summary->setObjectName(QStringLiteral("ruleSummary"));
    m_summary->setOneLine();
    texts->addWidget(m_summary);
    h->addLayout(texts, 1);
    // Stays empty while this rule's toggle request runs, so no second change of the same rule can
    // be sent. The actions are needed only during construction, because the lambdas copy the
    // callbacks they call.
    std::function<void(bool)> toggle;
    if (actions.onToggle && !isBusy(actions, firewall_keys::toggleRule(name)))
        toggle = [on = actions.onToggle, name](bool value) { on(name, value); };
    m_switch = new VantelSwitch(rule.value(QStringLiteral("enabled")) == QJsonValue(true), toggle);
    m_switch->setAccessibleName(name);
    h->addWidget(m_switch, 0, Qt::AlignVCenter);
    m_remove = new ActionButton(QString(), QStringLiteral("close"), ActionButton::Style::Text);
    m_remove->setObjectName(QStringLiteral("removeRule"));
    m_remove->setCompact(true);
    m_remove->setIconSize(17);
    m_remove->setInk(Ink::Muted);
    m_remove->setToolTip(cards::plainTip(QStringLiteral("Remove")));
    // The icon button has no label, so the accessible name has to say both what it does and to
    // which rule.
    m_remove->setAccessibleName(QStringLiteral("Remove ") + name);
    if (actions.onRemove)
        m_remove->setOnPressed([on = actions.onRemove, name] { on(name); });
    m_remove->setEnabled(!isBusy(actions, firewall_keys::removeRule(name)));
    h->addWidget(m_remove, 0, Qt::AlignVCenter);
}

// Returns the text as it was made from the rule by ruleSummary() at construction; a changed rule
// gets a new row.
QString RuleRow::summary() const
{
    return m_summary->text();
}

// ---- Add-rule dialog ----

namespace {
// The buddy link ties the caption to its field for keyboard shortcuts and accessibility. The
// layout comes back without a parent and must be added to another one, which then owns it and
// hands the widgets to the dialog.
QVBoxLayout *labelled(const QString &text, QWidget *field)
{
    auto *v = new QVBoxLayout;
    v->setSpacing(4);
    auto *l = new Text(text, 12.5, 500, Ink::Muted);
    l->setWrap(false);
    l->setBuddy(field);
    v->addWidget(l);
    v->addWidget(field);
    return v;
}

// Each entry pairs the text on show with the value stored as item data, so "Outgoing" on screen is
// "Outbound" in the rule. A QComboBox selects its first entry by itself, which makes the order of
// the entries the choice of defaults: Block, Outgoing and Any.
QComboBox *dropDown(const QString &name, const QList<QPair<QString, QString>> &entries)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    box->setAccessibleName(name);
    for (const auto &[label, value] : entries)
        box->addItem(label, value);
    box->setMinimumHeight(36);
    return box;
}

QLineEdit *input(const QString &name, const QString &hint)
{
    auto *f = new QLineEdit;
    f->setObjectName(name);
    f->setAccessibleName(name);
    f->setPlaceholderText(hint);
    f->setMinimumHeight(36);
    f->setFont(AppTheme::body(13.5));
    return f;
}
} // namespace

AddRuleDialog::AddRuleDialog(QWidget *parent, std::function<bool(const QString &)> exists)
    : QDialog(parent), m_exists(std::move(exists))
{
    setObjectName(QStringLiteral("addRuleDialog"));
    setWindowTitle(QStringLiteral("Add a firewall rule"));
    setModal(true);
    // A dialog is a window of its own, and windows don't inherit the parent's palette by default,
    // so it is copied by hand.
    if (parent)
        setPalette(parent->palette());
    // 380 px of content plus the left and right margins of 24 each gives 428.
    setFixedWidth(380 + 48);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);
    auto *heading = new Text(QStringLiteral("Add a firewall rule"), 18, 700);
    heading->setFont(AppTheme::brand(18, 700));
    column->addWidget(heading);

    m_name = input(QStringLiteral("Name"), QStringLiteral("Block Game"));
    column->addLayout(labelled(QStringLiteral("Name"), m_name));

    auto *pair = new QHBoxLayout;
    pair->setSpacing(10);
    m_action = dropDown(QStringLiteral("Action"), {{QStringLiteral("Block"), QStringLiteral("Block")},
                                                   {QStringLiteral("Allow"), QStringLiteral("Allow")}});
    m_direction =
        dropDown(QStringLiteral("Direction"), {{QStringLiteral("Outgoing"), QStringLiteral("Outbound")},
                                               {QStringLiteral("Incoming"), QStringLiteral("Inbound")}});
    pair->addLayout(labelled(QStringLiteral("Action"), m_action), 1);
    pair->addLayout(labelled(QStringLiteral("Direction"), m_direction), 1);
    column->addLayout(pair);

    m_program = input(QStringLiteral("Program path (optional)"), QStringLiteral("C:\\Path\\to\\app.exe"));
    column->addLayout(labelled(QStringLiteral("Program path (optional)"), m_program));

    auto *portRow = new QHBoxLayout;
    portRow->setSpacing(10);
    m_port = input(QStringLiteral("Port (optional)"), QString());
    // The hint only influences input methods such as on-screen keyboards. Letters can still be
    // typed, so the text goes to checkRule() unfiltered.
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    m_protocol = dropDown(QStringLiteral("Protocol"), {{QStringLiteral("Any"), QStringLiteral("Any")},
                                                       {QStringLiteral("TCP"), QStringLiteral("TCP")},
                                                       {QStringLiteral("UDP"), QStringLiteral("UDP")}});
    portRow->addLayout(labelled(QStringLiteral("Port (optional)"), m_port), 1);
    portRow->addLayout(labelled(QStringLiteral("Protocol"), m_protocol), 1);
    column->addLayout(portRow);

    m_hint = new Text(QStringLiteral("Fill in a program, a port, or both — whichever the rule should match."),
                      12, 400, Ink::Muted);
    m_hint->setObjectName(QStringLiteral("ruleHint"));
    column->addWidget(m_hint);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // Cancelling leaves m_rule as it is, which is empty unless a check has passed, so the opener
    // sees that there is nothing to add.
    m_cancel = new ActionButton(QStringLiteral("Cancel"), QString(), ActionButton::Style::Text,
                                [this] { reject(); });
    m_cancel->setObjectName(QStringLiteral("ruleCancel"));
    m_add = new ActionButton(QStringLiteral("Add rule"), QString(), ActionButton::Style::Filled,
                             [this] { submit(); });
    m_add->setObjectName(QStringLiteral("ruleAdd"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_add);
    column->addLayout(buttons);
    // Each call puts the second widget right after the first, so the chain has to be built from
    // front to back.
    setTabOrder(m_name, m_action);
    setTabOrder(m_action, m_direction);
    setTabOrder(m_direction, m_program);
    setTabOrder(m_program, m_port);
    setTabOrder(m_port, m_protocol);
}

// Gathers the fields as typed and leaves the judgement to checkRule(), passing the file check
// along. The drop-downs are read through their item data, not their visible text.
void AddRuleDialog::submit()
{
    NewRule typed;
    typed.name = m_name->text();
    typed.direction = m_direction->currentData().toString();
    typed.action = m_action->currentData().toString();
    typed.protocol = m_protocol->currentData().toString();
    typed.port = m_port->text();
    typed.program = m_program->text();
    const RuleCheck check = checkRule(typed, m_exists);
    // A failed check keeps the dialog open with the input untouched and puts the message in the
    // hint line, so the user can correct the field and submit again.
    if (!check.rule) {
        m_error = check.error;
        m_hint->setText(check.error);
        m_hint->setInk(Ink::Danger);
        return;
    }
    // An error from an earlier attempt is dropped so that error() and rule() don't both hold a
    // value after a success.
    m_error.reset();
    m_rule = check.rule;
    // The rule is stored before accept(), so it is ready when the waiting coroutine resumes. When
    // the dialog was never shown, submit() just stores the result, which rule() then returns.
    if (isVisible())
        accept();
}

} // namespace vantel::internet
