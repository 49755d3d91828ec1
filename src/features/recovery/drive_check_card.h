#pragma once
// The drive check card: checks and repairs the chosen drive's file system with the system's First Aid, run by
// the engine as one long job ("repair") that it keeps for the whole machine. The card asks first, starts the
// job, follows it every 2 s while it runs, and shows its outcome, its log and where pieces of lost files went.

#include "features/recovery/drive_tool.h"
#include "kit/widgets/feature_card.h"

#include <QJsonObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>

class QPlainTextEdit;

namespace vantel {

class EngineClient;

namespace cards {
class ActionButton;
class ActionRunner;
class JobFollower;
class ProgressLine;
class Text;
} // namespace cards

class DriveCheckCard : public FeatureCard, public DriveTool
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{2000};

    explicit DriveCheckCard(EngineClient *client, QWidget *parent = nullptr);

    void setDrive(const ChosenDrive &drive) override;

    // Asks first, then starts the check of the chosen drive; false when nothing was started.
    QCoro::Task<bool> start();
    void toggleLog();

    // The engine's last repair job as the card knows it ({"state": "idle"} before the first answer).
    QJsonObject job() const;
    bool running() const;
    QStringList logLines() const;
    bool logShown() const { return m_showLog; }
    cards::Ink statusInk() const { return m_ink; }
    cards::JobFollower *follower() const { return m_follower; }
    cards::ActionButton *checkButton() const { return m_check; }
    cards::ActionButton *detailsButton() const { return m_details; }
    cards::ProgressLine *progress() const { return m_progress; }
    QPlainTextEdit *logView() const { return m_log; }
    cards::Text *foundNote() const { return m_found; }

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Parts
    {
        QWidget *body;
        cards::ProgressLine *progress;
        QPlainTextEdit *log;
        cards::Text *found;
        cards::ActionButton *check;
        cards::ActionButton *details;
    };
    static Parts makeParts();
    DriveCheckCard(EngineClient *client, Parts parts, QWidget *parent);
    void sync();

    QPointer<EngineClient> m_client;
    ChosenDrive m_drive;
    bool m_showLog = false;
    cards::ActionRunner *m_runner;
    cards::JobFollower *m_follower;
    QWidget *m_body;
    cards::ProgressLine *m_progress;
    QPlainTextEdit *m_log;
    cards::Text *m_found;
    cards::ActionButton *m_check;
    cards::ActionButton *m_details;
    cards::Ink m_ink = cards::Ink::Muted;
};

} // namespace vantel
