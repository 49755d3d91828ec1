/*
 * Builds the page once, in the constructor, and then lets state travel one way: a control's
 * callback starts a coroutine, the coroutine stores the engine's answer in a member, and sync() or
 * setExclusions() redraws the controls from the members. Rows, switches and pills are kept in maps
 * by setting key, so a key has to match between the row that build() makes, the change sent out
 * and the lookup in sync(). The coroutines can outlive the page, so they hold a QPointer to it and
 * check it after a wait, before touching members. Theme and mascot go through ThemeController
 * instead and come back through syncTheme().
 */
#include "features/settings/settings_page.h"

#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "core/engine/engine_exception.h"
#include "core/format/format.h"
#include "core/product.h"
#include "features/settings/settings_rules.h"
#include "features/settings/settings_widgets.h"
#include "kit/page/card_kit.h"
#include "kit/page/choice_pills.h"
#include "kit/page/dialog_wait.h"
#include "kit/page/file_chooser.h"
#include "kit/page/first_load.h"
#include "kit/scenes/mongoose_painter.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/theme_controller.h"
#include "kit/widgets/brand_marks.h"
#include "kit/widgets/permissions_panel.h"
#include "kit/widgets/vantel_switch.h"
#include "kit/widgets/vantel_toast.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace vantel {

using cards::ActionButton;
using cards::Ink;
using cards::Text;
using settings::Row;
using settings::Section;
using settings::ThemeTile;

namespace {

// The picker that stands in for the dialog, shared by the whole process because it is a
// function-local static. It is returned by reference so that the setter can assign to it; it stays
// in force for later pages until an empty function is set, which brings the dialog back.
std::function<std::optional<QTime>(QTime)> &pickerHook()
{
    static std::function<std::optional<QTime>(QTime)> picker;
    return picker;
}

// The time picker: the hour and minute in a spin box, "Cancel" and "Set".
QCoro::Task<std::optional<QTime>> chooseTime(QWidget *context, QTime start)
{
    // With a picker set, no dialog is made and the coroutine finishes without waiting.
    if (pickerHook())
        co_return pickerHook()(start);
    // The dialog is a child of the page's window, which may be destroyed while the picker is open.
    // The QPointer then turns null, which is how the code after the wait notices.
    QPointer<QDialog> dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("timePicker"));
    dialog->setWindowTitle(QStringLiteral("Daily quick scan"));
    dialog->setModal(true);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);
    auto *heading = new Text(QStringLiteral("Daily quick scan"), 18, 700);
    heading->setFont(AppTheme::brand(18, 700));
    column->addWidget(heading);
    auto *edit = new QTimeEdit(start);
    edit->setDisplayFormat(QStringLiteral("h:mm AP"));
    edit->setMinimumHeight(36);
    column->addWidget(edit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The buttons hold the bare dialog pointer. That holds up because the column layout makes them
    // children of the dialog, so they go when it goes.
    auto *cancel = new ActionButton(QStringLiteral("Cancel"), QString(), ActionButton::Style::Text,
                                    [d = dialog.data()] { d->reject(); });
    auto *set = new ActionButton(QStringLiteral("Set"), QString(), ActionButton::Style::Filled,
                                 [d = dialog.data()] { d->accept(); });
    buttons->addWidget(cancel);
    buttons->addWidget(set);
    column->addLayout(buttons);
    edit->setFocus();
    const int result = co_await cards::waitForDialog(dialog);
    std::optional<QTime> picked;
    // The spin box belongs to the dialog, so its time is read while the dialog still exists and
    // before it is handed to deleteLater(). Choosing 6:30 PM and "Set" gives 18:30; "Cancel", or a
    // dialog destroyed during the wait, gives nullopt, which pickTime() takes as "change nothing".
    if (dialog) {
        if (result == QDialog::Accepted)
            picked = edit->time();
        dialog->deleteLater();
    }
    co_return picked;
}

// A change that names a single setting: one("quiet_mode", true) gives {"quiet_mode": true}. Other
// settings are left out, so a save doesn't send back old values the page happens to hold for them.
QJsonObject one(const QString &key, const QJsonValue &value)
{
    return QJsonObject{{key, value}};
}

} // namespace

void SettingsPage::setTimePickerForTests(std::function<std::optional<QTime>(QTime)> picker)
{
    pickerHook() = std::move(picker);
}

// The order in the body matters: build() makes the widgets that syncTheme() and sync() use without
// checking for null, so it comes before the theme connection and the first sync(). That first
// sync() finds neither an error nor settings and so shows the spinner. Nothing is asked of the
// engine here; loading waits for showEvent() or a direct call of load().
SettingsPage::SettingsPage(EngineClient *client, ThemeController *theme, QWidget *parent)
    : QWidget(parent), m_client(client), m_theme(theme), m_firstLoad(new cards::FirstLoad(this, nullptr, [this] {
          // load() doesn't clear an earlier error itself, and sync() puts an error ahead of
          // everything else. Without this reset a retry that succeeds would still show the old
          // message. The sync() that follows brings back the spinner, or the settings if an
          // earlier try got as far as storing them.
          m_error.reset();
          sync();
          runInBackground(load(), QStringLiteral("settings"));
      }))
{
    setObjectName(QStringLiteral("settingsPage"));
    build();
    if (m_theme)
        connect(m_theme, &ThemeController::changed, this, &SettingsPage::syncTheme);
    sync();
}

SettingsPage::~SettingsPage() = default;

// Both receivers exist once the constructor is done: the first-load helper comes from the
// initializer list, the permissions panel from build().
void SettingsPage::setStatusController(StatusController *status)
{
    m_firstLoad->setStatusController(status);
    m_permissions->setStatusController(status);
}

// Makes the three faces of the page (error, spinner, settings) and fills the last one section by
// section. Switches start with placeholder values, which sync() replaces before the settings are
// first shown. Runs once; a second call would add the rows again and overwrite the map entries.
void SettingsPage::build()
{
    m_stack = new QStackedLayout(this);

    auto *errorBox = new QWidget;
    auto *errorColumn = new QVBoxLayout(errorBox);
    errorColumn->setContentsMargins(40, 40, 40, 80);
    m_errorLabel = new Text(QString(), 14, 400, Ink::Muted);
    m_errorLabel->setObjectName(QStringLiteral("settingsError"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    errorColumn->addStretch(1);
    errorColumn->addWidget(m_errorLabel);
    errorColumn->addStretch(1);
    // The error box has to be added first, because sync() selects it by index 0. The other two
    // faces are selected by pointer, so their order is free.
    m_stack->addWidget(errorBox);

    m_spinnerBox = new QWidget;
    auto *spinColumn = new QVBoxLayout(m_spinnerBox);
    spinColumn->addStretch(1);
    spinColumn->addWidget(new cards::Spinner(32, 3), 0, Qt::AlignCenter);
    spinColumn->addStretch(1);
    m_stack->addWidget(m_spinnerBox);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 4, 24, 84);
    column->setSpacing(18);
    m_scroll->setWidget(content);
    m_stack->addWidget(m_scroll);

    // 1. Permissions.
    auto *permissions = new Section(QStringLiteral("admin_panel_settings"), QStringLiteral("Permissions"),
                                    QStringLiteral("What macOS lets Vantel do. Turn on anything that's off for full "
                                                   "protection."));
    m_permissions = new PermissionsPanel(m_client, std::nullopt, false);
    permissions->addRow(m_permissions);
    m_sections << permissions;

    // 2. Appearance.
    auto *appearance = new Section(QStringLiteral("palette"), QStringLiteral("Appearance"),
                                   QStringLiteral("How Vantel looks. Notifications follow the same choice."));
    auto *tiles = new QWidget;
    auto *tileFlow = new cards::FlowLayout(tiles, 12, 12);
    tileFlow->setContentsMargins(0, 0, 0, 4);
    const QList<QPair<ThemeMode, QString>> modes{{ThemeMode::Light, QStringLiteral("Light")},
                                                 {ThemeMode::Dark, QStringLiteral("Dark")},
                                                 {ThemeMode::System, QStringLiteral("Same as macOS")}};
    // A click doesn't mark the tile itself. It asks the theme controller for the mode, and
    // syncTheme() moves the selection when the controller reports a change. The mode is copied
    // into the callback because the list it comes from ends with this function.
    for (const auto &[mode, label] : modes) {
        auto *tile = new ThemeTile(mode, label, [this, mode = mode] {
            if (m_theme)
                runInBackground(m_theme->set(mode), QStringLiteral("settings"));
        });
        tileFlow->addWidget(tile);
        m_themeTiles << tile;
    }
    appearance->addRow(tiles);
    auto *walker = new Row(new MongooseIcon(26, true, true), QStringLiteral("Walking mongoose"),
                           QStringLiteral("A little mongoose patrols the bottom of the window while Vantel scans or "
                                          "works"));
    // This switch is left out of m_switches on purpose of its source: the value lives in the theme
    // controller, not in the engine's settings, and sync() would otherwise set it from a document
    // key. syncTheme() keeps it current.
    m_mascot = new VantelSwitch(m_theme && m_theme->mascot(), [this](bool on) {
        if (m_theme)
            runInBackground(m_theme->setMascot(on), QStringLiteral("settings"));
    });
    m_mascot->setAccessibleName(QStringLiteral("Walking mongoose"));
    walker->addTrailing(m_mascot);
    appearance->addRow(walker);
    m_rows.insert(QStringLiteral("mascot"), walker);
    auto *dock = new Row(new MongooseIcon(26, false, false), QStringLiteral("Mongoose on the Dock"),
                         QStringLiteral("Walks along the top of the Dock and sniffs around while Vantel scans, updates "
                                        "or speeds up your Mac"));
    // The engine stores this setting as a word, "working" or "off", not as true or false. That is
    // why the row is built by hand instead of with toggleRow(), and why sync() has a branch of its
    // own for the key.
    auto *dockSwitch = new VantelSwitch(true, [this](bool on) {
        save(one(QStringLiteral("taskbar_pet"), on ? QStringLiteral("working") : QStringLiteral("off")));
    });
    dockSwitch->setAccessibleName(QStringLiteral("Mongoose on the Dock"));
    dock->addTrailing(dockSwitch);
    appearance->addRow(dock);
    m_switches.insert(QStringLiteral("taskbar_pet"), dockSwitch);
    m_rows.insert(QStringLiteral("taskbar_pet"), dock);
    m_sections << appearance;

    // 3. Protection.
    auto *protection = new Section(QStringLiteral("shield"), QStringLiteral("Protection"),
                                   QStringLiteral("What Vantel watches while you use your Mac."));
    auto *login = new Row(QStringLiteral("login"), QStringLiteral("Start protection with your Mac"),
                          QStringLiteral("Vantel runs in the menu bar from the moment you log in, and comes back if "
                                         "something stops it"));
    // The inner lambda takes its values as parameters because a coroutine copies parameters into
    // its own frame, while captures stay in the lambda object, which is gone once this statement
    // ends. After the first wait, a captured value would be read from a dead object. The switch is
    // also kept out of m_switches: start at login is a separate question to the engine and its
    // answer goes to m_autostart.
    m_autostartSwitch = new VantelSwitch(false, [this](bool on) {
        // No handling of its own: a failure leaves the switch and goes to the error log.
        runInBackground(
            [](QPointer<SettingsPage> self, QPointer<EngineClient> client, bool enabled) -> QCoro::Task<> {
                if (!client)
                    co_return;
                const bool answer = co_await client->setAutostart(enabled);
                if (self) {
                    self->m_autostart = answer;
                    self->sync();
                }
            }(this, m_client, on),
            QStringLiteral("settings"));
    });
    m_autostartSwitch->setAccessibleName(QStringLiteral("Start protection with your Mac"));
    login->addTrailing(m_autostartSwitch);
    protection->addRow(login);
    m_rows.insert(QStringLiteral("autostart"), login);
    toggleRow(protection, QStringLiteral("bolt"), QStringLiteral("realtime_on_start"),
              QStringLiteral("Real-time protection"),
              QStringLiteral("Checks new files in Downloads, on the Desktop and in email attachments as they arrive, "
                             "and each new program the first time it starts"));
    toggleRow(protection, QStringLiteral("rocket_launch"), QStringLiteral("startup_watch"),
              QStringLiteral("Startup watch"),
              QStringLiteral("Tell me when something sets itself up to start with this computer"));
    toggleRow(protection, QStringLiteral("lock"), QStringLiteral("ransomware_shield"),
              QStringLiteral("Ransomware shield"),
              QStringLiteral("Watches Documents, Pictures and Desktop for files being encrypted"));
    toggleRow(protection, QStringLiteral("front_hand"), QStringLiteral("ransomware_auto_kill"),
              QStringLiteral("Stop ransomware on its own"),
              QStringLiteral("Ends the program that sets off the shield, without asking first"));
    toggleRow(protection, QStringLiteral("usb"), QStringLiteral("usb_autoscan"), QStringLiteral("Scan USB drives"),
              QStringLiteral("Checks removable drives as soon as you plug them in"));
    toggleRow(protection, QStringLiteral("gpp_maybe"), QStringLiteral("auto_quarantine"),
              QStringLiteral("Quarantine threats automatically"),
              QStringLiteral("Dangerous files are locked away; suspicious ones wait for you"));
    toggleRow(protection, QStringLiteral("block"), QStringLiteral("detect_pup"),
              QStringLiteral("Find unwanted programs"),
              QStringLiteral("Adware, browser hijackers and scareware \"cleaners\""));
    toggleRow(protection, QStringLiteral("folder_zip"), QStringLiteral("scan_archives"),
              QStringLiteral("Look inside archives"),
              QStringLiteral("ZIP, 7z and RAR files, including archives inside archives"));
    toggleRow(protection, QStringLiteral("public"), QStringLiteral("web_protection"), QStringLiteral("Web protection"),
              QStringLiteral("Blocks phishing and malware sites in your browser"));
    m_sections << protection;

    // 4. Scans and updates.
    auto *scans = new Section(QStringLiteral("event_repeat"), QStringLiteral("Scans and updates"),
                              QStringLiteral("When Vantel checks your PC and refreshes its virus database."));
    auto *daily = new Row(QStringLiteral("schedule"), QStringLiteral("Daily quick scan"), QStringLiteral("Off"));
    m_timeChip = new ActionButton(QString(), QStringLiteral("calendar_today"), ActionButton::Style::Tonal, [this] {
        runInBackground(pickTime(), QStringLiteral("settings"));
    });
    m_timeChip->setObjectName(QStringLiteral("timeChip"));
    daily->addTrailing(m_timeChip);
    // There is no separate on/off setting: a stored time means on and an empty one means off.
    // Switching off therefore also gives up the chosen time. With 18:30 stored, off and then on
    // again asks for 13:00, not 18:30.
    auto *dailySwitch = new VantelSwitch(false, [this](bool on) {
        save(one(QStringLiteral("scheduled_scan_time"), on ? QStringLiteral("13:00") : QString()));
    });
    dailySwitch->setAccessibleName(QStringLiteral("Daily quick scan"));
    daily->addTrailing(dailySwitch);
    scans->addRow(daily);
    m_switches.insert(QStringLiteral("scheduled_scan_time"), dailySwitch);
    m_rows.insert(QStringLiteral("scheduled_scan_time"), daily);
    choiceRow(scans, QStringLiteral("system_update_alt"), QStringLiteral("auto_update_hours"),
              QStringLiteral("Virus database updates"),
              QStringLiteral("How often Vantel downloads new threat definitions"), settings::updatePills(),
              [this](const QVariant &v) { save(one(QStringLiteral("auto_update_hours"), v.toInt())); });
    choiceRow(scans, QStringLiteral("tune"), QStringLiteral("heuristic_threshold"),
              QStringLiteral("Heuristic sensitivity"),
              QStringLiteral("Higher catches more new, unknown threats, but flags more safe files"),
              settings::sensitivityPills(),
              [this](const QVariant &v) { save(one(QStringLiteral("heuristic_threshold"), v.toInt())); });
    m_sections << scans;

    // 5. Exclusions.
    auto *exclusions = new Section(QStringLiteral("playlist_remove"), QStringLiteral("Exclusions"),
                                   QStringLiteral("Things you know are safe: files, folders, file types, programs and "
                                                  "detection names. Vantel won't warn about them."));
    auto *rowsBox = new QWidget;
    m_exclusionBox = new QVBoxLayout(rowsBox);
    m_exclusionBox->setContentsMargins(0, 0, 0, 0);
    m_exclusionBox->setSpacing(10);
    m_noExclusions = new Row(QStringLiteral("info"), QStringLiteral("No exclusions"),
                             QStringLiteral("Add a game, a developer tool or anything else you trust that Vantel keeps "
                                            "flagging"));
    m_noExclusions->setObjectName(QStringLiteral("noExclusions"));
    m_exclusionBox->addWidget(m_noExclusions);
    exclusions->addRow(rowsBox);
    auto *buttons = new QWidget;
    auto *buttonFlow = new cards::FlowLayout(buttons, 8, 8);
    buttonFlow->setContentsMargins(0, 6, 0, 0);
    // Each entry is label, kind, icon. The kind is the working part: addExclusion() picks its
    // dialog by it, m_addButtons is keyed by it, and the button's object name ends in it, as in
    // "exclude_folder". setExclusions() looks up "file" by name when it needs a place for the
    // focus.
    const QList<std::tuple<QString, QString, QString>> adds{
        {QStringLiteral("File"), QStringLiteral("file"), QStringLiteral("insert_drive_file")},
        {QStringLiteral("Folder"), QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("File type"), QStringLiteral("extension"), QStringLiteral("description")},
        {QStringLiteral("Program"), QStringLiteral("process"), QStringLiteral("apps")},
        {QStringLiteral("Detection name"), QStringLiteral("threat"), QStringLiteral("bug_report")},
        {QStringLiteral("Path pattern"), QStringLiteral("path"), QStringLiteral("pattern")}};
    for (const auto &[label, kind, icon] : adds) {
        auto *button = new ActionButton(label, icon, ActionButton::Style::Outlined, [this, kind = kind] {
            runInBackground(addExclusion(kind), QStringLiteral("settings"));
        });
        button->setObjectName(QStringLiteral("exclude_") + kind);
        buttonFlow->addWidget(button);
        m_addButtons.insert(kind, button);
    }
    exclusions->addRow(buttons);
    m_sections << exclusions;

    // 6. Performance and alerts.
    auto *alerts = new Section(QStringLiteral("speed"), QStringLiteral("Performance and alerts"),
                               QStringLiteral("How Vantel behaves while you work, play and present."));
    choiceRow(alerts, QStringLiteral("notifications"), QStringLiteral("alert_level"), QStringLiteral("Alerts to show"),
              QString(), settings::alertPills(),
              [this](const QVariant &v) { save(one(QStringLiteral("alert_level"), v.toString())); });
    // Do not disturb doesn't go through save(): its state comes with the engine's status, not with
    // the settings document, and setDnd() keeps the answer in m_dnd.
    choiceRow(alerts, QStringLiteral("do_not_disturb_on"), QStringLiteral("dnd"), QStringLiteral("Do not disturb"),
              QString(), settings::dndPills(), [this](const QVariant &v) {
                  runInBackground(setDnd(v.toString()), QStringLiteral("settings"));
              });
    toggleRow(alerts, QStringLiteral("sports_esports"), QStringLiteral("quiet_mode"), QStringLiteral("Quiet mode"),
              QStringLiteral("Holds back alerts and scans during games, films and presentations, and on battery"));
    toggleRow(alerts, QStringLiteral("cleaning_services"), QStringLiteral("auto_clean"), QStringLiteral("Weekly clean-up"),
              QStringLiteral("Removes junk files once a week, when you're not busy"));
    m_sections << alerts;

    // Sections appear in the order they were appended. They were made without a parent, and adding
    // them to this layout gives them one, so a section left out of m_sections would be neither
    // shown nor owned by the page.
    for (Section *section : m_sections)
        column->addWidget(section);

    // Footer.
    auto *footer = new QWidget;
    auto *footColumn = new QVBoxLayout(footer);
    footColumn->setContentsMargins(0, 10, 0, 0);
    footColumn->setSpacing(6);
    footColumn->addWidget(new VantelMark(34), 0, Qt::AlignHCenter);
    auto *maker = new Text(product::makerLine(), 13.5, 700);
    maker->setAlignment(Qt::AlignHCenter);
    maker->setObjectName(QStringLiteral("footerMaker"));
    footColumn->addWidget(maker);
    auto *support = new Text(product::supportEmail(), 12, 400, Ink::Muted);
    support->setAlignment(Qt::AlignHCenter);
    support->setObjectName(QStringLiteral("footerSupport"));
    footColumn->addWidget(support);
    column->addWidget(footer);
    column->addStretch(1);
}

// Adds a switch for a setting that is plainly true or false. The key does three jobs: it names the
// setting in the saved change, lets sync() read the value back, and finds the row later. A new
// setting of this kind needs no change in sync(), which walks the whole switch map.
void SettingsPage::toggleRow(Section *section, const QString &icon, const QString &key, const QString &title,
                             const QString &subtitle)
{
    auto *row = new Row(icon, title, subtitle);
    auto *toggle = new VantelSwitch(false, [this, key](bool on) { save(one(key, on)); });
    toggle->setAccessibleName(title);
    row->addTrailing(toggle);
    section->addRow(row);
    m_switches.insert(key, toggle);
    m_rows.insert(key, row);
}

// Adds a row of pills. Unlike toggleRow() it leaves saving to the caller, because the stored types
// differ: hours and the heuristic threshold go out as whole numbers, the alert level as a string.
// sync() doesn't loop over the pills, so a new choice row also needs its own line there or it will
// not follow the engine's value.
void SettingsPage::choiceRow(Section *section, const QString &icon, const QString &key, const QString &title,
                             const QString &subtitle, const QList<QPair<QVariant, QString>> &options,
                             std::function<void(const QVariant &)> onChanged)
{
    auto *row = new Row(icon, title, subtitle);
    auto *pills = new cards::ChoicePills(options, std::move(onChanged));
    pills->setObjectName(key + QStringLiteral("Pills"));
    row->setChoice(pills);
    section->addRow(row);
    m_pills.insert(key, pills);
    m_rows.insert(key, row);
}

bool SettingsPage::spinnerShown() const
{
    return m_stack->currentWidget() == m_spinnerBox;
}

// Finds the button by the object name that setExclusions() gives it, so the two names must stay
// the same. A row outside the list gives nullptr.
ActionButton *SettingsPage::removeButton(int row) const
{
    if (row < 0 || row >= m_exclusionRows.size())
        return nullptr;
    return m_exclusionRows.at(row)->findChild<ActionButton *>(QStringLiteral("removeExclusion"));
}

void SettingsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing the page again, say after switching to another page and back, must not load it a
    // second time. load() sets the same flag, so a load started before the first show counts too.
    if (!m_started) {
        m_started = true;
        runInBackground(load(), QStringLiteral("settings"));
    }
}

// Fetches in two stages. The settings and start at login are stored together and shown at once;
// the exclusions follow, so a slow list doesn't hold back the rest. The first load counts as done
// after the exclusions have arrived. If they fail, the error face covers the settings already
// shown, but m_settings keeps them for the retry.
QCoro::Task<> SettingsPage::load()
{
    m_started = true;
    QPointer<SettingsPage> self(this);
    QPointer<EngineClient> client = m_client;
    try {
        if (!client)
            throw EngineException(engine_messages::notRunning, std::nullopt, true);
        const QJsonObject document = co_await client->settings();
        // The client may be destroyed during any of the waits, so it is checked again before the
        // next call. Between these two calls only locals are used, which is why the page itself is
        // first checked after the second one.
        if (!client)
            throw EngineException(engine_messages::notRunning, std::nullopt, true);
        const bool startsAtLogin = co_await client->autostart();
        if (!self)
            co_return;
        m_settings = document;
        m_autostart = startsAtLogin;
        sync();
        // Started on the side and not awaited, so a failing status call can't turn the page into
        // an error.
        runInBackground(loadDnd(), QStringLiteral("settings"));
        if (!client)
            throw EngineException(engine_messages::notRunning, std::nullopt, true);
        const QList<QJsonObject> rules = co_await client->exclusions();
        if (!self)
            co_return;
        setExclusions(rules);
        m_firstLoad->loaded();
    } catch (const EngineException &error) {
        if (!self)
            co_return;
        m_error = error.message();
        sync();
        m_firstLoad->failed();
    }
}

// Reads the do-not-disturb state out of the engine's status. A failure leaves m_dnd as it was.
QCoro::Task<> SettingsPage::loadDnd()
{
    QPointer<SettingsPage> self(this);
    QPointer<EngineClient> client = m_client;
    if (!client)
        co_return;
    try {
        const EngineStatus status = co_await client->status();
        if (!self)
            co_return;
        m_dnd = status.dnd();
        sync();
    } catch (const EngineException &) {
        // The row stays at "Off".
    }
}

// The change is queued before the drain starts, because a QCoro task runs at once up to its first
// wait and looks at the queue straight away. If a drain is already running, appending is enough:
// with change A under way, B waits in m_pending and is taken when A's answer or failure has been
// handled.
void SettingsPage::save(QJsonObject changes)
{
    m_pending.append(std::move(changes));
    if (!m_saving)
        runInBackground(drainSaves(), QStringLiteral("settings"));
}

QCoro::Task<> SettingsPage::drainSaves()
{
    QPointer<SettingsPage> self(this);
    // Set before the first wait, so that a save() arriving in the meantime queues its change
    // instead of starting a second drain that would send alongside this one.
    m_saving = true;
    while (self && !m_pending.isEmpty()) {
        const QJsonObject changes = m_pending.takeFirst();
        QPointer<EngineClient> client = m_client;
        // Made while the page is known to exist, since the error branch uses it before checking
        // whether the page is still there.
        const cards::ToastTarget toasts(this);
        try {
            if (!client)
                throw EngineException(engine_messages::notRunning, std::nullopt, true);
            const QJsonObject answer = co_await client->saveSettings(changes);
            if (!self)
                co_return;
            // The answer replaces the whole document, so corrections the engine made to other
            // settings show up as well.
            m_settings = answer;
            sync();
        } catch (const EngineException &error) {
            // A failed change has already left the queue and isn't sent again; the loop goes on
            // with the next one.
            toasts.error(error.message());
            if (!self)
                co_return;
            sync(); // the switch shows the value the page holds
        }
    }
    // Nothing waits between finding the queue empty and this line, so no change can be queued in
    // between and left behind.
    if (self)
        m_saving = false;
}

QCoro::Task<> SettingsPage::setDnd(QString choice)
{
    QPointer<SettingsPage> self(this);
    QPointer<EngineClient> client = m_client;
    const cards::ToastTarget toasts(this);
    try {
        if (!client)
            throw EngineException(engine_messages::notRunning, std::nullopt, true);
        const QJsonObject answer = co_await client->setDoNotDisturb(choice);
        if (!self)
            co_return;
        m_dnd = answer;
        sync();
        toasts.success(settings::dndToast(choice));
    } catch (const EngineException &error) {
        toasts.error(error.message());
    }
}

// Opens the picker at the stored time and sends the result through save(), so it takes its turn
// behind changes already queued. Before the settings have loaded, the stored time counts as empty.
QCoro::Task<> SettingsPage::pickTime()
{
    QPointer<SettingsPage> self(this);
    const QString stored = m_settings ? settings::scheduledTime(*m_settings) : QString();
    const std::optional<QTime> picked = co_await chooseTime(this, settings::pickerStart(stored));
    if (!self || !picked)
        co_return;
    save(one(QStringLiteral("scheduled_scan_time"), settings::storedTime(*picked)));
}

// Asks for a value, then for a scope, then sends the rule. Files, folders and programs are picked
// in a file chooser, where a program is simply a file; extension, threat and path are typed in.
// Leaving either question, or giving a value of blanks, ends it without a message. The value is
// trimmed when sent, so "  *.iso " goes out as "*.iso".
QCoro::Task<> SettingsPage::addExclusion(QString kind)
{
    QPointer<SettingsPage> self(this);
    std::optional<QString> value;
    if (kind == QLatin1String("folder") || kind == QLatin1String("file") || kind == QLatin1String("process")) {
        const cards::ChooseKind what =
            kind == QLatin1String("folder") ? cards::ChooseKind::Folder : cards::ChooseKind::File;
        cards::ChooseOptions how;
        how.confirmLabel = QStringLiteral("Exclude");
        const QStringList chosen = co_await cards::choosePaths(this, what, how);
        if (!chosen.isEmpty())
            value = chosen.first();
    } else {
        value = co_await settings::askText(this, kind);
    }
    if (!self || !value || value->trimmed().isEmpty())
        co_return;
    const std::optional<QString> scope = co_await settings::askScope(this, kind);
    if (!self || !scope)
        co_return;
    // Read after the dialogs, not before: they can stay open for long, and the client may have
    // changed state or gone by then.
    QPointer<EngineClient> client = m_client;
    const cards::ToastTarget toasts(this);
    try {
        if (!client)
            throw EngineException(engine_messages::notRunning, std::nullopt, true);
        const QList<QJsonObject> rules = co_await client->addExclusion(settings::ruleType(kind), value->trimmed(), *scope);
        if (!self)
            co_return;
        setExclusions(rules);
        toasts.success(settings::excludedToast(*scope));
    } catch (const EngineException &error) {
        toasts.error(error.message());
    }
}

// Takes the rule by value, which keeps a copy in the coroutine. The button that started it, with
// the rule in its callback, may be deleted during the wait when another answer rebuilds the list.
// On failure the list stays as it is.
QCoro::Task<> SettingsPage::removeExclusion(QJsonObject rule)
{
    QPointer<SettingsPage> self(this);
    QPointer<EngineClient> client = m_client;
    const cards::ToastTarget toasts(this);
    try {
        if (!client)
            throw EngineException(engine_messages::notRunning, std::nullopt, true);
        const QList<QJsonObject> rules = co_await client->removeExclusion(rule);
        if (!self)
            co_return;
        setExclusions(rules);
    } catch (const EngineException &error) {
        toasts.error(error.message());
    }
}

// Rebuilds the list from the engine's full answer instead of patching single rows, so adding,
// removing and loading share this path.
void SettingsPage::setExclusions(const QList<QJsonObject> &rules)
{
    m_exclusions = rules;
    m_folders.clear();
    for (const QJsonObject &rule : rules) {
        const QString type = rule.value(QStringLiteral("type")).toString();
        // Extensions, programs and detection names are not looked up on disk; the test on the type
        // comes first and skips it. m_folders gets one entry per rule in the same order, because
        // the rows below read it by index: an existing folder followed by an extension rule gives
        // true, false.
        const bool special = type == QLatin1String("extension") || type == QLatin1String("process") ||
                             type == QLatin1String("threat");
        const QString value = rule.value(QStringLiteral("value")).toString();
        m_folders << (!special && !value.isEmpty() && QFileInfo(value).isDir());
    }

    // Keep the keyboard in the list: a row that goes hands focus to its neighbour.
    int focusedRow = -1;
    // This has to run before the old rows are hidden, because hiding a widget that has the focus
    // moves the focus elsewhere.
    for (int i = 0; i < m_exclusionRows.size(); ++i)
        if (m_exclusionRows.at(i)->isAncestorOf(QApplication::focusWidget()))
            focusedRow = i;
    // Hidden at once so old and new rows don't show together, and deleted later because this code
    // may still be running on behalf of a button inside one of them.
    for (Row *row : std::as_const(m_exclusionRows)) {
        row->hide();
        row->deleteLater();
    }
    m_exclusionRows.clear();
    for (int i = 0; i < rules.size(); ++i) {
        const QJsonObject rule = rules.at(i);
        const settings::ExclusionRow shown = settings::exclusionRow(rule, m_folders.at(i));
        auto *row = new Row(shown.icon, shown.title, shown.subtitle);
        row->setObjectName(QStringLiteral("exclusionRow"));
        auto *remove = new ActionButton(QString(), QStringLiteral("close"), ActionButton::Style::Text, [this, rule] {
            runInBackground(removeExclusion(rule), QStringLiteral("settings"));
        });
        remove->setObjectName(QStringLiteral("removeExclusion"));
        remove->setToolTip(QStringLiteral("Remove exclusion"));
        remove->setAccessibleName(QStringLiteral("Remove exclusion"));
        row->addTrailing(remove);
        m_exclusionBox->addWidget(row);
        m_exclusionRows << row;
    }
    m_noExclusions->setVisible(rules.isEmpty());
    // The new list is shorter or longer than the old, so the index is capped. With three rows and
    // the last one (index 2) removed, min(2, 1) gives the new last row; with the first removed,
    // index 0 is the row that moved up. An empty list sends the focus to the "File" button. If the
    // focus was outside the list, it is left alone.
    if (focusedRow >= 0) {
        if (!m_exclusionRows.isEmpty())
            removeButton(std::min(focusedRow, int(m_exclusionRows.size()) - 1))->setFocus(Qt::OtherFocusReason);
        else if (ActionButton *first = m_addButtons.value(QStringLiteral("file")))
            first->setFocus(Qt::OtherFocusReason);
    }
    emit updated();
}

// Kept apart from sync() so that a theme change redraws just the tiles and the mascot switch, and
// works while the engine's settings are still missing.
void SettingsPage::syncTheme()
{
    if (!m_theme)
        return;
    for (ThemeTile *tile : std::as_const(m_themeTiles))
        tile->setSelected(tile->mode() == m_theme->mode());
    m_mascot->setValue(m_theme->mascot());
}

// Brings the widgets in line with the members and asks the engine for nothing, so it can be called
// after any change. An error wins over the spinner, and the spinner over the settings. Exclusion
// rows are not touched here; setExclusions() handles them.
void SettingsPage::sync()
{
    syncTheme();
    if (m_error) {
        m_errorLabel->setText(*m_error);
        m_stack->setCurrentIndex(0);
        emit updated();
        return;
    }
    if (!m_settings) {
        m_stack->setCurrentWidget(m_spinnerBox);
        emit updated();
        return;
    }
    const QJsonObject &s = *m_settings;
    m_stack->setCurrentWidget(m_scroll);

    // Two switches stand for something other than true or false, a word and a time, and need their
    // own reading. The rest are read by their key.
    for (auto it = m_switches.begin(); it != m_switches.end(); ++it) {
        const QString &key = it.key();
        if (key == QLatin1String("taskbar_pet"))
            it.value()->setValue(settings::dockPetOn(s));
        else if (key == QLatin1String("scheduled_scan_time"))
            it.value()->setValue(!settings::scheduledTime(s).isEmpty());
        else
            it.value()->setValue(settings::switchOn(s, key));
    }
    // The row stays hidden as long as start at login is unknown, so the false used in its place on
    // the next line is not seen as an answer.
    m_rows.value(QStringLiteral("autostart"))->setVisible(m_autostart.has_value());
    m_autostartSwitch->setValue(m_autostart.value_or(false));

    const QString time = settings::scheduledTime(s);
    m_rows.value(QStringLiteral("scheduled_scan_time"))->setSubtitle(settings::scheduledSubtitle(s));
    m_timeChip->setVisible(!time.isEmpty());
    m_timeChip->setLabel(clockOf(time));

    m_pills.value(QStringLiteral("auto_update_hours"))
        ->setValue(settings::wholeNumber(s, QStringLiteral("auto_update_hours"), 24));
    m_pills.value(QStringLiteral("heuristic_threshold"))
        ->setValue(settings::wholeNumber(s, QStringLiteral("heuristic_threshold"), 60));
    m_pills.value(QStringLiteral("alert_level"))->setValue(settings::alertLevel(s));
    m_rows.value(QStringLiteral("alert_level"))->setSubtitle(settings::alertSubtitle(s));
    // One moment serves both the pill and the text, so they can't disagree when do not disturb
    // runs out between two readings of the clock.
    const QDateTime at = screenNow();
    m_pills.value(QStringLiteral("dnd"))->setValue(settings::dndChoice(m_dnd, at));
    m_rows.value(QStringLiteral("dnd"))->setSubtitle(settings::dndText(m_dnd, at));
    emit updated();
}

} // namespace vantel
