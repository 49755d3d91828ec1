// Privacy: remote-access tools, camera and microphone use, browser extensions, e-mail breach checks, the scam
// check of a message and the transparency report. Ending a tool or opening an extension page only changes
// memory.

#include "standin_engine.h"
#include "standin_util.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <memory>

namespace standin {

namespace {
using namespace util;

// Shared by the handlers through a shared_ptr. Only the tools are also shown in the engine's
// status; the other lists are read through their own routes.
struct PrivacyState
{
    // Whoever changes this list must call syncTools afterwards, or the status goes on showing the
    // old one.
    QList<QJsonObject> tools;
    QList<QJsonObject> uses;
    QList<QJsonObject> extensions;
    // Newest check first, with one entry for each address. Addresses are kept trimmed and in lower
    // case, which is the form that the routes search for.
    QList<QJsonObject> leaks;
};

// The times are worked out here, once, so they grow older as the engine runs and don't move with
// each request.
std::shared_ptr<PrivacyState> fixture()
{
    auto s = std::make_shared<PrivacyState>();
    s->tools << QJsonObject{{QStringLiteral("pid"), 4410},
                            {QStringLiteral("name"), QStringLiteral("AnyDesk")},
                            {QStringLiteral("process"), QStringLiteral("AnyDesk")},
                            {QStringLiteral("peers"), QJsonArray{}}}
             << QJsonObject{{QStringLiteral("pid"), 5120},
                            {QStringLiteral("name"), QStringLiteral("TeamViewer")},
                            {QStringLiteral("process"), QStringLiteral("TeamViewer")},
                            {QStringLiteral("peers"), QJsonArray{}}};
    // The camera entry ends 1500 seconds, or 25 minutes, after it began. The microphone entry has
    // neither a path nor a stopped time, so readers of the list must cope with missing keys.
    s->uses << QJsonObject{{QStringLiteral("device"), QStringLiteral("camera")},
                           {QStringLiteral("app"), QStringLiteral("zoom.us")},
                           {QStringLiteral("path"), QStringLiteral("/Applications/zoom.us.app")},
                           {QStringLiteral("started"), isoIn(-2 * 3600)},
                           {QStringLiteral("stopped"), isoIn(-2 * 3600 + 1500)}}
            << QJsonObject{{QStringLiteral("device"), QStringLiteral("microphone")},
                           {QStringLiteral("app"), QStringLiteral("Voice Memos")},
                           {QStringLiteral("started"), isoIn(-120)}};
    // The entries don't all have the same shape: the Firefox one has no profile, enabled,
    // abilities, access or risk, and carries a vantel flag instead. The browser and id together
    // are what the open route matches on.
    s->extensions << QJsonObject{{QStringLiteral("browser"), QStringLiteral("chrome")},
                                 {QStringLiteral("profile"), QStringLiteral("Default")},
                                 {QStringLiteral("id"), QStringLiteral("cjpalhdlnbpafiamejdnhcphjbkeiagm")},
                                 {QStringLiteral("name"), QStringLiteral("uBlock Origin")},
                                 {QStringLiteral("enabled"), true},
                                 {QStringLiteral("from_store"), true},
                                 {QStringLiteral("abilities"),
                                  QJsonArray{
                                      QStringLiteral("Read and change all your data on all websites")}},
                                 {QStringLiteral("access"), QStringLiteral("all_sites")},
                                 {QStringLiteral("risk"), QStringLiteral("medium")}}
                  << QJsonObject{{QStringLiteral("browser"), QStringLiteral("chrome")},
                                 {QStringLiteral("profile"), QStringLiteral("Default")},
                                 {QStringLiteral("id"), QStringLiteral("pdfconverterfreetoolbarxyzabcd")},
                                 {QStringLiteral("name"), QStringLiteral("Free PDF Converter")},
                                 {QStringLiteral("enabled"), true},
                                 {QStringLiteral("from_store"), false},
                                 {QStringLiteral("abilities"),
                                  QJsonArray{QStringLiteral("Read your browsing history"),
                                             QStringLiteral("Change your search settings")}},
                                 {QStringLiteral("access"), QStringLiteral("all_sites")},
                                 {QStringLiteral("risk"), QStringLiteral("high")}}
                  << QJsonObject{{QStringLiteral("browser"), QStringLiteral("brave")},
                                 {QStringLiteral("profile"), QStringLiteral("Work")},
                                 {QStringLiteral("id"), QStringLiteral("passwordkeeperbraveabcdefghijk")},
                                 {QStringLiteral("name"), QStringLiteral("Password Keeper")},
                                 {QStringLiteral("enabled"), false},
                                 {QStringLiteral("from_store"), true},
                                 {QStringLiteral("abilities"), QJsonArray{QStringLiteral("Read and change data on passwordkeeper.example")}},
                                 {QStringLiteral("access"), QStringLiteral("full")},
                                 {QStringLiteral("risk"), QStringLiteral("low")}}
                  << QJsonObject{{QStringLiteral("browser"), QStringLiteral("firefox")},
                                 {QStringLiteral("id"), QStringLiteral("guard@vantel.example")},
                                 {QStringLiteral("name"), QStringLiteral("Vantel Web Guard")},
                                 {QStringLiteral("from_store"), true},
                                 {QStringLiteral("vantel"), true}};
    s->leaks << QJsonObject{
        {QStringLiteral("email"), QStringLiteral("sam@example.com")},
        {QStringLiteral("breaches"),
         QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("PhotoShare")},
                                {QStringLiteral("year"), 2021},
                                {QStringLiteral("domain"), QStringLiteral("photoshare.example")},
                                {QStringLiteral("data"), QJsonArray{QStringLiteral("Email addresses"),
                                                                    QStringLiteral("Passwords")}}}}},
        {QStringLiteral("passwords_leaked"), 1},
        {QStringLiteral("checked_at"), isoIn(-6 * 86400)}};
    return s;
}

// Copies the whole list into the remote_access part of the status instead of patching it, so the
// caller needn't say what changed.
void syncTools(Engine &engine, const PrivacyState &s)
{
    setStatusPart(engine, QStringLiteral("remote_access"), QStringLiteral("tools"), arrayOf(s.tools));
}

// The fixed breaches the stand-in knows: one for addresses at example domains, none otherwise.
QJsonObject breachesOf(const QString &email)
{
    QJsonArray breaches;
    if (email.endsWith(QLatin1String("example.com")) || email.endsWith(QLatin1String("example.org")))
        breaches.append(QJsonObject{
            {QStringLiteral("name"), QStringLiteral("ShopCity")},
            {QStringLiteral("year"), 2023},
            {QStringLiteral("domain"), QStringLiteral("shopcity.example")},
            {QStringLiteral("data"), QJsonArray{QStringLiteral("Email addresses"), QStringLiteral("Names"),
                                                QStringLiteral("Passwords")}}});
    // The number of breaches can stand for the number of leaked passwords because the one known
    // breach includes passwords. A breach without them would need a separate count.
    return QJsonObject{{QStringLiteral("email"), email},
                       {QStringLiteral("breaches"), breaches},
                       {QStringLiteral("passwords_leaked"), int(breaches.size())},
                       {QStringLiteral("checked_at"), isoIn()}};
}

// Gathers reasons and lets their number decide the verdict. "URGENT: claim your prize at
// secure-bank.example.com" gives three: the link, the haste and the prize, so it is a "scam".
// Links, phone numbers and payment ids are listed in the answer whether or not they add a reason.
QJsonObject judge(const QString &text)
{
    // The scheme is optional, so a bare "example.com" counts as a link. Group 1 holds the host
    // without scheme or path, and that is the part judged. The expressions are static so that they
    // are built once and not for each message.
    static const QRegularExpression link(
        QStringLiteral(R"((?:https?://)?((?:[a-z0-9-]+\.)+[a-z]{2,})(?:/\S*)?)"),
        QRegularExpression::CaseInsensitiveOption);
    // Needs a digit, at least seven digits, spaces or hyphens, and a final digit: nine characters
    // or more after an optional plus. "12345678" is too short, "123456789" is found.
    static const QRegularExpression phone(QStringLiteral(R"(\+?\d[\d -]{7,}\d)"));
    static const QRegularExpression upi(QStringLiteral(R"(\b[\w.-]+@(?:upi|ybl|okaxis|paytm)\b)"));
    QJsonArray reasons;
    QJsonArray links;
    QJsonArray phones;
    QJsonArray upis;
    // Has to run before the search for links, which consults upis to decide what to leave out.
    for (auto it = upi.globalMatch(text); it.hasNext();)
        upis.append(it.next().captured(0));
    for (auto it = link.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString domain = m.captured(1).toLower();
        if (domain.endsWith(QLatin1String("upi")) || upis.contains(m.captured(0)))
            continue;
        // Plain substring tests on the lower-case host: "verify-account.example" is malicious, and
        // so is "secure-bank.example", but "secure.example" lacks the hyphen and stays unknown.
        const bool bad =
            domain.contains(QLatin1String("verify")) || domain.contains(QLatin1String("secure-"));
        links.append(QJsonObject{
            {QStringLiteral("domain"), domain},
            {QStringLiteral("verdict"), bad ? QStringLiteral("malicious") : QStringLiteral("unknown")}});
        // Added for each bad link and not once for the message, so two such links are enough for
        // "scam" with no other sign.
        if (bad)
            reasons.append(QStringLiteral("It links to a site known for stealing passwords."));
    }
    // Phone numbers are only listed; they add no reason and don't affect the verdict.
    for (auto it = phone.globalMatch(text); it.hasNext();)
        phones.append(it.next().captured(0));
    // The searches below are case-sensitive, so they work on a lower-case copy. Each pair of words
    // adds one reason at most: "urgent" and "immediately" together still count once.
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("urgent")) || lower.contains(QLatin1String("immediately")))
        reasons.append(QStringLiteral("It pushes you to act at once."));
    if (lower.contains(QLatin1String("gift card")) || lower.contains(QLatin1String("prize")))
        reasons.append(QStringLiteral("It promises money or prizes."));
    // One reason makes the message "suspicious", two or more make it a "scam", and "safe" means
    // just that none of the checks above found anything.
    const QString verdict = reasons.size() >= 2   ? QStringLiteral("scam")
                            : reasons.size() == 1 ? QStringLiteral("suspicious")
                                                  : QStringLiteral("safe");
    // Stays an empty array for a "safe" message, so the key is present in every answer.
    QJsonArray advice;
    if (verdict != QLatin1String("safe"))
        advice << QStringLiteral("Do not click the links or reply.")
               << QStringLiteral("Contact the company through its own website.");
    return QJsonObject{{QStringLiteral("verdict"), verdict}, {QStringLiteral("reasons"), reasons},
                       {QStringLiteral("advice"), advice},   {QStringLiteral("links"), links},
                       {QStringLiteral("phones"), phones},   {QStringLiteral("upi_ids"), upis}};
}
} // namespace

// Meant to be called once for an engine, which must outlive its routes: the handlers that change
// the tools keep a reference to it.
void installPrivacyRoutes(Engine &engine)
{
    auto s = fixture();
    // Without this first call the status would not list the fixture's tools until some request
    // changed them.
    syncTools(engine, *s);

    // For tests and screens: the remote-control tools replaced (a tool with peers is in a session).
    engine.route("PUT", QStringLiteral("/standin/remote"), [&engine, s](const Request &r) {
        // The new list replaces the old one and isn't merged with it. A body without a "tools"
        // array therefore empties the list, and entries that aren't objects are passed over.
        s->tools.clear();
        for (const QJsonValue &tool : r.json().value(QStringLiteral("tools")).toArray())
            if (tool.isObject())
                s->tools << tool.toObject();
        syncTools(engine, *s);
        return ok();
    });
    engine.route("GET", QStringLiteral("/guard/remote"), [s](const Request &) {
        return Reply::json(QJsonObject{{QStringLiteral("tools"), arrayOf(s->tools)}});
    });
    engine.route("POST", QStringLiteral("/guard/remote/{pid}/end"), [&engine, s](const Request &r) {
        bool numeric = false;
        // On failure toInt() gives 0, which could be taken for a process id, so the flag is what
        // tells bad input from a number.
        const int pid = r.args.at(0).toInt(&numeric);
        if (!numeric)
            return badRequest(QStringLiteral("That is not a process id."));
        for (qsizetype i = 0; i < s->tools.size(); ++i)
            if (s->tools.at(i).value(QStringLiteral("pid")).toInt() == pid) {
                // Only the first tool with this pid is removed, and the handler returns at once
                // because the indexes after it have shifted. Ending the same tool again gets the
                // not-found answer.
                s->tools.removeAt(i);
                // Comes before the reply, so a client that reads the status after the answer no
                // longer sees the tool.
                syncTools(engine, *s);
                return ok();
            }
        return notFound(QStringLiteral("That program is no longer running."));
    });
    engine.route("GET", QStringLiteral("/guard/privacy"), [s](const Request &) {
        return Reply::json(QJsonObject{{QStringLiteral("uses"), arrayOf(s->uses)}});
    });
    engine.route("GET", QStringLiteral("/guard/extensions"),
                 [s](const Request &) { return Reply::json(arrayOf(s->extensions)); });
    engine.route("POST", QStringLiteral("/guard/extensions/open"), [s](const Request &r) {
        const QJsonObject body = r.json();
        // Changes nothing and only confirms that the extension is listed. Both values must match,
        // as an id means something only within its browser; the profile isn't compared.
        for (const QJsonObject &e : s->extensions)
            if (e.value(QStringLiteral("browser")) == body.value(QStringLiteral("browser")) &&
                e.value(QStringLiteral("id")) == body.value(QStringLiteral("id")))
                return ok();
        return notFound(QStringLiteral("That extension is not installed."));
    });

    engine.route("GET", QStringLiteral("/privacy/leaks"),
                 [s](const Request &) { return Reply::json(arrayOf(s->leaks)); });
    engine.route("POST", QStringLiteral("/privacy/leaks"), [s](const Request &r) {
        const QString email = r.json().value(QStringLiteral("email")).toString().trimmed().toLower();
        // The only test of the form is that there is an @ somewhere.
        if (!email.contains(QLatin1Char('@')))
            return badRequest(QStringLiteral("That doesn't look like an email address."));
        const QJsonObject answer = breachesOf(email);
        const qsizetype i = indexOf(s->leaks, QStringLiteral("email"), email);
        // The old result goes before the new one is put in front. This keeps one entry for each
        // address and moves an address that is checked again to the top.
        if (i >= 0)
            s->leaks.removeAt(i);
        s->leaks.prepend(answer);
        return Reply::json(answer);
    });
    engine.route("POST", QStringLiteral("/privacy/leaks/forget"), [s](const Request &r) {
        const qsizetype i = indexOf(s->leaks, QStringLiteral("email"),
                                    r.json().value(QStringLiteral("email")).toString().trimmed().toLower());
        // An address that isn't listed is no error: the reply is the same, so forgetting twice
        // does no harm.
        if (i >= 0)
            s->leaks.removeAt(i);
        return ok();
    });
    engine.route("POST", QStringLiteral("/guard/scam"), [](const Request &r) {
        const QJsonValue text = r.json().value(QStringLiteral("text"));
        // Trimming serves only to detect a blank message; judge gets the text as it was sent.
        if (!text.isString() || text.toString().trimmed().isEmpty())
            return badRequest(QStringLiteral("Paste a message to check."));
        return Reply::json(judge(text.toString()));
    });
    // A fixed answer that captures no state, so the sizes given under "stored" don't follow what
    // other routes do.
    engine.route("GET", QStringLiteral("/trust"), [](const Request &) {
        return Reply::json(QJsonObject{
            {QStringLiteral("folder"), QStringLiteral("~/Library/Application Support/VantelAntivirus")},
            {QStringLiteral("never_sent"),
             QJsonArray{QStringLiteral("Your files"), QStringLiteral("Your browsing history"),
                        QStringLiteral("Your passwords")}},
            {QStringLiteral("connections"),
             QJsonArray{
                 QJsonObject{{QStringLiteral("who"), QStringLiteral("Signature updates")},
                             {QStringLiteral("why"), QStringLiteral("To download new threat signatures")},
                             {QStringLiteral("address"), QStringLiteral("updates.vantel.example")},
                             {QStringLiteral("sends"), QStringLiteral("The app version")},
                             {QStringLiteral("when"), QStringLiteral("Every 4 hours")}}}},
            {QStringLiteral("stored"),
             QJsonArray{QJsonObject{{QStringLiteral("what"), QStringLiteral("Quarantined files")},
                                    {QStringLiteral("bytes"), 18876000}},
                        QJsonObject{{QStringLiteral("what"), QStringLiteral("Scan history")},
                                    {QStringLiteral("bytes"), 204800}}}}});
    });
}

} // namespace standin
