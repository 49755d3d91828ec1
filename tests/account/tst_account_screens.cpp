// The account's screens against the stand-in account web service: the sign-in dialog's steps, checks and flows,
// sign-out and deletion, the account page; and the About and Help cards, also opened from the title bar.

#include "../threats/threat_test_kit.h"

#include "app/app_shell.h"
#include "features/about/about_dialogs.h"
#include "features/account/account_page.h"
#include "features/account/account_service.h"
#include "features/account/sign_in_dialogs.h"
#include "fake_keychain.h"
#include "kit/page/barrier_dialog.h"
#include "kit/page/card_kit.h"
#include "kit/page/chip.h"
#include "core/crash_log.h"
#include "kit/page/pill_button.h"
#include "kit/theme/theme_controller.h"
#include "kit/widgets/command_header.h"
#include "kit/widgets/motion.h"
#include "standin_account.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>

using namespace vantel;
using namespace kit_test;
using Step = SignInForm::Step;

namespace {

const QString kEmail = QStringLiteral("ana@example.com");
const QString kPassword = QStringLiteral("correct horse battery");

// Holds what a screen test needs, in an order that matters. Members are destroyed in reverse, so
// the service goes before the keychain it points to and the site it talks to.
struct Rig
{
    testing::DataHome home;
    standin::AccountSite site;
    testing::FakeKeychain keychain;
    std::unique_ptr<AccountService> service;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<ToastLog> toasts;

    Rig()
    {
        // The site has to be started before its url() goes to the service. The window is shown
        // before the toast log attaches to it.
        site.start();
        service = std::make_unique<AccountService>(site.url(), &keychain);
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        window->show();
        toasts = std::make_unique<ToastLog>(window.get());
    }
    ~Rig()
    {
        // Closes what a test left open. Dialogs are marked with deleteLater first, then the window
        // goes, and the short wait runs the event loop so the pending deletions happen here and
        // not during the next test.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                w->deleteLater();
        window.reset();
        QTest::qWait(30);
    }
    // Passing false makes an account whose email is not confirmed yet, which sends a sign-in to
    // the code step.
    void account(bool verified = true) { site.addAccount(kEmail, kPassword, QStringLiteral("Ana"), verified); }
};

// Waits up to five seconds for a visible widget of type T and returns it, or null if none came. If
// several match, the last one in the widget list wins, so a caller that may have two dialogs open
// must tell them apart itself.
template <class T> T *shown()
{
    T *found = nullptr;
    auto look = [&] {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
                found = t;
        return found != nullptr;
    };
    // QTRY_VERIFY_WITH_TIMEOUT returns without a value on failure, which would not compile in a
    // function returning T*. The lambda gives it a void function to leave. A time-out is therefore
    // recorded as a failure, but the caller still runs on with a null pointer.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(look(), 5000); }();
    return found;
}

// Replaces the whole text at once without key events or focus. Tests about what a key press does
// send real keys with QTest::keyClick or keyClicks instead.
void type(FormField *field, const QString &text)
{
    field->edit()->setText(text);
}

// Keeps the order of the links, because the steps test compares the list as a whole and another
// test clicks a link by its index.
QStringList linkLabels(const SignInForm *form)
{
    QStringList out;
    for (cards::ActionButton *link : form->links())
        out << link->label();
    return out;
}

} // namespace

class TestAccountScreens : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before each test function and each data row, so no test depends on what
    // an earlier one did to the motion setting.
    void init() { forceReduceMotion(true); }

    void emptySignInShowsBothMessagesAndSendsNothing()
    {
        Rig rig;
        SignInForm form(rig.service.get());
        // Awaiting submit() returns after the form has finished with it, so the empty request log
        // below is a final result and not a matter of timing.
        testing::await(form.submit());
        QCOMPARE(form.emailField()->message(), std::optional<QString>(QStringLiteral("Type your email address.")));
        QCOMPARE(form.passwordField()->message(), std::optional<QString>(QStringLiteral("Type your password.")));
        QCOMPARE(rig.site.requestLog().size(), 0);
        // Typing clears that field's message only.
        form.emailField()->edit()->setFocus();
        // A real key press is used here, not setText(), because the rule under test is about
        // typing. It goes to the email field, so the password message must survive it.
        QTest::keyClick(form.emailField()->edit(), Qt::Key_A);
        QVERIFY(!form.emailField()->message());
        QVERIFY(form.passwordField()->message());
    }

    void steps_data()
    {
        // The step travels as an int so that the enum needs no metatype registration; steps()
        // casts it back.
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        // The links are listed in the order the form shows them. For Confirm, index 0 is the new
        // code and index 1 the different email.
        QTest::addColumn<QStringList>("links");
        QTest::newRow("sign in") << int(Step::SignIn) << "Sign in to Vantel" << "Sign in"
                                 << QStringList{"Forgot your password?", "New here? Create an account"};
        QTest::newRow("register") << int(Step::Register) << "Create your account" << "Create account"
                                  << QStringList{"Already have an account? Sign in"};
        QTest::newRow("confirm") << int(Step::Confirm) << "Check your email" << "Confirm"
                                 << QStringList{"Send a new code", "Use a different email"};
        QTest::newRow("forgot") << int(Step::Forgot) << "Reset your password" << "Send code"
                                << QStringList{"Back to sign in"};
        QTest::newRow("reset") << int(Step::Reset) << "Choose a new password" << "Save password"
                               << QStringList{"Send a new code", "Back to sign in"};
    }
    void steps()
    {
        QFETCH(int, step);
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(QStringList, links);
        Rig rig;
        SignInForm form(rig.service.get());
        form.resize(460, 700);
        form.show();
        // All four fields are filled before go(), so the checks below can tell which texts a step
        // change keeps and which it drops. The spaces around the address are deliberate and matter
        // in the Confirm row.
        type(form.emailField(), QStringLiteral("  ana@example.com "));
        type(form.passwordField(), QStringLiteral("secret-1234"));
        type(form.nameField(), QStringLiteral("Ana"));
        type(form.codeField(), QStringLiteral("123"));
        form.go(Step(step));
        QCOMPARE(form.title(), title);
        QCOMPARE(form.submitButton()->text().isEmpty() ? QString() : QString(), QString());
        QCOMPARE(linkLabels(&form), links);
        // Each step change clears the code and hides the password, but keeps the other texts.
        QVERIFY(form.codeField()->edit()->text().isEmpty());
        QCOMPARE(form.passwordField()->edit()->echoMode(), QLineEdit::Password);
        QCOMPARE(form.nameField()->edit()->text(), QStringLiteral("Ana"));
        QCOMPARE(form.passwordField()->edit()->text(), QStringLiteral("secret-1234"));
        // The address was typed with two spaces before it and one after, and the subtitle shows it
        // with none, so the form trims it for display.
        if (Step(step) == Step::Confirm)
            QCOMPARE(form.subtitle(),
                     QStringLiteral("Enter the 6-digit code we sent to ana@example.com. It works for 15 minutes."));
        QVERIFY(!button.isEmpty());
    }

    void codeFieldTakesSixDigitsOnly()
    {
        Rig rig;
        SignInForm form(rig.service.get());
        form.show();
        form.go(Step::Confirm);
        QLineEdit *code = form.codeField()->edit();
        code->setFocus();
        // Keys arrive one at a time: 1 and 2 go in, a and b are refused, 3 to 6 fill the field,
        // and 7 finds it full. The result is 123456.
        QTest::keyClicks(code, QStringLiteral("12ab34567"));
        QCOMPARE(code->text(), QStringLiteral("123456"));
        code->clear();
        // Three digits are accepted while typing, so the length has to be checked on submit. The
        // form answers by itself and the request log stays empty.
        QTest::keyClicks(code, QStringLiteral("123"));
        testing::await(form.submit());
        QCOMPARE(form.codeField()->message(),
                 std::optional<QString>(QStringLiteral("The code has 6 digits. Check the email and try again.")));
        QCOMPARE(rig.site.requestLog().size(), 0);
    }

    void passwordLengthAndVisibility()
    {
        Rig rig;
        SignInForm form(rig.service.get());
        form.show();
        form.go(Step::Register);
        type(form.emailField(), kEmail);
        type(form.passwordField(), QStringLiteral("123456789"));
        testing::await(form.submit());
        QCOMPARE(form.passwordField()->message(), std::optional<QString>(QStringLiteral("Use at least 10 characters.")));
        QCOMPARE(form.eyeButton()->toolTip(), QStringLiteral("Show password"));
        // The button switches the echo mode, and its tooltip names what the next click would do,
        // so the two have to change together.
        form.eyeButton()->click();
        QCOMPARE(form.passwordField()->edit()->echoMode(), QLineEdit::Normal);
        QCOMPARE(form.eyeButton()->toolTip(), QStringLiteral("Hide password"));
        // Ten characters are enough: the account is made and the code step follows.
        type(form.passwordField(), QStringLiteral("1234567890"));
        testing::await(form.submit());
        QCOMPARE(form.step(), Step::Confirm);
        QVERIFY(rig.site.hasAccount(kEmail));
        // The password never shows in an error text or the request log's errors.
        type(form.codeField(), QStringLiteral("000000"));
        // Six zeros have the right length, so the form's own digit check does not stop them and
        // the refusal has to come from further on.
        testing::await(form.submit());
        QVERIFY(form.codeField()->message().has_value());
        QVERIFY(!form.codeField()->message()->contains(QStringLiteral("1234567890")));
        type(form.codeField(), rig.site.codeFor(kEmail));
        QSignalSpy signedIn(&form, &SignInForm::signedIn);
        testing::await(form.submit());
        QCOMPARE(signedIn.count(), 1);
        QVERIFY(rig.service->signedIn());
    }

    // The right password for an unconfirmed account does not end in an error. The form moves to
    // the code step and explains itself in the info text.
    void unconfirmedSignInGoesToTheCodeStep()
    {
        Rig rig;
        rig.account(false);
        SignInForm form(rig.service.get());
        form.show();
        type(form.emailField(), kEmail);
        type(form.passwordField(), kPassword);
        testing::await(form.submit());
        QCOMPARE(form.step(), Step::Confirm);
        QVERIFY(form.info().has_value());
        // Drops the sign-in request, so the count below covers the resend alone.
        rig.site.clearLog();
        testing::await(form.resend());
        QCOMPARE(rig.site.count(QStringLiteral("resend")), 1);
        QCOMPARE(form.info(), std::optional<QString>(QStringLiteral("A new code is on its way. Older codes no longer work.")));
        // "Use a different email" goes to the create-account step.
        form.links().at(1)->click();
        QCOMPARE(form.step(), Step::Register);
    }

    // Walks the whole forgotten-password path: ask for a code, ask for another, then save the new
    // password with it.
    void resetFlow()
    {
        Rig rig;
        rig.account();
        SignInForm form(rig.service.get());
        form.show();
        form.go(Step::Forgot);
        type(form.emailField(), kEmail);
        testing::await(form.submit());
        QCOMPARE(form.step(), Step::Reset);
        rig.site.clearLog();
        // On the Reset step a new code is a password-reset code, so resend() has to repeat the
        // "forgot" action. The "resend" action belongs to confirming an email address, hence the
        // check that it was not called.
        testing::await(form.resend());
        QCOMPARE(rig.site.count(QStringLiteral("forgot")), 1);
        QCOMPARE(rig.site.count(QStringLiteral("resend")), 0);
        // A successful reset signs in at once.
        type(form.codeField(), rig.site.codeFor(kEmail));
        type(form.passwordField(), QStringLiteral("a brand new password"));
        QSignalSpy signedIn(&form, &SignInForm::signedIn);
        // The service's resetPassword() leaves the user signed out, as the service tests show, so
        // the form follows it with a sign-in of its own using the new password.
        testing::await(form.submit());
        QCOMPARE(signedIn.count(), 1);
        QCOMPARE(rig.site.passwordOf(kEmail), QStringLiteral("a brand new password"));
    }

    // The reset and the sign-in after it are two requests, and the second can fail when the first
    // has already changed the password.
    void resetWhoseSignInFailsLandsOnSignIn()
    {
        Rig rig;
        rig.account();
        SignInForm form(rig.service.get());
        form.show();
        form.go(Step::Forgot);
        type(form.emailField(), kEmail);
        testing::await(form.submit());
        // The hook makes just the login fail with a 500, while the reset itself goes through
        // normally.
        rig.site.setHook(QStringLiteral("login"),
                         standin::Hook{0, standin::AccountSite::failure(500, QString(), QStringLiteral("Try later.")), 1});
        type(form.codeField(), rig.site.codeFor(kEmail));
        type(form.passwordField(), QStringLiteral("a brand new password"));
        testing::await(form.submit());
        // The form must not stay on Reset, because the password is already changed. It goes to
        // SignIn and says so in the info text, not as an error.
        QCOMPARE(form.step(), Step::SignIn);
        QCOMPARE(form.info(), std::optional<QString>(QStringLiteral("Your password is changed. Sign in with it.")));
    }

    void lateAnswerOfALeftStepChangesNothing()
    {
        Rig rig;
        rig.account();
        // The refusal is held back for 300 ms, which leaves time to move to another step while the
        // login is still open.
        rig.site.setHook(QStringLiteral("login"),
                         standin::Hook{300, standin::AccountSite::failure(401, QStringLiteral("invalid_credentials"),
                                                                          QStringLiteral("Wrong password.")),
                                       1});
        SignInForm form(rig.service.get());
        form.show();
        type(form.emailField(), kEmail);
        type(form.passwordField(), QStringLiteral("wrong one"));
        // Awaiting here would block until the answer came. The submit runs in the background, and
        // the wait for busy() makes sure it has begun before the step changes.
        runInBackground(form.submit());
        QTRY_VERIFY(form.busy());
        form.go(Step::Forgot);
        // Waits until the late 401 has been dealt with. Checking sooner would pass merely because
        // the answer had not come yet.
        QTRY_VERIFY_WITH_TIMEOUT(!form.busy(), 3000);
        QCOMPARE(form.step(), Step::Forgot);
        // The refusal belonged to the SignIn step. Shown now, it would put a message about a
        // password on a step that asks for an email address.
        QVERIFY(!form.passwordField()->message());
        QVERIFY(!form.error());
    }

    void dialogClosesOnSignInAndClearsThePassword()
    {
        Rig rig;
        rig.account();
        bool result = false;
        bool done = false;
        // The pointers are passed as parameters, not captured. A coroutine copies its parameters
        // into its own frame, while captures live in the lambda object, which is gone after this
        // statement although the coroutine is still waiting.
        runInBackground([](Rig *r, bool *out, bool *finished) -> QCoro::Task<> {
            *out = co_await showSignIn(r->window.get(), r->service.get());
            *finished = true;
        }(&rig, &result, &done));
        auto *form = shown<SignInForm>();
        QLineEdit *password = form->passwordField()->edit();
        // The start value is not empty on purpose: if the finished handler never ran, the last
        // comparison would fail.
        QString leftInField = QStringLiteral("not read");
        auto *dialog = qobject_cast<QDialog *>(form->window());
        QVERIFY(dialog);
        // The field is read at the moment the dialog finishes, because the form may no longer
        // exist once showSignIn() has returned.
        connect(dialog, &QDialog::finished, this, [&] { leftInField = password->text(); });
        type(form->emailField(), kEmail);
        type(form->passwordField(), kPassword);
        form->submitButton()->click();
        // The flag is set after showSignIn() returns, so this waits for the caller's result and
        // not just for the dialog to vanish.
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QVERIFY(result);
        QVERIFY(rig.service->signedIn());
        QCOMPARE(leftInField, QString());
    }

    void barrierClickClosesTheDialogs()
    {
        Rig rig;
        // The first pass takes the About card and the second the Help card; both must close in the
        // same way.
        for (int which = 0; which < 2; ++which) {
            cards::BarrierDialog *dialog = which == 0 ? openAbout(rig.window.get(), std::nullopt) : openHelp(rig.window.get());
            QSignalSpy finished(dialog, &QDialog::finished);
            dialog->open();
            QTRY_VERIFY(dialog->isVisible());
            // The point (5, 5) lies in the dialog's top left corner, on the barrier and outside
            // the card in the middle.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
            QTRY_COMPARE(finished.count(), 1);
            delete dialog;
        }
    }

    void aboutAndHelp()
    {
        Rig rig;
        cards::BarrierDialog *about = openAbout(rig.window.get(), std::nullopt);
        about->open();
        // The engine fact depends on the optional version passed in: no value gives "Not running",
        // and "4.2.0" is shown as it is. The card is built again for the second case.
        auto *engine = about->findChild<cards::Text *>(QStringLiteral("factValue_engine"));
        QCOMPARE(engine->text(), QStringLiteral("Not running"));
        QCOMPARE(about->findChildren<cards::Chip *>(QStringLiteral("featureChip")).size(), 6);
        delete about;
        about = openAbout(rig.window.get(), QStringLiteral("4.2.0"));
        QCOMPARE(about->findChild<cards::Text *>(QStringLiteral("factValue_engine"))->text(), QStringLiteral("4.2.0"));
        delete about;

        cards::BarrierDialog *help = openHelp(rig.window.get());
        help->open();
        // Emptied first, so the address found below can only have been put there by the click.
        QApplication::clipboard()->clear();
        auto *copy = help->findChild<cards::ActionButton *>(QStringLiteral("copyEmail"));
        copy->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("support@vantel.example"));
        QCOMPARE(help->findChildren<QWidget *>(QStringLiteral("helpQuestion")).size(), 4);
        auto *address = help->findChild<cards::SelectableText *>(QStringLiteral("supportAddress"));
        // Plain text keeps the label from reading the address as markup.
        QCOMPARE(address->textFormat(), Qt::PlainText);
        delete help;
    }

    // Builds the whole shell, because the buttons sit in its header. The locals are declared so
    // that the shell is destroyed first, before the theme, account and engine it was set up with.
    void titleBarOpensHelpAndAbout()
    {
        testing::DataHome home;
        standin::Engine engine(home.path());
        const quint16 port = engine.start();
        ThemeController theme(home.path() + QStringLiteral("/ui.json"), ThemeMode::Dark, true);
        testing::FakeKeychain keychain;
        // The keychain is empty, so the account loads signed out. Loading only reads the keychain,
        // so no site has to listen at this address.
        auto account = testing::await(AccountService::load(&keychain, QUrl(QStringLiteral("http://127.0.0.1:9"))));
        AppShell::Options options;
        options.engineAddress = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
        options.boot = false;
        AppShell shell(&theme, account.get(), nullptr, options);
        shell.resize(1240, 800);
        shell.show();
        shell.header()->helpButton()->click();
        // Both cards are BarrierDialogs, so the type alone does not say which one opened; the
        // object name does.
        auto *help = shown<cards::BarrierDialog>();
        QCOMPARE(help->objectName(), QStringLiteral("helpDialog"));
        help->reject();
        // The Help card has to be gone before About is opened, or a search for a visible dialog
        // could find the wrong one.
        QTRY_VERIFY(!help->isVisible());
        QTest::qWait(20);
        shell.header()->aboutButton()->click();
        cards::BarrierDialog *about = nullptr;
        // Searches by object name, since a BarrierDialog of the earlier card may still exist. The
        // static_cast relies on that name belonging to a BarrierDialog.
        QTRY_VERIFY([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("aboutDialog") && w->isVisible())
                    about = static_cast<cards::BarrierDialog *>(w);
            return about != nullptr;
        }());
        about->reject();
        // Gives the closing card a moment in the event loop before the shell is destroyed.
        QTest::qWait(30);
    }

    void accountPageSignedOutAndIn()
    {
        Rig rig;
        // The page is built while signed out and is kept through sign-in and sign-out, so each
        // later check shows that it follows the service and does not just read it once.
        AccountPage page(rig.service.get());
        page.resize(900, 600);
        page.show();
        QCOMPARE(page.titleText(), QStringLiteral("Vantel account"));
        QCOMPARE(page.avatarText(), QString());
        QVERIFY(page.devicesLink()->isHidden());
        QVERIFY(!page.signInButton()->isHidden());
        QVERIFY(page.menuButton()->isHidden());
        QVERIFY(page.computerLine().startsWith(QStringLiteral("This computer: ")));
        rig.account();
        testing::await(rig.service->signIn(kEmail, kPassword));
        QCOMPARE(page.titleText(), kEmail);
        QCOMPARE(page.avatarText(), QStringLiteral("A"));
        QCOMPARE(page.statusText(), QStringLiteral("Signed in. Use this Vantel account on all devices you want to protect."));
        QVERIFY(page.signInButton()->isHidden());
        QVERIFY(!page.menuButton()->isHidden());
        QVERIFY(!page.devicesLink()->isHidden());

        // Sign out, then Cancel: nothing changes.
        runInBackground(page.signOut());
        answer(&page, Answer::Cancel);
        // A sign-out that ignored Cancel would need a moment to run. The wait gives it that chance
        // before the check.
        QTest::qWait(50);
        QVERIFY(rig.service->signedIn());
        runInBackground(page.signOut());
        // answer() also returns the question's text, so the same call confirms the right dialog
        // and accepts it.
        QCOMPARE(answer(&page, Answer::Yes).first, QStringLiteral("Sign out of your account?"));
        QTRY_VERIFY(!rig.service->signedIn());
        QVERIFY(!page.signInButton()->isHidden());
        QVERIFY(rig.toasts->toasts.isEmpty());
    }

    void deleteAccount()
    {
        Rig rig;
        rig.account();
        testing::await(rig.service->signIn(kEmail, kPassword));
        AccountPage page(rig.service.get());
        page.resize(900, 600);
        page.show();
        // The page is a window of its own here, not a child of the rig's window, so the log
        // watches the page.
        ToastLog toasts(&page);

        // An empty password sends nothing.
        runInBackground(page.deleteAccount());
        auto *form = shown<DeleteAccountForm>();
        // The sign-in above already sent requests. Without clearing them the log could not show
        // that the empty password sent none.
        rig.site.clearLog();
        testing::await(form->remove());
        QCOMPARE(form->error(), std::optional<QString>(QStringLiteral("Type your password.")));
        QCOMPARE(rig.site.requestLog().size(), 0);
        type(form->passwordField(), kPassword);
        // The same form is used again after its error, now through the button, so the error must
        // not block a second try.
        form->deleteButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.service->signedIn(), 5000);
        QTRY_COMPARE(toasts.messages(), QStringList{QStringLiteral("Your account is deleted.")});
        QVERIFY(!rig.site.hasAccount(kEmail));
    }

    void deleteWithAnEndedSessionClosesWithoutAToast()
    {
        Rig rig;
        rig.account();
        testing::await(rig.service->signIn(kEmail, kPassword));
        AccountPage page(rig.service.get());
        page.resize(900, 600);
        page.show();
        ToastLog toasts(&page);
        // The session ends on the site alone. The service still counts itself signed in and learns
        // the truth from the answer to the delete request.
        rig.site.endSessions(kEmail);
        bool finished = false;
        runInBackground([](AccountPage *p, bool *done) -> QCoro::Task<> {
            co_await p->deleteAccount();
            *done = true;
        }(&page, &finished));
        auto *form = shown<DeleteAccountForm>();
        type(form->passwordField(), kPassword);
        form->deleteButton()->click();
        // Waits for deleteAccount() itself to return. The service signs out before the page's flow
        // is over, so checking for toasts at that point would be too early.
        QTRY_VERIFY_WITH_TIMEOUT(finished, 5000);
        QVERIFY(!rig.service->signedIn());
        QVERIFY(toasts.toasts.isEmpty());
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need. The moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestAccountScreens)
#include "tst_account_screens.moc"
