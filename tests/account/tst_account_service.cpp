// The account service against the stand-in account web service over loopback HTTP, with a keychain in memory.

#include "fake_keychain.h"
#include "features/account/account_service.h"
#include "standin_account.h"
#include "test_support.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <QUuid>

#include <functional>

using vantel::AccountAnswer;
using vantel::AccountService;
using vantel::AccountTiming;
using Mode = testing::FakeKeychain::Mode;

using Call = std::function<QCoro::Task<AccountAnswer>(AccountService &, standin::AccountSite &)>;
using Setup = std::function<void(standin::AccountSite &)>;
// Registration lets these types be columns in the data tables. It has to stand at global scope.
// The aliases are needed too: the comma inside the full type of Call would split the macro's
// argument in two.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Mode)
Q_DECLARE_METATYPE(vantel::AccountField)
Q_DECLARE_METATYPE(standin::Reply)

namespace {

// The name under which the service keeps its session in the keychain. The tests put items in and
// look them up by this name, so it has to match the service's own.
const QString kKey = QStringLiteral("vantel.account.session");
const QString kEmail = QStringLiteral("ana@example.com");
const QString kPassword = QStringLiteral("correct horse");
// The text a user gets when an answer holds no usable message, and also when there was no answer
// or the request was refused before sending.
const QString kFallback = QString::fromUtf8(vantel::account_messages::unreachable);

// Table rows need this for QByteArray columns: Qt Test stores a bare string literal as a QString,
// which would not match the column's type.
QByteArray json(const char *text)
{
    return QByteArray(text);
}

// Builds a reply from a status and exact body bytes, so that broken or incomplete JSON can be sent
// as well.
standin::Reply raw(int status, const QByteArray &body)
{
    standin::Reply r;
    r.status = status;
    r.body = body;
    return r;
}

// One service with its own data folder, keychain and stand-in web site.
struct Rig
{
    explicit Rig(AccountTiming timing = {})
    {
        // The site has to run before url() is asked for, since the service is given its address
        // once, here.
        site.start();
        service = std::make_unique<AccountService>(site.url(), &keychain, timing);
    }
    // Signs in for real through the stand-in (which also registers this computer).
    void signIn(const QString &email = kEmail, const QString &name = QStringLiteral("Ana"))
    {
        // A second sign-in with the same address reuses the account, and the name argument then
        // has no effect.
        if (!site.hasAccount(email))
            site.addAccount(email, kPassword, name);
        const AccountAnswer answer = testing::await(service->signIn(email, kPassword));
        // On failure this leaves only signIn(), not the test that called it. The failure is
        // recorded, but the test carries on signed out.
        QVERIFY2(answer.succeeded(), qPrintable(answer.message.value_or(QString())));
        // Removes the login and the device sync that follows it, so a test counts its own requests
        // from zero.
        site.clearLog();
    }
    // Reads what was really saved, not what the service holds in memory. With no item, or one that
    // is not a JSON map, the result is an empty object.
    QJsonObject storedSession() const
    {
        return QJsonDocument::fromJson(keychain.items.value(kKey).toUtf8()).object();
    }
    // Taken from the headers the service would send. It is empty while signed out.
    QByteArray token() const { return service->sessionHeaders().value("X-Vantel-Session"); }

    // The order matters twice. The data folder exists before the service is made, and the service,
    // declared last, is destroyed first, while the keychain and site it uses are still there.
    testing::DataHome home;
    standin::AccountSite site;
    testing::FakeKeychain keychain;
    std::unique_ptr<AccountService> service;
};

} // namespace

// Qt Test pairs each function with the one of the same name ending in _data and runs it once per
// row. Most tests build a fresh Rig, so no session carries over from row to row.
class TestAccountService : public QObject
{
    Q_OBJECT
private slots:
    void requests_data();
    void requests();
    void outcomes_data();
    void outcomes();
    void failedAnswers_data();
    void failedAnswers();
    void signInWithoutSession_data();
    void signInWithoutSession();
    void timeouts();
    void restore_data();
    void restore();
    void restoreGivesUpOnASilentKeychain();
    void keychainFailuresKeepTheSessionInMemory();
    void syncWhileSignedOutSendsNothing();
    void periodicSync();
    void syncUpdatesTheProfile_data();
    void syncUpdatesTheProfile();
    void syncRejectedEndsTheSession();
    void lateSyncAnswerIsDropped_data();
    void lateSyncAnswerIsDropped();
    void signOutSendsTheOldSession_data();
    void signOutSendsTheOldSession();
    void deviceIdentityIsStable();
    void refusesPlainHttpBeyondThisComputer();
};

// ---- Requests: keys in order, trimming, the session header ----

void TestAccountService::requests_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("action");
    // Bodies are compared byte for byte, so the order of the keys counts. A QJsonObject would
    // write "code" before "email" and "name" before "password"; the expected bodies have them the
    // other way round.
    QTest::addColumn<QByteArray>("body");

    // The address loses its two leading spaces and the tab after it, while the password keeps its
    // spaces, since they can be part of it.
    QTest::newRow("login") << false << Call([](AccountService &s, standin::AccountSite &) {
        return s.signIn(QStringLiteral("  ana@example.com\t"), QStringLiteral(" pass word "));
    }) << "login" << json(R"({"email":"ana@example.com","password":" pass word "})");
    // The name is trimmed at both ends, newline included, but the space inside "Ana Lee" stays.
    // The password is again sent as typed.
    QTest::newRow("register") << false << Call([](AccountService &s, standin::AccountSite &) {
        return s.registerAccount(QStringLiteral(" ana@example.com "), QStringLiteral(" secret "),
                                 QStringLiteral("  Ana Lee \n"));
    }) << "register" << json(R"({"email":"ana@example.com","password":" secret ","name":"Ana Lee"})");
    // Codes are often pasted with stray spaces, so they are trimmed like the address.
    QTest::newRow("verify") << false << Call([](AccountService &s, standin::AccountSite &) {
        return s.confirmEmail(QStringLiteral("ana@example.com "), QStringLiteral(" 123456 "));
    }) << "verify" << json(R"({"email":"ana@example.com","code":"123456"})");
    QTest::newRow("resend") << false << Call([](AccountService &s, standin::AccountSite &) {
        return s.resendCode(QStringLiteral(" a@b.co "));
    }) << "resend" << json(R"({"email":"a@b.co"})");
    QTest::newRow("forgot") << false << Call([](AccountService &s, standin::AccountSite &) {
        return s.forgotPassword(QStringLiteral("\ta@b.co"));
    }) << "forgot" << json(R"({"email":"a@b.co"})");
    // Three rules in one body: the address and code are trimmed, the new password is not.
    QTest::newRow("reset") << false << Call([](AccountService &s, standin::AccountSite &) {
        return s.resetPassword(QStringLiteral(" a@b.co"), QStringLiteral("654321 "),
                               QStringLiteral(" new pw "));
    }) << "reset" << json(R"({"email":"a@b.co","code":"654321","password":" new pw "})");
    // The body holds no address. The session header says whose account is meant, which is why this
    // row signs in first.
    QTest::newRow("delete") << true << Call([](AccountService &s, standin::AccountSite &) {
        return s.deleteAccount(QStringLiteral(" pw "));
    }) << "delete" << json(R"({"password":" pw "})");
    // Asking for a reset code does not need a session, yet the header goes along whenever there is
    // one.
    QTest::newRow("signed in: any request carries the session")
        << true << Call([](AccountService &s, standin::AccountSite &) {
               return s.forgotPassword(QStringLiteral("a@b.co"));
           })
        << "forgot" << json(R"({"email":"a@b.co"})");
}

void TestAccountService::requests()
{
    QFETCH(bool, signedIn);
    QFETCH(Call, call);
    QFETCH(QString, action);
    QFETCH(QByteArray, body);

    Rig rig;
    // signIn() clears the request log at its end, so the call under test is the first entry in it.
    if (signedIn)
        rig.signIn();
    // Read before the call, so the comparison does not depend on what the answer does to the
    // session.
    const QByteArray token = rig.token();
    // Every action answers alike here: only what is sent matters.
    rig.site.setHook(QStringLiteral("*"), standin::Hook{0, raw(400, "{}"), -1});
    testing::await(call(*rig.service, rig.site));

    // Exactly one request: the refused call is neither repeated nor followed by a sync.
    QCOMPARE(rig.site.requestLog().size(), 1);
    const standin::LoggedRequest sent = rig.site.requestLog().first();
    QCOMPARE(sent.verb, QByteArray("POST"));
    QCOMPARE(sent.rawPath, QStringLiteral("/api/account/") + action);
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(sent.body, body);
    // While signed out the header must be missing, which reads as an empty value here.
    QCOMPARE(sent.header("X-Vantel-Session"), signedIn ? token : QByteArray());
    // Guards the line above: with an empty token, a missing header would look like a match in the
    // signed-in rows.
    QVERIFY(!signedIn || !token.isEmpty());
}

// ---- What each answer does ----

void TestAccountService::outcomes_data()
{
    // A row first prepares the site, then runs the call, then states what the answer and the
    // service must look like. An empty code stands for success.
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("code");    // "" for success
    QTest::addColumn<QString>("message"); // the stand-in's text; empty for success
    QTest::addColumn<bool>("signedInAfter");
    QTest::addColumn<vantel::AccountField>("field");

    // The setups touch the site alone, before the service has sent anything. They use the
    // constants and capture nothing, so they stay valid after this function has returned.
    const Setup account = [](standin::AccountSite &s) {
        s.addAccount(kEmail, kPassword, QStringLiteral("Ana"));
    };
    const Setup unconfirmed = [](standin::AccountSite &s) {
        s.addAccount(kEmail, kPassword, QStringLiteral("Ana"), false);
    };
    const Setup nothing = [](standin::AccountSite &) {};

    QTest::newRow("login") << account << Call([](AccountService &s, standin::AccountSite &) {
        return s.signIn(kEmail, kPassword);
    }) << ""
                           << "" << true << vantel::AccountField::General;
    QTest::newRow("login: wrong password") << account << Call([](AccountService &s, standin::AccountSite &) {
        return s.signIn(kEmail, QStringLiteral("wrong"));
    }) << "invalid_credentials"
                                           << "The email or password is not right." << false
                                           << vantel::AccountField::Password;
    // The password was right, so no single field is to blame and the answer points at General.
    QTest::newRow("login: not confirmed")
        << unconfirmed
        << Call([](AccountService &s, standin::AccountSite &) { return s.signIn(kEmail, kPassword); })
        << "email_not_verified"
        << "Confirm your email first. We sent you a new code." << false << vantel::AccountField::General;
    // Registering succeeds but does not sign in. That happens in the "verify" row, once the
    // address is confirmed.
    QTest::newRow("register") << nothing << Call([](AccountService &s, standin::AccountSite &) {
        return s.registerAccount(kEmail, kPassword, QStringLiteral("A"));
    }) << ""
                              << "" << false << vantel::AccountField::General;
    QTest::newRow("register: taken") << account << Call([](AccountService &s, standin::AccountSite &) {
        return s.registerAccount(kEmail, kPassword, QString());
    }) << "email_taken"
                                     << "An account with this email already exists." << false
                                     << vantel::AccountField::Email;
    // The address without an @ is still sent. The refusal and its text come from the site, not
    // from the service.
    QTest::newRow("register: bad address") << nothing << Call([](AccountService &s, standin::AccountSite &) {
        return s.registerAccount(QStringLiteral("ana"), kPassword, QString());
    }) << "invalid_email"
                                           << "That email address does not look right." << false
                                           << vantel::AccountField::Email;
    // "short" has five characters, fewer than the eight the site's message asks for.
    QTest::newRow("register: weak password")
        << nothing << Call([](AccountService &s, standin::AccountSite &) {
               return s.registerAccount(kEmail, QStringLiteral("short"), QString());
           })
        << "weak_password"
        << "Use at least 8 characters." << false << vantel::AccountField::Password;
    // Confirming an address signs the user in, so this row expects a session although signIn() is
    // never called.
    QTest::newRow("verify") << unconfirmed
                            << Call([](AccountService &s,
                                       standin::AccountSite &site) -> QCoro::Task<AccountAnswer> {
                                   // A code is asked for first and read from the site afterwards,
                                   // so the one used is the latest one issued.
                                   co_await s.resendCode(kEmail);
                                   const QString code = site.codeFor(kEmail);
                                   co_return co_await s.confirmEmail(kEmail, code);
                               })
                            << ""
                            << "" << true << vantel::AccountField::General;
    QTest::newRow("verify: wrong code") << unconfirmed << Call([](AccountService &s, standin::AccountSite &) {
        return s.confirmEmail(kEmail, QStringLiteral("000000"));
    }) << "code_invalid"
                                        << "That code is not right." << false << vantel::AccountField::Code;
    QTest::newRow("verify: old code")
        << unconfirmed
        << Call([](AccountService &s, standin::AccountSite &site) -> QCoro::Task<AccountAnswer> {
               co_await s.resendCode(kEmail);
               // The code is right but too old, which has to give a different answer from a wrong
               // code.
               site.expireCode(kEmail);
               const QString code = site.codeFor(kEmail);
               co_return co_await s.confirmEmail(kEmail, code);
           })
        << "code_expired"
        << "That code has expired. Ask for a new one." << false << vantel::AccountField::Code;
    QTest::newRow("resend") << unconfirmed << Call([](AccountService &s, standin::AccountSite &) {
        return s.resendCode(kEmail);
    }) << ""
                            << "" << false << vantel::AccountField::General;
    QTest::newRow("forgot") << account << Call([](AccountService &s, standin::AccountSite &) {
        return s.forgotPassword(kEmail);
    }) << ""
                            << "" << false << vantel::AccountField::General;
    // A reset succeeds without a session. The sign-in dialog therefore signs in by itself
    // afterwards.
    QTest::newRow("reset") << account
                           << Call([](AccountService &s,
                                      standin::AccountSite &site) -> QCoro::Task<AccountAnswer> {
                                  co_await s.forgotPassword(kEmail);
                                  const QString code = site.codeFor(kEmail);
                                  const QString password = QStringLiteral("a new password");
                                  co_return co_await s.resetPassword(kEmail, code, password);
                              })
                           << ""
                           << "" << false << vantel::AccountField::General;
    // No code was asked for, and "1" is not even six digits long. The service passes it on, and
    // the site decides.
    QTest::newRow("reset: wrong code") << account << Call([](AccountService &s, standin::AccountSite &) {
        return s.resetPassword(kEmail, QStringLiteral("1"), kPassword);
    }) << "code_invalid"
                                       << "That code is not right." << false << vantel::AccountField::Code;
    // The code is valid here, so the refusal can only be about the new password, and the field
    // must be Password, not Code.
    QTest::newRow("reset: weak password")
        << account << Call([](AccountService &s, standin::AccountSite &site) -> QCoro::Task<AccountAnswer> {
               co_await s.forgotPassword(kEmail);
               const QString code = site.codeFor(kEmail);
               const QString password = QStringLiteral("short");
               co_return co_await s.resetPassword(kEmail, code, password);
           })
        << "weak_password"
        << "Use at least 8 characters." << false << vantel::AccountField::Password;
    // The call signs in and then deletes. The service reports both changes, and the keychain item
    // has to be there at the first and gone at the second.
    QTest::newRow("delete") << account
                            << Call([](AccountService &s,
                                       standin::AccountSite &) -> QCoro::Task<AccountAnswer> {
                                   co_await s.signIn(kEmail, kPassword);
                                   co_return co_await s.deleteAccount(kPassword);
                               })
                            << ""
                            << "" << false << vantel::AccountField::General;
    // A wrong password refuses the deletion but says nothing against the session, so the user
    // stays signed in. The next row shares the request and differs in the code, and there the
    // session ends.
    QTest::newRow("delete: wrong password")
        << account << Call([](AccountService &s, standin::AccountSite &) -> QCoro::Task<AccountAnswer> {
               co_await s.signIn(kEmail, kPassword);
               const QString wrong = QStringLiteral("wrong");
               co_return co_await s.deleteAccount(wrong);
           })
        << "invalid_credentials"
        << "That password is not right." << true << vantel::AccountField::Password;
    QTest::newRow("delete: session ended")
        << account << Call([](AccountService &s, standin::AccountSite &site) -> QCoro::Task<AccountAnswer> {
               co_await s.signIn(kEmail, kPassword);
               // Ended on the site's side only, as a password change elsewhere does.
               site.endSessions(kEmail);
               co_return co_await s.deleteAccount(kPassword);
           })
        << "invalid_session"
        << "Your session has ended. Sign in again." << false << vantel::AccountField::General;
}

void TestAccountService::outcomes()
{
    QFETCH(Setup, setup);
    QFETCH(Call, call);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(bool, signedInAfter);
    QFETCH(vantel::AccountField, field);

    Rig rig;
    // The site is prepared before the service sends anything, so the call finds its accounts in
    // place.
    setup(rig.site);
    // Every notification comes after the keychain item was written (signed in) or removed (signed out).
    QList<bool> itemMatchedAtNotice;
    // Compares the keychain with the service at the moment of each notice. A check after the call
    // would not show a notice that came too early.
    QObject::connect(rig.service.get(), &AccountService::changed, [&] {
        itemMatchedAtNotice << (rig.keychain.items.contains(kKey) == rig.service->signedIn());
    });

    const AccountAnswer answer = testing::await(call(*rig.service, rig.site));

    if (code.isEmpty()) {
        QVERIFY2(answer.succeeded(), qPrintable(answer.message.value_or(QString())));
        // Compared as a whole, so a success may not carry a leftover message or code.
        QCOMPARE(answer, AccountAnswer::success());
    } else {
        QVERIFY(!answer.succeeded());
        QCOMPARE(answer.code, code);
        QCOMPARE(answer.message, std::optional<QString>(message));
    }
    QCOMPARE(answer.field(), field);
    QCOMPARE(rig.service->signedIn(), signedInAfter);
    // The saved item and the session in memory must agree in the end, whichever way the call went.
    QCOMPARE(rig.keychain.items.contains(kKey), signedInAfter);
    // An empty list passes as well: a refused sign-in, for one, changes nothing and sends no
    // notice.
    QVERIFY(!itemMatchedAtNotice.contains(false));
    if (signedInAfter) {
        QCOMPARE(rig.service->email(), std::optional<QString>(kEmail));
        QCOMPARE(rig.service->name(), std::optional<QString>(QStringLiteral("Ana")));
        // The saved item has to hold the address and token in use now, since a later start
        // restores the session from it.
        QCOMPARE(rig.storedSession().value(QStringLiteral("email")).toString(), kEmail);
        QCOMPARE(rig.storedSession().value(QStringLiteral("token")).toString(),
                 QString::fromUtf8(rig.token()));
        // A sign-in returns once this computer is registered with the account.
        QCOMPARE(rig.site.devicesOf(kEmail).size(), 1);
    } else {
        // A session that has ended must leave no address and no header behind.
        QCOMPARE(rig.service->email(), std::nullopt);
        QVERIFY(rig.service->sessionHeaders().isEmpty());
    }
}

// ---- Error answers that say too little, or nothing ----

void TestAccountService::failedAnswers_data()
{
    // Message and code are judged separately. A message that is missing, empty or not a text
    // becomes the fallback, and a usable code is still passed on beside it.
    QTest::addColumn<standin::Reply>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("code");

    // A status of 200 alone is not success: the body has to be readable JSON too, or the answer
    // counts as failed.
    QTest::newRow("200, empty body") << raw(200, "") << kFallback << "";
    QTest::newRow("200, not JSON") << raw(200, "<html>ok</html>") << kFallback << "";
    QTest::newRow("500, error not a map") << raw(500, R"({"error":"boom"})") << kFallback << "";
    // The list holds a proper error with the message "M", but the top level has to be a map, so
    // "M" is not used.
    QTest::newRow("503, a list") << raw(503, R"([{"error":{"message":"M"}}])") << kFallback << "";
    QTest::newRow("no message") << raw(400, R"({"error":{"code":"x"}})") << kFallback << "x";
    QTest::newRow("no code") << raw(400, R"({"error":{"message":"M"}})") << "M"
                             << "";
    QTest::newRow("null message and code")
        << raw(400, R"({"error":{"message":null,"code":null}})") << kFallback << "";
    // Numbers are not turned into text: neither 42 nor 7 may reach the user.
    QTest::newRow("numbers for message and code")
        << raw(400, R"({"error":{"message":42,"code":7}})") << kFallback << "";
    QTest::newRow("empty message") << raw(400, R"({"error":{"message":"","code":"c"}})") << kFallback << "c";
    standin::Reply dropped;
    // The connection closes without a status or body, and the caller must still get an answer it
    // can show.
    dropped.dropConnection = true;
    QTest::newRow("connection dropped") << dropped << kFallback << "";
}

void TestAccountService::failedAnswers()
{
    QFETCH(standin::Reply, reply);
    QFETCH(QString, message);
    QFETCH(QString, code);

    Rig rig;
    rig.site.setHook(QStringLiteral("forgot"), standin::Hook{0, reply, -1});
    // This call does not depend on a session, so the table tests nothing but how an error answer
    // is read.
    const AccountAnswer answer = testing::await(rig.service->forgotPassword(kEmail));
    QCOMPARE(answer.message, std::optional<QString>(message));
    QCOMPARE(answer.code, code);
}

void TestAccountService::signInWithoutSession_data()
{
    QTest::addColumn<standin::Reply>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("code");

    // A sign-in needs a status of 200 together with a token that is a non-empty text. Each row
    // breaks one of these conditions.
    QTest::newRow("no token") << raw(200, R"({"user":{"email":"a@b.co"}})") << kFallback << "";
    QTest::newRow("empty token") << raw(200, R"({"token":"","user":{"email":"a@b.co"}})") << kFallback << "";
    // The token 5 is not a text, so the sign-in fails. The error given beside it is then used,
    // even though the status was 200.
    QTest::newRow("token not a text, error given")
        << raw(200, R"({"token":5,"error":{"message":"M","code":"c"}})") << "M"
        << "c";
    // The token is fine, but 202 is not 200, so it must not open a session.
    QTest::newRow("token, but not 200") << raw(202, R"({"token":"t"})") << kFallback << "";
}

void TestAccountService::signInWithoutSession()
{
    QFETCH(standin::Reply, reply);
    QFETCH(QString, message);
    QFETCH(QString, code);

    Rig rig;
    QSignalSpy changed(rig.service.get(), &AccountService::changed);
    rig.site.setHook(QStringLiteral("login"), standin::Hook{0, reply, -1});
    const AccountAnswer answer = testing::await(rig.service->signIn(kEmail, kPassword));
    QCOMPARE(answer.message, std::optional<QString>(message));
    QCOMPARE(answer.code, code);
    QVERIFY(!rig.service->signedIn());
    QVERIFY(rig.service->sessionHeaders().isEmpty());
    // A failed sign-in leaves no trace: no notice, no keychain access of any kind and no device
    // sync.
    QCOMPARE(changed.count(), 0);
    QVERIFY(rig.keychain.operations.isEmpty());
    QCOMPARE(rig.site.count(QStringLiteral("sync")), 0);
}

// ---- Time-outs: a site that never answers ----

void TestAccountService::timeouts()
{
    AccountTiming timing;
    // Both limits are cut to 150 ms, so the test takes a fraction of a second and not the normal
    // waiting time.
    timing.request = std::chrono::milliseconds(150);
    timing.signOut = std::chrono::milliseconds(150);
    Rig rig(timing);
    rig.signIn();
    // Ten minutes without a reply is far beyond the limits above, so in effect the site stays
    // silent.
    const standin::Hook never{10 * 60 * 1000, std::nullopt, -1};
    // Set after the sign-in, which needs real answers. From here on all actions hang.
    rig.site.setHook(QStringLiteral("*"), never);

    const AccountAnswer answer = testing::await(rig.service->forgotPassword(kEmail));
    QCOMPARE(answer.message, std::optional<QString>(kFallback));

    // The sign-out request is bounded too; the session is gone here at once.
    testing::await(rig.service->signOut());
    // The session is dropped here whether or not the site ever confirms the sign-out.
    QVERIFY(!rig.service->signedIn());
    // The request did reach the site; it was merely never answered.
    QCOMPARE(rig.site.count(QStringLiteral("signout")), 1);
}

// ---- The saved session at start ----

void TestAccountService::restore_data()
{
    QTest::addColumn<Mode>("mode");
    // A null text means that no item exists, which differs from an item with an empty text. For
    // the email and name columns, null means the service must report none.
    QTest::addColumn<QString>("stored"); // null: no item
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("email"); // null: none
    QTest::addColumn<QString>("name");

    QTest::newRow("nothing stored") << Mode::Answer << QString() << false << QString() << QString();
    // The item is a good session, but it cannot be read, so the start is simply signed out.
    QTest::newRow("keychain failure")
        << Mode::Fail << R"({"token":"t","email":"a@b.co"})" << false << QString() << QString();
    QTest::newRow("not JSON") << Mode::Answer << "token=t" << false << QString() << QString();
    QTest::newRow("not a map") << Mode::Answer << R"(["t"])" << false << QString() << QString();
    QTest::newRow("no token") << Mode::Answer << R"({"email":"a@b.co"})" << false << QString() << QString();
    QTest::newRow("token a number") << Mode::Answer << R"({"token":5,"email":"a@b.co"})" << false << QString()
                                    << QString();
    // An empty token is no session, just as a missing one or a number is not.
    QTest::newRow("token empty") << Mode::Answer << R"({"token":"","email":"a@b.co"})" << false << QString()
                                 << QString();
    // The token is usable, yet a wrong kind in the email rejects the whole item. A half-valid
    // session is not restored.
    QTest::newRow("email a number") << Mode::Answer << R"({"token":"t","email":3,"name":"Ana"})" << false
                                    << QString() << QString();
    QTest::newRow("name a map") << Mode::Answer << R"({"token":"t","email":"a@b.co","name":{}})" << false
                                << QString() << QString();
    QTest::newRow("whole session") << Mode::Answer << R"({"token":"t","email":"a@b.co","name":"Ana"})" << true
                                   << "a@b.co"
                                   << "Ana";
    // Null is not a wrong kind. The session is restored, and the email and name stay without a
    // value.
    QTest::newRow("no e-mail or name")
        << Mode::Answer << R"({"token":"t","email":null,"name":null})" << true << QString() << QString();
}

void TestAccountService::restore()
{
    QFETCH(Mode, mode);
    QFETCH(QString, stored);
    QFETCH(bool, signedIn);
    QFETCH(QString, email);
    QFETCH(QString, name);

    testing::DataHome home;
    testing::FakeKeychain keychain;
    keychain.readMode = mode;
    // The item is placed straight into the map, so the fake's list of operations stays empty until
    // load() reads.
    if (!stored.isNull())
        keychain.items.insert(kKey, stored);
    // Loading needs no answer from a site, so none is started at this address.
    const auto service =
        testing::await(AccountService::load(&keychain, QUrl(QStringLiteral("http://127.0.0.1:9"))));

    QVERIFY(service);
    QCOMPARE(service->signedIn(), signedIn);
    QCOMPARE(service->email(), email.isNull() ? std::nullopt : std::optional<QString>(email));
    QCOMPARE(service->name(), name.isNull() ? std::nullopt : std::optional<QString>(name));
    // Starting signed out, for whatever reason, is not reported to the user as a session that was
    // ended.
    QCOMPARE(service->notice(), std::nullopt);
    if (signedIn)
        QCOMPARE(service->sessionHeaders().value("X-Vantel-Session"), QByteArray("t"));
    // Reading never changes the item, whatever it holds.
    QCOMPARE(keychain.operations, QStringList{QStringLiteral("read ") + kKey});
    QCOMPARE(keychain.items.value(kKey), stored);
}

void TestAccountService::restoreGivesUpOnASilentKeychain()
{
    testing::DataHome home;
    testing::FakeKeychain keychain;
    keychain.readMode = Mode::Silent;
    // The item is a valid session, so the silence of the keychain is the only thing that can keep
    // the user signed out.
    const QString stored = QStringLiteral(R"({"token":"t","email":"a@b.co","name":null})");
    keychain.items.insert(kKey, stored);
    AccountTiming timing;
    // Limits the wait for the keychain to 100 ms. Without a limit a locked keyring could hold up
    // the start for good.
    timing.keychainRead = std::chrono::milliseconds(100);

    const auto service =
        testing::await(AccountService::load(&keychain, QUrl(QStringLiteral("http://127.0.0.1:9")), timing));
    QVERIFY(!service->signedIn());

    // The keyring opens after all: too late to matter, and the item stays as it was.
    QSignalSpy changed(service.get(), &AccountService::changed);
    keychain.answerHeldReads();
    // Runs what the late answer has queued. Without this the checks below would pass before the
    // answer had any effect.
    QCoreApplication::processEvents();
    QVERIFY(!service->signedIn());
    QCOMPARE(changed.count(), 0);
    // A single read and nothing after it: giving up must not remove or rewrite the item, so a
    // later start can still restore it.
    QCOMPARE(keychain.operations, QStringList{QStringLiteral("read ") + kKey});
    QCOMPARE(keychain.items.value(kKey), stored);
}

void TestAccountService::keychainFailuresKeepTheSessionInMemory()
{
    Rig rig;
    // Both changes to the item fail, while reading is left alone. Signing in and out must still
    // work in memory.
    rig.keychain.writeMode = Mode::Fail;
    rig.keychain.removeMode = Mode::Fail;
    rig.site.addAccount(kEmail, kPassword, QStringLiteral("Ana"));

    // Has to be announced before the call. Qt Test also fails the test if the message does not
    // come, so this checks that the failure is logged.
    QTest::ignoreMessage(QtDebugMsg, "account: could not save the session: the keychain refused the write");
    const AccountAnswer answer = testing::await(rig.service->signIn(kEmail, kPassword));
    // The site accepted the sign-in, so a keychain that refuses the write does not turn it into a
    // failure. The session just will not survive a restart.
    QVERIFY(answer.succeeded());
    QVERIFY(rig.service->signedIn());

    QTest::ignoreMessage(QtDebugMsg,
                         "account: could not clear the session: the keychain refused the removal");
    testing::await(rig.service->signOut());
    // The removal failed, yet the user asked to be signed out, so the session in memory has to go
    // all the same.
    QVERIFY(!rig.service->signedIn());
    QCOMPARE(rig.service->email(), std::nullopt);
}

// ---- Device sync ----

void TestAccountService::syncWhileSignedOutSendsNothing()
{
    AccountTiming timing;
    timing.syncInterval = std::chrono::milliseconds(20);
    Rig rig(timing);
    rig.service->startChecks();
    // Shows that the checks are on, so the empty log below comes from being signed out and not
    // from a timer that never started.
    QVERIFY(rig.service->checksRunning());
    // 150 ms covers about seven intervals of 20 ms, enough for a wrong sync to show up.
    QTest::qWait(150);
    QCOMPARE(rig.site.requestLog().size(), 0);
}

void TestAccountService::periodicSync()
{
    // One sync at once, without waiting for the six hours.
    Rig rig;
    rig.signIn();
    rig.service->startChecks();
    // The sign-in's own sync was cleared from the log, so the one counted here comes from
    // startChecks().
    QTRY_COMPARE(rig.site.count(QStringLiteral("sync")), 1);

    // Then one per interval; a second start replaces the timer, and dispose stops it.
    AccountTiming timing;
    timing.syncInterval = std::chrono::milliseconds(30);
    Rig often(timing);
    often.signIn();
    often.service->startChecks();
    // Starting again while the checks run must be harmless.
    often.service->startChecks();
    // The two starts can account for two syncs at once, so a count of four takes at least two more
    // from the timer.
    QTRY_VERIFY(often.site.count(QStringLiteral("sync")) >= 4);
    // Once disposed, the service must not report its checks as running.
    often.service->dispose();
    QVERIFY(!often.service->checksRunning());
}

void TestAccountService::syncUpdatesTheProfile_data()
{
    QTest::addColumn<standin::Reply>("reply");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("name");
    // Counts the notices. A usable answer gives one even if it changes nothing, and a failed
    // answer gives none.
    QTest::addColumn<int>("notices");

    QTest::newRow("whole user") << raw(200, R"({"user":{"email":"bo@example.com","name":"Bo"}})")
                                << "bo@example.com"
                                << "Bo" << 1;
    // What the answer leaves out stays as it was: the new address is taken and the name remains
    // Ana.
    QTest::newRow("no name keeps it")
        << raw(200, R"({"user":{"email":"bo@example.com"}})") << "bo@example.com"
        << "Ana" << 1;
    QTest::newRow("no e-mail keeps it") << raw(200, R"({"user":{"name":"Bo"}})") << kEmail << "Bo" << 1;
    // Null and the number 5 are treated like missing values, so they neither clear nor replace the
    // saved profile.
    QTest::newRow("null and wrong kinds keep them")
        << raw(200, R"({"user":{"email":null,"name":5}})") << kEmail << "Ana" << 1;
    QTest::newRow("user not a map") << raw(200, R"({"user":"bo"})") << kEmail << "Ana" << 1;
    // A server error says nothing about the session, so the user stays signed in with the old
    // profile. Only a rejected session ends it, as syncRejectedEndsTheSession shows.
    QTest::newRow("server error") << raw(500, R"({"error":{"message":"M"}})") << kEmail << "Ana" << 0;
    QTest::newRow("not JSON") << raw(200, "oops") << kEmail << "Ana" << 0;
}

void TestAccountService::syncUpdatesTheProfile()
{
    QFETCH(standin::Reply, reply);
    QFETCH(QString, email);
    QFETCH(QString, name);
    QFETCH(int, notices);

    Rig rig;
    rig.signIn();
    const QByteArray token = rig.token();
    // Set after signIn(), because a sign-in runs a sync of its own and would otherwise have met
    // this reply already.
    rig.site.setHook(QStringLiteral("sync"), standin::Hook{0, reply, -1});
    QSignalSpy changed(rig.service.get(), &AccountService::changed);
    testing::await(rig.service->sync());

    QVERIFY(rig.service->signedIn());
    // A profile update must not touch the token, either in memory or in the saved item checked
    // below.
    QCOMPARE(rig.token(), token);
    QCOMPARE(rig.service->email(), std::optional<QString>(email));
    QCOMPARE(rig.service->name(), std::optional<QString>(name));
    QCOMPARE(changed.count(), notices);
    // The saved item follows the profile, so a restart shows the same address and name. In the
    // failed rows it still holds what the sign-in saved.
    QCOMPARE(rig.storedSession().value(QStringLiteral("email")).toString(), email);
    QCOMPARE(rig.storedSession().value(QStringLiteral("name")).toString(), name);
    QCOMPARE(rig.storedSession().value(QStringLiteral("token")).toString(), QString::fromUtf8(token));
}

void TestAccountService::syncRejectedEndsTheSession()
{
    Rig rig;
    rig.signIn();
    // Ends the session on the site alone; the service finds out from the answer to its next sync.
    rig.site.endSessions(kEmail);
    QSignalSpy changed(rig.service.get(), &AccountService::changed);

    testing::await(rig.service->sync());
    QVERIFY(!rig.service->signedIn());
    QCOMPARE(rig.service->email(), std::nullopt);
    // The user did not ask for this sign-out, so the service keeps a notice that explains it. A
    // normal sign-out leaves none.
    QCOMPARE(rig.service->notice(),
             std::optional<QString>(QString::fromUtf8(vantel::account_messages::signedOutByService)));
    // Dropping the session and setting the notice are reported as one change, not two.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!rig.keychain.items.contains(kKey));

    // The next sign-in clears the notice.
    rig.signIn();
    QCOMPARE(rig.service->notice(), std::nullopt);
}

void TestAccountService::lateSyncAnswerIsDropped_data()
{
    QTest::addColumn<bool>("signInAgain");
    QTest::addColumn<standin::Reply>("late");

    // The same kind of answer that ends a session in the test above. Here it is about a session
    // that is no longer in use.
    const standin::Reply rejected =
        standin::AccountSite::failure(401, QStringLiteral("invalid_session"), QStringLiteral("Gone."));
    // Ana's profile: taken over after Bo has signed in, it would put her address on his session.
    const standin::Reply profile = raw(200, R"({"user":{"email":"ana@example.com","name":"Ana"}})");
    QTest::newRow("401 after signing in to another account") << true << rejected;
    QTest::newRow("200 after signing in to another account") << true << profile;
    QTest::newRow("401 after sign-out") << false << rejected;
    QTest::newRow("200 after sign-out") << false << profile;
}

void TestAccountService::lateSyncAnswerIsDropped()
{
    QFETCH(bool, signInAgain);
    QFETCH(standin::Reply, late);

    Rig rig;
    rig.signIn();
    rig.site.setHook(QStringLiteral("sync"), standin::Hook{300, late, 1});
    // A QCoro task starts running when it is called, so the sync is under way with Ana's session
    // before the sign-out. The task is kept so its end can be awaited later.
    auto pending = rig.service->sync();

    testing::await(rig.service->signOut());
    const QString other = QStringLiteral("bo@example.com");
    if (signInAgain)
        rig.signIn(other, QStringLiteral("Bo"));
    // Token and spy are taken after the last intended change. Whatever differs from here on was
    // caused by the late answer.
    const QByteArray token = rig.token();
    QSignalSpy changed(rig.service.get(), &AccountService::changed);
    // Tasks cannot be copied, so the stored one is moved into await(). When it returns, the late
    // answer has been handled.
    testing::await(std::move(pending));

    QCOMPARE(changed.count(), 0);
    QCOMPARE(rig.service->signedIn(), signInAgain);
    // Signed in again, this is Bo's token, and after a plain sign-out it is empty. The late answer
    // may alter neither.
    QCOMPARE(rig.token(), token);
    QCOMPARE(rig.service->notice(), std::nullopt);
    QCOMPARE(rig.service->email(), signInAgain ? std::optional<QString>(other) : std::nullopt);
    QCOMPARE(rig.keychain.items.contains(kKey), signInAgain);
    // The saved item must still be Bo's, or the next start would bring back the wrong account.
    if (signInAgain)
        QCOMPARE(rig.storedSession().value(QStringLiteral("email")).toString(), other);
}

// ---- Sign-out ----

void TestAccountService::signOutSendsTheOldSession_data()
{
    QTest::addColumn<bool>("siteDown");
    QTest::newRow("site up") << false;
    QTest::newRow("site down") << true;
}

void TestAccountService::signOutSendsTheOldSession()
{
    QFETCH(bool, siteDown);

    Rig rig;
    rig.signIn();
    // Kept here because the service forgets its token during the sign-out.
    const QByteArray token = rig.token();
    QSignalSpy changed(rig.service.get(), &AccountService::changed);
    // Starts as false, so a notice that never comes fails the test too.
    bool signedOutAtNotice = false;
    QObject::connect(rig.service.get(), &AccountService::changed, [&] {
        // At the time of the notice both the memory and the keychain must already be clear, since
        // a listener may read either.
        signedOutAtNotice = !rig.service->signedIn() && !rig.keychain.items.contains(kKey);
    });
    // Taken down after the sign-in. The sign-out must then have the same result on this computer,
    // though the site cannot hear of it.
    if (siteDown)
        rig.site.goDown();

    testing::await(rig.service->signOut());
    QVERIFY(!rig.service->signedIn());
    QVERIFY(rig.service->sessionHeaders().isEmpty());
    QCOMPARE(rig.service->email(), std::nullopt);
    QVERIFY(!rig.keychain.items.contains(kKey));
    QCOMPARE(changed.count(), 1);
    QVERIFY(signedOutAtNotice);
    // A site that is down logs no request, so there is nothing more to compare.
    if (siteDown)
        return;
    const QList<standin::LoggedRequest> sent = rig.site.requestsFor(QStringLiteral("signout"));
    QCOMPARE(sent.size(), 1);
    // The request carries the old token although the service no longer holds it, so the token has
    // to be taken before the session is cleared.
    QCOMPARE(sent.first().header("X-Vantel-Session"), token);
    QCOMPARE(sent.first().header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(sent.first().body, QByteArray("{}"));
    // The sign-out counts on the site as well: the old token can no longer be used there.
    QVERIFY(!rig.site.sessionValid(QString::fromUtf8(token)));
}

// ---- This computer ----

void TestAccountService::deviceIdentityIsStable()
{
    Rig rig;
    rig.signIn();
    // signIn() cleared the log, so this sync is the first of the two compared below.
    testing::await(rig.service->sync());
    // A later run of the same installation.
    AccountService again(rig.site.url(), &rig.keychain);
    // The second service shares the data folder and the keychain, as a later run would. Its
    // sign-in brings the second sync with it.
    testing::await(again.signIn(kEmail, kPassword));

    const QList<standin::LoggedRequest> syncs = rig.site.requestsFor(QStringLiteral("sync"));
    QCOMPARE(syncs.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(syncs.at(0).body).object();
    // The whole device description has to match, not just the id, or the site would see a
    // different computer.
    QCOMPARE(QJsonDocument::fromJson(syncs.at(1).body).object(), first);
    // QUuid::fromString() gives a null id for text that is not a UUID, so this checks the format
    // as well as the presence.
    QVERIFY(!QUuid::fromString(first.value(QStringLiteral("device_id")).toString()).isNull());
    QCOMPARE(first.value(QStringLiteral("device_name")).toString(), QSysInfo::machineHostName());
    QCOMPARE(first.value(QStringLiteral("platform")).toString(), QStringLiteral("macos"));
    // Checked on the raw bytes, because a parsed QJsonObject no longer shows in which order the
    // keys were sent.
    QVERIFY(syncs.at(0).body.startsWith(R"({"device_id":)"));
    // Three syncs with one identity, the sign-in's among them, leave a single entry in the
    // account's device list.
    QCOMPARE(rig.site.devicesOf(kEmail).size(), 1);
}

// ---- Where requests may go ----

void TestAccountService::refusesPlainHttpBeyondThisComputer()
{
    QHostAddress outside;
    // Takes the first IPv4 address that is not loopback. It still belongs to this machine, so the
    // test needs no other computer.
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
            outside = a;
            break;
        }
    // Without a network there may be no such address, and the rule cannot be tried; the test is
    // skipped, not failed.
    if (outside.isNull())
        QSKIP("this machine has no address beyond loopback");

    testing::DataHome home;
    standin::AccountSite site;
    // Listening on that address, so a request that left would be seen.
    QVERIFY(site.start(0, outside) != 0);
    // With the account in place a sign-in that went out would succeed, so the failure below can
    // only come from the refusal to send.
    site.addAccount(kEmail, kPassword);
    testing::FakeKeychain keychain;
    AccountService service(QUrl(QStringLiteral("http://%1:%2").arg(outside.toString()).arg(site.port())),
                           &keychain);

    const AccountAnswer answer = testing::await(service.signIn(kEmail, kPassword));
    // The refusal looks to the user like a site that cannot be reached.
    QCOMPARE(answer.message, std::optional<QString>(kFallback));
    // Signing out has a request of its own elsewhere, so it is tried here as well before the log
    // is checked.
    testing::await(service.signOut());
    QCOMPARE(site.requestLog().size(), 0);
}

// This test has no widgets, so a QCoreApplication is enough and it runs without a display.
QTEST_GUILESS_MAIN(TestAccountService)
#include "tst_account_service.moc"
