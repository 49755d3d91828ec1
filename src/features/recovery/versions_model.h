#pragma once
// The versions an earlier-versions search found, as a list model in the engine's order, with the person's
// picks in the order they were made.

#include "features/recovery/found_files_model.h"

#include <QAbstractListModel>
#include <QJsonValue>

#include <vector>

namespace vantel {

struct KeptVersion
{
    qint64 id = 0;
    QString name;
    QString folder;
    bool deleted = false;
    double snapshot = 0;
    double size = 0;
};

class VersionsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit VersionsModel(QObject *parent = nullptr);

    // A moment as day/month/year hours:minutes in local time; day and month without leading zeros.
    static QString date(double seconds);

    // The answer's "items" (map entries only, in order); the picks are emptied.
    void setItems(const QJsonValue &items);
    void clear();

    int total() const { return int(m_all.size()); }
    const KeptVersion &at(int row) const { return m_all[size_t(row)]; }
    const PickedIds &picked() const { return m_picked; }
    void setPicked(qint64 id, bool picked);
    void clearPicks();
    bool allPicked() const;
    // Unpicks all when all are picked, else picks all.
    void toggleAll();
    double pickedBytes() const;
    QString subtitle(const KeptVersion &version) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void picksChanged();

private:
    void emitPickRows();
    std::vector<KeptVersion> m_all;
    PickedIds m_picked;
};

} // namespace vantel
