#pragma once

#include "core/engine/engine_exception.h"
#include "core/engine/json_value.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkReply;

namespace vantel {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// Loose lists out of engine answers: a value that is not a list gives an empty list; entries that are not maps
// are dropped.
QList<QJsonObject> mapsIn(const QJsonValue &value);

namespace detail {
// The list under "rules" of an exclusion answer; entries that are not maps are dropped. The value under
// "rules" must be a list or missing, else the call fails as not understood.
QList<QJsonObject> rulesOf(const QJsonObject &answer);
} // namespace detail

// The interface's one link to the local engine.
class EngineClient : public QObject
{
    Q_OBJECT
public:
    // What the client hands to an observer for every attempt it sends (tests read the time-out from it).
    struct SentRequest
    {
        QByteArray verb;
        QUrl url;
        std::optional<QByteArray> body;
        Ms timeout;
    };

    explicit EngineClient(QUrl base = baseUri(), QObject *parent = nullptr);
    ~EngineClient() override;

    static QUrl baseUri();
    static QString dataDir();
    // Creates the data folder (mode 0700) when it is missing; returns its path.
    static QString ensureDataDir();

    QUrl base() const { return m_base; }

    // Liveness and start.
    QCoro::Task<bool> isRunning();
    static std::optional<QString> engineExecutable();
    static std::optional<QString> engineExecutable(const QString &programPath);
    QCoro::Task<bool> ensureRunning();
    QCoro::Task<bool> endStuckEngine();

    // Calls.
    QCoro::Task<QJsonObject> statusJson();

    // Test and tool hooks.
    void setRequestObserver(std::function<void(const SentRequest &)> observer) { m_observer = std::move(observer); }
    void setProgramPath(const QString &path) { m_programPath = path; }
    void setStartTiming(Ms limit, Ms spacing)
    {
        m_startLimit = limit;
        m_probeSpacing = spacing;
    }
    void setSocketTables(const QStringList &tables) { m_socketTables = tables; }
    bool hasCachedToken() const { return m_token.has_value(); }
    void dropCachedToken() { m_token.reset(); }

protected:
    struct Answer
    {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
    };
    using Build = std::function<QNetworkReply *(QNetworkAccessManager &)>;

    QCoro::Task<QJsonValue> send(QByteArray method, QString path, std::optional<QJsonObject> body = std::nullopt,
                                 Ms timeout = kDefaultTimeout);
    QCoro::Task<QJsonValue> sendRaw(QByteArray method, QString path, std::optional<QByteArray> body,
                                    Ms timeout = kDefaultTimeout);
    QCoro::Task<QJsonObject> map(QByteArray method, QString path, std::optional<QJsonObject> body = std::nullopt,
                                 Ms timeout = kDefaultTimeout);
    QCoro::Task<QJsonArray> list(QString path, Ms timeout = kDefaultTimeout);
    template <class Model, class Parse> static Model parsed(const QJsonValue &value, Parse parse)
    {
        if (!value.isObject())
            throw EngineException(engine_messages::notUnderstood);
        try {
            return parse(value.toObject());
        } catch (const json::TypeError &) {
            throw EngineException(engine_messages::notUnderstood);
        }
    }
    QString readToken();
    QCoro::Task<Answer> exchange(Build build, Ms timeout, bool retry);
    QCoro::Task<bool> startThroughLaunchd(QString executable);

    static constexpr Ms kDefaultTimeout = 15s;

private:
    void checkListener();

    QUrl m_base;
    QNetworkAccessManager *m_http = nullptr;
    std::optional<QString> m_token;
    bool m_listenerChecked = false;
    std::function<void(const SentRequest &)> m_observer;
    QString m_programPath;
    QStringList m_socketTables{QStringLiteral("/proc/net/tcp"), QStringLiteral("/proc/net/tcp6")};
    Ms m_startLimit = 15s;
    Ms m_probeSpacing = 250ms;
};

} // namespace vantel
