#pragma once
// The earlier-versions card: brings back files from the copies Time Machine keeps. The person chooses a
// folder; the engine compares it with every backup and snapshot it can reach ("versions" job) and lists the
// files deleted or changed since; picked versions are saved into a folder ("versions-restore" job). Both jobs
// belong to the engine and are followed while they run.

#include "kit/page/card_kit.h"
#include "kit/widgets/feature_card.h"

#include <QJsonObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace vantel {

class EngineClient;
class VersionsModel;

namespace host {
class FileSelection;
}

namespace cards {
class ActionButton;
class ActionRunner;
class JobFollower;
class PickListView;
class ProgressLine;
} // namespace cards

class EarlierVersionsCard : public FeatureCard
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{1000};
    static constexpr std::chrono::milliseconds kRetryInterval{3000};

    explicit EarlierVersionsCard(EngineClient *client, host::FileSelection *files = nullptr,
                                 QWidget *parent = nullptr);
    ~EarlierVersionsCard() override;

    // The Documents folder of the home folder, where the choosers start.
    static QString documents();

    // Asks for a folder and starts the search of its versions; false when nothing was started.
    QCoro::Task<bool> search();
    // Asks for a folder and saves the picked versions into it; false when nothing was sent.
    QCoro::Task<bool> recover();
    // Asks the engine to set up Time Machine.
    QCoro::Task<bool> turnOn();
    // Stops the search ("versions") or the restore ("versions-restore"). A failed request shows nothing.
    QCoro::Task<> cancel(QString job);

    QJsonObject versionsJob() const { return m_versions; }
    QJsonObject restoreJob() const { return m_restore; }
    const std::optional<QString> &folder() const { return m_folder; }
    int snapshots() const { return m_snapshots; }
    bool turnedOn() const { return m_turnedOn; }
    bool searching() const;
    bool restoring() const;
    bool busy() const;
    bool noBackups() const;

    VersionsModel *model() const { return m_model; }
    cards::JobFollower *follower() const { return m_follower; }
    cards::Ink statusInk() const { return m_ink; }
    cards::ActionButton *searchButton() const { return m_search; }
    cards::ActionButton *stopButton() const { return m_stop; }
    cards::ActionButton *setUpButton() const { return m_setUp; }
    cards::ActionButton *stopRestoreButton() const { return m_stopRestore; }
    cards::ActionButton *recoverButton() const { return m_recover; }
    cards::ActionButton *openButton() const { return m_open; }
    cards::ActionButton *chooseAllButton() const { return m_chooseAll; }
    cards::PickListView *list() const { return m_list; }
    cards::ProgressLine *progress() const { return m_progress; }
    bool listShown() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Parts;
    static Parts makeParts();
    EarlierVersionsCard(EngineClient *client, host::FileSelection *files, Parts parts, QWidget *parent);
    void take(const QJsonObject &round);
    void applyItems(const QJsonObject &answer);
    void restoreFinished(const QJsonObject &job);
    void sync();

    QPointer<EngineClient> m_client;
    host::FileSelection *m_files;
    QJsonObject m_versions;
    QJsonObject m_restore;
    std::optional<QString> m_folder;
    int m_snapshots = 0;
    bool m_turnedOn = false;
    bool m_loadNext = true;
    cards::Ink m_ink = cards::Ink::Muted;

    VersionsModel *m_model;
    cards::ActionRunner *m_runner;
    cards::JobFollower *m_follower;
    QWidget *m_body;
    cards::ProgressLine *m_progress;
    QWidget *m_listPart;
    cards::ActionButton *m_chooseAll;
    cards::PickListView *m_list;
    cards::ActionButton *m_search;
    cards::ActionButton *m_stop;
    cards::ActionButton *m_setUp;
    cards::ActionButton *m_stopRestore;
    cards::ActionButton *m_recover;
    cards::ActionButton *m_open;
};

} // namespace vantel
