#pragma once
// The account's dialogs: the sign-in form with its steps (sign in, create an account, confirm the e-mail with a
// code, forgotten password, new password), the sign-out question and the deletion confirmed with the password.
// Passwords are typed in password fields, never logged or put in a message, and cleared when a dialog closes.

#include "features/account/account_service.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;

namespace vantel {

class PillButton;

namespace cards {
class ActionButton;
class BarrierDialog;
class Text;
} // namespace cards

// A labelled input in the forms' one style: a tinted rounded field, a brand edge when focused (danger with a
// message), the message under it and an optional control at its right end.
class FormField : public QWidget
{
    Q_OBJECT
public:
    FormField(const QString &label, QWidget *parent = nullptr);
    QLineEdit *edit() const { return m_edit; }
    void setLabel(const QString &label);
    QString label() const;
    void setMessage(const std::optional<QString> &message);
    std::optional<QString> message() const { return m_message; }
    void setTrailing(QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    cards::Text *m_label;
    QWidget *m_frame;
    QLineEdit *m_edit;
    cards::Text *m_messageText;
    std::optional<QString> m_message;
};

class SignInForm : public QWidget
{
    Q_OBJECT
public:
    enum class Step
    {
        SignIn,
        Register,
        Confirm,
        Forgot,
        Reset
    };

    explicit SignInForm(AccountService *service, QWidget *parent = nullptr);
    ~SignInForm() override;

    void go(Step step, std::optional<QString> info = std::nullopt);
    QCoro::Task<> submit();
    QCoro::Task<> resend();
    // Empties the password and code fields (the dialog closes).
    void forgetSecrets();

    Step step() const { return m_step; }
    bool busy() const { return m_busy; }
    QString title() const;
    QString subtitle() const;
    std::optional<QString> info() const { return m_info; }
    std::optional<QString> error() const { return m_error; }
    FormField *nameField() const { return m_name; }
    FormField *emailField() const { return m_email; }
    FormField *passwordField() const { return m_password; }
    FormField *codeField() const { return m_code; }
    PillButton *submitButton() const { return m_submit; }
    cards::ActionButton *eyeButton() const { return m_eye; }
    // The links under the button, in order, as shown.
    QList<cards::ActionButton *> links() const;

signals:
    // The user is signed in: the dialog closes with that result.
    void signedIn();
    void changed();

private:
    QCoro::Task<> run(std::function<QCoro::Task<>()> action);
    void showAnswer(const AccountAnswer &answer);
    void clearErrors();
    void sync();
    void setShowPassword(bool show);

    QPointer<AccountService> m_service;
    Step m_step = Step::SignIn;
    bool m_busy = false;
    bool m_showPassword = false;
    quint64 m_generation = 0; // moves on with every step change: a late answer of a left step changes nothing
    std::optional<QString> m_info;
    std::optional<QString> m_error;

    cards::Text *m_title;
    cards::Text *m_subtitle;
    cards::Text *m_infoNote;
    FormField *m_name;
    FormField *m_email;
    FormField *m_code;
    FormField *m_password;
    cards::ActionButton *m_eye;
    cards::Text *m_errorNote;
    PillButton *m_submit;
    QList<cards::ActionButton *> m_links;
};

// Opens the sign-in dialog; true when the user signed in.
QCoro::Task<bool> showSignIn(QWidget *context, AccountService *service);
// The dialog itself, opened (tests and screens).
cards::BarrierDialog *openSignIn(QWidget *context, AccountService *service);

// Asks "Sign out of your account?"; on yes signs out.
QCoro::Task<> confirmSignOut(QWidget *context, AccountService *service);

// The deletion confirmed with the password; true when the account was deleted.
class DeleteAccountForm : public QWidget
{
    Q_OBJECT
public:
    explicit DeleteAccountForm(AccountService *service, QWidget *parent = nullptr);
    QCoro::Task<> remove();
    FormField *passwordField() const { return m_password; }
    cards::ActionButton *cancelButton() const { return m_cancel; }
    cards::ActionButton *deleteButton() const { return m_delete; }
    bool busy() const { return m_busy; }
    std::optional<QString> error() const { return m_password->message(); }

signals:
    void done(bool deleted);

private:
    QPointer<AccountService> m_service;
    FormField *m_password;
    cards::ActionButton *m_cancel;
    cards::ActionButton *m_delete;
    bool m_busy = false;
};

QCoro::Task<bool> confirmDeleteAccount(QWidget *context, AccountService *service);
cards::BarrierDialog *openDeleteAccount(QWidget *context, AccountService *service);

} // namespace vantel
