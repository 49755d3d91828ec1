#pragma once
// The junk cleaner card: a quick or deep scan of the junk the engine can remove, by category, with the live
// progress of the first scan, a summary, the categories largest first with their parts, ticks for whole
// categories and single parts, and the clean of what is ticked under the progress dialog.

#include "features/cleanup/junk_model.h"
#include "kit/widgets/rocket_progress.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace vantel {

class EngineClient;
class FeatureCard;

namespace cards {
class ActionButton;
class ActionRunner;
class Glide;
class SegmentedChoice;
} // namespace cards

namespace junk {
class CategoryRow;
class JunkScanProgress;
class JunkSummary;
class PartsPane;
} // namespace junk

class JunkCard : public QWidget
{
    Q_OBJECT
public:
    explicit JunkCard(EngineClient *client, QWidget *parent = nullptr);
    ~JunkCard() override;

    static QString description();

    // The scan of the current mode; after a clean nothing comes up ticked.
    QCoro::Task<> load(bool afterClean = false);
    // The clean of what is ticked, under the progress dialog, then the fresh list.
    QCoro::Task<> clean();
    void setMode(const QString &mode);
    void toggleCategory(const QString &key);
    void togglePart(const QString &key, const QString &id);
    void selectAll(const QString &key);
    void selectNone(const QString &key);
    // A tap on a category's row (the narrow layout closes the open one) or on its chip.
    void tapCategory(const QString &key);
    void openCategory(const QString &key);

    // The progress dialog's pace (tests).
    void setCleanTimings(RocketTimings timings) { m_timings = std::move(timings); }

    // State.
    QString mode() const { return m_mode; }
    const std::optional<QList<QJsonObject>> &categories() const { return m_categories; }
    const junk::Selection &selection() const { return m_selection; }
    std::optional<QString> openKey() const { return m_openKey; }
    bool scanning() const;
    bool cleaning() const;
    bool updating() const { return m_updating; }
    qint64 freedBytes() const { return m_freed; }
    qint64 selectedBytes() const;

    // What is on show.
    FeatureCard *card() const { return m_card; }
    QString statusText() const;
    QColor statusColour() const;
    cards::SegmentedChoice *modePicker() const { return m_picker; }
    cards::ActionButton *scanButton() const { return m_scan; }
    cards::ActionButton *rescanButton() const { return m_rescan; }
    cards::ActionButton *cleanButton() const { return m_clean; }
    junk::JunkScanProgress *progressView() const { return m_progress; }
    junk::JunkSummary *summary() const { return m_summary; }
    bool listShown() const;
    bool wideLayout() const { return m_wide; }
    QList<junk::CategoryRow *> rows() const;
    junk::CategoryRow *rowOf(const QString &key) const;
    // The parts pane on show (wide: beside the list; narrow: under the open row), or null.
    junk::PartsPane *pane() const;

signals:
    // Anything the card shows changed.
    void changed();
    void scanEnded();
    void cleanEnded();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> scanOnce(quint64 serial, QString mode, bool afterClean);
    QCoro::Task<QJsonArray> fetch(QString mode);
    QCoro::Task<> cleanRun();
    void take(const QJsonArray &answer, bool afterClean);
    void sync();
    void syncList(qint64 selected);
    QColor statusColour(qint64 found) const;
    void placeRows();
    void chainFocus();
    std::optional<QJsonObject> categoryOf(const QString &key) const;

    QPointer<EngineClient> m_client;
    cards::ActionRunner *m_runner;
    RocketTimings m_timings;

    QString m_mode = QStringLiteral("quick");
    quint64 m_modeSerial = 0;
    std::optional<QList<QJsonObject>> m_categories;
    junk::Selection m_selection;
    std::optional<QString> m_openKey;
    bool m_updating = false;
    qint64 m_freed = 0;
    bool m_wide = false;
    bool m_cleanedOnce = false;

    FeatureCard *m_card;
    cards::SegmentedChoice *m_picker;
    cards::ActionButton *m_scan;
    cards::ActionButton *m_rescan;
    cards::ActionButton *m_clean;
    cards::Glide *m_cleanBytes;
    QWidget *m_body;
    QVBoxLayout *m_progressBox;
    junk::JunkScanProgress *m_progress = nullptr;
    QWidget *m_listBox;
    junk::JunkSummary *m_summary;
    QWidget *m_wideBox;
    QScrollArea *m_rowScroll;
    QVBoxLayout *m_wideRows;
    junk::PartsPane *m_widePane;
    QWidget *m_narrowBox;
    QVBoxLayout *m_narrowRows;
    junk::PartsPane *m_narrowPane;
    QWidget *m_narrowPaneBox;
    QList<QString> m_order;
    QHash<QString, junk::CategoryRow *> m_rowOf;
    QHash<QString, QWidget *> m_fadeOf;
};

} // namespace vantel
