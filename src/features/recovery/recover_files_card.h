#pragma once
// The deleted-files card: searches the chosen drive for deleted files (a quick read of its file list, or a
// deep read of the whole drive), follows the engine's search and restore jobs while they run, lists what the
// last search found with its chance of coming back, and copies the picked files into a folder on another
// drive. Both jobs belong to the engine, so a search started earlier is picked up as soon as the card shows.

#include "features/recovery/drive_tool.h"
#include "kit/widgets/feature_card.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace vantel {

class EngineClient;
class FoundFilesModel;

namespace host {
class FileSelection;
}

namespace cards {
class ActionButton;
class ActionRunner;
class JobFollower;
class PickListView;
class ProgressLine;
class SearchField;
class TagPill;
class Text;
} // namespace cards

class RecoverFilesCard : public FeatureCard, public DriveTool
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{1000};
    static constexpr std::chrono::milliseconds kRetryInterval{3000};

    explicit RecoverFilesCard(EngineClient *client, host::FileSelection *files = nullptr,
                              QWidget *parent = nullptr);
    ~RecoverFilesCard() override;

    void setDrive(const ChosenDrive &drive) override;
    void setDrives(const QList<DriveMap> &drives) override;

    // Starts a search of the chosen drive (a deep one asks first); false when nothing was started.
    QCoro::Task<bool> start(bool deep);
    // Asks for a folder on another drive and restores the picked files into it; false when nothing was sent.
    QCoro::Task<bool> recover();
    // Stops the search ("scan") or the restore ("restore").
    QCoro::Task<bool> cancel(QString job);

    // Why a restore into dest is refused: dest lies on the volume of the drive the files were found on. None
    // when it may go there.
    std::optional<QString> refusal(const QString &dest) const;

    QJsonObject scanJob() const { return m_scan; }
    QJsonObject restoreJob() const { return m_restore; }
    bool searching() const;
    bool restoring() const;
    bool busy() const;
    const std::optional<QString> &itemsDrive() const { return m_itemsDrive; }
    const std::optional<QString> &itemsFs() const { return m_itemsFs; }
    // The searched drive's name and root as the rows and the refusal name them.
    QString fromName() const;
    QString fromRoot() const;

    FoundFilesModel *model() const { return m_model; }
    cards::JobFollower *follower() const { return m_follower; }
    cards::Ink statusInk() const { return m_ink; }
    cards::ActionButton *searchButton() const { return m_search; }
    cards::ActionButton *deepButton() const { return m_deep; }
    cards::ActionButton *stopButton() const { return m_stop; }
    cards::ActionButton *stopRestoreButton() const { return m_stopRestore; }
    cards::ActionButton *recoverButton() const { return m_recover; }
    cards::ActionButton *openButton() const { return m_open; }
    cards::ActionButton *chooseAllButton() const { return m_chooseAll; }
    cards::TagPill *hidePoorPill() const { return m_hidePoor; }
    QList<cards::TagPill *> kindPills() const { return m_kindPills; }
    cards::SearchField *searchField() const { return m_field; }
    cards::PickListView *list() const { return m_list; }
    cards::ProgressLine *progress() const { return m_progress; }
    // The note box's text when it shows, else empty.
    QString noteText() const;
    bool resultsShown() const;
    bool nothingMatchesShown() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Parts;
    static Parts makeParts();
    RecoverFilesCard(EngineClient *client, host::FileSelection *files, Parts parts, QWidget *parent);
    void take(const QJsonObject &jobs);
    void restoreFinished(const QJsonObject &job);
    void applyItems(const QJsonObject &answer);
    void sync();
    void syncResults();
    // The searched drive (its id, and its map when it is listed), for the refusal.
    std::optional<DriveMap> searchedDrive() const;

    QPointer<EngineClient> m_client;
    host::FileSelection *m_files;
    ChosenDrive m_drive;
    // Every drive the card was handed, by id, the latest map of each: a searched drive that the list no
    // longer shows may still be mounted.
    QHash<QString, DriveMap> m_seen;
    QJsonObject m_scan;
    QJsonObject m_restore;
    std::optional<QString> m_itemsDrive;
    std::optional<QString> m_itemsFs;
    bool m_loadNext = true;
    cards::Ink m_ink = cards::Ink::Muted;

    FoundFilesModel *m_model;
    cards::ActionRunner *m_runner;
    cards::JobFollower *m_follower;
    QWidget *m_body;
    QWidget *m_noteBox;
    cards::Text *m_note;
    cards::ProgressLine *m_progress;
    QWidget *m_results;
    QWidget *m_pillRow;
    QList<cards::TagPill *> m_kindPills;
    cards::SearchField *m_field;
    cards::TagPill *m_hidePoor;
    cards::ActionButton *m_chooseAll;
    cards::PickListView *m_list;
    cards::Text *m_nothing;
    cards::ActionButton *m_search;
    cards::ActionButton *m_deep;
    cards::ActionButton *m_stop;
    cards::ActionButton *m_stopRestore;
    cards::ActionButton *m_recover;
    cards::ActionButton *m_open;
};

} // namespace vantel
