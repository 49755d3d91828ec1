#pragma once
// The firewall slot of the internet security page in its two forms: the macOS application firewall (on/off,
// stealth mode, block all, and allow or block each app) and the firewall with network profiles, with the
// product's own rule group, its policy selector, its custom rules and the dialog that adds one. The panels
// hold no engine client: every change goes through the page's callbacks.

#include "features/internet/internet_panels.h"
#include "features/internet/internet_text.h"

#include <QDialog>
#include <QJsonObject>
#include <QList>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;

namespace vantel {
class VantelSwitch;
class VantelSwitchTile;
} // namespace vantel

namespace vantel::internet {

struct FirewallActions
{
    std::function<void(QString key, bool on, QString doneText)> onSetting;
    std::function<void(QString path, QString name, bool allow)> onApp;
    std::function<void()> onEnable;
    std::function<void()> onCreate;
    std::function<void(bool on)> onPolicy;
    std::function<void()> onDelete;
    std::function<void(NewRule rule)> onAdd;
    std::function<void(QString name, bool on)> onToggle;
    std::function<void(QString name)> onRemove;
    // Whether the request behind a control runs (its control stays disabled until it ends).
    std::function<bool(QString key)> busy;
};

// The keys under which the page runs each firewall request.
namespace firewall_keys {
QString setting(const QString &key);
QString app(const QString &path);
inline QString enable()
{
    return QStringLiteral("enable");
}
inline QString create()
{
    return QStringLiteral("create");
}
inline QString policy()
{
    return QStringLiteral("policy");
}
inline QString remove()
{
    return QStringLiteral("delete");
}
inline QString add()
{
    return QStringLiteral("add");
}
QString toggleRule(const QString &name);
QString removeRule(const QString &name);
} // namespace firewall_keys

class MacFirewallPanel : public Panel
{
    Q_OBJECT
public:
    explicit MacFirewallPanel(FirewallActions actions, QWidget *parent = nullptr);
    // Lays the panel out for the answer (and for the requests that run now).
    void setFirewall(const QJsonObject &firewall);
    bool showAll() const { return m_showAll; }
    void setShowAll(bool showAll);
    VantelSwitchTile *tile(const QString &key) const;
    cards::ActionButton *showAllButton() const { return m_showAllButton; }
    // The names of the apps on show and their buttons.
    QStringList appNames() const;
    QList<cards::ActionButton *> appButtons() const;
    QString lineText() const;

private:
    void rebuild();
    FirewallActions m_actions;
    QJsonObject m_firewall;
    bool m_showAll = false;
    QPointer<cards::ActionButton> m_showAllButton;
    cards::Text *m_line = nullptr;
};

class FirewallPanel : public Panel
{
    Q_OBJECT
public:
    explicit FirewallPanel(FirewallActions actions, QWidget *parent = nullptr);
    void setFirewall(const std::optional<QJsonObject> &firewall, const QList<QJsonObject> &rules);
    // Asks before the own rule group is removed; only "Remove" calls onDelete.
    QCoro::Task<> confirmDelete();
    // Opens the add-rule dialog; a rule it completes with goes to onAdd.
    QCoro::Task<> addRule();
    // Where the add-rule dialog checks a program path (tests replace it).
    void setFileCheck(std::function<bool(const QString &)> exists) { m_exists = std::move(exists); }

    QStringList chipTexts() const;
    QStringList ruleSummaries() const;

private:
    void rebuild();
    FirewallActions m_actions;
    std::optional<QJsonObject> m_firewall;
    QList<QJsonObject> m_rules;
    std::function<bool(const QString &)> m_exists;
    bool m_confirming = false;
    bool m_adding = false;
};

// One rule of the own group: its sign, name, summary, switch and remove button.
class RuleRow : public QWidget
{
    Q_OBJECT
public:
    RuleRow(const QJsonObject &rule, const FirewallActions &actions, QWidget *parent = nullptr);
    QString summary() const;
    VantelSwitch *toggle() const { return m_switch; }
    cards::ActionButton *removeButton() const { return m_remove; }
    cards::Glyph *sign() const { return m_sign; }

private:
    cards::Glyph *m_sign;
    cards::Text *m_summary;
    VantelSwitch *m_switch;
    cards::ActionButton *m_remove;
};

// "Add a firewall rule": name, action, direction, program path, port and protocol, checked before it closes.
class AddRuleDialog : public QDialog
{
    Q_OBJECT
public:
    AddRuleDialog(QWidget *parent, std::function<bool(const QString &)> exists);

    // Checks the fields; closes with the rule when they pass, else shows the first problem.
    void submit();
    const std::optional<NewRule> &rule() const { return m_rule; }
    const std::optional<QString> &error() const { return m_error; }

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *programField() const { return m_program; }
    QLineEdit *portField() const { return m_port; }
    QComboBox *actionBox() const { return m_action; }
    QComboBox *directionBox() const { return m_direction; }
    QComboBox *protocolBox() const { return m_protocol; }
    cards::Text *hintLine() const { return m_hint; }
    cards::ActionButton *addButton() const { return m_add; }
    cards::ActionButton *cancelButton() const { return m_cancel; }

private:
    std::function<bool(const QString &)> m_exists;
    std::optional<NewRule> m_rule;
    std::optional<QString> m_error;
    QLineEdit *m_name;
    QComboBox *m_action;
    QComboBox *m_direction;
    QLineEdit *m_program;
    QLineEdit *m_port;
    QComboBox *m_protocol;
    cards::Text *m_hint;
    cards::ActionButton *m_cancel;
    cards::ActionButton *m_add;
};

} // namespace vantel::internet
