/*
 * Turns a list of network JSON objects into a button row and two pop-up menus. setData() stores
 * the list, the selected id and the callbacks, then calls sync(), which rebuilds the button's row
 * only when the shown network's JSON differs from the one last drawn. A click on a button builds a
 * menu from the stored data; its entries are widgets that trigger their own QAction, which closes
 * the menu and runs the page's callback. A choice does not change the picker's own selection: the
 * button follows when the page calls setData() again.
 */
#include "features/smarthome/network_picker.h"

#include "kit/page/card_kit.h"
#include "kit/page/chip.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/kit_paint.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace vantel::smarthome {

using cards::Ink;
using cards::Text;

namespace {

QString nameOf(const QJsonObject &network)
{
    return network.value(QStringLiteral("name")).toVariant().toString();
}

QString idOf(const QJsonObject &network)
{
    // Going through QVariant turns a numeric id such as 7 into "7", where QJsonValue::toString()
    // would give an empty string. Ids can therefore be compared as text in shown() and in the
    // menu.
    return network.value(QStringLiteral("id")).toVariant().toString();
}

// The badges of a row: semi-bold 11.5 px on the ink at 14 %.
cards::Chip *badge(const QString &text, Ink ink)
{
    cards::ChipLook look;
    look.textSize = 11.5;
    look.weight = 600;
    look.padX = 9;
    look.padY = 3;
    look.fill = 0.14;
    return new cards::Chip(text, ink, {}, look);
}

// A rounded box in the glass colour that acts as a button and holds other widgets.
class BoxButton : public QAbstractButton
{
public:
    BoxButton(qreal radius, QWidget *parent = nullptr) : QAbstractButton(parent), m_radius(radius)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ShieldColors &c = ShieldColors::of(this);
        QColor fill = c.glass;
        // The hover tint is limited to an enabled button, so a "More" button without a callback
        // does not react to the pointer.
        if (isEnabled() && underMouse())
            fill = kit::mix(fill, cards::inkColor(this, Ink::OnSurface), 0.05);
        p.setPen(hasFocus() ? QPen(kit::faded(c.accent, 0.7), 1.5) : QPen(c.hairline, 1));
        p.setBrush(fill);
        // The inset of 0.75 is half of the widest pen, 1.5, so the focus outline falls inside the
        // widget and is not clipped at its edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), m_radius, m_radius);
    }
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    qreal m_radius;
};

// One entry of a menu drawn by a widget: chosen by a click, Enter or Space.
class MenuEntry : public QWidget
{
public:
    // Takes the address of a cell that holds the action rather than the action itself;
    // entryAction() allocates the cell and fills it before it creates the entry.
    MenuEntry(QWidget *content, int height, QAction **action) : m_action(action)
    {
        setFixedHeight(height);
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        auto *box = new QHBoxLayout(this);
        box->setContentsMargins(12, 4, 12, 4);
        box->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Without hover or focus nothing is drawn, and the menu's own background shows through.
        if (!underMouse() && !hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::faded(cards::inkColor(this, Ink::OnSurface), 0.07));
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 10, 10);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must be inside the entry, so pressing, dragging off and letting go chooses
        // nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && *m_action)
            (*m_action)->trigger();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return is the main key and Enter the one on the keypad. Other keys go on to the base
        // class, so that the menu can still react to keys such as Escape.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
             event->key() == Qt::Key_Space) &&
            *m_action) {
            (*m_action)->trigger();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    QAction **m_action;
};

// Wraps content as a menu entry of a fixed height and returns its action, to which the callers
// connect their callback. The content has to be transparent for mouse events, as both callers make
// it; otherwise it would take the release that MenuEntry waits for.
QWidgetAction *entryAction(QMenu *menu, QWidget *content, int height)
{
    auto *holder = new QAction *(nullptr);
    auto *action = new QWidgetAction(menu);
    *holder = action;
    auto *entry = new MenuEntry(content, height, holder);
    // The cell belongs to the action and is freed with it.
    QObject::connect(action, &QObject::destroyed, [holder] { delete holder; });
    action->setDefaultWidget(entry);
    // This connection is made before the callers add theirs, so the menu closes first.
    // WA_DeleteOnClose deletes it later from the event loop, which leaves the action alive while
    // the callers' slots run.
    QObject::connect(action, &QAction::triggered, menu, &QMenu::close);
    menu->addAction(action);
    return action;
}

void addHeading(QMenu *menu, const QString &text)
{
    auto *label = new Text(text.toUpper(), 11, 700, Ink::Muted);
    // The label's font is copied and set back so that its size and weight stay and only the letter
    // spacing changes.
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    label->setFont(font);
    label->setWrap(false);
    label->setObjectName(QStringLiteral("pickerHeading"));
    auto *holder = new QWidget;
    holder->setFixedHeight(30);
    auto *box = new QHBoxLayout(holder);
    box->setContentsMargins(16, 10, 16, 2);
    box->addWidget(label, 1, Qt::AlignVCenter);
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(holder);
    // A disabled action cannot be chosen, so the heading is not an entry for the mouse or the
    // keyboard.
    action->setEnabled(false);
    action->setText(text.toUpper());
    action->setObjectName(QStringLiteral("pickerHeading"));
    menu->addAction(action);
}

// The menu must have a parent widget, because the theme is read from it; both builders pass the
// picker.
void styleMenu(QMenu *menu)
{
    const ThemeData theme = AppTheme::of(menu->parentWidget());
    QPalette palette = menu->palette();
    palette.setColor(QPalette::Window, theme.surface);
    menu->setPalette(palette);
    // A menu is built for each opening, so a closed one is deleted instead of piling up under the
    // picker. A caller must not use the pointer after the menu has closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
}

} // namespace

PickerGroups pickerGroups(const QList<QJsonObject> &networks)
{
    PickerGroups groups;
    for (const QJsonObject &network : networks)
        (network.value(QStringLiteral("in_range")).toBool(false) ? groups.inRange : groups.saved)
            .append(network);
    return groups;
}

QString pickerIcon(const QJsonObject &network)
{
    if (network.value(QStringLiteral("kind")).toVariant().toString() == QStringLiteral("wired"))
        return QStringLiteral("cable");
    const QJsonValue signal = network.value(QStringLiteral("signal"));
    // A missing or non-numeric strength gets the full symbol rather than the weakest one.
    if (!signal.isDouble())
        return QStringLiteral("wifi");
    const double value = signal.toDouble();
    // Each threshold belongs to the stronger step: 39 gives one bar, 40 and 69 give two, 70 gives
    // the full symbol.
    if (value < 40)
        return QStringLiteral("wifi_1_bar");
    if (value < 70)
        return QStringLiteral("wifi_2_bar");
    return QStringLiteral("wifi");
}

// Gives the texts alone. pickerRow() builds its badge widgets itself with the same wording and
// order, so the two have to be changed together.
QStringList pickerBadges(const QJsonObject &network)
{
    QStringList badges;
    if (network.value(QStringLiteral("home")).toBool(false))
        badges << QStringLiteral("My network");
    badges << (network.value(QStringLiteral("connected")).toBool(false) ? QStringLiteral("Connected")
                                                                        : QStringLiteral("Not connected"));
    return badges;
}

// Builds the same row for the button and for a menu entry. selected changes nothing but the weight
// of the name, which is 700 for a connected network as well.
QWidget *pickerRow(const QJsonObject &network, bool selected)
{
    const bool connected = network.value(QStringLiteral("connected")).toBool(false);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("pickerRow"));
    // Clicks pass through the row to the BoxButton or MenuEntry that holds it.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(new cards::Glyph(pickerIcon(network), 20, connected ? Ink::Accent : Ink::Muted), 0,
                    Qt::AlignVCenter);
    auto *name = new Text(QString(), 14.5, selected || connected ? 700 : 600);
    name->setObjectName(QStringLiteral("pickerName"));
    name->setOneLine();
    name->setTextAndTip(nameOf(network));
    // Preferred lets the name shrink below its natural width, down to the 40 px set next, so a
    // long name gives way before the badges are pushed out of a narrow row.
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    name->setMinimumWidth(40);
    line->addWidget(name, 0, Qt::AlignVCenter);
    const QString adapter = network.value(QStringLiteral("adapter")).toVariant().toString();
    if (!adapter.isEmpty()) {
        auto *adapterText = new Text(QString(), 12.5, 400, Ink::Muted);
        adapterText->setObjectName(QStringLiteral("pickerAdapter"));
        adapterText->setOneLine();
        adapterText->setTextAndTip(adapter);
        adapterText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        adapterText->setMinimumWidth(20);
        line->addSpacing(14);
        line->addWidget(adapterText, 0, Qt::AlignVCenter);
    }
    // The stretch takes the spare width and keeps the badges at the right end.
    line->addStretch(1);
    if (network.value(QStringLiteral("home")).toBool(false))
        line->addWidget(badge(QStringLiteral("My network"), Ink::Brand), 0, Qt::AlignVCenter);
    line->addWidget(connected ? badge(QStringLiteral("Connected"), Ink::Success)
                              : badge(QStringLiteral("Not connected"), Ink::Muted),
                    0, Qt::AlignVCenter);
    row->setAccessibleName(nameOf(network));
    return row;
}

NetworkPicker::NetworkPicker(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("networkPicker"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    m_button = new BoxButton(14);
    m_button->setObjectName(QStringLiteral("pickerButton"));
    m_button->setFixedHeight(56);
    m_button->setToolTip(QStringLiteral("Choose a network"));
    m_buttonRow = new QHBoxLayout(m_button);
    m_buttonRow->setContentsMargins(16, 0, 12, 0);
    m_buttonRow->setSpacing(8);
    auto *chevron = new cards::Glyph(QStringLiteral("expand_more"), 22, Ink::Muted);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The chevron is the only item for now; sync() inserts the network's row at index 0, in front
    // of it.
    m_buttonRow->addWidget(chevron, 0, Qt::AlignVCenter);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        QMenu *menu = buildNetworkMenu();
        // popup() returns at once, unlike exec(), so the choice arrives through the action's
        // signal. The menu opens 6 px below the button.
        menu->popup(m_button->mapToGlobal(QPoint(0, m_button->height() + 6)));
    });
    line->addWidget(m_button, 1);

    m_more = new BoxButton(12);
    m_more->setObjectName(QStringLiteral("pickerMore"));
    m_more->setFixedSize(56, 56);
    m_more->setToolTip(QStringLiteral("More"));
    m_more->setAccessibleName(QStringLiteral("More"));
    auto *moreBox = new QHBoxLayout(m_more);
    moreBox->setContentsMargins(0, 0, 0, 0);
    auto *dots = new cards::Glyph(QStringLiteral("more_horiz"), 22, Ink::OnSurface);
    dots->setObjectName(QStringLiteral("pickerMoreIcon"));
    dots->setAttribute(Qt::WA_TransparentForMouseEvents);
    moreBox->addWidget(dots, 0, Qt::AlignCenter);
    connect(m_more, &QAbstractButton::clicked, this, [this] {
        QMenu *menu = buildMoreMenu();
        // Lines the menu's right edge up with the button's: for a menu 240 px wide, x is 56 - 240
        // = -184 from the button's left edge.
        menu->popup(
            m_more->mapToGlobal(QPoint(m_more->width() - menu->sizeHint().width(), m_more->height() + 6)));
    });
    line->addWidget(m_more);
    // Draws the state before the first setData(): no network on the button and "More" disabled.
    sync();
}

// Replaces the list, the selection and both callbacks together. Either callback may be empty; an
// empty onStopWatching disables the "More" button.
void NetworkPicker::setData(QList<QJsonObject> networks, std::optional<QString> selectedId,
                            std::function<void(QString)> onChoose, std::function<void()> onStopWatching)
{
    m_networks = std::move(networks);
    m_selected = std::move(selectedId);
    m_onChoose = std::move(onChoose);
    m_onStop = std::move(onStopWatching);
    sync();
}

std::optional<QJsonObject> NetworkPicker::shown() const
{
    if (!m_selected)
        return std::nullopt;
    for (const QJsonObject &network : m_networks) {
        if (idOf(network) == *m_selected)
            return network;
    }
    // A selected id that is not in the list is treated like no selection.
    return std::nullopt;
}

QString NetworkPicker::buttonText() const
{
    const std::optional<QJsonObject> network = shown();
    return network ? nameOf(*network) : QStringLiteral("Not connected to a network");
}

void NetworkPicker::sync()
{
    const std::optional<QJsonObject> network = shown();
    // The marker object stands for "no network", so that a change between none and a network
    // counts as a difference.
    const QJsonObject signature = network.value_or(QJsonObject{{QStringLiteral("__none"), true}});
    if (!m_hasShown || signature != m_shownSignature) {
        if (m_rowHolder) {
            m_buttonRow->removeWidget(m_rowHolder);
            // The old row stays alive until control is back in the event loop, as sync() may be
            // running inside an event handler.
            m_rowHolder->deleteLater();
        }
        if (network) {
            m_rowHolder = pickerRow(*network, false);
        } else {
            auto *text = new Text(QStringLiteral("Not connected to a network"), 14.5, 500, Ink::Muted);
            text->setAttribute(Qt::WA_TransparentForMouseEvents);
            text->setWrap(false);
            m_rowHolder = text;
        }
        m_buttonRow->insertWidget(0, m_rowHolder, 1);
        m_shownSignature = signature;
        m_hasShown = true;
    }
    m_button->setAccessibleName(QStringLiteral("Choose a network: ") + buttonText());
    // The callback is not part of the signature, so the state of "More" is renewed on each call,
    // also when the row stays.
    m_more->setEnabled(bool(m_onStop));
    if (auto *dots = m_more->findChild<cards::Glyph *>(QStringLiteral("pickerMoreIcon")))
        dots->setInk(m_onStop ? Ink::OnSurface : Ink::Muted);
}

QMenu *NetworkPicker::buildNetworkMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pickerMenu"));
    styleMenu(menu);
    // Makes the menu as wide as the button it drops from, so that its rows line up with the
    // button's own row.
    menu->setFixedWidth(m_button->width());
    const PickerGroups groups = pickerGroups(m_networks);
    auto addGroup = [&](const QList<QJsonObject> &group) {
        for (const QJsonObject &network : group) {
            const QString id = idOf(network);
            QWidgetAction *action =
                entryAction(menu, pickerRow(network, m_selected && *m_selected == id), 52);
            // The entry's widget is drawn in place of the action's text; the data and the text
            // identify the entry for code that goes through the menu's actions.
            action->setData(id);
            action->setText(nameOf(network));
            // The id is copied into the slot, while m_onChoose is read when the entry fires, so a
            // callback replaced by setData() while the menu is open is the one that runs.
            connect(action, &QAction::triggered, this, [this, id] {
                if (m_onChoose)
                    m_onChoose(id);
            });
        }
    };
    // A group without networks gets no heading. Two networks in range give "In range now · 2",
    // which addHeading() turns to capitals.
    if (!groups.inRange.isEmpty()) {
        addHeading(menu, QStringLiteral("In range now · ") + QString::number(groups.inRange.size()));
        addGroup(groups.inRange);
    }
    if (!groups.saved.isEmpty()) {
        addHeading(menu, QStringLiteral("Saved on this ") + QStringLiteral("Mac") + QStringLiteral(" · ") +
                             QString::number(groups.saved.size()));
        addGroup(groups.saved);
    }
    return menu;
}

QMenu *NetworkPicker::buildMoreMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pickerMoreMenu"));
    styleMenu(menu);
    auto *content = new QWidget;
    // Lets the release reach the MenuEntry around this content, as pickerRow() does for its rows.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(new cards::Glyph(QStringLiteral("delete"), 20, Ink::Danger), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *title = new Text(QStringLiteral("Stop watching this network"), 14, 600);
    title->setWrap(false);
    texts->addWidget(title);
    auto *subtitle = new Text(QStringLiteral("Forgets its devices"), 12.5, 400, Ink::Muted);
    subtitle->setWrap(false);
    texts->addWidget(subtitle);
    line->addLayout(texts);
    QWidgetAction *action = entryAction(menu, content, 56);
    action->setData(QStringLiteral("forget"));
    action->setText(QStringLiteral("Stop watching this network"));
    action->setEnabled(bool(m_onStop));
    connect(action, &QAction::triggered, this, [this] {
        // Checked again here, because setData() may have removed the callback after the menu was
        // built.
        if (m_onStop)
            m_onStop();
    });
    return menu;
}

} // namespace vantel::smarthome
