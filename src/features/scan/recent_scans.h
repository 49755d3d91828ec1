#pragma once
// The panel of the six most recent scans the engine remembers, newest first: kind, age, files checked, result.

#include "core/engine/scan_record.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace vantel {

class EngineClient;
class GlassPanel;
class TextBlock;

namespace cards {
class IconTile;
class Glyph;
}
namespace scanui {
class Pill;
} // namespace scanui

// The kind's name and icon glyph in the list: "Smart Scan", "Full scan", "USB drive" or "Custom scan".
std::pair<QString, QString> recentKind(const QString &kind);

// The result pill of a scan: its text and the role colour it is shown in.
struct RecentResult
{
    QString text;
    QColor color;
};
RecentResult recentResult(const ScanRecord &record, const QWidget *themeOf);

// The second line of a row: age, a middle dot, the grouped file count and " files checked".
QString recentDetail(const ScanRecord &record, const QDateTime &now);

// The newest six by "started_at" (as text, largest first).
QList<ScanRecord> newestSix(QList<ScanRecord> scans);

class RecentScans : public QWidget
{
    Q_OBJECT
public:
    RecentScans(EngineClient *client, QString reloadKey, QWidget *parent = nullptr);
    ~RecentScans() override;

    // Loads again when the key differs from the one before.
    void setReloadKey(const QString &key);
    QString reloadKey() const { return m_key; }

    // Fetches the history and shows the newest six. A failure keeps a list on show, or shows the empty list when
    // nothing was loaded yet.
    QCoro::Task<> load();

    // None before the first load has ended.
    const std::optional<QList<ScanRecord>> &scans() const { return m_scans; }
    // The text of each row on show: name, detail line, result.
    QList<QStringList> rows() const;
    QString emptyText() const;
    bool loading() const { return m_loads > 0; }

    static QString noScansText();

signals:
    // A load ended (rows on show or not).
    void loaded();

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Row
    {
        ScanRecord scan;
        cards::IconTile *tile;
        QLabel *name;
        QLabel *detail;
        scanui::Pill *result;
    };
    void rebuild();
    void restyle();
    void styleRow(const Row &row);

    QPointer<EngineClient> m_client;
    QString m_key;
    std::optional<QList<ScanRecord>> m_scans;
    // Why the last load failed (none when it worked): with nothing to list, the list says so rather than "no scans".
    std::optional<QString> m_failure;
    std::optional<QList<ScanRecord>> m_shown;
    quint64 m_generation = 0;
    int m_loads = 0;
    GlassPanel *m_panel;
    cards::Glyph *m_headIcon;
    QLabel *m_heading;
    QWidget *m_empty;
    cards::Glyph *m_emptyIcon;
    TextBlock *m_emptyText;
    QWidget *m_list;
    QVBoxLayout *m_rows;
    QList<Row> m_rowParts;
};

} // namespace vantel
