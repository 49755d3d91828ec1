#pragma once
// The Settings page: how the engine protects this computer (its settings document, start at login,
// do-not-disturb, exclusions) and how the interface looks (theme and mascot). Engine values change on screen
// only when the engine's answer arrives; changes are sent one at a time, so an older answer never wins.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTime>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace vantel {

class EngineClient;
class PermissionsPanel;
class StatusController;
class ThemeController;
class VantelSwitch;

namespace cards {
class ActionButton;
class FirstLoad;
class ChoicePills;
class Spinner;
class Text;
} // namespace cards

namespace settings {
class Row;
class Section;
class ThemeTile;
} // namespace settings

class SettingsPage : public QWidget
{
    Q_OBJECT
public:
    SettingsPage(EngineClient *client, ThemeController *theme, QWidget *parent = nullptr);
    ~SettingsPage() override;

    // A first load that failed while the engine was not up yet is tried again once this controller next reaches
    // the engine (the shell hands it over; without one the page keeps its message until made anew).
    void setStatusController(StatusController *status);

    // Reads the settings, start at login and the exclusions (and the do-not-disturb state on the side). Runs
    // once by itself when the page first shows.
    QCoro::Task<> load();
    // Sends a change of some settings; changes go out one after the other.
    void save(QJsonObject changes);
    QCoro::Task<> setDnd(QString choice);
    // The daily scan's time: the picker starts at the stored time (1:00 PM when it can't be read).
    QCoro::Task<> pickTime();
    QCoro::Task<> addExclusion(QString kind);
    QCoro::Task<> removeExclusion(QJsonObject rule);

    // What the page holds and shows.
    const std::optional<QJsonObject> &settingsDocument() const { return m_settings; }
    std::optional<bool> autostart() const { return m_autostart; }
    const std::optional<QJsonObject> &dnd() const { return m_dnd; }
    const QList<QJsonObject> &exclusions() const { return m_exclusions; }
    std::optional<QString> errorText() const { return m_error; }
    bool spinnerShown() const;
    bool saving() const { return m_saving; }

    VantelSwitch *settingSwitch(const QString &key) const { return m_switches.value(key); }
    cards::ChoicePills *pills(const QString &key) const { return m_pills.value(key); }
    settings::Row *row(const QString &key) const { return m_rows.value(key); }
    QList<settings::Row *> exclusionRows() const { return m_exclusionRows; }
    cards::ActionButton *removeButton(int row) const;
    cards::ActionButton *addButton(const QString &kind) const { return m_addButtons.value(kind); }
    QList<settings::ThemeTile *> themeTiles() const { return m_themeTiles; }
    QList<settings::Section *> sections() const { return m_sections; }
    VantelSwitch *mascotSwitch() const { return m_mascot; }
    cards::ActionButton *timeChip() const { return m_timeChip; }

    // For tests: the time picker (none: the real one). The clock of the texts is the screens' clock (core/format).
    static void setTimePickerForTests(std::function<std::optional<QTime>(QTime start)> picker);

signals:
    // The page changed what it shows (a load, an answer, a failure).
    void updated();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void sync();
    void syncTheme();
    void setExclusions(const QList<QJsonObject> &rules);
    QCoro::Task<> loadDnd();
    QCoro::Task<> drainSaves();
    void toggleRow(settings::Section *section, const QString &icon, const QString &key, const QString &title,
                   const QString &subtitle);
    void choiceRow(settings::Section *section, const QString &icon, const QString &key, const QString &title,
                   const QString &subtitle, const QList<QPair<QVariant, QString>> &options,
                   std::function<void(const QVariant &)> onChanged);

    QPointer<EngineClient> m_client;
    QPointer<ThemeController> m_theme;
    cards::FirstLoad *m_firstLoad;
    PermissionsPanel *m_permissions = nullptr;
    bool m_started = false;

    std::optional<QJsonObject> m_settings;
    std::optional<bool> m_autostart;
    std::optional<QString> m_error;
    QList<QJsonObject> m_exclusions;
    QList<bool> m_folders; // per rule: whether its value names an existing folder, looked up once per answer
    std::optional<QJsonObject> m_dnd;
    QList<QJsonObject> m_pending;
    bool m_saving = false;

    QStackedLayout *m_stack = nullptr;
    cards::Text *m_errorLabel = nullptr;
    QWidget *m_spinnerBox = nullptr;
    QScrollArea *m_scroll = nullptr;
    QList<settings::Section *> m_sections;
    QMap<QString, VantelSwitch *> m_switches;
    QMap<QString, cards::ChoicePills *> m_pills;
    QMap<QString, settings::Row *> m_rows;
    QList<settings::ThemeTile *> m_themeTiles;
    VantelSwitch *m_mascot = nullptr;
    VantelSwitch *m_autostartSwitch = nullptr;
    cards::ActionButton *m_timeChip = nullptr;
    QVBoxLayout *m_exclusionBox = nullptr;
    QList<settings::Row *> m_exclusionRows;
    settings::Row *m_noExclusions = nullptr;
    QMap<QString, cards::ActionButton *> m_addButtons;
};

} // namespace vantel
