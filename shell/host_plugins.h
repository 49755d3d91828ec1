/*
 * Declares the host services as thin classes over Qt, each behind an abstract host interface so
 * that callers need no Qt implementation type. Most of them keep no state; the keychain storage
 * holds its service name, and the window manager holds its window, its listeners and the last
 * window states it saw.
 */
#pragma once
// Qt/Linux implementations of the native services the interface library uses.

#include "host_services.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

namespace vantel::shell {

// Both calls return before the user has chosen; the result arrives through done, as an empty list
// after a cancel.
class QtFileSelection final : public host::FileSelection
{
public:
    void openFiles(QWidget *parent, const Options &options, bool multiple, Done done) override;
    void chooseFolder(QWidget *parent, const Options &options, Done done) override;
};

// Secret Service through QtKeychain; the insecure plain-text fallback is never allowed.
class QtKeychainStorage final : public host::KeychainStorage
{
public:
    explicit QtKeychainStorage(QString service = QStringLiteral("vantel"));
    void read(const QString &key, ReadDone done) override;
    void write(const QString &key, const QString &value, WriteDone done) override;
    void remove(const QString &key, WriteDone done) override;

private:
    // Entries are stored under this name together with their key, so another name does not find
    // entries saved before.
    QString m_service;
};

// Tells callers that this platform has no scanner to offer.
class NoBarcodeScanner final : public host::BarcodeScanner
{
public:
    bool available() const override { return false; }
};

class QtAppDirectories final : public host::AppDirectories
{
public:
    QString applicationSupport() const override;
    QString documents() const override;
    QString temporary() const override;
};

class QtScreenInfo final : public host::ScreenInfo
{
public:
    std::optional<Display> primaryDisplay() const override;
    QList<Display> allDisplays() const override;
    QPoint cursorPosition() const override;
};

// Both a QObject, which event filtering requires, and the host interface. It does not own the
// window.
class QtWindowManager final : public QObject, public host::WindowManager
{
public:
    explicit QtWindowManager(QWidget *window);
    void setTitleBarHidden(bool hidden) override;
    void setTitle(const QString &title) override;
    void setSize(const QSize &size) override;
    void setMinimumSize(const QSize &size) override;
    void setPosition(const QPoint &topLeft) override;
    QRect frame() const override;
    void show() override;
    void hide() override;
    void focus() override;
    void minimize() override;
    void maximize() override;
    void unmaximize() override;
    void close() override;
    bool isVisible() const override;
    bool isMinimized() const override;
    bool isMaximized() const override;
    bool isFocused() const override;
    bool isFullScreen() const override;
    void setFullScreen(bool on) override;
    void restore() override;
    void startDragging() override;
    void startResizing(Edge edge) override;
    int addListener(Listener listener) override;
    void removeListener(int id) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void emitEvent(Event e);
    QWidget *window() const;
    // Turns null by itself when the window is destroyed.
    QPointer<QWidget> m_window;
    // Ordered by id, so listeners are called in the order they were added.
    std::map<int, Listener> m_listeners;
    int m_nextId = 1;
    // The states at the last change event; a difference from them decides which event is emitted.
    bool m_wasMaximized = false;
    bool m_wasMinimized = false;
};

} // namespace vantel::shell
