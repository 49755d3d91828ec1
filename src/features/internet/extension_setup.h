#pragma once
// The strip under web protection that helps add the product's browser extension: one chip per supported
// browser the engine finds installed. A chip opens the extension's store page in that browser (or, when the
// browser cannot be started, in the default one); a browser without a store page gets the extension prepared
// by the engine and a dialog with the steps to load it by hand.

#include "kit/page/card_kit.h"

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace vantel {
class EngineClient;
}

namespace vantel::internet {

// Starts a program with arguments, without a shell; false when it could not be started.
using ProcessStarter = std::function<bool(const QString &program, const QStringList &arguments)>;
// The system's: a detached process.
ProcessStarter systemProcessStarter();

// Whether a browser's path from the engine may be started: an absolute path to an existing executable file.
bool startableBrowser(const QString &exe);

class BrowserChip;

class ExtensionSetup : public QWidget
{
    Q_OBJECT
public:
    ExtensionSetup(EngineClient *client, ProcessStarter starter, QWidget *parent = nullptr);

    QCoro::Task<> load();
    // The chip's action for one browser of the answer.
    QCoro::Task<> add(QJsonObject browser);

    const std::optional<QList<QJsonObject>> &browsers() const { return m_browsers; }
    bool available() const { return m_available; }
    bool failed() const { return m_failed; }
    const std::optional<QString> &busyBrowser() const { return m_busyBrowser; }
    QList<BrowserChip *> chips() const;
    // The line shown instead of chips (empty while chips or nothing show).
    QString lineText() const;

signals:
    void loaded();

protected:
    void showEvent(QShowEvent *) override;

private:
    void sync();
    QPointer<EngineClient> m_client;
    ProcessStarter m_starter;
    std::optional<QList<QJsonObject>> m_browsers;
    bool m_available = true;
    bool m_failed = false;
    bool m_loading = false;
    bool m_started = false;
    std::optional<QString> m_busyBrowser;
    QWidget *m_gap;
    QWidget *m_chipBox;
    cards::Text *m_line;
    cards::ActionButton *m_retry;
    QList<QJsonObject> m_chipsFor;
};

// One browser: its logo (or a globe, or a spinner while its set-up runs), its name and an open-in-new mark.
class BrowserChip : public QAbstractButton
{
    Q_OBJECT
public:
    BrowserChip(const QString &name, QWidget *parent = nullptr);
    QString name() const { return m_name; }
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QString m_name;
    bool m_busy = false;
    bool m_hover = false;
    cards::Spinner *m_spinner;
};

// "Add Vantel to {name}": the numbered steps, the path to paste, the note, "Copy again" and "Done".
class SetupStepsDialog : public QDialog
{
    Q_OBJECT
public:
    SetupStepsDialog(QWidget *parent, const QString &browser, const QString &path);
    QStringList steps() const { return m_steps; }
    QString note() const { return m_note; }
    cards::ActionButton *copyButton() const { return m_copy; }
    cards::ActionButton *doneButton() const { return m_done; }

private:
    QStringList m_steps;
    QString m_note;
    cards::ActionButton *m_copy;
    cards::ActionButton *m_done;
};

} // namespace vantel::internet
