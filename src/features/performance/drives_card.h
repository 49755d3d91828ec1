#pragma once
// How full each drive is, which drives the system reports in poor health, and connected volumes that are not
// mounted yet, each with a button to mount it.

#include "core/engine/engine_client.h"
#include "kit/page/card_kit.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

namespace vantel {

class FeatureCard;

namespace cards {
class ActionRunner;
class SweepBar;
} // namespace cards

class DrivesCard : public QWidget
{
    Q_OBJECT
public:
    explicit DrivesCard(EngineClient *client, QWidget *parent = nullptr);
    ~DrivesCard() override;

    // The drives, then the volumes; both shown together. A failure keeps what is shown.
    QCoro::Task<> load();
    // Mounts a volume, then reads the lists again after the settle delay.
    QCoro::Task<> mount(QJsonObject volume);

    void setSettleDelay(Ms delay) { m_settle = delay; }
    static constexpr Ms kSettleDelay = std::chrono::seconds(2);

    // "{disk_number}:{partition_number}".
    static QString volumeKey(const QJsonObject &volume);
    // "name", else "drive".
    static QString driveName(const QJsonObject &drive);
    static bool poorHealth(const QJsonObject &drive);
    static bool full(const QJsonObject &drive);
    // The bar's ink at a percentage in use.
    static cards::Ink barInk(double usedPercent);

    // What the card shows.
    const std::optional<QList<QJsonObject>> &drives() const { return m_drives; }
    const std::optional<QList<QJsonObject>> &unmounted() const { return m_unmounted; }
    const QSet<QString> &mounting() const { return m_mounting; }
    bool busy() const { return m_busy; }
    FeatureCard *card() const { return m_card; }
    QString statusText() const;
    cards::Ink statusInk() const { return m_statusInk; }
    // The tile's ink; none is the brand gradient.
    std::optional<cards::Ink> tileInk() const { return m_tileInk; }
    cards::ActionButton *refreshButton() const { return m_refresh; }
    // Rows in order: "driveRow"s, then "volumeRow"s.
    QList<QWidget *> driveRows() const { return m_driveRows; }
    QList<QWidget *> volumeRows() const { return m_volumeRows; }

signals:
    void loaded();

protected:
    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<> settleAndLoad(QPointer<DrivesCard> self, Ms settle, bool mounted);
    void sync();
    void syncMounting();
    QWidget *driveRow(const QJsonObject &drive);
    QWidget *volumeRow(const QJsonObject &volume);

    QPointer<EngineClient> m_client;
    std::optional<QList<QJsonObject>> m_drives;
    std::optional<QList<QJsonObject>> m_unmounted;
    QList<QJsonObject> m_shownDrives;
    QList<QJsonObject> m_shownVolumes;
    QSet<QString> m_mounting;
    bool m_busy = false;
    Ms m_settle = kSettleDelay;
    quint64 m_presses = 0;
    cards::Ink m_statusInk = cards::Ink::Muted;
    std::optional<cards::Ink> m_tileInk;

    cards::ActionRunner *m_runner;
    FeatureCard *m_card;
    cards::ActionButton *m_refresh;
    cards::SweepBar *m_bar;
    QVBoxLayout *m_rows;
    QList<QWidget *> m_driveRows;
    QList<QWidget *> m_volumeRows;
};

} // namespace vantel
