/*
 * Plays the platform's side of the window interface for widget tests. A setter first passes
 * through one private check that either throws or adds a word to the journal, and only then
 * changes the fields that the getters read, so a refused call leaves both as they were. Events do
 * not follow from the calls: a test sends them itself through the public listener table. The
 * second class answers display queries from plain fields that a test fills in beforehand.
 */
#pragma once
// A window manager and display information without a window, for the window, title bar and pause tests. The
// window manager writes every call that changes something into a journal and can be told to refuse one call.

#include "platform/host_services.h"

#include <QStringList>

#include <map>
#include <stdexcept>

namespace fakes {

class Windows final : public vantel::host::WindowManager
{
public:
    QStringList journal;
    // Compared as a prefix of the journal word, so "size" refuses a resize to whatever size. While
    // it is empty nothing is refused.
    QString refuse; // the journal word of a call that throws
    bool fullScreen = false, maximized = false, minimized = false, focused = true, visible = true;
    QRect rect{0, 0, 800, 600};

    void setTitleBarHidden(bool hidden) override { note(hidden ? "hide title bar" : "show title bar"); }
    void setTitle(const QString &title) override { note("title " + title); }
    void setSize(const QSize &size) override
    {
        note(QStringLiteral("size %1x%2").arg(size.width()).arg(size.height()));
        rect.setSize(size);
    }
    void setMinimumSize(const QSize &size) override
    {
        note(QStringLiteral("minimum %1x%2").arg(size.width()).arg(size.height()));
    }
    void setPosition(const QPoint &at) override
    {
        note(QStringLiteral("position %1,%2").arg(at.x()).arg(at.y()));
        rect.moveTopLeft(at);
    }
    QRect frame() const override { return rect; }
    void show() override { note("show"); visible = true; }
    void hide() override { note("hide"); visible = false; }
    void focus() override { note("focus"); }
    void minimize() override { note("minimize"); minimized = true; }
    // Unlike minimize(), this leaves the state field alone, as does unmaximize(). A test that
    // needs isMaximized() to change sets the field itself.
    void maximize() override { note("maximize"); }
    void unmaximize() override { note("unmaximize"); }
    void close() override { note("close"); }
    bool isVisible() const override { return visible; }
    bool isMinimized() const override { return minimized; }
    bool isMaximized() const override { return maximized; }
    bool isFocused() const override { return focused; }
    bool isFullScreen() const override { return fullScreen; }
    void setFullScreen(bool on) override { note(on ? "enter full screen" : "leave full screen"); fullScreen = on; }
    void restore() override { note("restore"); minimized = false; }
    void startDragging() override { note("drag"); }
    void startResizing(Edge) override { note("resize"); }
    int addListener(Listener l) override
    {
        listeners.emplace(next, std::move(l));
        // Ids start at 1 and are not reused after a removal, so an old id cannot remove a later
        // listener.
        return next++;
    }
    void removeListener(int id) override { listeners.erase(id); }

    // Tells every listener, as the platform would.
    void report(Event e)
    {
        // The loop runs over a copy because a listener may add or remove listeners while it is
        // called, which would upset iteration over the live map. One removed during the report is
        // still called this time.
        const auto copy = listeners;
        for (const auto &[id, l] : copy)
            l(e);
    }
    std::map<int, Listener> listeners;

private:
    void note(const QString &word)
    {
        // The check comes before the journal line, so a refused call leaves no entry.
        if (!refuse.isEmpty() && word.startsWith(refuse))
            throw std::runtime_error(("the window refused: " + word).toStdString());
        journal << word;
    }
    int next = 1;
};

class Screens final : public vantel::host::ScreenInfo
{
public:
    QList<Display> displays;
    QPoint pointer;
    std::optional<Display> primaryDisplay() const override
    {
        // The first display in the list counts as the primary one; an empty list means there is
        // none.
        return displays.isEmpty() ? std::nullopt : std::optional<Display>(displays.first());
    }
    QList<Display> allDisplays() const override { return displays; }
    QPoint cursorPosition() const override { return pointer; }
};

} // namespace fakes
