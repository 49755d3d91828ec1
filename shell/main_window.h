#pragma once

#include "host_plugins.h"

#include <QWidget>

#include <memory>

namespace vantel::shell {

// The window description: the main window's first title, frame and minimum size, before the interface sets
// its own at start.
struct WindowDescription
{
    QString title;
    QSize size;
    QSize minimumSize;
    static WindowDescription load(const QString &path = QStringLiteral(":/shell/main_window.json"));
};

// The main window: made from the window description, with the view the interface fills and the registry of
// host services.
class MainWindow final : public QWidget
{
public:
    explicit MainWindow(const WindowDescription &description = WindowDescription::load());
    ~MainWindow() override;

    QWidget *contentView() const { return m_content; }
    host::PluginRegistry &registry() { return m_registry; }
    host::HostView hostView() { return {this, m_content, &m_registry}; }

private:
    void awakeFromNib();
    void registerPlugins();

    QWidget *m_content = nullptr;
    host::PluginRegistry m_registry;
    std::unique_ptr<QtFileSelection> m_fileSelection;
    std::unique_ptr<QtKeychainStorage> m_keychain;
    std::unique_ptr<NoBarcodeScanner> m_barcode;
    std::unique_ptr<QtAppDirectories> m_directories;
    std::unique_ptr<QtScreenInfo> m_screens;
    std::unique_ptr<QtWindowManager> m_windowManager;
};

// Loads the interface library from <application folder>/lib and runs its entry point. Returns an error text,
// empty on success.
QString startInterface(MainWindow &window, const QString &programDir);

} // namespace vantel::shell
