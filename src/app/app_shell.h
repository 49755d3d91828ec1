#pragma once

#include "app/page_factory.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace vantel {

class CommandHeader;
class MongoosePatrol;
class PatternBackground;
class Sidebar;
namespace host {
class FileSelection;
class WindowManager;
}
namespace kit {
class Tween;
}

struct AppShellOptions
{
    std::optional<QUrl> engineAddress; // the engine's base address; the default one when empty
    bool boot = true;                  // boot the status controller at once
    host::FileSelection *files = nullptr; // the host's open panels, for the pages that ask for files
};

// The body of the main window: background, title bar, sidebar, the page on show and the mascot strip. It owns
// the window's engine client, status controller and scan controller.
class AppShell : public QWidget
{
    Q_OBJECT
public:
    using Options = AppShellOptions;
    AppShell(ThemeController *theme, AccountService *account, host::WindowManager *windows, QWidget *parent = nullptr);
    AppShell(ThemeController *theme, AccountService *account, host::WindowManager *windows, Options options,
             QWidget *parent = nullptr);
    ~AppShell() override;

    EngineClient *client() const { return m_client; }
    StatusController *statusController() const { return m_status; }
    ScanController *scanController() const { return m_scan; }
    CommandHeader *header() const { return m_header; }
    Sidebar *sidebar() const { return m_sidebar; }
    MongoosePatrol *patrol() const { return m_patrol; }
    PatternBackground *background() const { return m_background; }
    QWidget *page() const { return m_page; }
    int pageIndex() const { return m_index; }
    std::optional<QString> cleanupFocus() const { return m_cleanupFocus; }

    // Navigation.
    void select(int index);              // a sidebar choice: clears the clean-up focus
    void open(int index);                // keeps the clean-up focus
    void startScan(const QString &kind); // from the dashboard
    void openCleanup(const QString &focus);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Makes the page for a new index; the page on show stays when its index is chosen again (unless anew).
    void showPage(int index, bool anew = false);
    void refreshLayout();
    void placeChildren();

    QPointer<ThemeController> m_theme;
    QPointer<AccountService> m_account;
    host::WindowManager *m_windows;
    host::FileSelection *m_files = nullptr;
    EngineClient *m_client;
    StatusController *m_status;
    ScanController *m_scan;
    int m_index = 0;
    std::optional<QString> m_cleanupFocus;

    PatternBackground *m_background = nullptr;
    QWidget *m_body = nullptr;
    CommandHeader *m_header = nullptr;
    Sidebar *m_sidebar = nullptr;
    QWidget *m_pageArea = nullptr;
    QPointer<QWidget> m_page;
    MongoosePatrol *m_patrol = nullptr;
    kit::Tween *m_pageIn = nullptr;
};

} // namespace vantel
