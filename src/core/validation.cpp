/*
 * Checks typed text by its form alone, with no lookup. Both email checks share looksLikeEmail()
 * and badEmail() and differ in their sentence for empty input, while linkProblem() rests on
 * looksLikeLink(). The problem functions disregard blanks around the input, but the two shape
 * tests do not trim, so whoever calls those directly must.
 */
#include "core/validation.h"

#include <QRegularExpression>
#include <QUrl>

namespace vantel {

namespace {

const QString kSampleAddress = QStringLiteral("name@example.com");
const QString kSampleDomain = QStringLiteral("example.com");

QString badEmail()
{
    return QStringLiteral("That doesn't look like an email address. It should look like ") + kSampleAddress +
           QLatin1Char('.');
}

// Narrower than QChar::isDigit(), which also accepts the digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool hasWhiteSpace(const QString &text)
{
    for (const QChar c : text)
        if (c.isSpace())
            return true;
    return false;
}

} // namespace

bool looksLikeEmail(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[^\\s@]+@[^\\s@.]+(\\.[^\\s@.]+)+$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return shape.match(text).hasMatch();
}

bool looksLikeLink(const QString &text)
{
    if (hasWhiteSpace(text))
        return false;
    QString candidate = text;
    // Without a scheme QUrl would read "example.com" as a path and report no host. The prefix
    // serves this test and is not handed back.
    if (!candidate.contains(QStringLiteral("://")))
        candidate.prepend(QStringLiteral("http://"));
    const QUrl url(candidate, QUrl::StrictMode);
    const QString host = url.isValid() ? url.host() : QString();
    // host() leaves the port out, so a colon here means an IPv6 address, which has no dots to
    // test.
    if (host == QStringLiteral("localhost") || host.contains(QLatin1Char(':')))
        return true;
    // Needs two non-empty parts and allows a final dot; the empty host of an invalid link fails
    // here.
    static const QRegularExpression shape(QStringLiteral("^[^.]+(\\.[^.]+)+\\.?$"));
    return shape.match(host).hasMatch();
}

std::optional<QString> emailProblem(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return QStringLiteral("Type an email address to check.");
    if (!looksLikeEmail(s))
        return badEmail();
    return std::nullopt;
}

std::optional<QString> accountEmailProblem(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return QStringLiteral("Type your email address.");
    if (!looksLikeEmail(s))
        return badEmail();
    return std::nullopt;
}

std::optional<QString> emailCodeProblem(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("Type the 6-digit code from the email.");
    int digits = 0;
    // Other characters are skipped, so "123 456" passes; the caller's text keeps its blank.
    for (const QChar c : text)
        if (isAsciiDigit(c))
            ++digits;
    if (digits != 6)
        return QStringLiteral("The code has 6 digits. Check the email and try again.");
    return std::nullopt;
}

std::optional<QString> linkProblem(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return QStringLiteral("Paste or type a link to check.");
    if (!looksLikeLink(s))
        return QStringLiteral("That doesn't look like a link. It should look like ") + kSampleDomain +
               QStringLiteral(" or https://") + kSampleDomain + QLatin1Char('.');
    return std::nullopt;
}

std::optional<QString> messageProblem(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("Paste or type a message to check.");
    return std::nullopt;
}

std::optional<QString> portProblem(const QString &text)
{
    const QString s = text.trimmed();
    // An empty port is accepted, unlike empty input in the other checks.
    if (s.isEmpty())
        return std::nullopt;
    const QString problem = QStringLiteral("Port must be a number from 1 to 65535.");
    // Tested before the conversion, which would accept a leading plus sign.
    for (const QChar c : s)
        if (!isAsciiDigit(c))
            return problem;
    bool ok = false;
    const qulonglong value = s.toULongLong(&ok);
    // ok is false when the digits overflow 64 bits; 0 and 65536 fail on range.
    if (!ok || value < 1 || value > 65535)
        return problem;
    return std::nullopt;
}

} // namespace vantel
