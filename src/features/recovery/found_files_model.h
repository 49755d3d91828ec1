#pragma once
// The files a deleted-file search found, as a list model: all of them sorted by their chance of coming back
// (good, partly overwritten, overwritten, others), the filter that decides which rows show (kind, overwritten
// ones hidden, a typed word in the name or folder) and the person's picks, in the order they were made. A
// pick survives the filter: hidden rows stay picked and count.

#include "kit/page/card_kit.h"

#include <QAbstractListModel>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace vantel {

// Ids in the order they were picked, each once.
class PickedIds
{
public:
    bool contains(qint64 id) const { return m_set.contains(id); }
    bool isEmpty() const { return m_order.isEmpty(); }
    qsizetype size() const { return m_order.size(); }
    const QList<qint64> &inOrder() const { return m_order; }
    bool add(qint64 id);
    bool remove(qint64 id);
    // Removes many at once.
    void removeAll(const QSet<qint64> &ids);
    void clear();
    // As the engine takes them: whole numbers as text.
    QStringList texts() const;

private:
    QList<qint64> m_order;
    QSet<qint64> m_set;
};

struct FoundFile
{
    qint64 id = 0;
    QString name;
    QString folder;
    QString kind;
    QString chance;
    bool deep = false;
    double size = 0;
    std::optional<double> modified;
    QString nameKey;   // lower case, for the search
    QString folderKey; // lower case, for the search
    int rank = 3;
};

class FoundFilesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit FoundFilesModel(QObject *parent = nullptr);

    // 0 for "good", 1 for "partial", 2 for "poor", 3 for any other chance.
    static int rank(const QString &chance);
    static QString badge(const QString &chance);
    static cards::Ink badgeInk(const QString &chance);
    // The kinds in the order the pills show them, with their labels.
    static const QList<QPair<QString, QString>> &kinds();

    // The answer's "items": its map entries, sorted by chance (equal chances keep the engine's order);
    // anything but a list counts as empty. The picks are emptied.
    void setItems(const QJsonValue &items);
    void clear();

    // What shows: the kind ("all" for every kind), whether overwritten files are hidden, and the typed word.
    void setKind(const QString &kind);
    void setHidePoor(bool hide);
    void setQuery(const QString &text);
    const QString &kind() const { return m_kind; }
    bool hidePoor() const { return m_hidePoor; }
    const QString &query() const { return m_query; }

    // Where a file's folder is shown from: the searched drive's root, or its name when the root is unknown.
    void setPlace(const QString &place);
    const QString &place() const { return m_place; }

    // All files, whether they show or not.
    int total() const { return int(m_all.size()); }
    const std::vector<FoundFile> &all() const { return m_all; }
    int countOfKind(const QString &kind) const;
    int goodCount() const { return m_good; }
    int poorCount() const { return m_poor; }
    // The files on show.
    int visibleCount() const { return int(m_visible.size()); }
    const FoundFile &visibleAt(int row) const { return m_all[size_t(m_visible.at(row))]; }
    QList<qint64> visibleIds() const;

    // Picks.
    const PickedIds &picked() const { return m_picked; }
    void setPicked(qint64 id, bool picked);
    void clearPicks();
    bool allVisiblePicked() const;
    // Unpicks every shown file when all of them are picked, else picks them all.
    void toggleVisible();
    // The bytes of every file whose id is picked, hidden ones included.
    double pickedBytes() const;

    // A row's subtitle: where it was found, then the day it last changed.
    QString subtitle(const FoundFile &file) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // The picks changed.
    void picksChanged();
    // The rows on show changed (a new list or a new filter).
    void filtered();

private:
    void refilter();
    void emitPickRows();

    std::vector<FoundFile> m_all;
    QList<int> m_visible;
    QHash<QString, int> m_kindCounts;
    int m_good = 0;
    int m_poor = 0;
    QString m_kind = QStringLiteral("all");
    bool m_hidePoor = true;
    QString m_query;
    QString m_place;
    PickedIds m_picked;
};

} // namespace vantel
