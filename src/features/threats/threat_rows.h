#pragma once
// The pieces of the Threats page: the texts it derives from the engine's loose threat, history, trust and
// guard entries, and the rows that show them (open threats, trusted files, blocked entries, dealt-with
// threats).

#include "kit/widgets/glass_panel.h"
#include "kit/page/card_kit.h"
#include "kit/page/tri_state_tick.h"

#include <QCheckBox>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class QGridLayout;
class QMenu;
class QAction;

namespace vantel::threats {

// The part of a path after its last "/" or "\" (the whole path without either; empty when it ends in one).
QString fileName(const QString &path);
// The folder that holds the file: the path without its last component, "/" for a file in the root.
QString folderOf(const QString &path);
// Whether excluding the folder would exclude a whole drive: the root "/", a drive root ("C:", "C:\") or
// nothing.
bool isRootFolder(const QString &folder);
// An engine time as "day/month" and the clock ("17/12 9:05 PM"); empty when absent or not a time.
QString when(const QJsonValue &value);

bool isDangerous(const QJsonObject &threat);
// "result"/"explanation"/"sentence", else "Dangerous: {name}" / "Suspicious: {name}".
QString explanation(const QJsonObject &threat);
// The label and value lines of the unfolded details.
QList<QPair<QString, QString>> detailLines(const QJsonObject &threat);

// A trusted file's title and its second line.
QString trustedTitle(const QJsonObject &entry);
QString trustedLine(const QJsonObject &entry);

// One entry blocked by behaviour protection, with the guard it came from ("credential" or "attack").
struct Blocked
{
    QString kind;
    QJsonObject entry;
};
QString blockedTitle(const Blocked &blocked);
QString blockedTip(const Blocked &blocked);
QString blockedState(const QString &action);
cards::Ink blockedInk(const QString &action);
// "Waiting for you · 17/12 9:05 PM".
QString blockedLine(const Blocked &blocked);

struct HistoryLook
{
    QString label;
    cards::Ink ink;
    QString icon;
};
HistoryLook historyLook(const QString &status);
// "In quarantine · 17/12 9:05 PM" (the time it was found when it has no handling time).
QString historyLine(const QJsonObject &entry);

// The toast after checking again.
QString recheckMessage(qint64 resolved, qint64 still);
// The success toast after acting on n threats, and its title (none: the kind's own).
QString appliedMessage(const QString &action, int n);
std::optional<QString> appliedTitle(const QString &action);

// The question asked before an action; none for fixing, which acts at once.
struct Question
{
    QString title;
    QString body;
    QString action;
    bool danger = false;
};
std::optional<Question> applyQuestion(const QString &action, int count, const QString &label);

// A text for a menu item that shows "&" as it stands.
QString menuText(const QString &text);

// The tick box of the rows: the page kit's, which shows the state it is given and reports taps.
using TickBox = cards::TriStateTick;

// A fully rounded label in a colour, on that colour at 14 %.
class VerdictPill : public QWidget
{
    Q_OBJECT
public:
    explicit VerdictPill(QWidget *parent = nullptr);
    void setVerdict(const QString &text, cards::Ink ink);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    cards::Ink m_ink = cards::Ink::Danger;
};

// A fully rounded chip: the icon and the value in the colour, then the label.
class StatChip : public QWidget
{
    Q_OBJECT
public:
    StatChip(const QString &icon, cards::Ink ink, QWidget *parent = nullptr);
    void setValue(int value, const QString &label);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    cards::Ink m_ink;
    cards::Text *m_value;
    cards::Text *m_label;
};

// One open threat.
class ThreatRow : public GlassPanel
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(bool chosen)> choose;
        std::function<void(const QString &action)> apply; // "quarantine", "ignore", "allow", "delete"
        std::function<void(const QString &how)> exclude;  // "folder" or "threat"
        std::function<void()> toggleDetails;
    };

    ThreatRow(const QJsonObject &threat, Actions actions, QWidget *parent = nullptr);

    void setThreat(const QJsonObject &threat);
    const QJsonObject &threat() const { return m_threat; }
    QString id() const;
    void setChosen(bool chosen);
    void setBusy(bool busy);
    // The action this row's button is running ("quarantine", "ignore", "allow", "delete"), empty for none.
    void setRunning(const QString &action);
    void setUnfolded(bool unfolded);
    bool unfolded() const { return m_unfolded; }

    TickBox *tickBox() const { return m_tick; }
    cards::ActionButton *fixButton() const { return m_fix; }
    cards::ActionButton *ignoreButton() const { return m_ignore; }
    cards::ActionButton *safeButton() const { return m_safe; }
    cards::ActionButton *deleteButton() const { return m_delete; }
    cards::ActionButton *detailsButton() const { return m_details; }
    // The "It's safe" menu as it is offered now.
    QMenu *safeMenu() const { return m_menu; }
    QString nameText() const;
    QString explanationText() const;
    QString pathText() const;
    // The label and value lines on show while unfolded.
    QList<QPair<QString, QString>> shownDetails() const;

private:
    void fillMenu();
    void fillDetails();

    QJsonObject m_threat;
    Actions m_actions;
    bool m_unfolded = false;
    TickBox *m_tick;
    cards::Glyph *m_icon;
    cards::Text *m_name;
    VerdictPill *m_pill;
    cards::Text *m_explanation;
    cards::Text *m_path;
    QWidget *m_detailsBox;
    QGridLayout *m_detailsGrid;
    cards::ActionButton *m_fix;
    cards::ActionButton *m_ignore;
    cards::ActionButton *m_safe;
    cards::ActionButton *m_delete;
    cards::ActionButton *m_details;
    QMenu *m_menu;
};

// One trusted file: its title, where it was seen and when it was trusted, and "Untrust".
class TrustedRow : public GlassPanel
{
    Q_OBJECT
public:
    TrustedRow(const QJsonObject &entry, std::function<void()> untrust, QWidget *parent = nullptr);
    QString title() const;
    QString line() const;
    cards::ActionButton *untrustButton() const { return m_untrust; }

private:
    cards::Text *m_title;
    cards::Text *m_line;
    cards::ActionButton *m_untrust;
};

// One line of a list: an icon, a title cut with an ellipsis and a muted note at the right.
class ListLine : public QWidget
{
    Q_OBJECT
public:
    ListLine(const QString &icon, cards::Ink ink, const QString &title, const QString &note,
             const QString &tip = {}, QWidget *parent = nullptr);
    QString title() const;
    QString note() const;
    QString tip() const { return m_tip; }
    cards::Ink ink() const { return m_icon->ink(); }
    QString icon() const { return m_icon->icon(); }

private:
    cards::Glyph *m_icon;
    cards::Text *m_title;
    cards::Text *m_note;
    QString m_tip;
};

} // namespace vantel::threats
