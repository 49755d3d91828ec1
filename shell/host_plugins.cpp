/*
 * Carries out file dialogs, keychain access, folder and screen queries and window control with Qt
 * and QtKeychain. Dialogs and keychain jobs are asynchronous: each call starts an object that
 * deletes itself and later hands its result to the caller's callback, while the folder and screen
 * queries answer at once. The window manager acts on one window it does not own, and as an event
 * filter on that window it turns Qt events into listener calls. It must be made on a live window,
 * since the filter is installed in its constructor.
 */
#include "host_plugins.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QCursor>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <qt6keychain/keychain.h>

#include <stdexcept>

namespace vantel::shell {

namespace {
// Builds Qt's filter text. Extensions come without a dot: "png" and "jpg" with no label give
// "Files (*.png *.jpg)". No extensions give an empty text, and the dialog then keeps its default
// of showing all files.
QString nameFilter(const host::FileSelection::Options &o)
{
    if (o.extensions.isEmpty())
        return {};
    QStringList globs;
    for (const QString &e : o.extensions)
        globs << QStringLiteral("*.") + e;
    const QString label = o.filterLabel.isEmpty() ? QStringLiteral("Files") : o.filterLabel;
    return label + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// The dialog deletes itself once closed, so callers only set the file mode, connect finished and
// open it. Empty options leave Qt's defaults in place.
QFileDialog *makeDialog(QWidget *parent, const host::FileSelection::Options &o)
{
    auto *dlg = new QFileDialog(parent);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own dialog, so the confirm label is honoured on every desktop.
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    if (!o.initialDirectory.isEmpty())
        dlg->setDirectory(o.initialDirectory);
    if (!o.confirmLabel.isEmpty())
        dlg->setLabelText(QFileDialog::Accept, o.confirmLabel);
    const QString filter = nameFilter(o);
    if (!filter.isEmpty())
        dlg->setNameFilter(filter);
    return dlg;
}
} // namespace

void QtFileSelection::openFiles(QWidget *parent, const Options &options, bool multiple, Done done)
{
    auto *dlg = makeDialog(parent, options);
    dlg->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // Deletion on close waits for the event loop, so the selection can still be read here.
    // Cancelling gives an empty list, which is how the caller tells it from a choice.
    QObject::connect(dlg, &QFileDialog::finished, dlg, [dlg, done](int result) {
        done(result == QDialog::Accepted ? dlg->selectedFiles() : QStringList{});
    });
    dlg->open();
}

void QtFileSelection::chooseFolder(QWidget *parent, const Options &options, Done done)
{
    auto *dlg = makeDialog(parent, options);
    dlg->setFileMode(QFileDialog::Directory);
    // Files are hidden from the list, as only a folder can be the answer.
    dlg->setOption(QFileDialog::ShowDirsOnly, true);
    QObject::connect(dlg, &QFileDialog::finished, dlg, [dlg, done](int result) {
        done(result == QDialog::Accepted ? dlg->selectedFiles() : QStringList{});
    });
    dlg->open();
}

QtKeychainStorage::QtKeychainStorage(QString service) : m_service(std::move(service)) {}

// Returns at once; the answer comes through done. The job has no owner here because auto-delete
// removes it after finished. The callback captures done and not this, so it does not depend on the
// storage object still existing.
void QtKeychainStorage::read(const QString &key, ReadDone done)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job *j) {
        auto *rj = static_cast<QKeychain::ReadPasswordJob *>(j);
        if (rj->error() == QKeychain::NoError)
            done(Outcome::Found, rj->textData());
        else if (rj->error() == QKeychain::EntryNotFound)
            done(Outcome::Missing, {});
        else
            done(Outcome::Failed, {});
    });
    job->start();
}

void QtKeychainStorage::write(const QString &key, const QString &value, WriteDone done)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    QObject::connect(job, &QKeychain::Job::finished,
                     [done](QKeychain::Job *j) { done(j->error() == QKeychain::NoError); });
    job->start();
}

void QtKeychainStorage::remove(const QString &key, WriteDone done)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    // Removing an entry that does not exist counts as success, because the wanted end state is
    // already reached.
    QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job *j) {
        done(j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound);
    });
    job->start();
}

QString QtAppDirectories::applicationSupport() const
{
    // Qt builds this path from the organisation and application names, so both must be set before
    // the first call, and changing either moves the folder.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
QString QtAppDirectories::documents() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}
QString QtAppDirectories::temporary() const
{
    return QDir::tempPath();
}

namespace {
host::ScreenInfo::Display displayOf(const QScreen *s)
{
    // The full area, the area left free by panels and docks, and the scale factor. Both rectangles
    // are in device-independent pixels.
    return {s->geometry(), s->availableGeometry(), s->devicePixelRatio()};
}
} // namespace

std::optional<host::ScreenInfo::Display> QtScreenInfo::primaryDisplay() const
{
    if (const QScreen *s = QGuiApplication::primaryScreen())
        return displayOf(s);
    return std::nullopt;
}

QList<host::ScreenInfo::Display> QtScreenInfo::allDisplays() const
{
    QList<Display> out;
    for (const QScreen *s : QGuiApplication::screens())
        out << displayOf(s);
    return out;
}

QPoint QtScreenInfo::cursorPosition() const
{
    return QCursor::pos();
}

QtWindowManager::QtWindowManager(QWidget *window) : m_window(window)
{
    window->installEventFilter(this);
}

// The window operations below go through here. The guarded pointer turns null when the window is
// destroyed, so a late call throws instead of using a dead widget.
QWidget *QtWindowManager::window() const
{
    if (!m_window)
        throw std::runtime_error("the main window is gone");
    return m_window;
}

void QtWindowManager::setTitleBarHidden(bool hidden)
{
    QWidget *w = window();
    // Read before the flag changes, because afterwards the window is hidden either way and a
    // window hidden on purpose would be shown.
    const bool wasVisible = w->isVisible();
    w->setWindowFlag(Qt::FramelessWindowHint, hidden);
    if (wasVisible)
        w->show(); // changing flags hides a shown window
}
void QtWindowManager::setTitle(const QString &title) { window()->setWindowTitle(title); }
void QtWindowManager::setSize(const QSize &size) { window()->resize(size); }
void QtWindowManager::setMinimumSize(const QSize &size) { window()->setMinimumSize(size); }
void QtWindowManager::setPosition(const QPoint &topLeft) { window()->move(topLeft); }
// Includes the desktop's window border and title bar, while setSize() sets the inner size. With a
// 30 pixel title bar, an inner height of 700 reads as 730 here, so feeding this size back to
// setSize() would make the window grow.
QRect QtWindowManager::frame() const { return window()->frameGeometry(); }
void QtWindowManager::show() { window()->show(); }
void QtWindowManager::hide() { window()->hide(); }
// raise() changes only the stacking order; activateWindow() asks for the keyboard focus.
void QtWindowManager::focus()
{
    window()->raise();
    window()->activateWindow();
}
void QtWindowManager::minimize() { window()->showMinimized(); }
void QtWindowManager::maximize() { window()->showMaximized(); }
void QtWindowManager::unmaximize() { window()->showNormal(); }
void QtWindowManager::close() { window()->close(); }
bool QtWindowManager::isVisible() const { return window()->isVisible(); }
bool QtWindowManager::isMinimized() const { return window()->isMinimized(); }
bool QtWindowManager::isMaximized() const { return window()->isMaximized(); }
bool QtWindowManager::isFocused() const { return window()->isActiveWindow(); }
bool QtWindowManager::isFullScreen() const { return window()->isFullScreen(); }
// Only the full-screen bit changes, so a window that was maximized before is maximized again
// afterwards.
void QtWindowManager::setFullScreen(bool on)
{
    QWidget *w = window();
    w->setWindowState(on ? (w->windowState() | Qt::WindowFullScreen) : (w->windowState() & ~Qt::WindowFullScreen));
}
// Clears only the minimized bit, so a maximized window comes back maximized. unmaximize() uses
// showNormal(), which drops the maximized and full-screen states too.
void QtWindowManager::restore()
{
    QWidget *w = window();
    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
}

void QtWindowManager::startDragging()
{
    // There is no native window until the widget is first created on screen; until then the call
    // does nothing.
    if (QWindow *h = window()->windowHandle())
        h->startSystemMove();
}

void QtWindowManager::startResizing(Edge edge)
{
    QWindow *h = window()->windowHandle();
    if (!h)
        return;
    // A corner is the combination of its two edges.
    Qt::Edges e;
    switch (edge) {
    case Edge::Top: e = Qt::TopEdge; break;
    case Edge::Bottom: e = Qt::BottomEdge; break;
    case Edge::Left: e = Qt::LeftEdge; break;
    case Edge::Right: e = Qt::RightEdge; break;
    case Edge::TopLeft: e = Qt::TopEdge | Qt::LeftEdge; break;
    case Edge::TopRight: e = Qt::TopEdge | Qt::RightEdge; break;
    case Edge::BottomLeft: e = Qt::BottomEdge | Qt::LeftEdge; break;
    case Edge::BottomRight: e = Qt::BottomEdge | Qt::RightEdge; break;
    }
    h->startSystemResize(e);
}

// Ids count up from 1 and are not reused, so an old id cannot remove a later listener.
int QtWindowManager::addListener(Listener listener)
{
    const int id = m_nextId++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void QtWindowManager::removeListener(int id) { m_listeners.erase(id); }

void QtWindowManager::emitEvent(Event e)
{
    // Copy first: a listener may remove itself or others while being told.
    std::vector<int> ids;
    for (const auto &[id, l] : m_listeners)
        ids.push_back(id);
    // Each id is looked up again just before its call, so a listener removed during the round is
    // skipped. One added during the round first hears the next event.
    for (int id : ids) {
        auto it = m_listeners.find(id);
        if (it != m_listeners.end()) {
            // The copy keeps the function alive if the listener removes itself while it runs.
            Listener l = it->second;
            l(e);
        }
    }
}

// Listeners are told before the window handles the event itself. The base call returns false, so
// the event still reaches the window; a Close told here may yet be refused by it.
bool QtWindowManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::WindowActivate: emitEvent(Event::Focus); break;
        case QEvent::WindowDeactivate: emitEvent(Event::Blur); break;
        case QEvent::Show: emitEvent(Event::Show); break;
        case QEvent::Hide: emitEvent(Event::Hide); break;
        case QEvent::Close: emitEvent(Event::Close); break;
        case QEvent::Resize: emitEvent(Event::Resize); break;
        case QEvent::Move: emitEvent(Event::Move); break;
        case QEvent::WindowStateChange: {
            // Qt sends one event type for every state change, so the new state is compared with
            // the remembered one. Minimizing a maximized window sets the minimized bit beside the
            // maximized one and gives Minimize alone; a change of full screen alone gives nothing.
            const Qt::WindowStates s = m_window->windowState();
            const bool min = s.testFlag(Qt::WindowMinimized);
            const bool max = s.testFlag(Qt::WindowMaximized);
            if (min && !m_wasMinimized)
                emitEvent(Event::Minimize);
            else if (!min && m_wasMinimized)
                emitEvent(Event::Restore);
            if (max && !m_wasMaximized)
                emitEvent(Event::Maximize);
            else if (!max && m_wasMaximized)
                emitEvent(Event::Unmaximize);
            m_wasMinimized = min;
            m_wasMaximized = max;
            break;
        }
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantel::shell
