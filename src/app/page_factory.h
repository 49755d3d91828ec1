#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace vantel {

class AccountService;
class EngineClient;
class ScanController;
class StatusController;
class ThemeController;
namespace host {
class FileSelection;
}

// What the shell hands the pages.
struct PageContext
{
    StatusController *status = nullptr;
    ScanController *scan = nullptr;
    EngineClient *client = nullptr;
    ThemeController *theme = nullptr;
    AccountService *account = nullptr;
    host::FileSelection *files = nullptr; // the host's open panels
    std::optional<QString> cleanupFocus;
    std::function<void(const QString &kind)> startScan;    // the dashboard's scan buttons
    std::function<void()> openInternet;                   // the dashboard's web tile
    std::function<void(int index)> open;                  // any page, keeping the clean-up focus
    std::function<void(const QString &focus)> openCleanup; // the performance page's fixes
};

// Makes the page of an index. Every index without a page of its own shows the settings page.
QWidget *makePage(int index, const PageContext &context);

} // namespace vantel
