/*
 * Carries a failed engine call as an exception: a sentence to show, an optional status code and a
 * flag for an engine that is down. The sentence is held twice, as QString for the interface and as
 * UTF-8 bytes for what(). The constants below it are ready-made sentences for such errors.
 */
#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace vantel {

// The one error of every engine call: a sentence for the person, shown as it stands.
class EngineException : public std::exception
{
public:
    // m_what is built from the member m_message, because the parameter has already been moved
    // from. That relies on m_message being declared before m_what, since members are initialised
    // in declaration order.
    explicit EngineException(QString message, std::optional<int> statusCode = std::nullopt,
                             bool engineDown = false)
        : m_message(std::move(message)), m_statusCode(statusCode), m_engineDown(engineDown),
          m_what(m_message.toUtf8())
    {
    }

    const QString &message() const { return m_message; }
    std::optional<int> statusCode() const { return m_statusCode; }
    bool engineDown() const { return m_engineDown; }
    // The text form is the message alone.
    QString toString() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    std::optional<int> m_statusCode;
    bool m_engineDown = false;
    // Owns the bytes what() points to; a temporary there would leave the caller with a dangling
    // pointer.
    QByteArray m_what;
};

namespace engine_messages {
// Being inline, these are single objects shared by every source file that includes the header.
inline const QString notStartedYet = QStringLiteral("The Vantel engine has not been started on this computer yet.");
inline const QString keyFileUnreadable =
    QStringLiteral("Vantel couldn't read the engine's key file. Restart Vantel and try again.");
inline const QString tooSlow = QStringLiteral("The Vantel engine took too long to answer.");
inline const QString notRunning = QStringLiteral("The Vantel engine is not running.");
inline const QString notUnderstood =
    QStringLiteral("Vantel couldn't understand the engine's answer. Restart Vantel and try again.");
inline const QString rejected = QStringLiteral("The engine rejected this app. Restart the engine and try again.");
inline const QString addressTaken = QStringLiteral(
    "Another program is using the Vantel engine's address. Quit it or restart your computer, then try again.");
} // namespace engine_messages

} // namespace vantel
