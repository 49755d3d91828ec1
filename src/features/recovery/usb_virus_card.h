#pragma once
// The USB virus card: checks the chosen removable drive for the virus that hides the person's files behind
// look-alike shortcuts, and undoes it (hidden items shown again, the virus files to quarantine). Both are single
// engine requests; nothing is polled.

#include "features/recovery/drive_tool.h"
#include "kit/widgets/feature_card.h"

#include <QJsonObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

namespace vantel {

class EngineClient;

namespace cards {
class ActionButton;
class ActionRunner;
} // namespace cards

class UsbVirusCard : public FeatureCard, public DriveTool
{
    Q_OBJECT
public:
    explicit UsbVirusCard(EngineClient *client, QWidget *parent = nullptr);

    // A drive with another id than the one checked drops the last check and fix.
    void setDrive(const ChosenDrive &drive) override;

    // Checks the chosen drive; false when it did not run or the engine failed (its message toasted).
    QCoro::Task<bool> check();
    // Cleans the chosen drive; false also when some items could not be changed.
    QCoro::Task<bool> fix();

    const std::optional<QJsonObject> &lastCheck() const { return m_check; }
    const std::optional<QJsonObject> &lastFix() const { return m_fix; }
    bool busy() const;
    bool fixOffered() const;
    cards::Ink statusInk() const { return m_ink; }
    cards::ActionButton *checkButton() const { return m_checkButton; }
    cards::ActionButton *fixButton() const { return m_fixButton; }
    // The lines of the findings box on show, in order (empty when the box is hidden).
    QStringList findings() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Parts
    {
        QWidget *body;
        QWidget *box;
        QVBoxLayout *lines;
        cards::ActionButton *check;
        cards::ActionButton *fix;
    };
    static Parts makeParts();
    UsbVirusCard(EngineClient *client, Parts parts, QWidget *parent);

    struct Line
    {
        QString icon;
        QString text;
        cards::Ink ink;
    };
    bool internal() const;
    bool notMounted() const;
    QList<Line> findingLines() const;
    void sync();

    QPointer<EngineClient> m_client;
    ChosenDrive m_drive;
    std::optional<QJsonObject> m_check;
    std::optional<QJsonObject> m_fix;
    std::optional<QString> m_checkedDrive;
    cards::ActionRunner *m_runner;
    cards::ActionButton *m_checkButton;
    cards::ActionButton *m_fixButton;
    QWidget *m_body;
    QWidget *m_box;
    QVBoxLayout *m_lines;
    QList<Line> m_shownLines;
    cards::Ink m_ink = cards::Ink::Muted;
};

} // namespace vantel
