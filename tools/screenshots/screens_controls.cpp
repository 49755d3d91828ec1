// The shared controls: brand marks, state shields, panels and buttons, feature cards, switches, toasts and the
// permissions panel, light and dark.

#include "screen_registry.h"

#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/brand.h"
#include "kit/widgets/feature_card.h"
#include "kit/widgets/permissions_panel.h"
#include "kit/widgets/text_block.h"
#include "kit/widgets/vantel_switch.h"
#include "kit/widgets/vantel_toast.h"
#include "kit/page/pill_button.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace vantel;

namespace {

// Builds a gallery of the shared controls, one block per family, and shoots each block in both
// themes. The small helpers in front arrange ready-made widgets: captions name a state, rows and
// columns pack items to the left at their own size, and card() fills in the options of a feature
// card. Each block creates its widgets anew, gives moving parts a fixed position and hands the
// finished tree to a stage, which is then shot. Most blocks need no engine; the permissions panels
// are built on the context's client.
QLabel *caption(const QString &text, bool dark)
{
    auto *label = new QLabel(text);
    // Keeps the label from treating its text as rich text if it happens to contain markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::body(12, 600));
    const ShieldColors &c = dark ? ShieldColors::dark() : ShieldColors::light();
    // name() gives the colour as #rrggbb, so any transparency in the muted colour is dropped.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(c.muted.name()));
    return label;
}

// Stacks the items from the top. Left alignment keeps each at its own width instead of stretching
// it across the column, and the stretch at the end takes up the spare height so that the gaps stay
// at the given spacing.
QWidget *column(std::initializer_list<QWidget *> items, int spacing = 12)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    // Rows keep room below for the shadows of what they hold.
    for (QWidget *item : items)
        v->addWidget(item, 0, Qt::AlignLeft);
    v->addStretch(1);
    return w;
}

// Lays the items side by side, packed to the left by the stretch at the end. The 22 pixels at the
// bottom are part of the row itself, so they add to the spacing of the column that holds it. Pass
// Qt::AlignTop when the items differ in height and should share an upper edge.
QWidget *row(std::initializer_list<QWidget *> items, int spacing = 16, Qt::Alignment align = Qt::AlignVCenter)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 22);
    h->setSpacing(spacing);
    for (QWidget *item : items)
        h->addWidget(item, 0, align);
    h->addStretch(1);
    return w;
}

// Puts the arguments into a FeatureCardOptions, so a call can name just what its card has:
// std::nullopt, nullptr or an empty list stands for a part that is left out. The trailing widget
// and the actions are passed on as pointers, so each call needs its own new widgets.
FeatureCard *card(const QString &icon, const QString &title, const QString &description,
                  std::optional<QString> status = std::nullopt, std::optional<QColor> dot = std::nullopt,
                  std::optional<QColor> accent = std::nullopt, QWidget *trailing = nullptr,
                  QList<QWidget *> actions = {})
{
    FeatureCardOptions o;
    o.icon = icon;
    o.title = title;
    o.description = description;
    o.status = status;
    o.dotColor = dot;
    o.accent = accent;
    o.trailing = trailing;
    o.actions = actions;
    return new FeatureCard(o);
}

} // namespace

VANTEL_SCREENS(controls)
{
    for (bool dark : {false, true}) {
        const QString theme = screens::themeName(dark);
        // Colours set by hand below come from this palette and are fixed when the widget is made,
        // which is why everything is rebuilt for each theme.
        const ShieldColors &c = dark ? ShieldColors::dark() : ShieldColors::light();

        // Brand marks: the lockup in each state colour, the word mark at the about dialog's scale, the tile.
        {
            auto *lockups = new QWidget;
            auto *grid = new QGridLayout(lockups);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setHorizontalSpacing(24);
            grid->setVerticalSpacing(4);
            int i = 0;
            for (const auto &[state, word] : screens::allStates()) {
                // Three lockups to a line, with two grid rows per line: the mark above and its
                // caption below. For i = 4, the mark goes to row 4 / 3 * 2 = 2 and the caption to
                // row 3, both in column 4 % 3 = 1. The integer division has to come before the
                // multiplication.
                grid->addWidget(new BrandLockup(c.forState(state)), i / 3 * 2, i % 3);
                grid->addWidget(caption(word, dark), i / 3 * 2 + 1, i % 3);
                ++i;
            }
            // The same marks at other scales, with the vector mark at 48 and at 24 to compare a
            // large and a small rendering.
            auto *about = row({new BrandTile(72), new Wordmark(1.3), new VantelMark(48), new VantelMark(24)}, 24);
            ctx.shoot(ctx.stage(column({lockups, about}, 12), dark, {720, 380}),
                      QStringLiteral("controls_brand_") + theme, 500);
        }

        // State shields: every state at the hero's size, and the scan panel's shield with its comet.
        {
            auto *shields = new QWidget;
            auto *grid = new QGridLayout(shields);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setSpacing(8);
            int i = 0;
            for (const auto &[state, word] : screens::allStates()) {
                auto *shield = new StateShield(state, 110, false);
                // A fixed point in the pulse, so that the shields look alike and the still comes
                // out the same in each run.
                shield->setBeat(0.12);
                grid->addWidget(shield, 0, i, Qt::AlignCenter);
                grid->addWidget(caption(word, dark), 1, i, Qt::AlignHCenter);
                ++i;
            }
            // After the loop i equals the number of states, so this shield takes the next free
            // column. It is larger than the others, and its pulse and sweep are both held at fixed
            // points.
            auto *scan = new StateShield(ProtectionState::Checking, 150, true);
            scan->setBeat(0.3);
            scan->setSweep(0.35);
            grid->addWidget(scan, 0, i, Qt::AlignCenter);
            grid->addWidget(caption(QStringLiteral("scanning"), dark), 1, i, Qt::AlignHCenter);
            ctx.shoot(ctx.stage(shields, dark, {1140, 300}), QStringLiteral("controls_shields_") + theme, 600);
        }

        // Panels and buttons.
        {
            auto *text = new TextBlock(QStringLiteral("A glass panel holds one child, with 20 pixels of room on "
                                                      "every side."));
            // TextBlock gets its font and colour explicitly here, so the text follows the palette
            // chosen for this pass.
            text->setFont(AppTheme::body(13.5));
            text->setColor(c.muted);
            auto *plain = new GlassPanel(text);
            plain->setFixedWidth(300);
            auto *tintText = new TextBlock(QStringLiteral("A tinted panel glows softly in its colour from the left."));
            tintText->setFont(AppTheme::body(13.5));
            tintText->setColor(c.muted);
            auto *tinted = new GlassPanel(tintText);
            // Only the tint sets this panel apart from the plain one; both have the same width so
            // that they can be compared side by side.
            tinted->setTint(c.danger);
            tinted->setFixedWidth(300);

            // The empty lambda does nothing when pressed, but it gives the button a handler and so
            // its enabled look. Buttons made without one, such as "Fix issues" and "Send code"
            // below, stand for the disabled look.
            auto *primary = new GradientButton(QStringLiteral("Scan now"), QStringLiteral("shield"), [] {});
            auto *large = new GradientButton(QStringLiteral("Start protection"), QStringLiteral("play_arrow_rounded"), [] {});
            large->setLarge(true);
            auto *busy = new GradientButton(QStringLiteral("Fixing issues"), QStringLiteral("build"), [] {});
            // Busy is a separate state from disabled: this button has a handler and is still shown
            // as working.
            busy->setBusy(true);
            auto *off = new GradientButton(QStringLiteral("Fix issues"), QStringLiteral("build"));
            auto *danger = new GradientButton(QStringLiteral("Delete"), QStringLiteral("delete_rounded"), [] {});
            // Replaces the default gradient with one that runs between the danger and the warning
            // colour.
            danger->setColors({c.danger, c.warning});

            auto *pill = new PillButton(QStringLiteral("Sign in"), [] {});
            pill->setIconName(QStringLiteral("login"));
            auto *tonal = new PillButton(QStringLiteral("Create account"), [] {});
            tonal->setTonal(true);
            auto *pillBusy = new PillButton(QStringLiteral("Signing in"), [] {});
            pillBusy->setBusy(true);
            auto *pillOff = new PillButton(QStringLiteral("Send code"));
            auto *wide = new PillButton(QStringLiteral("Continue with e-mail"), [] {});
            wide->setExpand(true);
            // The column aligns its items to the left and wouldn't widen the button, so the fixed
            // width gives the expanded form a space to fill.
            wide->setFixedWidth(520);

            // No spacing between the rows, because each row already brings its 22 pixels at the
            // bottom. The panels are aligned at the top as their texts can wrap to different
            // heights.
            auto *content = column({row({plain, tinted}, 24, Qt::AlignTop), row({primary, large, danger}),
                                    row({busy, off}), row({pill, tonal, pillBusy, pillOff}), wide},
                                   0);
            ctx.shoot(ctx.stage(content, dark, {760, 520}), QStringLiteral("controls_buttons_") + theme, 500);
        }

        // Feature cards in the two-column grid.
        {
            auto *scan = new GradientButton(QStringLiteral("Clean now"), QStringLiteral("cleaning_services"), [] {});
            auto *details = new PillButton(QStringLiteral("Details"), [] {});
            details->setTonal(true);
            // The three cards cover different mixes: two actions and a status without a dot, a
            // switch with a dot and an accent, and a switch with no status at all. The long Wi-Fi
            // status tests wrapping, and the <b> in the network name shows how the card treats
            // markup in text that comes from outside. An odd number of cards also leaves the last
            // grid row half filled.
            QList<QWidget *> cards{
                card(QStringLiteral("cleaning_services"), QStringLiteral("Junk cleaner"),
                     QStringLiteral("Finds caches, logs and leftovers that only take up room, and clears them "
                                    "when you say so."),
                     QStringLiteral("2.4 GB can be freed"), std::nullopt, std::nullopt, nullptr, {scan, details}),
                card(QStringLiteral("wifi"), QStringLiteral("Wi-Fi check"),
                     QStringLiteral("Checks the network you are on for weak encryption and strangers."),
                     QStringLiteral("Checking \"<b>Home 5G</b>\" now, this can take a minute or two while every "
                                    "device on the network answers"),
                     c.warning, c.accent, new VantelSwitch(true, [](bool) {})),
                card(QStringLiteral("lock"), QStringLiteral("Firewall"),
                     QStringLiteral("Blocks programs that try to reach this computer from outside."), std::nullopt,
                     std::nullopt, c.danger, new VantelSwitch(false, [](bool) {})),
            };
            auto *grid = new FeatureGrid(cards);
            ctx.shoot(ctx.stage(grid, dark, {900, 560}), QStringLiteral("controls_cards_") + theme, 900);
        }

        // Switches and switch rows.
        {
            auto *on = new VantelSwitch(true, [](bool) {});
            auto *off = new VantelSwitch(false, [](bool) {});
            // No handler is given, so these two show the disabled look in both positions.
            auto *disabledOn = new VantelSwitch(true);
            auto *disabledOff = new VantelSwitch(false);
            // Created empty, as its child is set further down once the list is filled. The margins
            // have no room at the sides, so the tiles reach the panel's left and right edges.
            auto *tiles = new GlassPanel(nullptr, QMargins(0, 8, 0, 8));
            auto *list = new QWidget;
            auto *v = new QVBoxLayout(list);
            v->setContentsMargins(0, 0, 0, 0);
            v->addWidget(new VantelSwitchTile(QStringLiteral("Real-time protection"),
                                              QStringLiteral("Checks every file as it is opened"), true, [](bool) {}));
            v->addWidget(new VantelSwitchTile(QStringLiteral("Scan archives"),
                                              QStringLiteral("Looks inside zip and other archives"), false, [](bool) {}));
            // The missing handler makes this the row that can't be changed, while its switch still
            // shows as on.
            v->addWidget(new VantelSwitchTile(QStringLiteral("Managed by your organisation"),
                                              QStringLiteral("This setting cannot be changed here"), true));
            tiles->setChild(list);
            tiles->setFixedWidth(520);
            auto *content = column({row({on, off, disabledOn, disabledOff}, 20), tiles}, 4);
            ctx.shoot(ctx.stage(content, dark, {600, 330}), QStringLiteral("controls_switches_") + theme, 500);
        }

        // Toasts of each kind at the bottom right of a window.
        {
            const std::pair<ToastKind, QString> kinds[] = {
                {ToastKind::Success, QStringLiteral("success")},
                {ToastKind::Error, QStringLiteral("error")},
                {ToastKind::Info, QStringLiteral("info")}};
            for (const auto &[kind, word] : kinds) {
                // Each kind gets a page of its own, so one toast can't stack on or cover another.
                auto *page = new QWidget;
                auto *stage = ctx.stage(page, dark, {900, 260}, 0);
                // Shown before the toast is made, so that the page already has its size when the
                // toast is placed on it.
                stage->show();
                // The messages differ in length on purpose of the picture: the info text is the
                // longest and shows how a toast handles more words, while success is the fallback
                // of the two conditions.
                const QString message =
                    kind == ToastKind::Error
                        ? QStringLiteral("The Vantel engine took too long to answer.")
                        : kind == ToastKind::Info ? QStringLiteral("A new threat database is ready; it will be used "
                                                                   "from the next scan on.")
                                                  : QStringLiteral("3 items moved to quarantine.");
                VantelToast::showToast(page, message, kind);
                ctx.shoot(stage, QStringLiteral("controls_toast_%1_%2").arg(word, theme), 800);
            }
        }

        // The permissions panel, slim and full, against the stand-in engine.
        {
            // The two panels differ in the last argument: true gives the slim form, which stands
            // on its own, and false the full one, which is wrapped in a glass panel. Both use the
            // same client, so they reflect the same engine state.
            auto *slim = new PermissionsPanel(&ctx.client(), std::nullopt, true);
            auto *fullPanel = new GlassPanel(new PermissionsPanel(&ctx.client(), std::nullopt, false));
            auto *content = new QWidget;
            auto *v = new QVBoxLayout(content);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(8);
            v->addWidget(slim);
            v->addWidget(fullPanel);
            // Takes the height left over in the stage, so the panels stay at the top however tall
            // their content turns out.
            v->addStretch(1);
            ctx.shoot(ctx.stage(content, dark, {760, 640}), QStringLiteral("controls_permissions_") + theme, 1200);
        }
    }
}
