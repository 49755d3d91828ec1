#pragma once
// The transparency report: where Vantel keeps its data, what never leaves this computer, every outside
// connection with what it sends, and what is stored here.

#include "kit/widgets/feature_card.h"

#include <QJsonObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

namespace vantel {

class EngineClient;

namespace cards {
class ActionButton;
}

class TrustCard : public FeatureCard
{
    Q_OBJECT
public:
    explicit TrustCard(EngineClient *client, QWidget *parent = nullptr);

    QCoro::Task<> load();
    void toggleDetails();

    const std::optional<QJsonObject> &report() const { return m_report; }
    bool detailsShown() const { return m_details; }
    cards::ActionButton *detailsButton() const { return m_toggle; }

signals:
    void updated();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Parts
    {
        QWidget *body;
        QVBoxLayout *column;
        cards::ActionButton *toggle;
    };
    static Parts makeParts();
    TrustCard(EngineClient *client, Parts parts, QWidget *parent);
    void sync();

    QPointer<EngineClient> m_client;
    QWidget *m_body;
    QVBoxLayout *m_column;
    cards::ActionButton *m_toggle;
    bool m_started = false;
    bool m_details = false;
    std::optional<QJsonObject> m_report;
};

} // namespace vantel
