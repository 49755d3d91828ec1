#pragma once
// One run of the notifier: the mode its options choose, the report at most once, and the end of the run.

#include "options.h"
#include "platform.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>

namespace vantel::notifier {

struct Timings
{
    int reportMs = 3000;          // report mode: the latest moment of the report
    int askingReportMs = 120000;  // the same while the Location prompt may be up
    int quitMs = 500;             // from quit() to the end of the run
    int bareMs = 5000;            // a run with nothing to do
    int clickWaitMs = 10 * 60000; // a posting run waits this long for the click or close of its notification
};

struct Platform
{
    NotificationCenter *center = nullptr;
    LocationManager *location = nullptr;
    WifiClient *wifi = nullptr;
    std::function<void()> openMainProgram;
    std::function<void(const QByteArray &)> print;
};

class Notifier final : public QObject
{
    Q_OBJECT
public:
    Notifier(Platform platform, Timings timings = {}, QObject *parent = nullptr);

    // The start of every run, given the whole argument list (the program's own path first).
    void start(const QStringList &arguments);

    const Options &options() const { return m_options; }
    bool reported() const { return m_reported; }

signals:
    // The run is over; emitted once.
    void finished();

private:
    void startPermission();
    void startReport();
    void startPost();
    void onAuthorizationChanged();
    void onClicked();
    void reportWiFi();
    void openVantel();
    void quit();
    void finish();

    Platform m_platform;
    Timings m_timings;
    Options m_options;
    bool m_posting = false;
    bool m_locationMade = false;
    bool m_requested = false;
    bool m_reported = false;
    bool m_quitting = false;
    bool m_finished = false;
    QTimer m_deadline; // the report's latest moment, the bare start's end, or the end of a posting run's wait
};

} // namespace vantel::notifier
