/*
 * Holds the versions found by one search together with the ids the person ticked, and serves both
 * to a list view through item roles. setItems swaps in a new list and empties the picks within one
 * model reset. Later changes go through setPicked, clearPicks or toggleAll, which end in
 * emitPickRows, so the view redraws its ticks and listeners hear picksChanged. Picks are kept by
 * id, not by row, so a row's tick and the byte total are found by looking its id up.
 */
#include "features/recovery/versions_model.h"

#include "core/format/format.h"
#include "features/recovery/recovery_drives.h"
#include "kit/page/pick_list.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace vantel {

VersionsModel::VersionsModel(QObject *parent) : QAbstractListModel(parent) {}

// Takes seconds since the Unix epoch, fractions kept to the millisecond. A local time of 5 March
// 2024, seven past nine, gives "5/3/2024 09:07".
QString VersionsModel::date(double seconds)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0));
    const QDate day = at.date();
    const QTime time = at.time();
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(day.day())
        .arg(day.month())
        .arg(day.year())
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

void VersionsModel::setItems(const QJsonValue &items)
{
    std::vector<KeptVersion> list;
    if (items.isArray()) {
        const QJsonArray entries = items.toArray();
        list.reserve(size_t(entries.size()));
        for (const QJsonValue &entry : entries) {
            // Skipped entries leave no gap, so a row number can be lower than the entry's index in
            // the answer.
            if (!entry.isObject())
                continue;
            const QJsonObject map = entry.toObject();
            KeptVersion v;
            // JSON numbers arrive as doubles, so ids are exact up to 2^53; a missing id reads as
            // 0.
            v.id = qint64(map.value(QStringLiteral("id")).toDouble());
            v.name = drives::text(map, QStringLiteral("name"));
            v.folder = drives::text(map, QStringLiteral("folder"));
            v.deleted = drives::text(map, QStringLiteral("status")) == QLatin1String("deleted");
            v.snapshot = map.value(QStringLiteral("snapshot")).toDouble(0);
            v.size = map.value(QStringLiteral("size")).toDouble(0);
            list.push_back(std::move(v));
        }
    }
    // The picks are emptied inside the reset, so no view can draw the new rows with the old ticks.
    beginResetModel();
    m_all = std::move(list);
    m_picked.clear();
    endResetModel();
    emit picksChanged();
}

void VersionsModel::clear()
{
    // A null value is not an array, so this leaves an empty list and still resets the views and
    // emits picksChanged.
    setItems(QJsonValue());
}

void VersionsModel::setPicked(qint64 id, bool picked)
{
    const bool changed = picked ? m_picked.add(id) : m_picked.remove(id);
    if (changed)
        emitPickRows();
}

void VersionsModel::clearPicks()
{
    if (m_picked.isEmpty())
        return;
    m_picked.clear();
    emitPickRows();
}

bool VersionsModel::allPicked() const
{
    // Without this check the loop below would find no unpicked row and report an empty list as all
    // picked.
    if (m_all.empty())
        return false;
    for (const KeptVersion &v : m_all)
        if (!m_picked.contains(v.id))
            return false;
    return true;
}

void VersionsModel::toggleAll()
{
    if (m_all.empty())
        return;
    // With 2 of 5 rows picked, the first call picks all 5 and the next one unpicks them.
    if (allPicked()) {
        m_picked.clear();
    } else {
        for (const KeptVersion &v : m_all)
            m_picked.add(v.id);
    }
    emitPickRows();
}

double VersionsModel::pickedBytes() const
{
    double sum = 0;
    for (const KeptVersion &v : m_all)
        if (m_picked.contains(v.id))
            sum += v.size;
    return sum;
}

void VersionsModel::emitPickRows()
{
    // One signal covers the whole list, limited to the tick role. An empty list has no valid first
    // or last index to name.
    if (!m_all.empty())
        emit dataChanged(index(0), index(int(m_all.size()) - 1), {Qt::CheckStateRole});
    emit picksChanged();
}

QString VersionsModel::subtitle(const KeptVersion &version) const
{
    return QStringLiteral("Version from ") + date(version.snapshot) + QStringLiteral(" · ") +
           drivePath(QStringLiteral("/"), version.folder);
}

int VersionsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_all.size());
}

QVariant VersionsModel::data(const QModelIndex &index, int role) const
{
    // at() does no bounds check of its own, so the row must be tested first.
    if (!index.isValid() || index.row() >= int(m_all.size()))
        return {};
    const KeptVersion &v = at(index.row());
    const QString badge = v.deleted ? QStringLiteral("Deleted since") : QStringLiteral("Changed since");
    switch (role) {
    case Qt::DisplayRole:
        return v.name;
    case Qt::CheckStateRole:
        return m_picked.contains(v.id) ? Qt::Checked : Qt::Unchecked;
    case cards::SubtitleRole:
        return subtitle(v);
    case cards::BadgeRole:
        return badge;
    case cards::BadgeInkRole:
        return int(v.deleted ? cards::Ink::Danger : cards::Ink::Accent);
    case cards::TrailingRole:
        return formatBytes(v.size);
    case cards::PickIdRole:
        return v.id;
    case Qt::AccessibleTextRole:
        return v.name + QStringLiteral(", ") + subtitle(v) + QStringLiteral(", ") + badge +
               QStringLiteral(", ") + formatBytes(v.size);
    case Qt::ToolTipRole:
        return cards::plainTip(v.name);
    default:
        return {};
    }
}

bool VersionsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= int(m_all.size()))
        return false;
    // Anything but Checked unpicks, a partial tick included. setPicked sends the change signals
    // itself.
    setPicked(at(index.row()).id, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags VersionsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows can be ticked but not selected, as the selectable flag is left out.
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

} // namespace vantel
