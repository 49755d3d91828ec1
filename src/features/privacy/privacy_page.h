#pragma once
// The Privacy page: the message checker, the browser extensions, the remote-access alarm, camera and microphone
// use, the e-mail breach check, the shredder and the transparency report. Loads its four documents when first
// shown, on "Check again" and after every action; until the first load succeeds it tries again every 3 s.

#include "core/engine/engine_documents.h"
#include "core/engine/engine_status.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QStackedLayout;
class QVBoxLayout;

namespace vantel {

class DataLeakCard;
class EngineClient;
class FeatureCard;
class ScamShieldCard;
class ShredderCard;
class StatusController;
class TrustCard;
class VantelSwitch;

namespace cards {
class ActionButton;
class ActionRunner;
class Text;
} // namespace cards

class PrivacyPage : public QWidget
{
    Q_OBJECT
public:
    explicit PrivacyPage(StatusController *status, QWidget *parent = nullptr);
    ~PrivacyPage() override;

    QCoro::Task<> load();

    // What the page holds and shows.
    const std::optional<QJsonObject> &settingsDocument() const { return m_settings; }
    const QList<RemoteTool> &remoteTools() const { return m_tools; }
    const QList<DeviceUse> &deviceUses() const { return m_uses; }
    const QList<BrowserExtension> &extensions() const { return m_extensions; }
    std::optional<QString> loadError() const { return m_loadError; }
    bool loadingShown() const;
    QString loadingText() const;
    bool busy() const;

    FeatureCard *remoteCard() const { return m_remote; }
    FeatureCard *cameraCard() const { return m_camera; }
    FeatureCard *extensionsCard() const { return m_extensionCard; }
    ScamShieldCard *scamCard() const { return m_scam; }
    DataLeakCard *dataLeakCard() const { return m_leaks; }
    ShredderCard *shredderCard() const { return m_shredder; }
    TrustCard *trustCard() const { return m_trust; }
    VantelSwitch *alarmSwitch() const { return m_alarm; }
    VantelSwitch *cameraSwitch() const { return m_cameraAlerts; }
    cards::ActionButton *checkAgainButton() const { return m_checkAgain; }

    // For tests: the delay of the retry after a failed first load.
    static void setRetryDelayForTests(std::chrono::milliseconds delay);

signals:
    // A load ended (with data or a failure) or what the page shows changed.
    void updated();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void sync();
    void fillRemote();
    void fillCamera();
    void fillExtensions();
    void act(std::function<QCoro::Task<>()> action, QString message);
    void setting(const QString &key, bool value, const QString &message);
    bool settingOn(const QString &key) const;

    QPointer<StatusController> m_status;
    QPointer<EngineClient> m_client;
    cards::ActionRunner *m_runner;
    bool m_started = false;
    quint64 m_loads = 0;

    std::optional<QJsonObject> m_settings;
    QList<RemoteTool> m_tools;
    QList<DeviceUse> m_uses;
    QList<BrowserExtension> m_extensions;
    bool m_showAll = false;
    std::optional<QString> m_loadError;

    QStackedLayout *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    cards::Text *m_loadingText = nullptr;
    QWidget *m_content = nullptr;
    cards::ActionButton *m_checkAgain = nullptr;
    ScamShieldCard *m_scam = nullptr;
    FeatureCard *m_remote = nullptr;
    QVBoxLayout *m_remoteRows = nullptr;
    VantelSwitch *m_alarm = nullptr;
    FeatureCard *m_camera = nullptr;
    QVBoxLayout *m_cameraRows = nullptr;
    VantelSwitch *m_cameraAlerts = nullptr;
    FeatureCard *m_extensionCard = nullptr;
    QVBoxLayout *m_extensionRows = nullptr;
    DataLeakCard *m_leaks = nullptr;
    ShredderCard *m_shredder = nullptr;
    TrustCard *m_trust = nullptr;
};

} // namespace vantel
