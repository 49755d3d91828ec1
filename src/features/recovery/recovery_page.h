#pragma once
// The Recovery page: the drives the engine can work on, the person's choice among them (kept across polls of
// the list) and the recovery tools under the chooser, each handed the chosen drive.

#include "features/recovery/drive_tool.h"
#include "platform/host_services.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace vantel {

class DriveCheckCard;
class EarlierVersionsCard;
class EngineClient;
class FileRepairCard;
class GlassPanel;
class RecoverFilesCard;
class StatusController;
class UsbVirusCard;

namespace kit {
class Tween;
}
namespace cards {
class FlowLayout;
class ShownPoll;
class Text;
} // namespace cards

// One drive on the chooser: its icon, title and what kind of drive it is; the chosen one on the brand gradient.
// The whole choice is one button.
class DriveChoice : public QAbstractButton
{
    Q_OBJECT
public:
    DriveChoice(const DriveMap &drive, bool chosen, QWidget *parent = nullptr);
    ~DriveChoice() override;

    void setDrive(const DriveMap &drive, bool chosen);
    const DriveMap &drive() const { return m_drive; }
    bool chosen() const { return m_chosen; }
    QString title() const;
    QString subtitle() const;
    QString iconName() const;
    // How far the brand fill has come in (0 the glass look, 1 the chosen look).
    double onLevel() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void describe(); // the name and tip that tell the drive and whether it is chosen

    DriveMap m_drive;
    bool m_chosen = false;
    bool m_hover = false;
    double m_fromOn = 0;
    kit::Tween *m_fill;
};

class RecoveryPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{3000};

    // files: the host's file selection, for the tools that ask for a file or a folder.
    explicit RecoveryPage(StatusController *controller, host::FileSelection *files = nullptr,
                          QWidget *parent = nullptr);
    ~RecoveryPage() override;

    // One poll of the drive list. An engine error changes nothing.
    QCoro::Task<> load();
    void setPollInterval(std::chrono::milliseconds interval);
    bool polling() const;
    std::chrono::milliseconds pollInterval() const;
    bool loading() const { return m_inFlight; }
    // How many drive requests were sent.
    int requests() const { return m_requests; }

    // Chooses a listed drive by its "drive" value.
    void choose(const QString &drive);

    const QList<DriveMap> &drives() const { return m_drives; }
    bool loaded() const { return m_loaded; }
    const std::optional<QString> &chosen() const { return m_chosen; }
    // The first listed drive whose "drive" is the chosen one; none when nothing is chosen.
    ChosenDrive chosenDrive() const;

    // What the chooser shows.
    QList<DriveChoice *> choices() const { return m_choices; }
    bool emptyShown() const;
    QString emptyText() const;

    UsbVirusCard *usbCard() const { return m_usb; }
    DriveCheckCard *driveCheckCard() const { return m_check; }
    FileRepairCard *fileRepairCard() const { return m_repair; }
    RecoverFilesCard *recoverFilesCard() const { return m_recoverFiles; }
    EarlierVersionsCard *earlierVersionsCard() const { return m_versions; }
    // Where the cards for deleted files and for earlier versions go: the first gets the client and the chosen
    // drive like the tools above (add it with addDriveTool), the second the client only.
    QVBoxLayout *recoverFilesSlot() const { return m_recoverFilesSlot; }
    QVBoxLayout *earlierVersionsSlot() const { return m_earlierVersionsSlot; }
    // A tool that is handed the chosen drive now and after every poll.
    void addDriveTool(DriveTool *tool);
    EngineClient *client() const { return m_client; }
    host::FileSelection *fileSelection() const { return m_files; }
    QScrollArea *scrollArea() const { return m_scroll; }

signals:
    // A poll answer was applied.
    void drivesLoaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void apply(QList<DriveMap> drives);
    void syncChooser();
    void handDrive();

    QPointer<EngineClient> m_client;
    host::FileSelection *m_files;
    QList<DriveMap> m_drives;
    bool m_loaded = false;
    std::optional<QString> m_chosen;
    bool m_inFlight = false;
    int m_requests = 0;
    cards::ShownPoll *m_poll;
    QList<DriveTool *> m_tools;

    QScrollArea *m_scroll;
    QWidget *m_chooser;
    cards::FlowLayout *m_flow;
    QList<DriveChoice *> m_choices;
    GlassPanel *m_empty;
    cards::Text *m_emptyText;
    UsbVirusCard *m_usb;
    DriveCheckCard *m_check;
    FileRepairCard *m_repair;
    RecoverFilesCard *m_recoverFiles;
    EarlierVersionsCard *m_versions;
    QVBoxLayout *m_recoverFilesSlot;
    QVBoxLayout *m_earlierVersionsSlot;
};

} // namespace vantel
