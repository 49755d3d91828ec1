/*
 * Public methods here change the list or start a run, and each change ends in the private sync(),
 * which redraws the card and emits updated().
 */
#pragma once
// The file shredder: files and folders collected through the choosers, shredded by the engine after a question.

#include "kit/widgets/feature_card.h"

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

class ShredderCard : public FeatureCard
{
    Q_OBJECT
public:
    explicit ShredderCard(EngineClient *client, QWidget *parent = nullptr);

    QCoro::Task<> addFiles();
    QCoro::Task<> addFolder();
    void removePath(const QString &path);
    QCoro::Task<> shred();

    const QStringList &paths() const { return m_paths; }
    std::optional<QString> summary() const { return m_summary; }
    bool busy() const;
    cards::ActionButton *addFilesButton() const { return m_addFiles; }
    cards::ActionButton *addFolderButton() const { return m_addFolder; }
    cards::ActionButton *shredButton() const { return m_shred; }
    // One button per listed path, in the same order. The pointers go stale at the next redraw, as
    // the rows are made anew.
    QList<cards::ActionButton *> removeButtons() const;

signals:
    // Emitted at the end of each redraw, also when nothing visible changed.
    void updated();

private:
    // Carries the widgets from makeParts() through the delegating constructor to the base class
    // and the members.
    struct Parts
    {
        QWidget *body;
        QVBoxLayout *rows;
        cards::ActionButton *addFiles;
        cards::ActionButton *addFolder;
        cards::ActionButton *shred;
    };
    static Parts makeParts();
    ShredderCard(EngineClient *client, Parts parts, QWidget *parent);
    void add(const QStringList &paths);
    void sync();

    QPointer<EngineClient> m_client;
    cards::ActionRunner *m_runner;
    QWidget *m_body;
    QVBoxLayout *m_rows;
    cards::ActionButton *m_addFiles;
    cards::ActionButton *m_addFolder;
    cards::ActionButton *m_shred;
    QStringList m_paths;
    // Empty until the engine has answered once.
    std::optional<QString> m_summary;
    // Runs parallel to m_paths after a redraw.
    QList<QWidget *> m_rowWidgets;
};

} // namespace vantel
