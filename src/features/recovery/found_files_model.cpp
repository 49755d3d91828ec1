/*
 * Turns a JSON array of found files into a filterable list with check boxes. setItems() parses and
 * sorts the entries into m_all, and refilter() fills m_visible with the indexes of the entries
 * that pass the kind, poor-chance and text filters; model rows are positions in m_visible. Picks
 * are kept by file id in m_picked, apart from the rows, so they survive a change of filter, while
 * new items empty them. A changed filter emits filtered(), changed picks emit picksChanged(), and
 * setItems() emits both.
 */
#include "features/recovery/found_files_model.h"

#include "core/engine/json_value.h"
#include "core/format/format.h"
#include "features/recovery/recovery_drives.h"
#include "kit/page/pick_list.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace vantel {

// ---- PickedIds ----

bool PickedIds::add(qint64 id)
{
    // The set answers lookups and the list keeps the order of picking, so both must hold the same
    // ids. Adding an id again keeps its first place.
    if (m_set.contains(id))
        return false;
    m_set.insert(id);
    m_order.append(id);
    return true;
}

bool PickedIds::remove(qint64 id)
{
    if (!m_set.remove(id))
        return false;
    // Removing one entry is enough, as add() lets no id in twice.
    m_order.removeOne(id);
    return true;
}

void PickedIds::removeAll(const QSet<qint64> &ids)
{
    // One pass over the list serves the whole batch and keeps the order of the rest. Ids that were
    // not picked are ignored.
    m_order.removeIf([&ids](qint64 id) { return ids.contains(id); });
    for (qint64 id : ids)
        m_set.remove(id);
}

void PickedIds::clear()
{
    m_order.clear();
    m_set.clear();
}

// Follows the order of picking: 7 picked before 3 gives "7", "3".
QStringList PickedIds::texts() const
{
    QStringList out;
    out.reserve(m_order.size());
    for (qint64 id : m_order)
        out << QString::number(id);
    return out;
}

// ---- FoundFilesModel ----

namespace {

QString textOf(const QJsonObject &map, const QString &key)
{
    return drives::text(map, key);
}

} // namespace

FoundFilesModel::FoundFilesModel(QObject *parent) : QAbstractListModel(parent) {}

// A lower rank is listed earlier. Any unknown or empty text ranks 3, after "poor".
int FoundFilesModel::rank(const QString &chance)
{
    if (chance == QLatin1String("good"))
        return 0;
    if (chance == QLatin1String("partial"))
        return 1;
    if (chance == QLatin1String("poor"))
        return 2;
    return 3;
}

QString FoundFilesModel::badge(const QString &chance)
{
    if (chance == QLatin1String("good"))
        return QStringLiteral("Good chance");
    if (chance == QLatin1String("partial"))
        return QStringLiteral("Partly overwritten");
    return QStringLiteral("Overwritten");
}

cards::Ink FoundFilesModel::badgeInk(const QString &chance)
{
    if (chance == QLatin1String("good"))
        return cards::Ink::Success;
    if (chance == QLatin1String("partial"))
        return cards::Ink::Warning;
    return cards::Ink::Danger;
}

// The first text of a pair is compared with a file's kind, the second is the label. "all" is not
// matched against files; refilter() takes it as no kind filter. The table is built once, so the
// reference stays valid.
const QList<QPair<QString, QString>> &FoundFilesModel::kinds()
{
    static const QList<QPair<QString, QString>> table{
        {QStringLiteral("all"), QStringLiteral("All")},
        {QStringLiteral("photo"), QStringLiteral("Photos")},
        {QStringLiteral("document"), QStringLiteral("Documents")},
        {QStringLiteral("video"), QStringLiteral("Videos")},
        {QStringLiteral("audio"), QStringLiteral("Music")},
        {QStringLiteral("archive"), QStringLiteral("Zips")},
        {QStringLiteral("other"), QStringLiteral("Other")}};
    return table;
}

void FoundFilesModel::setItems(const QJsonValue &items)
{
    std::vector<FoundFile> files;
    QHash<QString, int> counts;
    int good = 0;
    int poor = 0;
    // Anything but an array leaves the list empty, which clear() relies on.
    if (items.isArray()) {
        const QJsonArray list = items.toArray();
        files.reserve(size_t(list.size()));
        for (const QJsonValue &entry : list) {
            if (!entry.isObject())
                continue;
            const QJsonObject map = entry.toObject();
            FoundFile f;
            // A missing or non-numeric id becomes 0, and entries with the same id are picked and
            // unpicked together. Whole numbers pass through a double exactly up to 2^53.
            f.id = qint64(map.value(QStringLiteral("id")).toDouble());
            f.name = textOf(map, QStringLiteral("name"));
            f.folder = textOf(map, QStringLiteral("folder"));
            f.kind = textOf(map, QStringLiteral("kind"));
            f.chance = textOf(map, QStringLiteral("chance"));
            f.deep = textOf(map, QStringLiteral("source")) == QLatin1String("deep");
            f.size = map.value(QStringLiteral("size")).toDouble(0);
            const QJsonValue modified = map.value(QStringLiteral("modified"));
            // Stays unset when it is not a number, so subtitle() can leave the date out instead of
            // showing the epoch.
            if (modified.isDouble())
                f.modified = modified.toDouble();
            // Lower-case copies are made once here, so that refilter() need not convert every name
            // for each query.
            f.nameKey = f.name.toLower();
            f.folderKey = f.folder.toLower();
            f.rank = rank(f.chance);
            ++counts[f.kind];
            good += f.chance == QLatin1String("good") ? 1 : 0;
            poor += f.chance == QLatin1String("poor") ? 1 : 0;
            files.push_back(std::move(f));
        }
    }
    // Stable, so files of equal rank keep the order they arrived in: poor A, good B, good C
    // becomes B, C, A.
    std::stable_sort(files.begin(), files.end(),
                     [](const FoundFile &a, const FoundFile &b) { return a.rank < b.rank; });
    beginResetModel();
    m_all = std::move(files);
    m_kindCounts = std::move(counts);
    m_good = good;
    m_poor = poor;
    m_picked.clear();
    // These indexes point into the previous m_all, so they must be rebuilt before endResetModel()
    // lets views read rows again.
    m_visible.clear();
    refilter();
    endResetModel();
    emit picksChanged();
    emit filtered();
}

void FoundFilesModel::clear()
{
    setItems(QJsonValue());
}

void FoundFilesModel::setKind(const QString &kind)
{
    if (kind == m_kind)
        return;
    beginResetModel();
    m_kind = kind;
    refilter();
    endResetModel();
    emit filtered();
}

void FoundFilesModel::setHidePoor(bool hide)
{
    if (hide == m_hidePoor)
        return;
    beginResetModel();
    m_hidePoor = hide;
    refilter();
    endResetModel();
    emit filtered();
}

void FoundFilesModel::setQuery(const QString &text)
{
    // Brought to the same form as nameKey and folderKey: " IMG " becomes "img". Blank text becomes
    // empty and switches the text filter off.
    const QString key = text.trimmed().toLower();
    if (key == m_query)
        return;
    beginResetModel();
    m_query = key;
    refilter();
    endResetModel();
    emit filtered();
}

void FoundFilesModel::setPlace(const QString &place)
{
    if (place == m_place)
        return;
    m_place = place;
    // The place alters the text of rows but not which rows are listed, so no reset is needed. An
    // empty list has no valid index to report.
    if (!m_visible.isEmpty())
        emit dataChanged(index(0), index(int(m_visible.size()) - 1), {cards::SubtitleRole});
}

void FoundFilesModel::refilter()
{
    m_visible.clear();
    m_visible.reserve(qsizetype(m_all.size()));
    const bool anyKind = m_kind == QLatin1String("all");
    // Walks m_all in order, so the visible rows stay sorted by rank.
    for (size_t i = 0; i < m_all.size(); ++i) {
        const FoundFile &f = m_all[i];
        if (!anyKind && f.kind != m_kind)
            continue;
        if (m_hidePoor && f.chance == QLatin1String("poor"))
            continue;
        if (!m_query.isEmpty() && !f.nameKey.contains(m_query) && !f.folderKey.contains(m_query))
            continue;
        m_visible.append(int(i));
    }
}

// Counts cover the whole list, whatever the filters hide; a kind with no files gives 0.
int FoundFilesModel::countOfKind(const QString &kind) const
{
    if (kind == QLatin1String("all"))
        return total();
    return m_kindCounts.value(kind);
}

QList<qint64> FoundFilesModel::visibleIds() const
{
    QList<qint64> ids;
    ids.reserve(m_visible.size());
    for (int i : m_visible)
        ids << m_all[size_t(i)].id;
    return ids;
}

void FoundFilesModel::setPicked(qint64 id, bool picked)
{
    const bool changed = picked ? m_picked.add(id) : m_picked.remove(id);
    if (!changed)
        return;
    // The id may be filtered out, in which case no row is repainted but the picks still change.
    // The loop goes on after a match because ids can repeat.
    for (qsizetype row = 0; row < m_visible.size(); ++row)
        if (m_all[size_t(m_visible.at(row))].id == id)
            emit dataChanged(index(int(row)), index(int(row)), {Qt::CheckStateRole});
    emit picksChanged();
}

void FoundFilesModel::clearPicks()
{
    if (m_picked.isEmpty())
        return;
    m_picked.clear();
    emitPickRows();
}

bool FoundFilesModel::allVisiblePicked() const
{
    // Without this test an empty list would pass the loop and count as fully picked.
    if (m_visible.isEmpty())
        return false;
    for (int i : m_visible)
        if (!m_picked.contains(m_all[size_t(i)].id))
            return false;
    return true;
}

void FoundFilesModel::toggleVisible()
{
    if (m_visible.isEmpty())
        return;
    // Unpicks the visible rows only when all of them are picked, otherwise picks the missing ones;
    // hidden picks are left alone. With rows 1, 2, 3 visible and picks 2, 9, the first call gives
    // 2, 9, 1, 3 and the second leaves 9.
    if (allVisiblePicked()) {
        QSet<qint64> ids;
        ids.reserve(m_visible.size());
        for (int i : m_visible)
            ids.insert(m_all[size_t(i)].id);
        m_picked.removeAll(ids);
    } else {
        for (int i : m_visible)
            m_picked.add(m_all[size_t(i)].id);
    }
    emitPickRows();
}

void FoundFilesModel::emitPickRows()
{
    if (!m_visible.isEmpty())
        emit dataChanged(index(0), index(int(m_visible.size()) - 1), {Qt::CheckStateRole});
    emit picksChanged();
}

double FoundFilesModel::pickedBytes() const
{
    if (m_picked.isEmpty())
        return 0;
    double sum = 0;
    // Sums over m_all rather than the visible rows, so picks hidden by a filter count too.
    for (const FoundFile &f : m_all)
        if (m_picked.contains(f.id))
            sum += f.size;
    return sum;
}

QString FoundFilesModel::subtitle(const FoundFile &file) const
{
    QString text = file.deep ? QStringLiteral("Found by deep search") : drivePath(m_place, file.folder);
    if (file.modified) {
        // The value is in seconds and Qt wants milliseconds: 86400.5 becomes 86400500, shown as
        // 2/1/1970 when local time is UTC. Day and month are not padded.
        const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(*file.modified * 1000.0)).date();
        text += QStringLiteral(" · ") +
                QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
    }
    return text;
}

int FoundFilesModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant FoundFilesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_visible.size())
        return {};
    const FoundFile &f = visibleAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return f.name;
    case Qt::CheckStateRole:
        return m_picked.contains(f.id) ? Qt::Checked : Qt::Unchecked;
    case cards::SubtitleRole:
        return subtitle(f);
    case cards::BadgeRole:
        return badge(f.chance);
    case cards::BadgeInkRole:
        return int(badgeInk(f.chance));
    case cards::TrailingRole:
        return formatBytes(f.size);
    case cards::PickIdRole:
        return f.id;
    case Qt::AccessibleTextRole:
        return f.name + QStringLiteral(", ") + subtitle(f) + QStringLiteral(", ") + badge(f.chance) +
               QStringLiteral(", ") + formatBytes(f.size);
    case Qt::ToolTipRole:
        return cards::plainTip(f.name);
    default:
        return {};
    }
}

bool FoundFilesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= m_visible.size())
        return false;
    // Anything but Checked unpicks, including a partial check. setPicked() emits the change
    // signals, and nothing is emitted if the pick already had that state.
    setPicked(visibleAt(index.row()).id, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags FoundFilesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

} // namespace vantel
