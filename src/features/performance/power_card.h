#pragma once
// The power plans (or, on a Mac, the power modes) the engine reports: the active one marked, another chosen
// with a tap. A system that hides the High performance plan gets it as an extra row.

#include "core/engine/engine_client.h"
#include "kit/page/card_kit.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <QPointer>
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

// One plan: a tinted box (brand for the active plan) with a radio mark, the name, its description and, for
// the plan Vantel adds, a note.
class PlanRow : public QAbstractButton
{
    Q_OBJECT
public:
    PlanRow(const QJsonObject &plan, QWidget *parent = nullptr);
    const QJsonObject &plan() const { return m_plan; }
    bool active() const;
    bool extra() const;
    QString name() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QJsonObject m_plan;
    QWidget *m_content;
    bool m_hover = false;
};

class PowerCard : public QWidget
{
    Q_OBJECT
public:
    explicit PowerCard(EngineClient *client, QWidget *parent = nullptr);
    ~PowerCard() override;

    // Reads the power document. A failed first load shows its message and is tried again after the retry
    // delay for as long as there is no document.
    QCoro::Task<> load();
    // Switches to a plan, then reads the document again.
    QCoro::Task<> set(QString guid, QString name);

    void setRetryDelay(Ms delay) { m_retryDelay = delay; }
    static constexpr Ms kRetryDelay = std::chrono::seconds(4);

    static inline const QString kHighPerformance = QStringLiteral("8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c");
    static inline const QString kPowerSaver = QStringLiteral("a1841308-3542-4fdc-b7b6-cbdb24a5c5c9");
    static inline const QString kLowPower = QStringLiteral("low-power");

    // What the card shows.
    const std::optional<QJsonObject> &document() const { return m_doc; }
    const std::optional<QString> &errorText() const { return m_error; }
    FeatureCard *card() const { return m_card; }
    QString title() const;
    QString description() const;
    QString statusText() const;
    cards::Ink statusInk() const { return m_statusInk; }
    QList<PlanRow *> rows() const { return m_planRows; }

signals:
    void loaded();
    void loadFailed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void sync();

    QPointer<EngineClient> m_client;
    std::optional<QJsonObject> m_doc;
    std::optional<QString> m_error;
    QJsonObject m_shown;
    Ms m_retryDelay = kRetryDelay;
    cards::Ink m_statusInk = cards::Ink::Success;

    cards::ActionRunner *m_runner;
    FeatureCard *m_card;
    cards::SweepBar *m_bar;
    QVBoxLayout *m_rows;
    QList<PlanRow *> m_planRows;
};

} // namespace vantel
