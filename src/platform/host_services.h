#pragma once
// The native services the main program hands to the interface library. They are plain abstract classes (no
// QObject, no moc) so that the main program can implement them without linking the library; the library finds
// them by name in the registry.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace vantel::host {

class HostService
{
public:
    virtual ~HostService() = default;
};

// Native open panels: one or several files, or a folder, with a confirm label.
class FileSelection : public HostService
{
public:
    static constexpr const char *kName = "FileSelectionPlugin";
    struct Options
    {
        QString confirmLabel;
        QString initialDirectory;
        QString filterLabel;      // name of the accepted group, e.g. "Documents"
        QStringList extensions;   // without dots; empty = any file
    };
    using Done = std::function<void(const QStringList &paths)>; // empty when the person cancelled
    virtual void openFiles(QWidget *parent, const Options &options, bool multiple, Done done) = 0;
    virtual void chooseFolder(QWidget *parent, const Options &options, Done done) = 0;
};

// Text values by key in the system's secret store.
class KeychainStorage : public HostService
{
public:
    static constexpr const char *kName = "KeychainStoragePlugin";
    enum class Outcome { Found, Missing, Failed };
    using ReadDone = std::function<void(Outcome outcome, const QString &value)>;
    using WriteDone = std::function<void(bool ok)>;
    virtual void read(const QString &key, ReadDone done) = 0;
    virtual void write(const QString &key, const QString &value, WriteDone done) = 0;
    virtual void remove(const QString &key, WriteDone done) = 0;
};

// Registered for completeness; the interface never calls it.
class BarcodeScanner : public HostService
{
public:
    static constexpr const char *kName = "BarcodeScannerPlugin";
    virtual bool available() const = 0;
};

class AppDirectories : public HostService
{
public:
    static constexpr const char *kName = "AppDirectoriesPlugin";
    virtual QString applicationSupport() const = 0;
    virtual QString documents() const = 0;
    virtual QString temporary() const = 0;
};

class ScreenInfo : public HostService
{
public:
    static constexpr const char *kName = "ScreenInfoPlugin";
    struct Display
    {
        QRect frame;          // the whole display in global coordinates
        QRect visibleFrame;   // without panels and docks
        double scaleFactor = 1.0;
    };
    virtual std::optional<Display> primaryDisplay() const = 0;
    virtual QList<Display> allDisplays() const = 0;
    virtual QPoint cursorPosition() const = 0;
};

// The main window's frame and states. Every call may throw std::exception when the platform refuses it.
class WindowManager : public HostService
{
public:
    static constexpr const char *kName = "WindowManagerPlugin";
    enum class Event { Focus, Blur, Minimize, Restore, Maximize, Unmaximize, Show, Hide, Close, Resize, Move };
    enum class Edge { Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight };
    using Listener = std::function<void(Event)>;

    virtual void setTitleBarHidden(bool hidden) = 0;
    virtual void setTitle(const QString &title) = 0;
    virtual void setSize(const QSize &size) = 0;
    virtual void setMinimumSize(const QSize &size) = 0;
    virtual void setPosition(const QPoint &topLeft) = 0;
    virtual QRect frame() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual void minimize() = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual void close() = 0;
    virtual bool isVisible() const = 0;
    virtual bool isMinimized() const = 0;
    virtual bool isMaximized() const = 0;
    virtual bool isFocused() const = 0;
    // Full screen and un-minimising. They have bodies so that implementations written before them keep compiling.
    virtual bool isFullScreen() const { return false; }
    virtual void setFullScreen(bool /*on*/) {}
    virtual void restore() {}
    virtual void startDragging() = 0;
    virtual void startResizing(Edge edge) = 0;
    virtual int addListener(Listener listener) = 0;
    virtual void removeListener(int id) = 0;
};

// The registry into which the main program publishes its services, in a fixed order.
class PluginRegistry
{
public:
    void registerPlugin(const QString &className, HostService *service)
    {
        m_entries.emplace_back(className, service);
    }
    QStringList names() const
    {
        QStringList out;
        for (const auto &e : m_entries)
            out << e.first;
        return out;
    }
    HostService *find(const QString &className) const
    {
        for (const auto &e : m_entries)
            if (e.first == className)
                return e.second;
        return nullptr;
    }
    template <class T> T *get() const { return static_cast<T *>(find(QString::fromLatin1(T::kName))); }

private:
    std::vector<std::pair<QString, HostService *>> m_entries;
};

// What the main program hands to the library's entry point.
struct HostView
{
    QWidget *window = nullptr;    // the main window
    QWidget *content = nullptr;   // the view the interface fills
    PluginRegistry *registry = nullptr;
};

} // namespace vantel::host

// The library's one exported entry point. Returns 0 when start-up began.
extern "C" {
typedef int (*VantelAppMain)(vantel::host::HostView *view);
}
inline constexpr const char *kVantelAppMainSymbol = "vantel_app_main";
