/*
 * Runs one job chosen by the arguments: asking for permission, reporting, posting a notification,
 * or just waiting a while. Both report paths meet in reportWiFi, which gathers the facts, writes
 * them and calls quit; a post calls quit on failure, click, close or time-out. After a short delay
 * quit leads to finish, which emits finished once. One single-shot timer serves as the deadline,
 * and each mode that needs it connects its own action, so start is meant to be called once.
 */
#include "notifier.h"

#include "report.h"

#include <QPointer>

namespace vantel::notifier {

Notifier::Notifier(Platform platform, Timings timings, QObject *parent)
    : QObject(parent), m_platform(std::move(platform)), m_timings(timings)
{
    m_deadline.setSingleShot(true);
    connect(m_platform.center, &NotificationCenter::clicked, this, &Notifier::onClicked);
}

void Notifier::start(const QStringList &arguments)
{
    m_options = parseOptions(arguments);
    switch (m_options.mode) {
    case Mode::Permission:
        startPermission();
        break;
    case Mode::Report:
        startReport();
        break;
    case Mode::Post:
        startPost();
        break;
    case Mode::Bare:
        connect(&m_deadline, &QTimer::timeout, this, &Notifier::finish);
        m_deadline.start(m_timings.bareMs);
        break;
    }
}

void Notifier::startPermission()
{
    // The Location status is read from a manager that listens to nobody.
    m_platform.location->start();
    m_locationMade = true;
    // The center lives longer than the notifier in main(), so its answer may come when the
    // notifier is gone; the pointer is then null.
    QPointer<Notifier> self(this);
    m_platform.center->requestAuthorization([self](bool) {
        if (self)
            self->reportWiFi();
    });
}

void Notifier::startReport()
{
    m_platform.location->start();
    m_locationMade = true;
    // Connecting after start() is early enough with the desktop manager, which announces its
    // status from the event loop.
    connect(m_platform.location, &LocationManager::authorizationChanged, this,
            &Notifier::onAuthorizationChanged);
    connect(&m_deadline, &QTimer::timeout, this, &Notifier::reportWiFi);
    m_deadline.start(m_options.asking ? m_timings.askingReportMs : m_timings.reportMs);
}

void Notifier::onAuthorizationChanged()
{
    // The first undetermined status leads to the request; further ones are ignored, and the answer
    // or the deadline brings the report. Without asking, an undetermined status is reported as it
    // is.
    if (m_platform.location->status() == LocationStatus::NotDetermined && m_options.asking) {
        if (m_requested)
            return;
        m_requested = true;
        m_platform.location->requestWhenInUseAuthorization();
        return;
    }
    reportWiFi();
}

void Notifier::startPost()
{
    m_posting = true;
    QPointer<Notifier> self(this);
    m_platform.center->requestAuthorization([self](bool granted) {
        if (!self)
            return;
        if (!granted) {
            self->quit();
            return;
        }
        const NotificationContent content{self->m_options.title, self->m_options.message,
                                          styleForKind(self->m_options.kind)};
        self->m_platform.center->add(content, [self](bool added, bool reportsClicks) {
            if (!self)
                return;
            // If no clicks will be reported there is nothing to wait for, so the run ends even
            // though the notification was posted.
            if (!added || !reportsClicks) {
                self->quit();
                return;
            }
            // The server tells us of the click or the close: stay for it, but not for ever.
            connect(self->m_platform.center, &NotificationCenter::closed, self, &Notifier::quit);
            connect(&self->m_deadline, &QTimer::timeout, self, &Notifier::quit);
            self->m_deadline.start(self->m_timings.clickWaitMs);
        });
    });
}

void Notifier::onClicked()
{
    // Tests m_finished and not m_quitting, so a click that arrives just after the close, during
    // the delay of quit, still opens the program.
    if (m_finished)
        return;
    openVantel();
    quit();
}

void Notifier::openVantel()
{
    if (m_platform.openMainProgram)
        m_platform.openMainProgram();
}

void Notifier::reportWiFi()
{
    // A change of status and the deadline can both lead here; only the first writes a report.
    if (m_reported)
        return;
    m_reported = true;
    m_deadline.stop();

    ReportFacts facts;
    facts.location =
        locationText(m_locationMade ? std::optional(m_platform.location->status()) : std::nullopt);
    // With NetworkManager this blocks the event loop until the snapshot is complete.
    const WifiSnapshot wifi = m_platform.wifi->snapshot(m_options.scanning);
    facts.ssid = wifi.ssid;
    facts.servicesOn = m_platform.location->servicesEnabled();
    if (m_options.scanning)
        facts.scan = scanSection(wifi);

    // The facts go into the callback by value, as this function has returned by the time the
    // permission is known.
    QPointer<Notifier> self(this);
    m_platform.center->currentPermission([self, facts](NotificationPermission permission) mutable {
        if (!self)
            return;
        facts.notifications = notificationText(permission);
        writeReport(buildReport(facts), self->m_options.out, self->m_platform.print);
        self->quit();
    });
}

void Notifier::quit()
{
    // A click is often followed by a close, and each calls quit; the first call sets the end.
    if (m_quitting)
        return;
    m_quitting = true;
    m_deadline.stop();
    QTimer::singleShot(m_timings.quitMs, this, &Notifier::finish);
}

void Notifier::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished();
}

} // namespace vantel::notifier
