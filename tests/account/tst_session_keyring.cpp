// The account session in a real Secret Service: signed in through the sign-in dialog, it is there again for a
// service made anew (the next start of the program), and signing out removes the keychain item.

#include "fake_keychain.h"
#include "features/account/account_service.h"
#include "features/account/sign_in_dialogs.h"
#include "host_plugins.h"
#include "kit/page/pill_button.h"
#include "standin_account.h"
#include "test_support.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace vantel;

namespace {

const QString kEmail = QStringLiteral("ana@example.com");
const QString kPassword = QStringLiteral("correct horse battery");

host::KeychainStorage::Outcome readItem(host::KeychainStorage &keychain, QString *value = nullptr)
{
    std::optional<host::KeychainStorage::Outcome> outcome;
    keychain.read(QString::fromLatin1(AccountService::kKeychainKey), [&](host::KeychainStorage::Outcome o, const QString &v) {
        outcome = o;
        if (value)
            *value = v;
    });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000); }();
    return outcome.value_or(host::KeychainStorage::Outcome::Failed);
}

} // namespace

class TestSessionKeyring : public QObject
{
    Q_OBJECT

private slots:
    void sessionSurvivesARestartAndSignOutRemovesIt()
    {
        testing::DataHome home;
        standin::AccountSite site;
        site.start();
        site.addAccount(kEmail, kPassword, QStringLiteral("Ana"));
        AccountTiming timing;
        timing.keychainRead = std::chrono::seconds(10);

        {
            shell::QtKeychainStorage keychain;
            auto service = testing::await(AccountService::load(&keychain, site.url(), timing));
            QVERIFY(!service->signedIn());
            SignInForm form(service.get());
            form.show();
            form.emailField()->edit()->setText(kEmail);
            form.passwordField()->edit()->setText(kPassword);
            QSignalSpy signedIn(&form, &SignInForm::signedIn);
            testing::await(form.submit());
            QCOMPARE(signedIn.count(), 1);
            QVERIFY(service->signedIn());
            QString stored;
            QTRY_COMPARE_WITH_TIMEOUT(readItem(keychain, &stored), host::KeychainStorage::Outcome::Found, 10000);
            QVERIFY(stored.contains(kEmail));
            QVERIFY(!stored.contains(kPassword)); // the session, never the password
        }

        // The next start: a new keychain client and a new service find the session.
        shell::QtKeychainStorage keychain;
        auto service = testing::await(AccountService::load(&keychain, site.url(), timing));
        QVERIFY(service->signedIn());
        QCOMPARE(service->email(), std::optional<QString>(kEmail));

        testing::await(service->signOut());
        QVERIFY(!service->signedIn());
        QTRY_COMPARE_WITH_TIMEOUT(readItem(keychain), host::KeychainStorage::Outcome::Missing, 10000);
    }
};

QTEST_MAIN(TestSessionKeyring)
#include "tst_session_keyring.moc"
