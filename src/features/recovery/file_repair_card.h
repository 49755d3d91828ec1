#pragma once
// The file repair card: the person picks a damaged document, zip or picture, the engine saves what it can into
// a new copy and leaves the damaged file as it is, and the card shows where the copy went.

#include "kit/widgets/feature_card.h"
#include "kit/page/file_chooser.h"
#include "platform/host_services.h"

#include <QJsonObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vantel {

class EngineClient;

namespace cards {
class ActionButton;
class ActionRunner;
class Text;
enum class Ink;
} // namespace cards

class FileRepairCard : public FeatureCard
{
    Q_OBJECT
public:
    // files: the host's file selection (Qt's own dialog stands in when there is none).
    FileRepairCard(EngineClient *client, host::FileSelection *files, QWidget *parent = nullptr);

    // Asks for a file, then has the engine repair it; false when nothing was chosen or the engine failed.
    QCoro::Task<bool> pick();
    // Shows the repaired copy in the file manager; false when it is not an existing local file.
    QCoro::Task<bool> showCopy();

    // What the file chooser is asked with.
    static cards::ChooseOptions chooserOptions();

    const std::optional<QJsonObject> &result() const { return m_result; }
    bool busy() const;
    cards::ActionButton *chooseButton() const { return m_choose; }
    cards::ActionButton *revealButton() const { return m_reveal; }
    cards::Text *noteText() const { return m_note; }
    QString output() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Parts
    {
        QWidget *body;
        cards::Text *note;
        cards::ActionButton *choose;
        cards::ActionButton *reveal;
    };
    static Parts makeParts();
    FileRepairCard(EngineClient *client, host::FileSelection *files, Parts parts, QWidget *parent);
    void sync();

    QPointer<EngineClient> m_client;
    host::FileSelection *m_files;
    std::optional<QJsonObject> m_result;
    cards::ActionRunner *m_runner;
    QWidget *m_body;
    cards::Text *m_note;
    cards::ActionButton *m_choose;
    cards::ActionButton *m_reveal;
    bool m_savedDot = false;
};

} // namespace vantel
