#pragma once
// The followed scan in one panel: outcome headline, state shield, counters, time taken and, while the scan runs,
// time left, percentage, progress bar and the file being checked, with Stop scan or New scan. And the tile of one
// threat a scan found.

#include "core/engine/protection_state.h"
#include "core/engine/scan_record.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace vantel {

class GlassPanel;
class StateShield;
class TextBlock;

namespace cards {
class IconTile;
class ActionButton;
} // namespace cards

namespace scanui {
class Pill;
} // namespace scanui
namespace cards {
class ProgressLine;
}

// A whole number of seconds as a short rough text: "Under a minute", "About 10 min", "About 1 h 5 min".
QString roughDuration(qint64 seconds);

// What a scan's outcome is: the state its shield shows and its headline.
struct ScanOutcome
{
    ProtectionState state;
    QString headline;
};
ScanOutcome scanOutcome(const ScanRecord &record);
// What a running scan shows while its progress cannot be read: the engine's state is not known, so the scan is
// neither shown as going on nor as done.
ScanOutcome unreadScanOutcome(const QString &error);

// "Smart Scan", "Full scan", "External drive scan" or "Custom scan" (shown in capitals on the panel).
QString scanKindLabel(const QString &kind);

// The time a scan took as minutes and seconds ("02:05", "75:00"), measured up to now while it runs. Nothing when
// a time cannot be read, or when a scan that has stopped does not say when (its time is not known).
std::optional<QString> scanTimeText(const ScanRecord &record, const QDateTime &now);

// The time-left counter of a running scan: its label and value.
std::pair<QString, QString> timeLeftCounter(const ScanRecord &record);

// One counter of the panel: its label in capitals over its value.
class ScanCounter : public QWidget
{
    Q_OBJECT
public:
    explicit ScanCounter(const QString &label, QWidget *parent = nullptr);
    void setCounter(const QString &label, const QString &value, const QColor &color);
    QString label() const;
    QString value() const;

private:
    QLabel *m_label;
    QLabel *m_value;
};

class ScanProgressPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ScanProgressPanel(QWidget *parent = nullptr);
    ~ScanProgressPanel() override;

    // Shows a record. The stop action is given only while the scan runs, the new-scan action only while not.
    // progressError: why the running scan's progress cannot be read right now (none while it can).
    void setScan(const ScanRecord &record, std::function<void()> stop, std::function<void()> newScan,
                 bool cancelling, const std::optional<QString> &progressError = std::nullopt);
    // The clock the time counter reads (tests).
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // What is on show (tests and screen readers read the same widgets).
    QString kindText() const;
    QString headline() const;
    ProtectionState shieldState() const;
    bool sweeping() const;
    // Label and value of every counter on show, in order.
    QList<std::pair<QString, QString>> counters() const;
    std::optional<double> progressValue() const;
    bool progressShown() const;
    std::optional<QString> currentFile() const;
    cards::ActionButton *stopButton() const { return m_stop; }
    cards::ActionButton *newScanButton() const { return m_newScan; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    std::optional<ScanRecord> m_record;
    std::function<void()> m_stopAction;
    std::function<void()> m_newScanAction;
    std::function<QDateTime()> m_now;
    GlassPanel *m_panel;
    StateShield *m_shield;
    QLabel *m_kind;
    QLabel *m_headline;
    QList<ScanCounter *> m_counters;
    QWidget *m_barBox;
    cards::ProgressLine *m_bar;
    QWidget *m_fileBox;
    TextBlock *m_file;
    cards::ActionButton *m_stop;
    cards::ActionButton *m_newScan;
    bool m_threatsDanger = false;
};

// One threat a scan found: icon by verdict, name, explanation, path and a pill with its state.
class ThreatTile : public QWidget
{
    Q_OBJECT
public:
    explicit ThreatTile(const Threat &threat, QWidget *parent = nullptr);
    const Threat &threat() const { return m_threat; }
    QString pillText() const;
    QColor pillColor() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    Threat m_threat;
    cards::IconTile *m_icon;
    QLabel *m_name;
    TextBlock *m_explanation = nullptr;
    TextBlock *m_path;
    scanui::Pill *m_pill;
};

} // namespace vantel
