#pragma once
// The uninstaller card: the installed programs the engine reports, unwanted and trial ones first, with search
// and three orders; uninstall after a question, then the leftovers the program left behind, chosen in a
// dialog; the maker's own remover for programs that guard themselves; and the preinstalled apps that can go.

#include "core/engine/status_controller.h" // the action runner keeps a guarded pointer to one
#include "kit/page/action_runner.h"

#include <QDialog>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QTimer;
class QVBoxLayout;

namespace vantel {

class EngineClient;
class FeatureCard;

namespace cards {
class ActionButton;
class SegmentedChoice;
class TickBox;
class Text;
enum class Ink;
} // namespace cards

// What a program's removal left behind: one ticked row per leftover; "Keep them" or "Remove {n}".
class LeftoversDialog : public QDialog
{
    Q_OBJECT
public:
    LeftoversDialog(QWidget *parent, const QString &name, const QList<QJsonObject> &leftovers);

    // The ticked paths, in the engine's order.
    QStringList chosen() const;
    void setTicked(const QString &path, bool ticked);
    cards::ActionButton *keepButton() const { return m_keep; }
    cards::ActionButton *removeButton() const { return m_remove; }
    QString title() const { return m_title; }
    QString note() const { return m_note; }
    QStringList paths() const { return m_paths; }

private:
    void sync();
    QString m_title;
    QString m_note;
    QStringList m_paths;
    QSet<QString> m_chosen;
    QHash<QString, cards::TickBox *> m_ticks;
    cards::ActionButton *m_keep;
    cards::ActionButton *m_remove;
};

class UninstallerCard : public QWidget
{
    Q_OBJECT
public:
    using Ms = std::chrono::milliseconds;
    static constexpr Ms kRetry = std::chrono::seconds(4);
    static constexpr int kFirstRows = 10;

    explicit UninstallerCard(EngineClient *client, QWidget *parent = nullptr);
    ~UninstallerCard() override;

    // How long a failed first load waits before it tries again (tests shorten it).
    void setRetryInterval(Ms interval) { m_retryInterval = interval; }

    // Reads the programs; a failure before the first list shows its message and tries again later.
    QCoro::Task<> load();
    QCoro::Task<> uninstall(QJsonObject program);
    QCoro::Task<> findLeftovers(QJsonObject program);
    QCoro::Task<> openRemovalTool(QJsonObject program);
    QCoro::Task<> removeBloat();

    void setSearch(const QString &text);
    void setSort(const QString &key);
    void setExpanded(bool expanded);
    void choosePackage(const QString &package, bool chosen);
    void chooseAllPackages();

    const std::optional<QList<QJsonObject>> &programs() const { return m_programs; }
    const QList<QJsonObject> &bloatware() const { return m_bloat; }
    const QSet<QString> &uninstalled() const { return m_uninstalled; }
    const QSet<QString> &chosenPackages() const { return m_packages; }
    // The programs that match the search, in their order, and those shown as rows.
    QList<QJsonObject> ordered() const;
    QList<QJsonObject> shown() const;
    // A program's rank: 2 unwanted, 1 trial, 0 the rest.
    static int rank(const QJsonObject &program);
    // The maker's removal page when it is a secure web address, else none.
    static std::optional<QUrl> removalPage(const QJsonObject &program);
    // The program's busy flag: a request for it runs.
    bool busy(const QString &id) const;

    // What the card shows.
    QString statusText() const;
    cards::Ink statusInk() const;
    bool loaded() const { return m_programs.has_value(); }
    FeatureCard *card() const { return m_card; }
    QLineEdit *searchField() const { return m_search; }
    cards::SegmentedChoice *sortChoice() const { return m_sort; }
    cards::ActionButton *moreButton() const { return m_more; }
    QProgressBar *loadingBar() const { return m_bar; }
    QWidget *bloatPanel() const { return m_bloatPanel; }
    cards::ActionButton *bloatRemoveButton() const { return m_bloatRemove; }
    cards::ActionButton *chooseAllButton() const { return m_chooseAll; }
    // The row of a program on show (by id), and its buttons.
    QWidget *rowOf(const QString &id) const { return m_rowsById.value(id); }
    QStringList rowNames() const;
    cards::ActionButton *buttonOf(const QString &id, const QString &objectName) const;

signals:
    // The first list arrived (or a later one replaced it).
    void loadedChanged();
    // What the card shows changed.
    void changed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void rebuildRows();
    void rebuildBloat();
    void syncStatus();
    void syncBusy();
    void dropProgram(const QString &id);
    // After an uninstall: the leftovers, the dialog and their removal; toasts of its own, so a quiet outcome.
    QCoro::Task<cards::ActionRunner::Outcome> leftoversSteps(QJsonObject program);
    QWidget *programRow(const QJsonObject &program);

    QPointer<EngineClient> m_client;
    std::optional<QList<QJsonObject>> m_programs;
    QList<QJsonObject> m_bloat;
    QSet<QString> m_packages;
    QSet<QString> m_uninstalled;
    QString m_searchText;
    QString m_sortKey = QStringLiteral("size");
    bool m_expanded = false;
    std::optional<QString> m_loadError;
    cards::ActionRunner *m_runner;
    QTimer *m_retry;
    Ms m_retryInterval = kRetry;
    quint64 m_loads = 0;

    FeatureCard *m_card;
    QProgressBar *m_bar;
    QWidget *m_loaded;
    QWidget *m_bloatPanel;
    QWidget *m_chips;
    cards::ActionButton *m_chooseAll;
    cards::ActionButton *m_bloatRemove;
    QLineEdit *m_search;
    cards::SegmentedChoice *m_sort;
    QVBoxLayout *m_rows;
    cards::ActionButton *m_more;
    QHash<QString, QWidget *> m_rowsById;
    QHash<QString, QCheckBox *> m_chipBoxes;
};

} // namespace vantel
