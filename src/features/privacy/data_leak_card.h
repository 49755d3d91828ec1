#pragma once
// The e-mail breach check: the engine looks an address up, remembers it and keeps checking it; the card lists
// every remembered address with the breaches found and what leaked.

#include "kit/widgets/feature_card.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace vantel {

class EngineClient;

namespace cards {
class ActionButton;
class ActionRunner;
class Text;
} // namespace cards

class DataLeakCard : public FeatureCard
{
    Q_OBJECT
public:
    explicit DataLeakCard(EngineClient *client, QWidget *parent = nullptr);

    QCoro::Task<> load();
    // Checks the typed address (none) or checks a listed one again.
    QCoro::Task<> check(std::optional<QString> address = std::nullopt);
    QCoro::Task<> forget(QString address);

    QLineEdit *field() const { return m_field; }
    cards::ActionButton *searchButton() const { return m_search; }
    const QList<QJsonObject> &results() const { return m_results; }
    std::optional<QString> problem() const { return m_problem; }
    // The panel of each result, in order.
    QList<QWidget *> panels() const { return m_panels; }
    bool busy() const;


signals:
    void updated();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Parts
    {
        QWidget *body;
        QLineEdit *field;
        cards::ActionButton *search;
        cards::Text *problem;
        QVBoxLayout *results;
    };
    static Parts makeParts();
    DataLeakCard(EngineClient *client, Parts parts, QWidget *parent);
    void sync();
    QWidget *resultPanel(const QJsonObject &result);

    QPointer<EngineClient> m_client;
    cards::ActionRunner *m_runner;
    QLineEdit *m_field;
    cards::ActionButton *m_search;
    cards::Text *m_problemText;
    QVBoxLayout *m_resultBox;
    bool m_started = false;
    QList<QJsonObject> m_results;
    QSet<QString> m_expanded;
    std::optional<QString> m_problem;
    QList<QWidget *> m_panels;
};

} // namespace vantel
