// The account's screens, light and dark: each step of the sign-in dialog (one with its field messages), the
// delete dialog, the account page signed out and signed in, and the About and Help cards over the window.

#include "screen_registry.h"

#include "features/about/about_dialogs.h"
#include "features/account/account_page.h"
#include "features/account/account_service.h"
#include "features/account/sign_in_dialogs.h"
#include "kit/page/barrier_dialog.h"
#include "standin_account.h"
#include "test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

using namespace vantel;

namespace {

// A keychain that keeps nothing: the screens never store a session.
class NoKeychain : public host::KeychainStorage
{
public:
    void read(const QString &, ReadDone done) override { done(Outcome::Missing, {}); }
    void write(const QString &, const QString &, WriteDone done) override { done(true); }
    void remove(const QString &, WriteDone done) override { done(true); }
};

// Renders a window with a dialog over it: the window's picture, then the dialog's on top.
void shootOver(screens::Context &ctx, QWidget *stage, QDialog *dialog, const QString &name)
{
    stage->show();
    dialog->open();
    screens::Context::settle(400);
    QImage picture = stage->grab().toImage();
    {
        QPainter p(&picture);
        p.drawPixmap(dialog->geometry().topLeft() - stage->geometry().topLeft(), dialog->grab());
    }
    auto *shot = new QLabel;
    shot->setPixmap(QPixmap::fromImage(picture));
    shot->resize(picture.size() / picture.devicePixelRatio());
    delete dialog;
    delete stage;
    ctx.shoot(shot, name, 50);
}

} // namespace

VANTEL_SCREENS(account)
{
    standin::AccountSite site;
    site.start();
    site.addAccount(QStringLiteral("ana@example.com"), QStringLiteral("correct horse battery"), QStringLiteral("Ana"));
    NoKeychain keychain;

    for (const bool dark : {false, true}) {
        const QString theme = screens::themeName(dark);
        // Each step of the sign-in dialog, on a window of the minimum size.
        const QList<QPair<SignInForm::Step, QString>> steps{{SignInForm::Step::SignIn, QStringLiteral("signin")},
                                                            {SignInForm::Step::Register, QStringLiteral("register")},
                                                            {SignInForm::Step::Confirm, QStringLiteral("confirm")},
                                                            {SignInForm::Step::Forgot, QStringLiteral("forgot")},
                                                            {SignInForm::Step::Reset, QStringLiteral("reset")}};
        for (const auto &[step, name] : steps) {
            AccountService service(site.url(), &keychain);
            QWidget *stage = ctx.stage(new QWidget, dark, {1000, 660}, 0);
            cards::BarrierDialog *dialog = openSignIn(stage, &service);
            auto *form = dialog->findChild<SignInForm *>();
            form->emailField()->edit()->setText(QStringLiteral("ana@example.com"));
            form->go(step);
            shootOver(ctx, stage, dialog, QStringLiteral("account_") + name + QLatin1Char('_') + theme);
        }
        {
            AccountService service(site.url(), &keychain);
            QWidget *stage = ctx.stage(new QWidget, dark, {1000, 660}, 0);
            cards::BarrierDialog *dialog = openSignIn(stage, &service);
            auto *form = dialog->findChild<SignInForm *>();
            testing::await(form->submit());
            shootOver(ctx, stage, dialog, QStringLiteral("account_signin_messages_") + theme);
        }
        {
            AccountService service(site.url(), &keychain);
            QWidget *stage = ctx.stage(new QWidget, dark, {1000, 660}, 0);
            shootOver(ctx, stage, openDeleteAccount(stage, &service), QStringLiteral("account_delete_") + theme);
        }
        // The page, signed out and in.
        for (const bool in : {false, true}) {
            auto *service = new AccountService(site.url(), &keychain);
            if (in)
                testing::await(service->signIn(QStringLiteral("ana@example.com"), QStringLiteral("correct horse battery")));
            auto *page = new AccountPage(service);
            service->setParent(page);
            ctx.shoot(ctx.stage(page, dark, {756, 576}, 0),
                      QStringLiteral("account_page_") + (in ? QStringLiteral("in_") : QStringLiteral("out_")) + theme, 600);
        }
        // About (with and without an engine) and Help over the window.
        for (const int which : {0, 1, 2}) {
            QWidget *stage = ctx.stage(new QWidget, dark, {1240, 800}, 0);
            cards::BarrierDialog *dialog = which == 0   ? openAbout(stage, QStringLiteral("2.4.1"))
                                           : which == 1 ? openAbout(stage, std::nullopt)
                                                        : openHelp(stage);
            static const char *kNames[] = {"about", "about_no_engine", "help"};
            shootOver(ctx, stage, dialog, QStringLiteral("account_") + QLatin1String(kNames[which]) + QLatin1Char('_') + theme);
        }
    }
}
