#pragma once
// The message checker: a pasted message goes to the local engine, which answers with a verdict, the reasons,
// the links, phone numbers and payment IDs it found and what to do.

#include "kit/widgets/feature_card.h"

#include <QJsonObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class QPlainTextEdit;

namespace vantel {

class EngineClient;

namespace cards {
class ActionButton;
class ActionRunner;
class Text;
} // namespace cards

class ScamShieldCard : public FeatureCard
{
    Q_OBJECT
public:
    explicit ScamShieldCard(EngineClient *client, QWidget *parent = nullptr);

    QCoro::Task<> check();
    void clear();

    QPlainTextEdit *field() const { return m_field; }
    cards::ActionButton *checkButton() const { return m_check; }
    cards::ActionButton *clearButton() const { return m_clear; }
    const std::optional<QJsonObject> &answer() const { return m_answer; }
    std::optional<QString> problem() const { return m_problem; }
    // The verdict panel on show, none without an answer.
    QWidget *verdictPanel() const { return m_panel; }
    int answersShown() const { return m_answers; }

private:
    struct Parts
    {
        QWidget *body;
        QPlainTextEdit *field;
        cards::Text *problem;
        cards::ActionButton *check;
        cards::ActionButton *clear;
    };
    static Parts makeParts();
    ScamShieldCard(EngineClient *client, Parts parts, QWidget *parent);
    void sync();
    void showAnswer();

    QPointer<EngineClient> m_client;
    cards::ActionRunner *m_runner;
    QWidget *m_body;
    QPlainTextEdit *m_field;
    cards::Text *m_problemText;
    cards::ActionButton *m_check;
    cards::ActionButton *m_clear;
    QWidget *m_panel = nullptr;
    std::optional<QJsonObject> m_answer;
    std::optional<QString> m_problem;
    int m_answers = 0;
};

} // namespace vantel
